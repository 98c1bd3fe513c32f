// The Qt device's shared text cache and batched drawing: widths stay what
// QFontMetrics says, and drawing from cached glyphs, several runs joined into
// one glyph run, puts exactly the pixels that QPainter::drawText puts for each
// run on its own (SetShapedText(false)), in the same order with every other
// operation.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesket {
namespace {

constexpr QRgb White = 0xFFFFFFFF;

// Markup with every kind of text run the engine draws: words of several
// faces, sizes and styles, link underlines running over many words and lines,
// strike-out, backgrounds, shadows, sub- and superscripts, alignment, list
// bullets, entities, accented and fallback-face characters, right-to-left
// words and tabs.
std::string MixedMarkup(int words) {
  static const char *const vocabulary[] = {"lorem", "ipsum", "dolor",       "sit",    "amet,", "Vesket",
                                           "fjord", "WAVY",  "Tj",          "élan",   "naïve", "日本語",
                                           "שלום",  "x\ty",  "&lt;tag&gt;", "a&amp;b"};
  std::string out = "<P align=\"center\">";
  for (int i = 0; i < words; ++i) {
    if (i % 60 == 30)
      out += "</P><P align=\"right\" bgcolor=\"clYellow\">";
    if (i % 90 == 45)
      out += "<UL><LI>item <LI>other item <UL><LI>nested</UL></UL>";
    if (i % 7 == 0)
      out += "<A href=\"x" + std::to_string(i) + "\">";
    const std::string word = vocabulary[(i * 7 + i / 3) % 16];
    switch (i % 11) {
    case 0:
      out += "<B>" + word + "</B>";
      break;
    case 1:
      out += "<I>" + word + "</I>";
      break;
    case 2:
      out += "<S>" + word + "</S>";
      break;
    case 3:
      out += "<FONT color=\"clRed\" size=\"12\">" + word + "</FONT>";
      break;
    case 4:
      out += "<FONT bgcolor=\"clLime\">" + word + "</FONT>";
      break;
    case 5:
      out += "<SHAD>" + word + "</SHAD>";
      break;
    case 6:
      out += "<SUB>" + word + "</SUB>";
      break;
    case 7:
      out += "<U><FONT face=\"Courier\">" + word + "</FONT></U>";
      break;
    default:
      out += word;
    }
    if (i % 7 == 3)
      out += "</A>";
    out += i % 13 == 12 ? "  " : " ";
    if (i % 40 == 39)
      out += "<BR>";
  }
  return out + "</P>";
}

class TextCacheTest : public ::testing::Test {
protected:
  // The picture that paint makes on a fresh device over a white image, with
  // the device's cached drawing on or off.
  static QImage Picture(bool shaped, const std::function<void(TCanvas &, TQtDevice &)> &paint, int width = 420,
                        int height = 900) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    TQtDevice device(image);
    device.SetShapedText(shaped);
    TCanvas canvas(device);
    canvas.Font().SetName("Tahoma");
    canvas.Font().SetSize(9);
    canvas.Font().SetColor(clBlack);
    paint(canvas, device);
    return image;
  }

  // The first pixel where two pictures differ, for the failure message.
  static std::string FirstDifference(const QImage &a, const QImage &b) {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y))
          return std::to_string(x) + "," + std::to_string(y);
    return "none";
  }

  static void ExpectSamePictures(const std::function<void(TCanvas &, TQtDevice &)> &paint, const char *what) {
    const QImage reference = Picture(false, paint);
    TQtDevice::ClearSharedCache();
    const QImage cold = Picture(true, paint); // shapes every word
    const QImage warm = Picture(true, paint); // from the cache

    EXPECT_EQ(cold, reference) << what << ": first difference at " << FirstDifference(cold, reference);
    EXPECT_EQ(warm, reference) << what << ": first difference at " << FirstDifference(warm, reference);
    int ink = 0;
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < reference.width(); ++x)
        ink += reference.pixel(x, y) != White;
    EXPECT_GT(ink, 100) << what << ": the reference drew nothing";
  }
};

