// The Qt device drawing into a QImage: where text lands relative to its cell
// and metrics, backgrounds, focus inversion, clipping, rotation and the shapes.

#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace vesket {
namespace {

// Opaque white as pixel() reports it. A Format_RGB32 image always reads back with alpha FF, so
// comparisons against this constant need no masking.
constexpr QRgb White = 0xFFFFFFFF;

// Every test gets a fresh 240 x 160 white image. Tests that loop over cases call SetUp() again
// themselves to wipe the pixels left by the previous case.
class QtDeviceTest : public ::testing::Test {
protected:
  QImage Image{240, 160, QImage::Format_RGB32};

  void SetUp() override { Image.fill(White); }

  // Runs paint on a canvas over a fresh device; the painter ends before the
  // pixels are inspected.
  template <typename F> void Paint(F paint) {
    // A new device and canvas on each call means a clip, brush or selected font set in one Paint
    // never carries into the next. Each Paint starts again from the Tahoma 9 black defaults below.
    TQtDevice device(Image);
    TCanvas canvas(device);
    canvas.Font().SetName("Tahoma");
    canvas.Font().SetSize(9);
    canvas.Font().SetColor(clBlack);
    canvas.SetBkMode(TRANSPARENT);
    paint(canvas, device);
  }

  // The bounding box of every pixel that differs from background.
  QRect Ink(QRgb background = White) const {
    // A default QRect is null, and uniting unit squares grows it to the smallest box around them.
    // Differing pixels at (3,4) and (5,4) give QRect(3,4,3,1). A null result means the image still
    // equals the background everywhere.
    QRect box;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (Image.pixel(x, y) != background)
          box |= QRect(x, y, 1, 1);
    return box;
  }

