// Text in every script on the Qt device: right-to-left lines stand in the
// order Qt's own layout gives them, words of scripts that need shaping are
// drawn exactly as QPainter::drawText draws them, characters the face lacks
// come from a fallback face, and Qt's font warnings stay off standard error
// unless asked for.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/trace.h"

#include <QFontDatabase>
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
#include <climits>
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

// The device under the canvas, with each text run the engine hands it noted:
// its text, where it starts and whether it runs right to left.
class TRunRecorder : public TForwardingDevice {
public:
  struct TRun {
    std::string Text;
    int Left;
    bool RightToLeft;
  };
  using TForwardingDevice::TForwardingDevice;
  std::vector<TRun> Runs;

  void DrawText(const TTextRun &run) override {
    Runs.push_back({std::string(run.Text), run.Cell.Left, run.RightToLeft});
    Target().DrawText(run);
  }
};

// A character as a right-to-left level shows it.
QChar Mirrored(QChar c) {
  const QString pairs = QStringLiteral("()[]{}<>");
  const qsizetype i = pairs.indexOf(c);
  return i < 0 ? c : pairs[i ^ 1];
}

// The characters of sentence as the engine shows them on one line, left to
// right, blanks left out: its runs by where they start, each right-to-left
// run reversed and mirrored.
QString EngineCharacters(const std::string &sentence) {
  QImage image(800, 60, QImage::Format_RGB32);
  image.fill(White);
  TQtDevice device(image);
  TRunRecorder recorder(device);
  TCanvas canvas(recorder);
  canvas.Font().SetName(Face);
  canvas.Font().SetSize(12);
  Render(canvas, sentence, Rect(0, 0, 800, 60));
  std::vector<TRunRecorder::TRun> runs = recorder.Runs;
  std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.Left < b.Left; });
  QString out;
  for (const auto &run : runs) {
    QString text = QString::fromStdString(run.Text).remove(QLatin1Char(' '));
    if (run.RightToLeft) {
      std::reverse(text.begin(), text.end());
      for (QChar &c : text)
        c = Mirrored(c);
    }
    out += text;
  }
  return out;
}

// The same for QTextLayout, its direction from the text: the characters by
// where their glyphs stand, each in a right-to-left glyph run mirrored.
QString QtCharacters(const std::string &sentence) {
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
  std::vector<std::pair<double, QChar>> placed;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char(' '))
      continue;
    double sum = 0;
    int count = 0;
    bool rightToLeft = false;
    for (const QGlyphRun &run : layout.glyphRuns(i, 1)) {
      for (const QPointF &at : run.positions()) {
        sum += at.x();
        ++count;
      }
      rightToLeft = run.isRightToLeft();
    }
    placed.emplace_back(count > 0 ? sum / count : 0, rightToLeft ? Mirrored(text[i]) : text[i]);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QString out;
  for (const auto &p : placed)
    out += p.second;
  return out;
}

// Punctuation, digits and signs stand where the bidirectional algorithm puts
// each character, as in Qt's own layout; brackets face the words they hold.
TEST(ScriptsTest, CharactersStandInTheOrderQtLaysThemOut) {
  const std::string sentences[] = {
      "עמוד 12 מתוך 30.",           // the full stop at the line's left end
      "خصم 50% اليوم",              // %50: Arabic digits are followed by the sign on their left
      "שלום world, עולם",           // the comma stays with "world"
      "see שלום עולם יפה! here",    // "!" between the Hebrew and "here"
      "שלום (עולם) [יפה]",          // brackets mirrored
      "مرحبا (بالعالم)",            // and in Arabic
      "מחיר 3.50 לקילו",            // a decimal number reads left to right
      "abc مرحبا 2024 بالعالم def", // a number inside Arabic inside Latin
      "(שלום) עולם! end",           // a bracketed word first
      "قال: hello world وداعا",     // a colon after an Arabic word
      "one, two (three) four.",     // Latin keeps its order
  };
  for (const std::string &sentence : sentences)
    EXPECT_EQ(EngineCharacters(sentence).toStdString(), QtCharacters(sentence).toStdString()) << sentence;
}

