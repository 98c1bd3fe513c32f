// RenderMarkup on the fixed device over arbitrary markup, bounds and flags.
// The first 16 bytes choose the bounds, the probe point, the indexes and the
// flags; the rest is the markup.

#include "engine/engine.h"
#include "platform/fixed/fixed_device.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace vesket;

namespace {
int Take16(const std::uint8_t *&data, std::size_t &size) {
  if (size < 2)
    return 0;
  const std::int16_t v = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const int width = Take16(data, size);
  const int height = Take16(data, size);
  const int hitX = Take16(data, size);
  const int hitY = Take16(data, size);
  const int focused = Take16(data, size) % 8;
  const int hover = Take16(data, size) % 8;
  const int flags = Take16(data, size);
  const int shadow = Take16(data, size) % 16;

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
  const std::string markup(reinterpret_cast<const char *>(data), size);
  const TRenderResult r = Render(canvas, markup, Rect(0, 0, width, height), o);
  // The canvas's own font is in use again and every rotated font is gone.
  if (canvas.SelectedFont() != 0 || canvas.RotatedFontsAlive() != 0)
    __builtin_trap();
  if (r.ExtentY <= 0 && !markup.empty() && r.ExtentX < 0)
    __builtin_trap();
  return 0;
}