  QRgb At(int x, int y) const { return Image.pixel(x, y); }
};

TEST_F(QtDeviceTest, TheFontsWineFacesAreRegistered) {
  // Later tests assert exact ink positions for these faces. Failing here first makes a missing
  // face obvious instead of surfacing as odd offsets.
  EXPECT_TRUE(FontFamilyAvailable("Tahoma")) << "fonts-wine is not installed";
  EXPECT_TRUE(FontFamilyAvailable("MS Sans Serif"));
  TQtDevice device(Image);
  TFont font;
  font.SetName("Tahoma");
  // QFontInfo reports the family actually matched, not the one requested. Equality therefore shows
  // no substitute face was chosen.
  EXPECT_EQ(QFontInfo(device.QtFont(font)).family(), "Tahoma");
}

TEST_F(QtDeviceTest, MetricsGrowWithSizeAndBold) {
  TQtDevice device(Image);
  TFont small, large, bold;
  small.SetName("Tahoma");
  small.SetSize(9);
  // Assign copies every attribute of small, so large and bold each differ from it in the one
  // property set next.
  large.Assign(small);
  large.SetSize(18);
  bold.Assign(small);
  bold.SetStyle(fsBold);

  const TFontMetrics m = device.Metrics(small);
  EXPECT_GE(m.Ascent, 11);
  EXPECT_GE(m.Descent, 2);
  EXPECT_GE(m.ExternalLeading, 0);
  EXPECT_GT(m.AveCharWidth, 0);
  // Doubling the size from 9 to 18 must add more than 8 pixels to the line height, not just a
  // rounding step.
  EXPECT_GT(device.Metrics(large).Height(), m.Height() + 8);
  EXPECT_GT(device.TextWidth(bold, "Vesket markup"), device.TextWidth(small, "Vesket markup"));
  EXPECT_EQ(device.TextWidth(small, ""), 0);
  // Widths add up word by word (no kerning pairs across a blank).
  EXPECT_EQ(device.TextWidth(small, "ab cd"), device.TextWidth(small, "ab ") + device.TextWidth(small, "cd"));
}

TEST_F(QtDeviceTest, AverageCharacterWidthIsPlausibleForEveryFace) {
  // Tab stops are 8 of these apart; a face that reports it in the wrong unit
  // must not push tabs off the page.
  TQtDevice device(Image);
  for (const char *face : {"Tahoma", "MS Sans Serif", "Courier", "DejaVu Sans"}) {
    TFont font;
    font.SetName(face);
    font.SetSize(9);
    const TFontMetrics m = device.Metrics(font);
    EXPECT_GT(m.AveCharWidth, 2) << face;
    // The lower bound catches a zero width. The upper bound catches a width reported in some unit
    // larger than pixels, since a character's average width should be less than its line height.
    EXPECT_LT(m.AveCharWidth, m.Height()) << face;
  }
}

TEST_F(QtDeviceTest, PositiveHeightIsTheCellHeight) {
  TQtDevice device(Image);
  for (int cell : {13, 20, 31, 48}) {
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(cell);
    // A positive height asks for that cell height. One pixel of slack allows for rounding in the
    // face's metrics.
    EXPECT_NEAR(device.Metrics(font).Height(), cell, 1) << "cell height " << cell;
    // The em size is smaller than the cell it asked for.
    font.SetHeight(-cell);
    EXPECT_GT(device.Metrics(font).Height(), cell) << "em size " << cell;
  }
}

TEST_F(QtDeviceTest, WordInkLiesInsideItsCellAboveTheBaseline) {
  int width = 0, height = 0, ascent = 0;
  Paint([&](TCanvas &canvas, TQtDevice &device) {
    // The width and height are measured before drawing, with the same canvas font that TextOut
    // uses.
    width = canvas.TextWidth("Vesket");
    height = canvas.TextHeight("gh");
    ascent = device.Metrics(canvas.Font()).Ascent;
    canvas.TextOut(20, 30, "Vesket");
  });
  const QRect ink = Ink();
  ASSERT_FALSE(ink.isNull()) << "nothing was drawn";
  // Glyphs may overhang the cell sideways by a pixel.
  EXPECT_TRUE(QRect(19, 30, width + 2, height).contains(ink))
      << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  // The ink must start at most one pixel right of the drawing point (x 20), so the word is not
  // shifted right.
  EXPECT_LE(ink.left(), 21);
  // The ink must reach within three pixels of the cell's right end, which leaves room for the last
  // glyph's side bearing.
  EXPECT_GE(ink.right(), 20 + width - 3);
  // No descenders in the word: the ink ends on the baseline, the row above
  // Top + ascent.
  EXPECT_EQ(ink.bottom(), 30 + ascent - 1);
  // The ink stays below the cell's top row, so the glyphs are not drawn up against or above the
  // cell.
  EXPECT_GE(ink.top(), 30 + 1);
}

TEST_F(QtDeviceTest, BottomAlignedDrawTextPutsTheCellOnTheBottom) {
  int height = 0;
  Paint([&](TCanvas &canvas, TQtDevice &) {
    height = canvas.TextHeight("gh");
    TRect r = Rect(10, 0, 200, 100);
    // With DT_SINGLELINE and DT_BOTTOM, the line's cell sits on the rectangle's bottom edge at y
    // 100, so it spans from 100 - height to 100.
    canvas.DrawText("gh", r, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP | DT_NOPREFIX);
  });
  const QRect ink = Ink();
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.top(), 100 - height);
  // The descender of g reaches the cell's bottom (or overhangs it by a pixel).
  EXPECT_GE(ink.bottom(), 98);
  EXPECT_LE(ink.bottom(), 100);
}

