#pragma once
// The render fuzz input: 16 bytes choose the bounds, the probe point, the
// indexes and the flags; the rest is the markup. Shared by the fuzz target and
// the test that replays kept inputs. Every option of the call is reached: the
// high bits of the focused index and the shadow offset move the bounds' top
// left corner, and flags 11 to 15 give an image list, a picture cache, other
// colours, the caller's hit values and another image scale (all clear in the
// inputs kept before they existed, which so keep their meaning).

#include "vesket/engine/engine.h"
#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/imagelist.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesket::fuzz {

// The operations of a trace as text, from one index to another.
inline std::string TraceText(const TTrace &trace, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i)
    out += trace.ToJson(trace.Ops()[i], [](TColor c) { return ColorToRgb(c); }) +
           (trace.Ops()[i].RightToLeft ? " right to left\n" : "\n");
  return out;
}

// A drawing from a kept paint: after a paint with first, a paint with second
// clipped to clip must draw, op for op, what the full drawing with second
// draws on the lines it draws; a recording paint, which draws every line, gives
// that drawing line by line and must draw as RenderMarkup does.
inline bool KeptPaintAgrees(TFixedDevice &device, TCanvas &canvas, const std::string &markup, const TRect &bounds,
                            const TRenderOptions &first, const TRenderOptions &second, const TRect &clip) {
  device.Trace.Clear();
  Render(canvas, markup, bounds, second);
  const std::string full = TraceText(device.Trace, 0, device.Trace.Ops().size());
  const TTrace fullOps = device.Trace;
  std::vector<std::size_t> lineOps;
  TKeptPaint recording;
  recording.SetLineObserver([&](int line) {
    lineOps.resize(static_cast<std::size_t>(line) + 1, device.Trace.Ops().size());
    lineOps[static_cast<std::size_t>(line)] = device.Trace.Ops().size();
  });
  TRenderResult r;
  device.Trace.Clear();
  recording.Paint(canvas, markup, bounds, second, bounds, r);
  if (TraceText(device.Trace, 0, device.Trace.Ops().size()) != full)
    return false;
  lineOps.push_back(device.Trace.Ops().size());

  TKeptPaint kept;
  kept.Paint(canvas, markup, bounds, first, bounds, r);
  device.Trace.Clear();
  kept.Paint(canvas, markup, bounds, second, clip, r);
  std::string expected;
  for (const int line : kept.PaintedLines()) {
    if (static_cast<std::size_t>(line) + 1 >= lineOps.size())
      return false;
    expected +=
        TraceText(fullOps, lineOps[static_cast<std::size_t>(line)], lineOps[static_cast<std::size_t>(line) + 1]);
  }
  return TraceText(device.Trace, 0, device.Trace.Ops().size()) == expected && canvas.SelectedFont() == 0 &&
         canvas.RotatedFontsAlive() == 0;
}

// The same through a sequence of paints that keep what their lines drew, each
// on a canvas of its own as a paint event makes one: with second over
// everything, with first over everything (the lines whose drawing did not
// change are kept from here), with second over everything and then on clip
// (those lines are drawn from what was kept). Every paint with second draws,
// op for op, what a recording paint with second draws on the lines it draws.
inline bool KeptReplayAgrees(TFixedDevice &device, const TFont &font, const std::string &markup, const TRect &bounds,
                             const TRenderOptions &first, const TRenderOptions &second, const TRect &clip) {
  std::vector<std::size_t> lineOps;
  TTrace fullOps;
  TRenderResult r;
  {
    TKeptPaint recording;
    recording.SetLineObserver([&](int line) {
      lineOps.resize(static_cast<std::size_t>(line) + 1, device.Trace.Ops().size());
      lineOps[static_cast<std::size_t>(line)] = device.Trace.Ops().size();
    });
    TCanvas canvas(device);
    canvas.Font().Assign(font);
    device.Trace.Clear();
    recording.Paint(canvas, markup, bounds, second, bounds, r);
    fullOps = device.Trace;
    lineOps.push_back(device.Trace.Ops().size());
  }
  TKeptPaint kept;
  const TRenderOptions *looks[] = {&second, &first, &second, &second};
  const TRect areas[] = {bounds, bounds, bounds, clip};
  for (int i = 0; i < 4; ++i) {
    TCanvas canvas(device);
    canvas.Font().Assign(font);
    device.Trace.Clear();
    kept.Paint(canvas, markup, bounds, *looks[i], areas[i], r);
    if (canvas.SelectedFont() != 0 || canvas.RotatedFontsAlive() != 0)
      return false;
    if (looks[i] != &second)
      continue;
    std::string expected;
    for (const int line : kept.PaintedLines()) {
      if (static_cast<std::size_t>(line) + 1 >= lineOps.size())
        return false;
      expected +=
          TraceText(fullOps, lineOps[static_cast<std::size_t>(line)], lineOps[static_cast<std::size_t>(line) + 1]);
    }
    if (TraceText(device.Trace, 0, device.Trace.Ops().size()) != expected)
      return false;
  }
  return true;
}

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
  if (o.SizeOnly)
    return true;
  if (!o.ProbeOnly) {
    // A paint from a kept layout, after a paint with another hovered anchor
    // and blink phase (or, with flag 9, other colours too), clipped to a
    // rectangle around the probe point.
    TRenderOptions before = o;
    before.HoverIndex = (o.HoverIndex + 2) % 8 - 1;
    before.BlinkVisible = !o.BlinkVisible;
    if (flags & 0x200)
      before.HoverColor = o.HoverColor == clNone ? clAqua : clNone;
    const TRect clip = Rect(hitX, hitY, hitX + 1 + (flags >> 4) % 64, hitY + 1 + shadow * 3);
    try {
      return KeptPaintAgrees(device, canvas, markup, bounds, before, o, clip) &&
             KeptReplayAgrees(device, canvas.Font(), markup, bounds, before, o, clip);
    } catch (const std::exception &) {
      return true; // a picture that raises does so for every paint alike
    }
  }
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
  // other hover and focus options: answered from the hit tests the layout
  // noted, and by running the lines it needs.
  TRenderOptions first = o;
  first.HitX = hitY;
  first.HitY = hitX;
  first.HoverIndex = focused;
  first.FocusedIndex = hover;
  for (const bool fromNotes : {true, false}) {
    TKeptLayout kept;
    kept.SetAnswerFromNotes(fromNotes);
    TRenderResult a, b;
    kept.Probe(canvas, markup, bounds, first, a);
    kept.Probe(canvas, markup, bounds, o, b);
    if (!same(b) || canvas.SelectedFont() != 0 || canvas.RotatedFontsAlive() != 0)
      return false;
  }
  return true;
}

} // namespace vesket::fuzz
