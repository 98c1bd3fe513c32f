// Text in every script on the Qt device: right-to-left lines stand in the
// order Qt's own layout gives them, words of scripts that need shaping are
// drawn exactly as QPainter::drawText draws them, characters the face lacks
// come from a fallback face, and Qt's font warnings stay off standard error
// unless asked for.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/trace.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vesket {
namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr const char *Face = "DejaVu Sans"; // fonts-dejavu-core: Latin, Hebrew, Arabic

std::vector<std::string> SplitWords(const std::string &sentence) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= sentence.size()) {
    const std::size_t end = std::min(sentence.find(' ', start), sentence.size());
    if (end > start)
      words.push_back(sentence.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The words of sentence as the engine places them on the Qt device: their
// indexes in the sentence, from the leftmost on screen to the rightmost.
std::vector<int> EngineOrder(const std::string &sentence) {
  QImage image(800, 60, QImage::Format_RGB32);
  image.fill(White);
  TTrace trace;
  {
    TQtDevice device(image);
    TTraceDevice traced(device);
    TCanvas canvas(traced);
    canvas.Font().SetName(Face);
    canvas.Font().SetSize(12);
    Render(canvas, sentence, Rect(0, 0, 800, 60));
    trace = traced.Trace;
  }
  std::vector<std::pair<int, int>> placed; // x, index
  int index = 0;
  for (const TTraceOp *op : trace.Texts())
    if (op->Str.find_first_not_of(' ') != std::string::npos) // the words, in the markup's order
      placed.emplace_back(op->R.Left, index++);
  std::sort(placed.begin(), placed.end());
  std::vector<int> order;
  for (const auto &p : placed)
    order.push_back(p.second);
  return order;
}

// The same for QTextLayout on one line, its direction from the text: each
// word stands where the leading edges of its characters are, on average.
std::vector<int> QtOrder(const std::string &sentence) {
  const QString text = QString::fromStdString(sentence);
  QFont font(QString::fromLatin1(Face));
  font.setPixelSize(16);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(Qt::LayoutDirectionAuto);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(10000);
  layout.endLayout();
  std::vector<std::pair<double, int>> placed;
  int index = 0;
  for (qsizetype i = 0; i < text.size();) {
    if (text[i] == QLatin1Char(' ')) {
      ++i;
      continue;
    }
    double sum = 0;
    int count = 0;
    for (; i < text.size() && text[i] != QLatin1Char(' '); ++i, ++count)
      sum += line.cursorToX(static_cast<int>(i), QTextLine::Leading);
    placed.emplace_back(sum / count, index++);
  }
  std::sort(placed.begin(), placed.end());
  std::vector<int> order;
  for (const auto &p : placed)
    order.push_back(p.second);
  return order;
}

TEST(ScriptsTest, WordsStandInTheOrderQtLaysThemOut) {
  const std::string sentences[] = {
      "שלום עולם יפה",   "Hello שלום עולם world", "שלום hello big world עולם",  "שלום 123 456 עולם",
      "מחיר 3.50 לקילו", "مرحبا بالعالم",         "abc مرحبا 2024 بالعالم def", "قال: hello world وداعا",
      "one two three",   "(שלום) עולם! end",
  };
  for (const std::string &sentence : sentences) {
    const std::vector<int> engine = EngineOrder(sentence);
    ASSERT_EQ(engine.size(), SplitWords(sentence).size()) << sentence;
    EXPECT_EQ(engine, QtOrder(sentence)) << sentence;
  }
}

// A word drawn by the engine and by QPainter::drawText with the face at the
// same pixel size, from the same baseline point.
class ShapedWordTest : public ::testing::Test {
protected:
  static void Compare(const std::string &word, const char *face) {
    QImage drawn(300, 60, QImage::Format_RGB32);
    drawn.fill(White);
    TRect cell;
    int ascent = 0, pixels = 0, width = 0;
    {
      TQtDevice device(drawn);
      TTraceDevice traced(device);
      TCanvas canvas(traced);
      canvas.Font().SetName(face);
      canvas.Font().SetSize(14);
      canvas.Font().SetColor(clBlack);
      Render(canvas, word, Rect(10, 10, 290, 60));
      ASSERT_EQ(traced.Trace.Texts().size(), 1u) << word;
      cell = traced.Trace.Texts().front()->R;
      ascent = device.Metrics(canvas.Font()).Ascent;
      pixels = device.QtFont(canvas.Font()).pixelSize();
      width = device.TextWidth(canvas.Font(), word);
    }
    QFont font{QString::fromLatin1(face)};
    font.setPixelSize(pixels);
    QImage reference(drawn.size(), QImage::Format_RGB32);
    reference.fill(White);
    {
      QPainter painter(&reference);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(QPoint(cell.Left, cell.Top + ascent), QString::fromStdString(word));
    }
    EXPECT_EQ(width, QFontMetrics(font).horizontalAdvance(QString::fromStdString(word))) << word;
    EXPECT_EQ(cell.Right - cell.Left, width) << word;
    EXPECT_TRUE(drawn == reference) << word << " is not drawn as QPainter::drawText draws it";
    int ink = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        ink += drawn.pixel(x, y) != White;
    EXPECT_GT(ink, 20) << word << ": nothing drawn";
  }
};

TEST_F(ShapedWordTest, ArabicWordsAreDrawnAsDrawTextDrawsThem) {
  for (const char *word : {"مرحبا", "بالعالم", "العربية", "سلام"})
    Compare(word, Face);
  TQtDevice::ClearSharedCache();
  Compare("مرحبا", "Tahoma"); // another face; and after the cache was emptied
}

TEST_F(ShapedWordTest, DevanagariAndPointedHebrewAreShapedToo) {
  Compare("नमस्ते", Face); // from a fallback face: DejaVu Sans has no Devanagari
  Compare("दुनिया", Face);
  Compare("שָׁלוֹם", Face);
}

// Joined letters take another width than the same letters unjoined: shaped
// and unshaped measuring differ, and each has its own cache entry.
TEST(ScriptsTest, ShapedWidthsAreKeptApartFromUnshapedOnes) {
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont font;
  font.SetName(Face);
  font.SetSize(14);
  const QString word = QStringLiteral("بالعالم");
  QFont shaped = device.QtFont(font);
  shaped.setStyleStrategy(QFont::PreferDefault);
  const int unshapedWidth = QFontMetrics(device.QtFont(font)).horizontalAdvance(word);
  const int shapedWidth = QFontMetrics(shaped).horizontalAdvance(word);
  ASSERT_NE(shapedWidth, unshapedWidth) << "the face does not join these letters";
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(device.TextWidth(font, word.toStdString()), shapedWidth);
  // Latin keeps measuring without ligatures or kerning.
  const QString latin = QStringLiteral("AVAVA office");
  EXPECT_EQ(device.TextWidth(font, latin.toStdString()), QFontMetrics(device.QtFont(font)).horizontalAdvance(latin));
}

// Every character of these words is drawn from a face that has it: the glyph
// runs Qt lays the word out in hold no missing glyph (index 0).
TEST(ScriptsTest, CharactersTheFaceLacksComeFromAFallbackFace) {
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont font;
  font.SetName("Tahoma");
  font.SetSize(12);
  for (const char *word : {"नमस्ते", "दुनिया", "שלום", "مرحبا"}) {
    QFont shaped = device.QtFont(font);
    shaped.setStyleStrategy(QFont::PreferDefault);
    QTextLayout layout(QString::fromUtf8(word), shaped);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
      for (const quint32 index : run.glyphIndexes()) {
        EXPECT_NE(index, 0u) << word << " has a missing glyph in " << run.rawFont().familyName().toStdString();
        ++glyphs;
      }
    }
    EXPECT_GT(glyphs, 0) << word;
  }
}

TEST(ScriptsTest, FontWarningsReachStandardErrorOnlyWhenAskedFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto run = [&](const QStringList &extra, const char *verbose) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VESKET_VERBOSE");
    if (verbose)
      env.insert("VESKET_VERBOSE", QString::fromLatin1(verbose));
    process.setProcessEnvironment(env);
    QStringList args = {"--device", "qt", "--font", "DejaVu Sans,12", "--png", dir.filePath("out.png")};
    args += extra;
    process.start(QString::fromUtf8(VESKET_RENDER_EXE), args);
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(QByteArray("नमस्ते दुनिया"));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    return process.readAllStandardError().toStdString();
  };
  EXPECT_EQ(run({}, nullptr), "");
  EXPECT_EQ(run({}, "0"), "");
  EXPECT_NE(run({"--verbose"}, nullptr).find("OpenType support missing"), std::string::npos);
  EXPECT_NE(run({}, "1").find("OpenType support missing"), std::string::npos);
}

} // namespace
} // namespace vesket