TEST_F(QtDeviceTest, OpaqueBackgroundFillsTheCell) {
  int width = 0, height = 0;
  Paint([&](TCanvas &canvas, TQtDevice &) {
    canvas.Brush().SetColor(clYellow);
    width = canvas.TextWidth("ab");
    height = canvas.TextHeight("ab");
    canvas.TextOut(30, 40, "ab");
  });
  const QRgb yellow = 0xFFFFFF00;
  // With a coloured brush, TextOut fills the whole text cell. The ink box equals the cell exactly,
  // so neither fill nor glyphs spill past it.
  EXPECT_EQ(Ink(), QRect(30, 40, width, height));
  for (QPoint p : {QPoint(30, 40), QPoint(30 + width - 1, 40), QPoint(30, 40 + height - 1),
                   QPoint(30 + width - 1, 40 + height - 1)})
    EXPECT_EQ(At(p.x(), p.y()), yellow) << p.x() << "," << p.y();
}

TEST_F(QtDeviceTest, FocusInversionTwiceRestoresThePixels) {
  struct TCase {
    TRect Frame;
    const char *Name;
    bool Visible; // some frame pixel lies on the image
  };
  // The frames cover several positions: partly off the image at either corner, edges near the int
  // limits (one wholly around the image and one crossing it), and a single pixel. This checks that
  // frames clipped by the image, or with huge coordinates, still invert only the pixels that lie
  // on them.
  const TCase cases[] = {
      {Rect(10, 10, 60, 30), "inside", true},
      {Rect(-5, -7, 50, 40), "over the top-left edge", true},
      {Rect(200, 150, 400, 300), "over the bottom-right edge", true},
      {Rect(-2000000000, -2000000000, 2000000000, 2000000000), "around the image", false},
      {Rect(-2000000000, 20, 2000000000, 30), "across the image", true},
      {Rect(20, 20, 21, 21), "one pixel", true},
  };
  for (const TCase &c : cases) {
    SetUp();
    Paint([](TCanvas &canvas, TQtDevice &) {
      canvas.Brush().SetColor(clTeal);
      canvas.FillRect(Rect(0, 0, 120, 80));
      canvas.TextOut(15, 12, "Focus");
    });
    const QImage before = Image.copy();
    Paint([&](TCanvas &canvas, TQtDevice &) { canvas.DrawFocusRect(c.Frame); });
    const QImage once = Image.copy();
    EXPECT_EQ(once != before, c.Visible) << c.Name;
    // Only frame pixels changed, each to its inverse.
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) {
        // Right and Bottom are exclusive, so the frame's last column is Right - 1. A pixel is on
        // the frame if it lies on a border row or column and also inside the rectangle's extent.
        const bool onFrame =
            (x == c.Frame.Left || x == c.Frame.Right - 1 || y == c.Frame.Top || y == c.Frame.Bottom - 1) &&
            x >= c.Frame.Left && x < c.Frame.Right && y >= c.Frame.Top && y < c.Frame.Bottom;
        // The frame is dotted: only frame pixels with even x + y change. For the one-pixel frame,
        // (20,20) has 40 and inverts. An inverted pixel has its RGB bits flipped and its alpha
        // kept opaque.
        if (!onFrame || (x + y) % 2 != 0)
          ASSERT_EQ(once.pixel(x, y), before.pixel(x, y)) << c.Name << " at " << x << "," << y;
        else
          ASSERT_EQ(once.pixel(x, y), (before.pixel(x, y) ^ 0x00FFFFFFu) | 0xFF000000u)
              << c.Name << " at " << x << "," << y;
      }
    // XOR is its own inverse, so drawing the same frame a second time flips exactly the same
    // pixels back.
    Paint([&](TCanvas &canvas, TQtDevice &) { canvas.DrawFocusRect(c.Frame); });
    EXPECT_EQ(Image, before) << c.Name;
  }
}

