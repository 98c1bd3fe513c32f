#pragma once
// The render fuzz input: 16 bytes choose the bounds, the probe point, the
// indexes and the flags; the rest is the markup. Shared by the fuzz target and
// the test that replays kept inputs. Every option of the call is reached: the
// high bits of the focused index and the shadow offset move the bounds' top
// left corner, and flags 11 to 15 give an image list, a picture cache, other
// colours, the caller's hit values and another image scale (all clear in the
// inputs kept before they existed, which so keep their meaning).

#include "vesket/engine/engine.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/imagelist.h"

#include <cstdint>
#include <string>

namespace vesket::fuzz {

// Lays the input out on the fixed device; false when the canvas is not as it
// must be afterwards (its own font selected, no rotated font alive), or when a
// probe answers otherwise than probing every line.
inline bool RunRenderInput(const std::uint8_t *data, std::size_t size) {
  auto take16 = [&data, &size]() -> int {
    if (size < 2)
      return 0;
    const std::int16_t v = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    return v;
  };
  const int width = take16();
  const int height = take16();
  const int hitX = take16();
  const int hitY = take16();
  const int focusedValue = take16();
  const int hover = take16() % 8;
  const int flags = take16();
  const int shadowValue = take16();
  const int focused = focusedValue % 8;
  const int shadow = shadowValue % 16;
  const int left = focusedValue / 8;
  const int top = shadowValue / 16;

  TFixedDevice device;
  TCanvas canvas(device);
  canvas.Font().SetSize(8 + (flags >> 8) % 8);
  TRenderOptions o;
  o.HitX = hitX;
  o.HitY = hitY;
  o.FocusedIndex = focused;
  o.HoverIndex = hover;
  o.ShadowOffset = shadow;
  o.ProbeOnly = flags & 1;
  o.SizeOnly = flags & 2;
  o.ScaleImages = flags & 4;
  o.KeepColors = flags & 8;
  o.BlinkVisible = flags & 16;
  o.HoverOnly = flags & 32;
  o.ImageScale = (flags & 64) ? 2.5 : 0.5;
  o.HoverColor = (flags & 128) ? clYellow : clNone;
  TImageList images(16, 16);
  images.Add(TPixmap(16, 16, 0xFF00FF00u));
  images.Add(TPixmap(16, 16, 0xFFFF0000u));
  if (flags & 0x800)
    o.Images = &images;
  TWebPictureCache pictures;
  if (flags & 0x1000)
    o.Pictures = &pictures;
  if (flags & 0x2000) {
    o.URLColor = clRed;
    o.HoverFontColor = clLime;
    o.ShadowColor = clBtnFace;
  }
  if (flags & 0x4000) {
    o.HitHref = "caller";
    o.HitRect = Rect(1, 2, 3, 4);
  }
  if (flags & 0x8000)
    o.ImageScale = (flags & 64) ? 1.0 : 0.0;
  const std::string markup(reinterpret_cast<const char *>(data), size);
  const TRect bounds = Rect(left, top, width, height);
  const TRenderResult r = Render(canvas, markup, bounds, o);
  if (canvas.SelectedFont() != 0 || canvas.RotatedFontsAlive() != 0)
    return false;
  if (!o.ProbeOnly || o.SizeOnly)
    return true;
  // A probe leaves out lines far from the point; it must answer as probing
  // every line does.
  const TRenderResult full = RenderEveryLine(canvas, markup, bounds, o);
  auto same = [&full](const TRenderResult &a) {
    return a.Result == full.Result && a.HitHref == full.HitHref && a.HitIndex == full.HitIndex &&
           a.HitRect == full.HitRect && a.ExtentX == full.ExtentX && a.ExtentY == full.ExtentY &&
           a.LinkCount == full.LinkCount && a.PlainText == full.PlainText && a.FocusedHref == full.FocusedHref;
  };
  if (!same(r))
    return false;
  // So must a probe from a kept layout, laid out by a probe elsewhere with
  // other hover and focus options.
  TKeptLayout kept;
  TRenderOptions first = o;
  first.HitX = hitY;
  first.HitY = hitX;
  first.HoverIndex = focused;
  first.FocusedIndex = hover;
  TRenderResult a, b;
  kept.Probe(canvas, markup, bounds, first, a);
  kept.Probe(canvas, markup, bounds, o, b);
  return same(b) && canvas.SelectedFont() == 0 && canvas.RotatedFontsAlive() == 0;
}

} // namespace vesket::fuzz
