#pragma once
// The fixed-metrics device: exact, font-independent metrics, and a record of
// every drawing operation instead of pixels. With h = the font's pixel height:
// a line of text is h + h div 4 high (ascent h, descent h div 4, no external
// leading); each code point advances (h + 1) div 2 pixels, one more in bold;
// tabs are expanded by the canvas to multiples of 8 advances. Hebrew and Arabic
// code points advance like any other; the engine places them right to left
// (engine/bidi.h), so right-to-left lines come out in exact numbers.

#include "vesket/platform/device.h"
#include "vesket/platform/trace.h"

namespace vesket {

class TFixedDevice : public TDevice {
public:
  TTrace Trace;

  static int Advance(const TFont &font);
  // Code points of a byte string; each byte of an invalid sequence counts as one.
  static std::size_t CodePoints(std::string_view text);

  TFontMetrics Metrics(const TFont &font) override;
  int TextWidth(const TFont &font, std::string_view text) override;
  void DrawText(const TTextRun &run) override { Trace.RecordText(run); }
  void FillRect(const TRect &r, TColor color) override { Trace.RecordFill(r, color); }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    Trace.RecordRectangle(r, pen, penWidth, brush);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override { Trace.RecordLine(from, to, color, width); }
  void InvertFocusRect(const TRect &r) override { Trace.RecordFocus(r); }
  void DrawPixmap(const TRect &r, const TPixmap &, std::string_view source) override { Trace.RecordImage(r, source); }
  void DrawTiled(const TRect &r, const TPixmap &, TSize tile, TPoint origin, std::string_view source) override {
    Trace.RecordTile(r, tile, origin, source);
  }
  void SetClip(const std::optional<TRect> &r) override { Trace.RecordClip(r); }
};

} // namespace vesket