TEST_F(QtDeviceTest, ClipRestrictsDrawingUntilLifted) {
  Paint([](TCanvas &canvas, TQtDevice &) {
    canvas.SetClipRect(Rect(10, 20, 30, 50));
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 240, 160));
  });
  // TRect takes left, top, right, bottom, so Rect(10,20,30,50) is the QRect at (10,20) of size 20
  // x 30.
  EXPECT_EQ(Ink(), QRect(10, 20, 20, 30));

  SetUp();
  Paint([](TCanvas &canvas, TQtDevice &) {
    canvas.SetClipRect(Rect(10, 20, 30, 50));
    // Passing nullopt lifts the clip, so the later fill covers the whole image.
    canvas.SetClipRect(std::nullopt);
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 240, 160));
  });
  EXPECT_EQ(Ink(), QRect(0, 0, 240, 160));

  SetUp();
  Paint([](TCanvas &canvas, TQtDevice &) {
    canvas.SetClipRect(Rect(50, 50, 50, 80)); // empty: nothing may be drawn
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 240, 160));
    canvas.TextOut(60, 60, "hidden");
  });
  EXPECT_TRUE(Ink().isNull());
}

TEST_F(QtDeviceTest, RotationByNinetyDegreesRunsUpFromTheBaselineLeftPoint) {
  int width = 0, ascent = 0, descent = 0;
  Paint([&](TCanvas &canvas, TQtDevice &device) {
    const TFontMetrics m = device.Metrics(canvas.Font());
    ascent = m.Ascent;
    descent = m.Descent;
    width = canvas.TextWidth("Vesket");
    // The angle is in tenths of a degree, so 900 is a quarter turn. The text then runs upward from
    // its start point.
    const TFontHandle rotated = canvas.CreateRotatedFont(900);
    canvas.SelectFont(rotated);
    canvas.TextOut(100, 120, "Vesket");
  });
  const QRect ink = Ink();
  ASSERT_FALSE(ink.isNull());
  // TextOut's y is the cell's top, so the baseline-left point is at y + ascent. After the turn,
  // the glyph width runs up the image and the ascent runs to the left.
  const int baseX = 100, baseY = 120 + ascent;
  // The glyphs stand above the baseline-left point, their ascent to its left.
  EXPECT_LE(ink.bottom(), baseY);
  EXPECT_GE(ink.top(), baseY - width - 1);
  EXPECT_GE(ink.height(), width - 4);
  EXPECT_GE(ink.left(), baseX - ascent - 1);
  EXPECT_LE(ink.right(), baseX + descent);
  EXPECT_LT(ink.width(), ascent + 2);
}

TEST_F(QtDeviceTest, RectangleOutlineAndLinesCoverTheirPixels) {
  Paint([](TCanvas &canvas, TQtDevice &) {
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetColor(clBlack);
    // The right and bottom edges are exclusive. The outline covers x 10 to 19 and y 10 to 14, so
    // (19,14) is black and (20,15) is white.
    canvas.Rectangle(Rect(10, 10, 20, 15));
    canvas.MoveTo(5, 50);
    canvas.LineTo(15, 50); // the end point is left out
    canvas.Pen().SetWidth(3);
    canvas.MoveTo(40, 60);
    canvas.LineTo(40, 90);
  });
  const QRgb black = 0xFF000000;
  EXPECT_EQ(At(10, 10), black);
  EXPECT_EQ(At(19, 14), black);
  EXPECT_EQ(At(19, 10), black);
  EXPECT_EQ(At(15, 12), White); // a clear brush leaves the inside
  EXPECT_EQ(At(20, 15), White);
  EXPECT_EQ(At(20, 10), White);
  for (int x = 5; x < 15; ++x)
    EXPECT_EQ(At(x, 50), black) << x;
  EXPECT_EQ(At(15, 50), White);
  EXPECT_EQ(At(4, 50), White);
  // A 3-pixel pen centred on x 40 covers columns 39 to 41.
  EXPECT_EQ(At(39, 70), black); // three pixels wide, centred
  EXPECT_EQ(At(41, 70), black);
  EXPECT_EQ(At(43, 70), White);
}

