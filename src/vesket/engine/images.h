#pragma once
// The small routines of inline images: system icons, stretched bitmaps and the
// directory test. The IMG handler itself is InlineImage (vesket/engine/tags.h).

#include "vesket/platform/bitmap.h"
#include "vesket/platform/canvas.h"

#include <string>

namespace vesket {

// The icon for Name from the system-icon service (vesket/platform/systemicons.h):
// Name a whole number is that icon number (an empty Name is 0); any other Name
// is a path, whose own icon is taken when it exists, else the icon of the file
// type it implies. Returns the list's icon size, unscaled, in every case. With
// DoDraw the icon is drawn at (X, Y): transparently at its own size, or, when
// Scaled, onto a white bitmap of the icon's size that is then copied stretched
// to Round(size * Scale).
TSize DrawSystemIcon(TCanvas &Canvas, int X, int Y, const std::string &Name, bool Large, bool DoDraw, bool Scaled,
                     double Scale);

// Copies the whole bitmap into R, stretched, every pixel opaque.
void StretchBitmap(TCanvas &Canvas, const TRect &R, const TBitmap &Bitmap);

// True when Path names an existing directory.
bool IsDirectoryPath(const std::string &Path);

// Round(value * scale), ties to even, held within the 32-bit range (a scale
// that is not a number gives 0).
int ScaleImageSize(int value, double scale);

} // namespace vesket