TEST_F(TextCacheTest, MarkupDrawsTheSamePixelsAsDrawTextDoes) {
  struct TCase {
    const char *Name;
    std::string Markup;
    int Width;
    TRenderOptions Options;
  };
  TRenderOptions hover;
  hover.HoverColor = clYellow;
  hover.HoverFontColor = clRed;
  hover.HoverOnly = true;
  hover.HoverIndex = 3;
  hover.FocusedIndex = 2;
  TRenderOptions plain;
  plain.URLColor = clBlue;
  const TCase cases[] = {
      {"mixed text, wide", MixedMarkup(400), 400, plain},
      {"mixed text, narrow", MixedMarkup(150), 130, plain},
      {"hover look and focus frame", MixedMarkup(120), 300, hover},
      {"every word of a link", "<A href=\"a\">one two three four five six seven eight nine ten eleven twelve</A>", 400,
       plain},
      {"struck link words", "<S><A href=\"a\">one two three four five six seven eight nine ten</A></S>", 400, plain},
      {"rotated text between", "one <R a=\"90\">two three</R> four <U>five six</U>", 400, plain},
  };
  for (const TCase &c : cases) {
    ExpectSamePictures(
        [&](TCanvas &canvas, TQtDevice &) { Render(canvas, c.Markup, Rect(2, 3, 2 + c.Width, 900), c.Options); },
        c.Name);
  }
}

TEST_F(TextCacheTest, UnderlinedRunsJoinOnlyWhereTheirLinesMeet) {
  // One underlined word drawn again and again at its own width and at one
  // pixel more and less: lines that meet, lines with a gap, lines that
  // overlap, and a run that goes back to the left.
  ExpectSamePictures(
      [](TCanvas &canvas, TQtDevice &) {
        canvas.Font().SetStyle(fsUnderline);
        canvas.SetBkMode(TRANSPARENT);
        int y = 10;
        for (const char *word : {"rim ", "wavy", "fjord ", "Tj"}) {
          const int w = canvas.TextWidth(word);
          for (int gap : {0, 1, -1, 2, 0, -3}) {
            int x = 5;
            for (int i = 0; i < 6; ++i) {
              canvas.TextOut(x, y, word);
              x += w + gap;
            }
            canvas.TextOut(20, y, word); // back to the left
            y += 20;
          }
          canvas.Font().SetStyle(fsUnderline | fsStrikeOut);
        }
      },
      "underlined words at varying gaps");
}

TEST_F(TextCacheTest, DeferredTextIsDrawnBeforeEveryOtherOperation) {
  // Text covered by a later fill, rectangle, line or picture must stay
  // covered; text under a later clip must not be clipped.
  const auto paint = [](TCanvas &canvas, TQtDevice &device) {
    canvas.SetBkMode(TRANSPARENT);
    canvas.TextOut(10, 10, "covered by a fill");
    canvas.Brush().SetColor(clTeal);
    canvas.FillRect(Rect(5, 5, 200, 30));
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(10, 40, "under a clip");
    canvas.SetClipRect(Rect(0, 0, 20, 20));
    canvas.SetClipRect(std::nullopt);
    canvas.TextOut(10, 70, "covered by a rectangle");
    canvas.Brush().SetColor(clNavy);
    canvas.Pen().SetColor(clRed);
    canvas.Rectangle(Rect(5, 65, 200, 90));
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(10, 100, "drawn over by hand");
    device.Painter().fillRect(QRect(5, 95, 200, 25), Qt::magenta);
    canvas.TextOut(10, 130, "behind a picture");
    canvas.StretchDraw(Rect(5, 125, 200, 150), TPixmap(2, 2, 0xFF00FF00u));
    canvas.TextOut(10, 160, "left at the end");
  };
  ExpectSamePictures(paint, "text between other operations");
  const QImage image = Picture(true, paint);
  for (QPoint p : {QPoint(40, 18), QPoint(60, 75), QPoint(60, 105), QPoint(60, 135)})
    EXPECT_NE(image.pixel(p), White) << p.x() << "," << p.y();
  for (int x = 10; x < 200; ++x) {
    ASSERT_EQ(image.pixel(x, 18), 0xFF008080u) << "text over the fill at " << x;
    ASSERT_EQ(image.pixel(x, 105), 0xFFFF00FFu) << "text over the hand-made fill at " << x;
  }
}