TEST_F(QtDeviceTest, FilledRectangleAndPixmapStretch) {
  // The 2 x 2 pixmap holds opaque red, green, blue and black pixels, in ARGB.
  TPixmap pixmap(2, 2);
  pixmap.At(0, 0) = 0xFFFF0000;
  pixmap.At(1, 0) = 0xFF00FF00;
  pixmap.At(0, 1) = 0xFF0000FF;
  pixmap.At(1, 1) = 0xFF000000;
  Paint([&](TCanvas &canvas, TQtDevice &) {
    canvas.Brush().SetColor(clSilver);
    canvas.Pen().SetColor(clNavy);
    canvas.Rectangle(Rect(100, 10, 130, 40));
    // Stretching 2 x 2 to 20 x 20 turns each source pixel into a 10 x 10 block. (45,45) falls in
    // red's block and (55,45) in green's.
    canvas.StretchDraw(Rect(40, 40, 60, 60), pixmap, "test");
  });
  // The outline takes the pen colour (navy 0x000080) and the inside takes the brush colour (silver
  // 0xC0C0C0). The exclusive corner (130,40) stays white.
  EXPECT_EQ(At(100, 10), 0xFF000080u);
  EXPECT_EQ(At(115, 25), 0xFFC0C0C0u);
  EXPECT_EQ(At(129, 39), 0xFF000080u);
  EXPECT_EQ(At(130, 40), White);
  EXPECT_EQ(At(45, 45), 0xFFFF0000u);
  EXPECT_EQ(At(55, 45), 0xFF00FF00u);
  EXPECT_EQ(At(45, 55), 0xFF0000FFu);
  EXPECT_EQ(At(55, 55), 0xFF000000u);
  EXPECT_EQ(At(60, 60), White);
  EXPECT_EQ(At(39, 39), White);
}

