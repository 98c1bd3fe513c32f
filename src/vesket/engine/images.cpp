// Inline images: IMG, from an image list ("idx:"), the system icons ("ssys:",
// "lsys:") or the picture cache (any source with "://", and those of the
// installed picture store).
//
// An image is laid out like a word: measured in both passes, drawn in drawing
// mode only, hung from the top of the line band, advancing the pen and raising
// the line. The measuring pass alone decides whether it fits; the drawing pass
// replays the consumed piece whole and so never defers an image.

#include "vesket/engine/images.h"

#include "vesket/engine/attributes.h"
#include "vesket/engine/tags.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/systemicons.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

namespace vesket {

int ScaleImageSize(int value, double scale) {
  const double r = std::nearbyint(static_cast<double>(value) * scale); // ties to even
  if (std::isnan(r))
    return 0;
  if (r >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (r <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(r);
}

bool IsDirectoryPath(const std::string &Path) {
  std::error_code ec;
  return !Path.empty() && std::filesystem::is_directory(Path, ec);
}

namespace {

// An existing file system entry that is not a directory.
bool IsExistingFile(const std::string &path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

TRect SizedRect(int x, int y, int w, int h) { return TRect{x, y, WrapAdd(x, w), WrapAdd(y, h)}; }

} // namespace

void StretchBitmap(TCanvas &Canvas, const TRect &R, const TBitmap &Bitmap) {
  if (Bitmap.GetEmpty())
    return;
  TPixmap opaque = Bitmap.Pixmap();
  for (std::uint32_t &p : opaque.Pixels)
    p |= 0xFF000000u;
  Canvas.StretchDraw(R, opaque, "bitmap");
}

TSize DrawSystemIcon(TCanvas &Canvas, int X, int Y, const std::string &Name, bool Large, bool DoDraw, bool Scaled,
                     double Scale) {
  const std::shared_ptr<TSystemIcons> icons = SystemIcons();
  const TIntValue number = IntValue(Name);
  int icon = number.Value;
  if (!Name.empty() && !number.Whole)
    icon = (IsExistingFile(Name) || IsDirectoryPath(Name)) ? icons->IconOfPath(Name) : icons->IconOfType(Name);

  TImageList &list = icons->ImageList(Large);
  const TSize size{list.Width(), list.Height()};
  const std::string source = std::string(Large ? "large" : "small") + " icon " + std::to_string(icon);
  if (DoDraw && !Scaled)
    list.Draw(Canvas, X, Y, icon, dsTransparent, source);
  if (DoDraw && Scaled) {
    TBitmap bitmap(size.cx, size.cy);
    list.DrawTo(bitmap.Pixmap(), 0, 0, icon, dsNormal);
    StretchBitmap(Canvas, SizedRect(X, Y, ScaleImageSize(size.cx, Scale), ScaleImageSize(size.cy, Scale)), bitmap);
  }
  return size;
}

void InlineImage(TLine &L) {
  TEngine &E = L.E;
  TCanvas &C = L.Canvas;
  const bool draw = !L.Probe;
  E.LineIrregular = true;

  // 1. Attributes. The presence tests of width and height are case-sensitive;
  // the values are found without case, as every value.
  const std::string_view attr = TagAttributes(L, 3);
  std::string src(AttributeValue(attr, FindNoCase("src", attr), 4));
  int W = 0, H = 0;
  if (attr.find("width") != std::string::npos)
    W = IntValue(AttributeValue(attr, FindNoCase("width", attr), 6)).Value;
  if (attr.find("height") != std::string::npos)
    H = IntValue(AttributeValue(attr, FindNoCase("height", attr), 7)).Value;
  E.ImageWidth = 0;
  E.ImageHeight = 0;
  const int x = L.PenRect.Left, y = L.PenRect.Top;

  // 2. Source kinds, tested one after the other; a match drops the first
  // characters of src whatever stood before the marker.
  if (FindNoCase("idx:", src) > 0) {
    src.erase(0, 4);
    if (E.Images) {
      const int n = IntValue(src).Value;
      if (n < E.Images->Count()) {
        E.ImageWidth = E.Images->Width();
        E.ImageHeight = E.Images->Height();
        const std::string name = "idx:" + std::to_string(n);
        if (draw && !E.ScaleImages)
          E.Images->Draw(C, x, y, n, name);
        if (draw && E.ScaleImages)
          E.Images->StretchDraw(
              C,
              SizedRect(x, y, ScaleImageSize(E.ImageWidth, E.ImageScale), ScaleImageSize(E.ImageHeight, E.ImageScale)),
              n, name);
      }
    }
  }
  if (FindNoCase("ssys:", src) > 0) {
    src.erase(0, 5);
    const TSize size = DrawSystemIcon(C, x, y, src, false, draw, E.ScaleImages, E.ImageScale);
    E.ImageWidth = size.cx;
    E.ImageHeight = size.cy;
  }
  if (FindNoCase("lsys:", src) > 0) {
    src.erase(0, 5);
    const TSize size = DrawSystemIcon(C, x, y, src, true, draw, E.ScaleImages, E.ImageScale);
    E.ImageWidth = size.cx;
    E.ImageHeight = size.cy;
  }
  if (IsWebPictureSource(src)) {
    // Asked in every pass: the first request, measuring or not, loads it. A
    // decoding failure raises out of the engine. Measuring needs the sizes
    // only, not pixels the cache may have dropped; drawing needs them only
    // where the picture can show.
    const TWebPicture *P = PictureForURL(E.Pictures, src, false);
    if (P && !P->GetEmpty()) {
      const bool sized = W > 0 && H > 0;
      const int w = sized ? W : P->GetWidth();
      const int h = sized ? H : P->GetHeight();
      if (draw) {
        const TRect target = E.ScaleImages
                                 ? SizedRect(x, y, ScaleImageSize(w, E.ImageScale), ScaleImageSize(h, E.ImageScale))
                                 : SizedRect(x, y, w, h);
        if (P->PixelsDropped() && C.MayShow(target))
          P = PictureForURL(E.Pictures, src, true);
        StretchDrawGraphic(C, target, *P);
      }
      E.ImageWidth = w;
      E.ImageHeight = h;
    }
  }

  // 3. Hit test, with the unscaled width. An image does not set HitPending.
  if (L.RecordsHits() && E.InAnchor) {
    NoteHitTest(E, L.PenRect.Top, L.PenRect.Bottom);
    if (E.HitLog) [[unlikely]]
      E.HitLog->NotePicture(static_cast<long long>(L.LineRect.Left) + L.LineWidth,
                            static_cast<long long>(L.LineRect.Left) + L.LineWidth + E.ImageWidth, L.PenRect.Top,
                            L.PenRect.Bottom, E.AnchorHref);
    const long long hx = static_cast<long long>(L.HitX) - L.LineRect.Left;
    if (L.LineWidth < hx && hx < static_cast<long long>(L.LineWidth) + E.ImageWidth && L.PenRect.Top < L.HitY &&
        L.HitY < L.PenRect.Bottom) {
      L.LineHit = true;
      E.HitHref = E.AnchorHref;
    }
  }

  // 4. Scaling.
  if (E.ScaleImages) {
    E.ImageWidth = ScaleImageSize(E.ImageWidth, E.ImageScale);
    E.ImageHeight = ScaleImageSize(E.ImageHeight, E.ImageScale);
  }

  // 5. Fit and advance. An image that would overflow a partly filled line but
  // fits an empty one starts the next line; one at least as wide as the line is
  // placed where the pen stands. Only the measuring pass decides.
  const long long room = static_cast<long long>(L.LineRect.Right) - L.LineRect.Left;
  if (E.MeasuringPass && static_cast<long long>(L.LineWidth) + E.ImageWidth > room && room > E.ImageWidth) {
    L.StopLine = true;
  } else {
    L.LineWidth = SatAdd(L.LineWidth, E.ImageWidth);
    L.PenRect.Left = WrapAdd(L.PenRect.Left, E.ImageWidth);
    if (E.ImageHeight > L.LineHeight)
      L.LineHeight = E.ImageHeight;
  }

  // 6. Alignment, whether or not the image fitted: the text's top level with
  // the band's top ("top"), or the text centred in the band ("middle").
  //   40-pixel image, text 16 high: top lifts by 24, middle by 12.
  if (FindNoCase("align", attr) > 0) {
    const long long diff = static_cast<long long>(L.LineHeight) - C.TextHeight("gh");
    if (FindNoCase("\"top", attr) > 0)
      L.ImageLift = static_cast<int>(std::clamp<long long>(diff, INT_MIN, INT_MAX));
    else if (FindNoCase("\"middle", attr) > 0)
      L.ImageLift = static_cast<int>(std::clamp<long long>(diff >> 1, INT_MIN, INT_MAX));
  }
}

} // namespace vesket
