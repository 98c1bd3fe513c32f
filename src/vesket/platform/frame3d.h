#pragma once
// Frame3D: a 3-D frame along the inside of a rectangle.

#include "vesket/platform/canvas.h"

namespace vesket {

// Draws a frame width pixels wide along the inside of r with one-pixel lines:
// the left and top edges in topColor, the right and bottom edges in
// bottomColor (the top-right and bottom-left corner pixels belong to the
// bottom colour). r shrinks by width on every side; width 0 (or less) draws
// nothing and leaves r as it is. The pen's colour is left at bottomColor and its
// width at 1.
void Frame3D(TCanvas &canvas, TRect &r, TColor topColor, TColor bottomColor, int width);

} // namespace vesket