TEST_F(TextCacheTest, TextIsDrawnWhileTheCallersPainterIsActive) {
  QImage image(200, 40, QImage::Format_RGB32);
  image.fill(White);
  {
    QPainter painter(&image);
    TQtDevice device(painter);
    TCanvas canvas(device);
    canvas.SetBkMode(TRANSPARENT);
    canvas.Font().SetName("Tahoma");
    canvas.TextOut(5, 5, "kept until the device goes");
  } // the device, then the painter
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ink += image.pixel(x, y) != White;
  EXPECT_GT(ink, 50);
}

TEST_F(TextCacheTest, TurnedOrScaledPaintersDrawAsDrawTextDoes) {
  // Cached glyphs and drawn decorations assume a plain painter; a caller's
  // painter with a transformation gets QPainter::drawText for every run.
  for (int shaped = 0; shaped < 2; ++shaped) {
    QImage images[2];
    for (int turned = 0; turned < 2; ++turned) {
      QImage &image = images[turned];
      image = QImage(400, 300, QImage::Format_RGB32);
      image.fill(White);
      QPainter painter(&image);
      if (turned)
        painter.rotate(10);
      else
        painter.scale(1.5, 1.5);
      TQtDevice device(painter);
      device.SetShapedText(shaped != 0);
      TCanvas canvas(device);
      canvas.Font().SetName("Tahoma");
      Render(canvas, "<U>scaled and <S>turned</S></U> <B>words</B> <A href=\"x\">a link</A>", Rect(10, 10, 250, 200));
    }
    static QImage reference[2];
    if (!shaped) {
      reference[0] = images[0];
      reference[1] = images[1];
    } else {
      EXPECT_EQ(images[0], reference[0]) << "scaled, first difference at " << FirstDifference(images[0], reference[0]);
      EXPECT_EQ(images[1], reference[1]) << "turned, first difference at " << FirstDifference(images[1], reference[1]);
    }
  }
}

TEST_F(TextCacheTest, WidthsAreWhatQFontMetricsSaysThroughEvictions) {
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont fonts[3];
  fonts[0].SetName("Tahoma");
  fonts[1].SetName("Tahoma");
  fonts[1].SetStyle(fsBold | fsItalic);
  fonts[2].SetName("MS Sans Serif");
  fonts[2].SetSize(14);
  // More distinct words than two generations of the cache hold, measured
  // twice, with the cache emptied between fonts once.
  const std::string longWord(TQtDevice::MaxCachedText + 10, 'w');
  for (int pass = 0; pass < 2; ++pass) {
    for (TFont &font : fonts) {
      const QFontMetrics metrics(device.QtFont(font));
      for (int i = 0; i < 9000; i += pass == 0 ? 1 : 97) {
        const std::string word = "w" + std::to_string(i * 7919) + (i % 3 ? " " : "");
        ASSERT_EQ(device.TextWidth(font, word), metrics.horizontalAdvance(QString::fromStdString(word)))
            << word << " pass " << pass;
      }
      EXPECT_EQ(device.TextWidth(font, longWord), metrics.horizontalAdvance(QString::fromStdString(longWord)));
    }
    TQtDevice::ClearSharedCache();
  }
  // Metrics stay right for a font whose entry was cleared.
  const TFontMetrics before = device.Metrics(fonts[2]);
  TQtDevice::ClearSharedCache();
  const TFontMetrics after = device.Metrics(fonts[2]);
  EXPECT_EQ(before.Ascent, after.Ascent);
  EXPECT_EQ(before.Descent, after.Descent);
  EXPECT_EQ(before.AveCharWidth, after.AveCharWidth);
}

