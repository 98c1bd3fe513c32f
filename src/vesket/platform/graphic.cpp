/*
 * Gives graphics their shared default behaviour: file loading through a stream, clipboard hooks
 * that do nothing, and change notification. It also holds the two canvas helpers, which draw a
 * graphic at its own size or stretched and skip it when it is empty.
 */
#include "vesket/platform/graphic.h"

#include "vesket/platform/canvas.h"
#include "vesket/platform/streams.h"

namespace vesket {

void TGraphic::LoadFromFile(const std::string &fileName) {
  // The stream lives only for the LoadFromStream call.
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(&file);
}

void TGraphic::LoadFromClipboardFormat(std::uint16_t, std::uintptr_t, std::uintptr_t) {}

void TGraphic::SaveToClipboardFormat(std::uint16_t &, std::uintptr_t &, std::uintptr_t &) const {}

void TGraphic::Changed() {
  if (OnChange)
    OnChange(this);
}

void DrawGraphic(TCanvas &canvas, int x, int y, const TGraphic &graphic) {
  if (graphic.GetEmpty())
    return;
  // For example, a 16 x 16 graphic at (10, 5) is drawn into the rectangle (10, 5, 26, 21).
  graphic.Draw(canvas, TRect{x, y, WrapAdd(x, graphic.GetWidth()), WrapAdd(y, graphic.GetHeight())});
}

void StretchDrawGraphic(TCanvas &canvas, const TRect &r, const TGraphic &graphic) {
  if (graphic.GetEmpty())
    return;
  graphic.Draw(canvas, r);
}

} // namespace vesket
