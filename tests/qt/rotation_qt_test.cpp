// Rotated markup on the Qt device: the glyphs of a word inside <R a="90"> stand
// up in the word's place, the words after it land where they land without the
// rotation, and the canvas ends with its own font and no rotated font left.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace vesket {
namespace {

constexpr QRgb White = 0xFFFFFFFF;

struct TPainted {
  QImage Image{320, 160, QImage::Format_RGB32};
  int WordWidth = 0; // "Vesket " in the canvas font
  int Ascent = 0, Descent = 0;
  int Created = 0, Alive = 0, Refused = 0;
  TFontHandle Selected = -1;
};

// Lays the markup out in a line whose top is at y = 80, on a Tahoma 9 canvas.
TPainted Paint(const std::string &markup) {
  TPainted p;
  p.Image.fill(White);
  {
    TQtDevice device(p.Image);
    TCanvas canvas(device);
    canvas.Font().SetName("Tahoma");
    canvas.Font().SetSize(9);
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetColor(clWhite);
    p.WordWidth = canvas.TextWidth("Vesket ");
    p.Ascent = device.Metrics(canvas.Font()).Ascent;
    p.Descent = device.Metrics(canvas.Font()).Descent;
    Render(canvas, markup, Rect(0, 80, 320, 160));
    p.Created = canvas.RotatedFontsCreated();
    p.Alive = canvas.RotatedFontsAlive();
    p.Refused = canvas.RefusedFontCalls();
    p.Selected = canvas.SelectedFont();
  }
  return p;
}

QRect Ink(const QImage &image, int fromX, int toX) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = fromX; x < toX; ++x)
      if (image.pixel(x, y) != White)
        box |= QRect(x, y, 1, 1);
  return box;
}

TEST(RotationQt, TheWordStandsUpInItsPlaceAndTheRestOfTheLineStays) {
  ASSERT_TRUE(FontFamilyAvailable("Tahoma")) << "fonts-wine is not installed";
  const TPainted level = Paint("Vesket </R>level text");
  const TPainted turned = Paint(R"(<R a="90">Vesket </R>level text)");

  // The words after </R> start at the same x and draw the same pixels.
  const int after = 1 + level.WordWidth;
  EXPECT_EQ(turned.WordWidth, level.WordWidth);
  EXPECT_EQ(turned.Image.copy(after, 0, 320 - after, 160), level.Image.copy(after, 0, 320 - after, 160));
  EXPECT_FALSE(Ink(turned.Image, after, 320).isNull());

  // Level, the word lies in its line; turned, it runs up from the line's
  // baseline at the word's left and is taller than wide.
  const QRect flat = Ink(level.Image, 0, after);
  const QRect up = Ink(turned.Image, 0, after);
  ASSERT_FALSE(flat.isNull());
  ASSERT_FALSE(up.isNull());
  EXPECT_GT(flat.width(), flat.height());
  EXPECT_GT(up.height(), up.width());
  EXPECT_GE(up.height(), flat.width() - 4);
  const int baseline = 80 + turned.Ascent;
  EXPECT_LE(up.bottom(), baseline);
  EXPECT_LT(up.top(), 80);                   // above the line's top: only the glyphs turned, not the layout
  EXPECT_LE(up.right(), 1 + turned.Descent); // the ascent lies left of the word's start

  // Both passes turned a font; every one is gone and the canvas font is back.
  EXPECT_EQ(turned.Created, 2);
  EXPECT_EQ(turned.Alive, 0);
  EXPECT_EQ(turned.Refused, 0);
  EXPECT_EQ(turned.Selected, 0);
}

} // namespace
} // namespace vesket
