#pragma once
// The drawing device under a canvas. A canvas keeps the drawing state (font,
// brush, pen, background mode, clip, the font selected for rotation) and hands
// primitive operations to a device; the device measures and draws, nothing more.
// Colours reach a device unresolved: each device resolves system colours its own
// way (ResolveColor).

#include "vesket/platform/graphics.h"
#include "vesket/platform/pixmap.h"
#include "vesket/platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesket {

// What a device reports for a font.
struct TFontMetrics {
  int Ascent = 0;
  int Descent = 0;
  int ExternalLeading = 0;
  int AveCharWidth = 0; // tab stops are 8 of these apart
  int Height() const { return Ascent + Descent; }
};

// One run of text to draw: no tabs, no line breaks (the canvas splits them).
struct TTextRun {
  const TFont *Font = nullptr;
  int Escapement = 0; // tenths of a degree, counter-clockwise
  TRect Cell;         // the text cell: Left/Top its top-left, as measured
  std::string_view Text;
  std::optional<TColor> Background; // opaque text background, unresolved colour
  // The characters stand at a right-to-left level of the line they are part
  // of: laid out from a right-to-left base direction, brackets mirrored.
  bool RightToLeft = false;
};

class TDevice {
public:
  virtual ~TDevice() = default;

  virtual TFontMetrics Metrics(const TFont &font) = 0;
  // Advance width of a run (no tabs, no line breaks) in this font.
  virtual int TextWidth(const TFont &font, std::string_view text) = 0;

  virtual void DrawText(const TTextRun &run) = 0;
  // Fills r (Right/Bottom exclusive) with a colour.
  virtual void FillRect(const TRect &r, TColor color) = 0;
  // The outline of r with a pen of the given width, optionally filled.
  virtual void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) = 0;
  virtual void Line(TPoint from, TPoint to, TColor color, int width) = 0;
  // Inverts a dotted frame on r; doing it twice restores the pixels.
  virtual void InvertFocusRect(const TRect &r) = 0;
  // Draws pixmap stretched into r; source names where it came from (traces).
  virtual void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) = 0;
  // Fills r with copies of pixmap, each stretched to tile, side by side in rows
  // and columns, one copy with its top-left corner at origin: the pixels are
  // those of drawing every copy that meets r with DrawPixmap under a clip to r,
  // in one operation whatever the number of copies. tile is at least 1 x 1.
  virtual void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) = 0;
  // Restricts drawing to r, or lifts the restriction.
  virtual void SetClip(const std::optional<TRect> &r) = 0;

  // 0xRRGGBB of a colour on this device.
  virtual TRgb ResolveColor(TColor color) { return ColorToRgb(color); }

  // Every pixel DrawText(run) may touch (Right and Bottom exclusive): its
  // cell, and where its glyphs really reach, marks piled above or below a
  // letter and glyphs of a fallback face included. nullopt where the device
  // cannot tell; the caller then makes its own, generous estimate.
  virtual std::optional<TRect> TextInk(const TTextRun &) { return std::nullopt; }

  // Whether drawing into r may change a pixel this device shows (false only
  // when r lies wholly outside what it can show: its surface, the area being
  // repainted, its clip). Callers use it to skip work, never to change what is
  // drawn: a drawing into r still goes to the device either way.
  virtual bool MayShow(const TRect &) { return true; }
};

// A device that hands every call to another. Decorators (a trace, a recorder,
// a device that moves what a line draws) derive from it and override only
// what they change.
class TForwardingDevice : public TDevice {
public:
  explicit TForwardingDevice(TDevice &target) : FTarget(target) {}

  TFontMetrics Metrics(const TFont &font) override { return FTarget.Metrics(font); }
  int TextWidth(const TFont &font, std::string_view text) override { return FTarget.TextWidth(font, text); }
  void DrawText(const TTextRun &run) override { FTarget.DrawText(run); }
  void FillRect(const TRect &r, TColor color) override { FTarget.FillRect(r, color); }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    FTarget.Rectangle(r, pen, penWidth, brush);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override { FTarget.Line(from, to, color, width); }
  void InvertFocusRect(const TRect &r) override { FTarget.InvertFocusRect(r); }
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override {
    FTarget.DrawPixmap(r, pixmap, source);
  }
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override {
    FTarget.DrawTiled(r, pixmap, tile, origin, source);
  }
  void SetClip(const std::optional<TRect> &r) override { FTarget.SetClip(r); }
  TRgb ResolveColor(TColor color) override { return FTarget.ResolveColor(color); }
  std::optional<TRect> TextInk(const TTextRun &run) override { return FTarget.TextInk(run); }
  bool MayShow(const TRect &r) override { return FTarget.MayShow(r); }

protected:
  TDevice &Target() const { return FTarget; }

private:
  TDevice &FTarget;
};

} // namespace vesket
