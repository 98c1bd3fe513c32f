#include "vesket/platform/frame3d.h"

namespace vesket {

void Frame3D(TCanvas &canvas, TRect &r, TColor topColor, TColor bottomColor, int width) {
  if (width <= 0)
    return;
  canvas.Pen().SetWidth(1);
  // Every ring is one pixel inside the last. Once nothing is left to draw in,
  // the remaining rings are skipped: the width may be any positive number.
  int drawn = 0;
  for (; drawn < width && r.Right - r.Left > 0 && r.Bottom - r.Top > 0; ++drawn) {
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    canvas.Pen().SetColor(topColor);
    canvas.MoveTo(r.Left, bottom);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(right, r.Top);
    canvas.Pen().SetColor(bottomColor);
    canvas.LineTo(right, bottom);
    canvas.LineTo(r.Left - 1, bottom);
    InflateRect(r, -1, -1);
  }
  InflateRect(r, -(width - drawn), -(width - drawn));
}

} // namespace vesket