// Bold that is bold: a face whose bold draws stems no wider than its regular
// ones (fonts-wine's Tahoma and MS Sans Serif) is emboldened, in cached and
// direct drawing alike, while widths stay what QFontMetrics says; a face with
// a real bold (DejaVu Sans) draws exactly as QPainter::drawText does.
TEST(BoldTest, ThinBoldFacesAreEmboldenedAndKeepTheirWidths) {
  struct Case {
    const char *Face;
    bool Emboldened;
  };
  const QString text = QStringLiteral("Bold lines, Illinois");
  auto ink = [](const QImage &image) {
    double dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        dark += 255 - qGray(image.pixel(x, y));
    return dark / 255;
  };
  for (const Case c : {Case{"Tahoma", true}, Case{"MS Sans Serif", true}, Case{"DejaVu Sans", false}}) {
    SCOPED_TRACE(c.Face);
    TFont bold;
    bold.SetName(c.Face);
    bold.SetHeight(-13);
    bold.SetStyle(fsBold);
    QImage reference(220, 30, QImage::Format_ARGB32_Premultiplied);
    reference.fill(White);
    QImage images[2] = {reference, reference};
    int ascent = 0, width = 0;
    QFont qfont;
    for (int shaped = 0; shaped < 2; ++shaped) {
      TQtDevice device(images[shaped]);
      device.SetShapedText(shaped == 1);
      qfont = device.QtFont(bold);
      ascent = device.Metrics(bold).Ascent;
      width = device.TextWidth(bold, text.toStdString());
      TTextRun run;
      run.Font = &bold;
      run.Cell = Rect(2, 2, 2 + width, 2 + device.Metrics(bold).Height());
      const std::string utf8 = text.toStdString();
      run.Text = utf8;
      device.DrawText(run);
    }
    EXPECT_EQ(width, QFontMetrics(qfont).horizontalAdvance(text));
    {
      QPainter p(&reference);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      p.setFont(qfont);
      p.setPen(Qt::black);
      p.drawText(QPoint(2, 2 + ascent), text);
    }
    EXPECT_EQ(images[0], images[1]); // cached glyphs draw as drawText does
    if (c.Emboldened)
      EXPECT_GT(ink(images[1]), 1.3 * ink(reference));
    else
      EXPECT_EQ(images[1], reference);
  }
}