// A run the engine marks right to left is drawn as QPainter::drawText draws
// it under a right-to-left layout direction: reversed, brackets mirrored.
TEST(ScriptsTest, RightToLeftRunsAreDrawnFromARightToLeftBase) {
  // Runs of neutrals alone look otherwise from a left-to-right base.
  const std::pair<const char *, bool> cases[] = {
      {"(א)", false}, {"[יפה]!", false}, {"(بالعالم)", false}, {"(", true}, {"[!", true}};
  for (const auto &[text, neutralsOnly] : cases) {
    QImage drawn(120, 40, QImage::Format_RGB32), reference(120, 40, QImage::Format_RGB32);
    drawn.fill(White);
    reference.fill(White);
    TFont font;
    font.SetName(Face);
    font.SetSize(12);
    font.SetColor(clBlack);
    QFont qfont;
    int ascent = 0;
    {
      TQtDevice device(drawn);
      TTextRun run;
      run.Font = &font;
      run.Text = text;
      run.Cell = Rect(10, 5, 10 + device.TextWidth(font, text), 30);
      run.RightToLeft = true;
      device.DrawText(run);
      qfont = device.QtFont(font);
      ascent = device.Metrics(font).Ascent;
    }
    qfont.setStyleStrategy(QFont::PreferDefault); // Qt mirrors what it shapes
    {
      // Qt's own layout of the run as a right-to-left paragraph, from the
      // same point.
      QTextLayout layout(QString::fromUtf8(text), qfont);
      QTextOption option;
      option.setTextDirection(Qt::RightToLeft);
      option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      option.setWrapMode(QTextOption::NoWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setNumColumns(QString::fromUtf8(text).size());
      layout.endLayout();
      QPainter painter(&reference);
      painter.setPen(Qt::black);
      layout.draw(&painter, QPointF(10, 5 + ascent - line.ascent()));
    }
    EXPECT_TRUE(drawn == reference) << text;
    QImage leftToRight(drawn.size(), QImage::Format_RGB32);
    leftToRight.fill(White);
    {
      QPainter painter(&leftToRight);
      painter.setFont(qfont);
      painter.setPen(Qt::black);
      painter.drawText(QPoint(10, 5 + ascent), QString::fromUtf8(text));
    }
    if (neutralsOnly) {
      EXPECT_FALSE(drawn == leftToRight) << text << ": drawn left to right";
    }
  }
}

// Right-aligned right-to-left lines stay inside the label: backgrounds,
// underlines and bold reach no column past its right edge, whatever the
// rounding of the words' widths; and every column a link's word is drawn on
// finds the link.
TEST(ScriptsTest, RightToLeftLinesStayWithinTheirMeasure) {
  const std::string markup =
      "<P align=\"right\"><FONT bgcolor=\"clRed\">שלום עולם</FONT> <B><U>יפה</U></B> "
      "<A href=\"x\">מתוך</A> مرحبا<BR><A href=\"x\">מתוך</A> <FONT bgcolor=\"clLime\">30.</FONT></P>";
  for (const char *face : {"DejaVu Sans", "Tahoma"}) {
    for (int size = 7; size <= 16; ++size) {
      QImage image(260, 80, QImage::Format_RGB32);
      image.fill(White);
      TQtDevice device(image);
      TTraceDevice traced(device);
      TCanvas canvas(traced);
      canvas.Font().SetName(face);
      canvas.Font().SetSize(size);
      Render(canvas, markup, Rect(0, 0, 200, 80));
      device.Flush();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 200; x < image.width(); ++x)
          ASSERT_EQ(image.pixel(x, y), White) << face << " " << size << ": ink at " << x << "," << y;
      for (const TTraceOp *op : traced.Trace.Texts()) {
        if (op->Str != "מתוך")
          continue;
        for (int x = op->R.Left; x < op->R.Right; ++x) {
          TRenderOptions probe;
          probe.ProbeOnly = true;
          probe.HitX = x;
          probe.HitY = (op->R.Top + op->R.Bottom) / 2;
          EXPECT_EQ(Render(canvas, markup, Rect(0, 0, 200, 80), probe).HitHref, "x")
              << face << " " << size << ": column " << x << " of " << op->R.Left << ".." << op->R.Right;
        }
      }
    }
  }
}

// An Arabic word whose colour changes inside it stays joined: its pieces
// take the width of the whole word shaped at once (each piece is rounded on
// its own: a pixel either way), far from the width of the pieces shaped
// apart; and every piece is drawn in its own colour.
TEST(ScriptsTest, ArabicStaysJoinedAcrossColourChanges) {
  for (const char *face : {"DejaVu Sans", "Tahoma"}) {
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(White);
    TQtDevice device(image);
    TTraceDevice traced(device);
    TCanvas canvas(traced);
    canvas.Font().SetName(face);
    canvas.Font().SetSize(14);
    canvas.Font().SetColor(clBlack);
    Render(canvas, "مر<FONT color=\"clRed\">حب</FONT>ا", Rect(0, 0, 300, 40));
    device.Flush();
    int left = INT_MAX, right = INT_MIN;
    for (const TTraceOp *op : traced.Trace.Texts()) {
      left = std::min(left, op->R.Left);
      right = std::max(right, op->R.Right);
    }
    // Widths as the device measures whole words (ShapedWordTest checks them
    // against QFontMetrics).
    const int whole = device.TextWidth(canvas.Font(), "مرحبا");
    const int apart = device.TextWidth(canvas.Font(), "مر") + device.TextWidth(canvas.Font(), "حب") +
                      device.TextWidth(canvas.Font(), "ا");
    ASSERT_GT(apart - whole, 3) << face << ": the face does not join these letters";
    EXPECT_LE(std::abs((right - left) - whole), 1) << face << ": " << right - left << " against " << whole;
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    EXPECT_GT(red, 5) << face << ": the red piece is not drawn in red";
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

// Emoji sequences (a family joined by U+200D, a skin tone, a flag) are one
// glyph of the colour emoji face each, drawn in colour as drawText draws them.
TEST_F(ShapedWordTest, EmojiSequencesAreShapedAsOneGlyph) {
  if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
    GTEST_SKIP() << "no colour emoji face is installed (fonts-noto-color-emoji)";
  for (const char *word : {"👨‍👩‍👧", "👍🏽", "🇫🇷"})
    Compare(word, Face);
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont font;
  font.SetName(Face);
  font.SetSize(14);
  EXPECT_EQ(device.TextWidth(font, "👨‍👩‍👧"), device.TextWidth(font, "👨")) << "the family is not one glyph";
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