// A tiled fill gives exactly the pixels of drawing every copy that meets the
// rectangle under a clip to it: copies at their own size, stretched or
// shrunk, large ones, an origin outside the rectangle, over a background the
// translucent pixels blend with.
TEST_F(QtDeviceTest, TiledFillMatchesDrawingEveryCopy) {
  TPixmap pixmap(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // By (x + y) % 3, alpha cycles through opaque, half and fully transparent, so the fill must
      // blend exactly as a plain draw does. The colour channels vary per pixel, so a misplaced
      // copy shows.
      const std::uint32_t alpha = (x + y) % 3 == 0 ? 0xFF : (x + y) % 3 == 1 ? 0x80 : 0x00;
      pixmap.At(x, y) = (alpha << 24) | (static_cast<std::uint32_t>(x * 36) << 16) | (y * 60 << 8) | 0x40;
    }
  // A gradient background makes every translucent pixel blend with a different colour, so an
  // offset copy would change the result.
  auto background = [this] {
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        Image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
  };
  struct Case {
    TRect R;
    TSize Tile;
    TPoint Origin;
  };
  // The cases are: copies at their own size, an origin outside the rectangle, a doubled tile, a
  // shrunk 3 x 2 tile, a tile larger than the image, and a 1 x 1 tile.
  for (const Case &c :
       {Case{Rect(3, 4, 200, 150), {7, 5}, {3, 4}}, Case{Rect(0, 0, 240, 160), {7, 5}, {-2, 9}},
        Case{Rect(10, 20, 230, 155), {14, 10}, {10, 20}}, Case{Rect(5, 5, 100, 90), {3, 2}, {5, 5}},
        Case{Rect(1, 2, 239, 159), {1100, 1000}, {-50, -40}}, Case{Rect(0, 0, 240, 160), {1, 1}, {0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.Tile.cx) + " x " + std::to_string(c.Tile.cy));
    background();
    Paint([&](TCanvas &canvas, TQtDevice &) { canvas.TileDraw(c.R, pixmap, c.Tile, c.Origin, "tile"); });
    const QImage tiled = Image.copy();
    background();
    Paint([&](TCanvas &canvas, TQtDevice &) {
      canvas.SetClipRect(c.R);
      // Copies go both ways from the one at the origin.
      auto first = [](long long origin, long long step, long long edge) {
        while (origin > edge)
          origin -= step;
        return origin;
      };
      for (long long y = first(c.Origin.Y, c.Tile.cy, c.R.Top); y < c.R.Bottom; y += c.Tile.cy)
        for (long long x = first(c.Origin.X, c.Tile.cx, c.R.Left); x < c.R.Right; x += c.Tile.cx)
          if (x + c.Tile.cx > c.R.Left && y + c.Tile.cy > c.R.Top)
            canvas.StretchDraw(Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + c.Tile.cx,
                                    static_cast<int>(y) + c.Tile.cy),
                               pixmap, "tile");
    });
    int differing = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        differing += tiled.pixel(x, y) != Image.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// The same under a caller's painter that scales (a screen of two device
// pixels a pixel), translates or turns.
TEST_F(QtDeviceTest, TiledFillMatchesDrawingEveryCopyUnderATransformedPainter) {
  TPixmap pixmap(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      pixmap.At(x, y) = ((x + y) % 2 ? 0x80000000u : 0xFF000000u) | static_cast<std::uint32_t>(x * 50 << 16 | y * 90);
  const TRect r = Rect(3, 2, 110, 75);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    QImage images[2];
    for (int tiled = 0; tiled < 2; ++tiled) {
      images[tiled] = QImage(240, 160, QImage::Format_ARGB32_Premultiplied);
      images[tiled].fill(0xFF336699);
      // Both images are drawn under the same transformed painter. Only the drawing method differs
      // between them.
      QPainter painter(&images[tiled]);
      if (kind == 0)
        painter.scale(2, 2);
      else if (kind == 1)
        painter.translate(7, 5);
      else
        painter.rotate(10);
      // The device draws through the caller's painter, so the scale, translation or rotation
      // applies to both the tiled fill and the separate copies.
      TQtDevice device(painter);
      TCanvas canvas(device);
      if (tiled) {
        canvas.TileDraw(r, pixmap, {5, 3}, {r.Left, r.Top}, "tile");
      } else {
        canvas.SetClipRect(r);
        // The tile origin is the rectangle's corner, so copies step from (Left, Top) in 5 x 3
        // strides, matching the TileDraw call.
        for (int y = r.Top; y < r.Bottom; y += 3)
          for (int x = r.Left; x < r.Right; x += 5)
            canvas.StretchDraw(Rect(x, y, x + 5, y + 3), pixmap, "tile");
        canvas.SetClipRect(std::nullopt);
      }
    }
    int differing = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 240; ++x)
        differing += images[0].pixel(x, y) != images[1].pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(QtDeviceTest, FillsCoveredByLaterFillsLeaveTheSamePixels) {
  // Random sequences of fills, outlined rectangles (pens up to 4 pixels wide,
  // reaching outside), words, clips and focus frames, drawn as they come and
  // again with everything deferred drawn after each operation: a fill the
  // device leaves out must be one that left no pixel.
  const TRect rects[] = {Rect(10, 10, 50, 40), Rect(12, 12, 48, 38), Rect(0, 0, 64, 48),  Rect(-5, -5, 70, 60),
                         Rect(20, 5, 30, 45),  Rect(8, 8, 52, 42),   Rect(11, 11, 49, 39)};
  const TColor colors[] = {clRed, clBlue, clYellow, clBlack};
  TFont font;
  font.SetName("Tahoma");
  font.SetSize(9);
  // A fixed seed makes every round reproducible. Each round draws one seed, and both passes build
  // their own generator from it, so they replay identical operations.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const unsigned seed = static_cast<unsigned>(random());
    QImage drawn[2];
    for (int stepwise = 0; stepwise < 2; ++stepwise) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(White);
      std::mt19937 ops(seed);
      auto any = [&ops](std::size_t n) { return static_cast<std::size_t>(ops() % n); };
      {
        TQtDevice device(image);
        for (int op = 0; op < 30; ++op) {
          const TRect &r = rects[any(std::size(rects))];
          const TColor color = colors[any(std::size(colors))];
          // Values 5 to 7 all fall to the default, so that rectangle call is three times as likely
          // as each other operation.
          switch (any(8)) {
          case 0:
            device.FillRect(r, color);
            break;
          case 1: {
            // The words "ab" are placed 2 pixels inside the chosen rectangle.
            const TTextRun run{&font, 0, Rect(r.Left + 2, r.Top + 2, r.Left + 30, r.Top + 16), "ab", std::nullopt};
            device.DrawText(run);
            break;
          }
          case 2:
            device.SetClip(any(2) ? std::optional<TRect>(r) : std::nullopt);
            break;
          case 3:
            device.InvertFocusRect(r);
            break;
          case 4:
            // Here, and in the default branch, any(5) gives a width from 0 to 4.
            device.Rectangle(r, colors[any(std::size(colors))], static_cast<int>(any(5)), std::nullopt);
            break;
          default:
            device.Rectangle(r, any(3) ? std::optional<TColor>(colors[any(std::size(colors))]) : std::nullopt,
                             static_cast<int>(any(5)), color);
          }
          // The first pass leaves deferred work to the device. The second flushes after every
          // operation. Equal images show that whatever the device defers or skips changes no
          // pixel.
          if (stepwise)
            device.Flush();
        }
      }
      drawn[stepwise] = image;
    }
    ASSERT_EQ(drawn[0], drawn[1]) << "round " << round;
  }
}

TEST_F(QtDeviceTest, SystemColoursUseTheStandardSchemeOrThePalette) {
  Paint([](TCanvas &canvas, TQtDevice &device) {
    // Until FollowPalette is called, system colours resolve through the standard scheme.
    // clHighlight gives navy, 0x000080.
    EXPECT_EQ(device.ResolveColor(clHighlight), 0x000080u);
    EXPECT_EQ(device.ResolveColor(clInfoBk), 0xFFFFE1u);
    EXPECT_EQ(device.ResolveColor(clRed), 0xFF0000u);
    canvas.Brush().SetColor(clHighlight);
    canvas.FillRect(Rect(0, 0, 10, 10));
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x12, 0x34, 0x56));
    device.FollowPalette(palette);
    EXPECT_EQ(device.ResolveColor(clHighlight), 0x123456u);
    EXPECT_EQ(device.ResolveColor(clBackground), 0x008080u); // no role: standard scheme
    // This fill comes after FollowPalette, so it takes the palette's highlight. The first fill,
    // made before it, kept the standard navy.
    canvas.FillRect(Rect(10, 0, 20, 10));
    // UseStandardColors drops the palette and returns to the scheme values.
    device.UseStandardColors();
    EXPECT_EQ(device.ResolveColor(clHighlight), 0x000080u);
  });
  EXPECT_EQ(At(5, 5), 0xFF000080u);
  EXPECT_EQ(At(15, 5), 0xFF123456u);
}

