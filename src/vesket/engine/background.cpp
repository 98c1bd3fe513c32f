// Page background: BODY. In drawing mode only, tiles a picture over the whole
// layout rectangle from its top-left corner, then fills it with a colour. The
// tag takes no room and does not end the line.

#include "vesket/engine/attributes.h"
#include "vesket/engine/tags.h"
#include "vesket/pictures/webpicture_cache.h"

#include <optional>

namespace vesket {

namespace {

// Clips the canvas to a rectangle for as long as it lives, then gives the
// canvas back the clipping it had before.
class TClipGuard {
public:
  TClipGuard(TCanvas &canvas, const TRect &r) : FCanvas(canvas), FSaved(canvas.ClipRect()) { canvas.SetClipRect(r); }
  ~TClipGuard() { FCanvas.SetClipRect(FSaved); }
  TClipGuard(const TClipGuard &) = delete;
  TClipGuard &operator=(const TClipGuard &) = delete;

private:
  TCanvas &FCanvas;
  std::optional<TRect> FSaved;
};

// Tiles P over Bounds from its top-left corner: a 16 x 16 picture on 100 x 50
// shows 7 columns (x = 0, 16, .. 96) and 4 rows (y = 0, 16, 32, 48), the last
// ones cut at the bounds. One tiled drawing, whatever the number of copies
// (BackgroundTest.TiledPictureIsOneOperation).
void Tile(TEngine &E, const TWebPicture &P) { P.DrawTiled(E.Canvas, E.Bounds, {E.Bounds.Left, E.Bounds.Top}); }

} // namespace

void PageBackground(TLine &L) {
  TEngine &E = L.E;
  TCanvas &C = L.Canvas;
  const std::string_view attr = TagAttributes(L, 6);

  // 1. Background picture: only sources of the picture cache ("://" and the
  // picture store's, IsWebPictureSource); a decoding failure raises
  // out of the engine on the first drawing pass that meets the tag.
  if (const std::size_t p = FindNoCase("background", attr); p > 0 && !L.Probe) {
    const std::string v(AttributeValue(attr, p, 10));
    const TWebPicture *P = IsWebPictureSource(v) ? PictureForURL(E.Pictures, v) : nullptr;
    if (P && !P->GetEmpty() && P->GetWidth() > 0 && P->GetHeight() > 0) {
      E.BackgroundRegion = E.Bounds;
      {
        // The clipping the canvas had when the tag was met comes back after.
        TClipGuard clip(C, *E.BackgroundRegion);
        Tile(E, *P);
      }
      E.BackgroundRegion.reset();
    }
  }

  // 2. Background colour, over the tiles. The brush keeps it after the tag and
  // </FONT> returns to it. A value naming no colour fills with the current
  // brush colour; clNone paints nothing.
  if (const std::size_t p = FindNoCase("bgcolor", attr); p > 0) {
    const std::string_view v = AttributeValue(attr, p, 7);
    if (L.Probe)
      return;
    C.Brush().SetColor(ColorFromValue(v, C.Brush().Color()));
    E.SavedFontBrush = C.Brush().Color();
    E.SavedPenColor = C.Pen().Color();
    C.Pen().SetColor(C.Brush().Color());
    if (C.Brush().Color() != clNone)
      C.Rectangle(E.Bounds);
    C.Pen().SetColor(E.SavedPenColor);
  }
}

} // namespace vesket
