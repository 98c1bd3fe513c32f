// VesketPainter against the engine's own calls: what it paints is what
// RenderMarkup draws on the Qt device with the same inputs (pixel for pixel),
// its size and plain text are the engine's outputs, and its hit test finds the
// anchor the engine's probe finds.

#include "vesket/engine/engine.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/widgets/vesket_painter.h"
#include "vesket/widgets/vesket_widget.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace vesket;

namespace {

constexpr const char *TwoLinks =
    R"(plain <A href="http://example.com/one">one</A> words <B>bold</B> <A href="two">two</A> end)";

QFont Tahoma(int pixels) {
  QFont f("Tahoma");
  f.setPixelSize(pixels);
  return f;
}

QPalette Colours() {
  QPalette p;
  p.setColor(QPalette::Text, QColor(10, 20, 30));
  p.setColor(QPalette::Link, QColor(0, 0, 200));
  p.setColor(QPalette::HighlightedText, QColor(250, 0, 0));
  return p;
}

QImage Blank(int w = 320, int h = 120) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

TColor Bgr(const QColor &c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

// The engine's drawing of markup with the painter's inputs, its top-left at at.
QImage Oracle(const std::string &markup, int pixels, int width, QPoint at, int hoverIndex, bool selected) {
  QImage image = Blank();
  QPainter painter(&image);
  {
    TQtDevice device(painter);
    QPalette colours = Colours();
    colours.setColor(QPalette::Text, colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
    device.FollowPalette(colours);
    TCanvas canvas(device);
    canvas.Font().SetName("Tahoma");
    canvas.Font().SetHeight(-pixels);
    canvas.Brush().SetStyle(bsClear);
    TRenderOptions o;
    o.HoverOnly = true;
    o.HoverIndex = hoverIndex;
    o.BlinkVisible = true;
    o.URLColor = Bgr(Colours().color(selected ? QPalette::HighlightedText : QPalette::Link));
    Render(canvas, markup, Rect(at.x(), at.y(), at.x() + width, at.y() + (1 << 20)), o);
  }
  return image;
}

VesketPainter Make(const std::string &markup, int width) {
  VesketPainter p(QString::fromStdString(markup));
  p.setFont(Tahoma(16));
  p.setPalette(Colours());
  p.setWidth(width);
  return p;
}

QImage Painted(const VesketPainter &p, QPoint at, VesketPainter::PaintState state = {}) {
  QImage image = Blank();
  QPainter painter(&image);
  p.paint(&painter, at, QRect(), state);
  return image;
}

// A point on the link href, found by the painter's own hit test along the
// first line's middle.
QPoint PointOn(const VesketPainter &p, const QString &href) {
  for (int x = 0; x < 320; ++x)
    if (p.anchorAt({x, 8}).href == href)
      return {x, 8};
  return {-1, -1};
}

TEST(PainterTest, PaintsWhatTheEngineDraws) {
  const struct {
    std::string markup;
    int width;
    QPoint at;
  } cases[] = {
      {TwoLinks, 300, {0, 0}},
      {TwoLinks, 90, {12, 7}}, // wrapped over several lines, not at the origin
      {"<FONT color=\"clHighlight\">system colour</FONT> and <I>italic &amp; more</I><BR>second line", 250, {3, 40}},
      // Fills, lines and text on a background of its own.
      {"<BODY bgcolor=\"clSilver\">above<HR>below <FONT bgcolor=\"clLime\" color=\"clRed\">marked</FONT> end",
       200,
       {4, 9}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.markup + " width " + std::to_string(c.width));
    const VesketPainter p = Make(c.markup, c.width);
    const QImage expected = Oracle(c.markup, 16, c.width, c.at, -1, false);
    ASSERT_NE(expected, Blank());
    EXPECT_EQ(Painted(p, c.at), expected);
    // Again from the kept layout, and after moving.
    EXPECT_EQ(Painted(p, c.at), expected);
    EXPECT_EQ(Painted(p, c.at + QPoint(5, 5)), Oracle(c.markup, 16, c.width, c.at + QPoint(5, 5), -1, false));
  }
}

TEST(PainterTest, HoveredAndSelectedLooks) {
  const VesketPainter p = Make(TwoLinks, 300);
  // Anchors count from 0 here, from 1 in the engine.
  const QImage hovered = Painted(p, {4, 4}, {1, -1, false});
  EXPECT_EQ(hovered, Oracle(TwoLinks, 16, 300, {4, 4}, 2, false));
  EXPECT_NE(hovered, Painted(p, {4, 4}));
  // Back to no hover from the kept layout: the plain look again.
  EXPECT_EQ(Painted(p, {4, 4}), Oracle(TwoLinks, 16, 300, {4, 4}, -1, false));

  const QImage selected = Painted(p, {4, 4}, {-1, -1, true});
  EXPECT_EQ(selected, Oracle(TwoLinks, 16, 300, {4, 4}, -1, true));
  // Selected text and links are all in HighlightedText: no pixel keeps the
  // text's or the link's colour.
  int red = 0;
  for (int y = 0; y < selected.height(); ++y)
    for (int x = 0; x < selected.width(); ++x) {
      const QColor c = selected.pixelColor(x, y);
      red += c == QColor(250, 0, 0);
      ASSERT_NE(c, QColor(10, 20, 30));
      ASSERT_NE(c, QColor(0, 0, 200));
    }
  EXPECT_GT(red, 20);

  // A new link colour after the first paint is the one drawn.
  VesketPainter green = p;
  (void)Painted(green, {4, 4});
  green.setLinkColor(QColor(0, 160, 0));
  const QImage after = Painted(green, {4, 4});
  int greenPixels = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      greenPixels += after.pixelColor(x, y) == QColor(0, 160, 0);
  EXPECT_GT(greenPixels, 10);
}

TEST(PainterTest, SizePlainTextAndWrapping) {
  VesketPainter p = Make(TwoLinks, -1);
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  TQtDevice device(pixel);
  TCanvas canvas(device);
  canvas.Font().SetName("Tahoma");
  canvas.Font().SetHeight(-16);
  TRenderOptions o;
  o.SizeOnly = true;
  const TRenderResult oneLine = Render(canvas, TwoLinks, Rect(0, 0, 1 << 20, 0), o);
  EXPECT_EQ(p.size(), QSize(oneLine.ExtentX + 2, oneLine.ExtentY));
  EXPECT_EQ(p.plainText(), QString::fromStdString(oneLine.PlainText));
  EXPECT_EQ(p.plainText(), "plain one words bold two end");
  EXPECT_EQ(p.anchorCount(), 2);

  const int lineHeight = p.size().height();
  const int narrow = p.heightForWidth(60);
  EXPECT_GT(narrow, 2 * lineHeight);
  p.setWidth(60);
  EXPECT_EQ(p.size().height(), narrow);
  EXPECT_LE(p.size().width(), 62);
  EXPECT_EQ(p.heightForWidth(-1), lineHeight);
  // A new text is measured again.
  p.setMarkup("x");
  EXPECT_EQ(p.size().height(), lineHeight);
  EXPECT_EQ(p.plainText(), "x");
  EXPECT_EQ(p.anchorCount(), 0);
}

TEST(PainterTest, AnchorAtFindsTheLinks) {
  const VesketPainter p = Make(TwoLinks, 300);
  const QPoint one = PointOn(p, "http://example.com/one"), two = PointOn(p, "two");
  ASSERT_GE(one.x(), 0);
  ASSERT_GT(two.x(), one.x());
  const VesketPainter::Anchor a = p.anchorAt(one), b = p.anchorAt(two);
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 1);
  EXPECT_TRUE(a.rect.contains(one));
  EXPECT_TRUE(b.rect.contains(two));
  EXPECT_FALSE(a.rect.intersects(b.rect));
  // Off the links: plain words, below the text, negative points.
  EXPECT_FALSE(p.anchorAt({2, 8}).isValid());
  EXPECT_FALSE(p.anchorAt({one.x(), 200}).isValid());
  EXPECT_FALSE(p.anchorAt({-5, 8}).isValid());
  // The rectangle of a link wrapped onto the second line lies there.
  const VesketPainter wrapped = Make(TwoLinks, 90);
  bool found = false;
  for (int y = 0; y < wrapped.size().height() && !found; y += 2)
    for (int x = 0; x < 90 && !found; ++x) {
      const VesketPainter::Anchor w = wrapped.anchorAt({x, y});
      if (w.href == "two") {
        found = true;
        EXPECT_EQ(w.index, 1);
        EXPECT_GT(w.rect.top(), 0);
      }
    }
  EXPECT_TRUE(found);
}

TEST(PainterTest, ClipLimitsTheDrawing) {
  const VesketPainter p = Make(TwoLinks, 90);
  const QImage whole = Painted(p, {0, 0});
  QImage clipped = Blank();
  const QRect clip(0, 0, 320, 18); // the first line only
  {
    QPainter painter(&clipped);
    p.paint(&painter, {0, 0}, clip);
    // The painter's own clip is as it was.
    EXPECT_FALSE(painter.hasClipping());
  }
  for (int y = 0; y < clipped.height(); ++y)
    for (int x = 0; x < clipped.width(); ++x)
      ASSERT_EQ(clipped.pixel(x, y), clip.contains(x, y) ? whole.pixel(x, y) : QColor(Qt::white).rgba())
          << x << "," << y;
}

TEST(PainterTest, PaintsAlignedInARectangle) {
  const VesketPainter p = Make(TwoLinks, 300);
  const QSize size = p.size();
  const QRect rect(10, 20, 300, 60);
  const struct {
    Qt::Alignment alignment;
    QPoint at;
  } cases[] = {
      {Qt::AlignLeft | Qt::AlignTop, rect.topLeft()},
      {Qt::AlignLeft | Qt::AlignVCenter, {10, 20 + (60 - size.height()) / 2}},
      {Qt::AlignRight | Qt::AlignBottom, {10 + 300 - size.width(), 20 + 60 - size.height()}},
      {Qt::AlignCenter, {10 + (300 - size.width()) / 2, 20 + (60 - size.height()) / 2}},
  };
  for (const auto &c : cases) {
    QImage image = Blank();
    {
      QPainter painter(&image);
      p.paint(&painter, rect, c.alignment);
    }
    EXPECT_EQ(image, Painted(p, c.at)) << c.alignment;
  }
  // A rectangle too small for the text: drawn from its corner, clipped to it.
  const QRect small(5, 5, 40, 8);
  QImage image = Blank();
  {
    QPainter painter(&image);
    p.paint(&painter, small, Qt::AlignVCenter, {1, -1, false});
  }
  const QImage whole = Painted(p, small.topLeft(), {1, -1, false});
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), small.contains(x, y) ? whole.pixel(x, y) : QColor(Qt::white).rgba());
}