TEST_F(QtDeviceTest, ExtremeFontsAndCoordinatesStayDefined) {
  Paint([](TCanvas &canvas, TQtDevice &device) {
    TFont font;
    font.SetName("Tahoma");
    // Heights near both int limits exercise the em-size and cell-height paths with values whose
    // arithmetic could overflow.
    font.SetHeight(-2147483647);
    const TFontMetrics m = device.Metrics(font);
    EXPECT_GT(m.Height(), 1000);
    EXPECT_GT(device.TextWidth(font, "x"), 0);
    font.SetHeight(2147483647);
    EXPECT_GT(device.Metrics(font).Height(), 1000);
    canvas.Font().Assign(font);
    // Text far outside the image must draw nothing. The final Ink check shows that neither string
    // left a pixel.
    canvas.TextOut(2000000000, 2000000000, "far away");
    canvas.TextOut(-2000000000, 5, "far left");
    canvas.Font().SetSize(9);
    canvas.Brush().SetColor(clRed);
    // The fill runs from INT_MIN to INT_MAX across and from -5 to 3 down. Only rows 0 to 2 meet
    // the image, giving QRect(0,0,240,3).
    canvas.FillRect(Rect(-2147483647 - 1, -5, 2147483647, 3));
  });
  // Only the fill reached the image, across its whole width.
  EXPECT_EQ(Ink(), QRect(0, 0, 240, 3));
}