// Runs of plain characters (printable ASCII, the blank and Latin-1) are laid
// out from their glyphs' advances instead of by QTextLayout: every such
// character, blanks inside and at either end, in faces with kerning pairs
// (DejaVu), bitmap strikes only (MS Sans Serif) and characters some faces
// lack, must measure as QFontMetrics says and draw the pixels
// QPainter::drawText draws, cold and from the cache.
TEST_F(TextCacheTest, PlainWordsMeasureAndDrawAsQtLaysThemOut) {
  std::vector<std::string> words = {
      "AVAWAY",    "To.Ta,Yo",  "Tj\"LT'",  "fiflffl", "r.y,",
      "two words", "trailing ", " leading", "a  b ",   "\xC2\xAB\xC3\x85ngstr\xC3\xB6m\xC2\xBB"};
  std::string word;
  for (char32_t c = 0x21; c <= 0xFF; ++c) {
    if ((c >= 0x7F && c <= 0xA0) || c == 0xAD) // controls, the blank and the soft hyphen
      continue;
    if (c < 0x80) {
      word += static_cast<char>(c);
    } else {
      word += static_cast<char>(0xC0 | (c >> 6));
      word += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (word.size() >= 9) {
      words.push_back(word);
      word.clear();
    }
  }
  words.push_back(word);
  struct TFace {
    const char *Name;
    int Height;
    TFontStyles Style;
  };
  const TFace faces[] = {{"Tahoma", -12, 0},          {"Tahoma", -11, fsBold | fsUnderline},
                         {"MS Sans Serif", -11, 0},   {"DejaVu Sans", -13, fsItalic},
                         {"DejaVu Serif", -17, 0},    {"Courier", -12, fsStrikeOut},
                         {"DejaVu Sans Mono", 15, 0}, {"Tahoma", -9, fsItalic}};
  for (const TFace &face : faces) {
    SCOPED_TRACE(face.Name);
    const auto setFont = [&](TCanvas &canvas) {
      canvas.Font().SetName(face.Name);
      canvas.Font().SetHeight(face.Height);
      canvas.Font().SetStyle(face.Style);
    };
    TQtDevice::ClearSharedCache();
    {
      QImage image(8, 8, QImage::Format_RGB32);
      TQtDevice device(image);
      TCanvas canvas(device);
      setFont(canvas);
      const QFontMetrics metrics(device.QtFont(canvas.Font()));
      for (const std::string &w : words)
        EXPECT_EQ(canvas.TextWidth(w), metrics.horizontalAdvance(QString::fromStdString(w))) << w;
    }
    ExpectSamePictures(
        [&](TCanvas &canvas, TQtDevice &) {
          setFont(canvas);
          canvas.SetBkMode(TRANSPARENT);
          int x = 3, y = 3;
          for (const std::string &w : words) {
            const int width = canvas.TextWidth(w);
            if (x + width > 410) {
              x = 3;
              y += canvas.TextHeight(w) + 2;
            }
            canvas.TextOut(x, y, w);
            x += width + 5;
          }
        },
        face.Name);
  }
}

TEST_F(TextCacheTest, MoreFacesThanTheCacheKeepsStillDrawRight) {
  // Words in 80 faces (two families at 40 sizes), more than the cache keeps
  // fonts (32) or numbers faces (64), twice over: a face forgotten and met
  // again gets a new number, and no word joins a batch of another face.
  ExpectSamePictures(
      [](TCanvas &canvas, TQtDevice &) {
        canvas.SetBkMode(TRANSPARENT);
        int y = 2;
        for (int round = 0; round < 2; ++round) {
          for (int face = 0; face < 80; ++face) {
            canvas.Font().SetName(face % 2 ? "Tahoma" : "DejaVu Sans");
            canvas.Font().SetHeight(-6 - face / 2);
            canvas.Font().SetStyle(face % 3 == 0 ? fsUnderline : 0);
            const int x = 3 + (face * 37) % 250;
            canvas.TextOut(x, y, "Face" + std::to_string(face));
            canvas.Font().SetName(face % 2 ? "DejaVu Sans" : "Tahoma");
            canvas.TextOut(x + 90, y, "again");
            y += 5;
          }
        }
      },
      "faces beyond the cache");
}

TEST_F(TextCacheTest, LongTextsDrawWhatDrawTextDrawsOfThem) {
  // Runs longer than a word, with kerning pairs, ligatures, an underline and a
  // surrogate pair, starting inside, left of and right of the image: only what
  // can be seen is shaped, and the pixels are those of the whole run.
  std::string text;
  while (text.size() < 30000)
    text += "AVAWToYafiflTj\xF0\x9F\x98\x80";
  for (const int left : {3, -4000, 600}) {
    for (const TFontStyles style : {TFontStyles{0}, TFontStyles{fsUnderline}}) {
      const QImage shaped = Picture(
          true,
          [&](TCanvas &canvas, TQtDevice &) {
            canvas.Font().SetStyle(style);
            canvas.TextOut(left, 10, text);
          },
          420, 40);
      const QImage whole = Picture(
          true,
          [&](TCanvas &canvas, TQtDevice &device) {
            canvas.Font().SetStyle(style);
            QPainter &painter = device.Painter();
            painter.setFont(device.QtFont(canvas.Font()));
            painter.setPen(Qt::black);
            painter.drawText(QPoint(left, 10 + device.Metrics(canvas.Font()).Ascent), QString::fromStdString(text));
          },
          420, 40);
      EXPECT_EQ(shaped, whole) << "left " << left << " style " << static_cast<int>(style) << ": first difference at "
                               << FirstDifference(shaped, whole);
    }
  }
}

TEST_F(TextCacheTest, LongTextsMeasureAsTheSumOfTheirPieces) {
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont font;
  font.SetName("Tahoma");
  const QFontMetricsF exact(device.QtFont(font));
  // One piece is what QFontMetrics says; a plain run of one glyph adds up.
  const std::string piece(4000, 'w');
  EXPECT_EQ(device.TextWidth(font, piece),
            QFontMetrics(device.QtFont(font)).horizontalAdvance(QString::fromStdString(piece)));
  const std::string many(100000, 'x');
  EXPECT_EQ(device.TextWidth(font, many), qRound(exact.horizontalAdvance("x") * 100000));
  // Wider than a 26.6 fixed-point width can say (over 2^25 pixels): no overflow.
  font.SetHeight(-4096);
  const std::string huge(20000, 'W');
  const double w = QFontMetricsF(device.QtFont(font)).horizontalAdvance("W");
  EXPECT_GT(w * 20000, 1 << 25);
  EXPECT_NEAR(device.TextWidth(font, huge), w * 20000, 20000 / 4096 + 1);
}

} // namespace
} // namespace vesket