TEST(PainterTest, TransformedPainterAndCopies) {
  const VesketPainter p = Make(TwoLinks, 300);
  // A translated painter draws the same text moved.
  QImage moved = Blank();
  {
    QPainter painter(&moved);
    painter.translate(7, 9);
    p.paint(&painter, {0, 0});
  }
  EXPECT_EQ(moved, Oracle(TwoLinks, 16, 300, {7, 9}, -1, false));

  // A copy paints the same and is independent; a moved-from painter is empty.
  VesketPainter copy = p;
  EXPECT_EQ(Painted(copy, {1, 1}), Painted(p, {1, 1}));
  copy.setMarkup("other");
  EXPECT_EQ(p.plainText(), "plain one words bold two end");
  VesketPainter taken = std::move(copy);
  EXPECT_EQ(taken.plainText(), "other");
  EXPECT_TRUE(copy.markup().isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from painter stays usable
  EXPECT_EQ(Painted(copy, {0, 0}), Blank());
}

TEST(PainterTest, MemoryGrowsWithKeptLayoutsAndIsReleased) {
  VesketPainter p = Make(TwoLinks, 90);
  const std::size_t bare = p.memoryUsage();
  (void)Painted(p, {0, 0});
  const std::size_t painted = p.memoryUsage();
  EXPECT_GT(painted, bare);
  (void)p.anchorAt({5, 5});
  EXPECT_GT(p.memoryUsage(), painted);
  const QSize size = p.size();
  p.releaseLayouts();
  EXPECT_LT(p.memoryUsage(), painted);
  EXPECT_EQ(p.size(), size);
}

TEST(PainterTest, TextBeyondAscii) {
  // Latin-1, a character of three UTF-8 bytes, one of four (a surrogate pair)
  // and a lone surrogate, which becomes U+FFFD.
  const QString text = QString::fromUtf8("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E ") + QChar(0xD800);
  VesketPainter p = Make("", 200);
  p.setMarkup(text);
  EXPECT_EQ(p.markupUtf8(), std::string("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E \xEF\xBF\xBD"));
  EXPECT_EQ(p.plainText(), QString::fromUtf8("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E \xEF\xBF\xBD"));
  // The same text again changes nothing; another one lays out anew.
  const QSize size = p.size();
  p.setMarkup(text);
  EXPECT_EQ(p.size(), size);
  p.setMarkup("x");
  EXPECT_EQ(p.plainText(), "x");
}

// A label and a painter with the same text, font, colours and width draw the
// same pixels: the label's paint goes through the painter's kind of kept text.
// The label underlines every link while its hover look is off, as a painter
// without its hover look does; wrapped, and after the label repainted a part.
TEST(PainterTest, DrawsAsTheLabelDraws) {
  for (const int width : {300, 90}) {
    SCOPED_TRACE(width);
    QPalette colours = Colours();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Text)); // a label's text colour
    VesketWidget label;
    label.setPalette(colours);
    label.setFont(Tahoma(16));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setWordWrap(true);
    label.setText(QString::fromUtf8(TwoLinks));
    label.resize(width, 120);
    VesketPainter p = Make(TwoLinks, width);
    p.setHoverLook(false);
    const auto fromLabel = [&label, width](const QRegion &region) {
      QImage image = Blank(width, 120);
      // (render puts the region's top-left corner at the offset)
      label.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
      return image;
    };
    QImage painted = Blank(width, 120);
    {
      QPainter painter(&painted);
      p.paint(&painter, QPoint(0, 0));
    }
    ASSERT_NE(painted, Blank(width, 120));
    EXPECT_EQ(fromLabel(QRegion()), painted);
    // A repaint of the lower half alone draws that half the same.
    const QRect lower(0, 20, width, 100);
    QImage half = Blank(width, 120);
    {
      QPainter painter(&half);
      painter.setClipRect(lower);
      painter.drawImage(0, 0, painted);
    }
    EXPECT_EQ(fromLabel(QRegion(lower)), half);
  }
}

TEST(PainterTest, MalformedMarkupAndEmptyText) {
  for (const char *markup : {"", "<", "<A href=\"x\">never closed", "<<<>>>&&&;<B><I><U>", "<FONT size=99999>x"}) {
    SCOPED_TRACE(markup);
    VesketPainter p = Make(markup, 120);
    const QSize size = p.size();
    EXPECT_GE(size.height(), 0);
    (void)Painted(p, {0, 0}, {0, 0, false});
    (void)p.anchorAt({3, 3});
    (void)p.plainText();
  }
  // No painter, or an inactive one, draws nothing.
  const VesketPainter p = Make(TwoLinks, 100);
  p.paint(nullptr, {0, 0});
  QPainter inactive;
  p.paint(&inactive, {0, 0});
}

} // namespace