TEST_F(QtDeviceTest, FontCacheEvictionKeepsMetricsRight) {
  TQtDevice device(Image);
  TFont first;
  first.SetName("Tahoma");
  first.SetSize(9);
  const TFontMetrics expected = device.Metrics(first);
  const int width = device.TextWidth(first, "cache");
  // This loads 70 other face and size combinations between the two lookups of first. Metrics
  // recomputed after any eviction must equal the originals.
  for (int size = 10; size < 80; ++size) {
    TFont other;
    other.SetName(size % 2 ? "Tahoma" : "MS Sans Serif");
    other.SetSize(size);
    EXPECT_GT(device.Metrics(other).Height(), 0);
  }
  const TFontMetrics again = device.Metrics(first);
  EXPECT_EQ(again.Ascent, expected.Ascent);
  EXPECT_EQ(again.Descent, expected.Descent);
  EXPECT_EQ(device.TextWidth(first, "cache"), width);
}

} // namespace
} // namespace vesket

namespace vesket {
namespace {

// Whether a drawing into a rectangle may show: the image (240 x 160), the
// area being repainted and the clip bound it; a translation moves it.
TEST_F(QtDeviceTest, MayShowOnlyWhatMeetsTheSurfaceTheRepaintAndTheClip) {
  struct Case {
    const char *Name;
    TRect R;
    // The area being repainted, as given to the device. If it is unset, only the image bounds
    // apply.
    std::optional<QRect> Visible;
    std::optional<TRect> Clip;
    QPoint Shift;
    bool Shows;
  };
  // The rectangles read left, top, right, bottom. The image spans columns 0 to 239, so one
  // starting at 240 misses it. Shifted by 150, the span -100 to -90 becomes 50 to 60.
  const Case cases[] = {
      {"inside", {10, 10, 20, 20}, {}, {}, {}, true},
      {"across the right edge", {230, 10, 300, 20}, {}, {}, {}, true},
      {"right of the image", {240, 10, 300, 20}, {}, {}, {}, false},
      {"above the image", {0, -50, 50, 0}, {}, {}, {}, false},
      {"outside the repainted area", {100, 100, 120, 120}, QRect(0, 0, 50, 50), {}, {}, false},
      {"inside the repainted area", {40, 40, 120, 120}, QRect(0, 0, 50, 50), {}, {}, true},
      {"outside the clip", {100, 100, 120, 120}, {}, TRect{0, 0, 60, 60}, {}, false},
      {"inside the clip", {50, 50, 120, 120}, {}, TRect{0, 0, 60, 60}, {}, true},
      {"moved into the image", {-100, 10, -90, 20}, {}, {}, QPoint(150, 0), true},
      {"moved out of the image", {10, 10, 20, 20}, {}, {}, QPoint(0, 200), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TQtDevice device(Image);
    if (c.Visible)
      device.SetVisibleArea(*c.Visible);
    // The translation is applied to the device's own painter before the clip is set, so MayShow
    // has to map the rectangle through it.
    device.Painter().translate(c.Shift);
    if (c.Clip)
      device.SetClip(c.Clip); // the painter's clip, not the canvas's own test
    TCanvas canvas(device);
    EXPECT_EQ(canvas.MayShow(c.R), c.Shows);
  }
}

} // namespace
} // namespace vesket
