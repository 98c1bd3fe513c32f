#pragma once
// A record of device operations, in order, for tests and for vesket-render's
// --trace output. Measuring is never recorded. What is recorded is a display
// list (platform/display.h), the one record of drawing every part of Vesket
// keeps; TTraceOp is its operations decoded, as tests read them and the JSON
// shows them.

#include "vesket/platform/device.h"
#include "vesket/platform/display.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesket {

// One operation of a trace: a display operation decoded, with its font and its
// text in the operation (a fill is a rectangle with a brush and no pen).
struct TTraceOp {
  enum TKind { Text, Rect, Line, Focus, Image, Clip, Tile } Kind = Text;
  TRect R;         // text cell, rectangle, focus, image, clip or tiled rectangle
  std::string Str; // text, or image source
  std::string FontName;
  int FontSize = 0;   // points
  int FontHeight = 0; // pixels (TFont::Height)
  TFontStyles Style = 0;
  TColor Color = 0;          // font colour for text, line colour
  std::optional<TColor> Bg;  // text background; rectangle brush
  std::optional<TColor> Pen; // rectangle pen
  int Width = 0;             // pen width of a rectangle or line
  int Escapement = 0;        // tenths of a degree
  TPoint From, To;           // line; tile: From the origin, To the tile's width and height
  bool HasClip = false;      // clip op: a rectangle (true) or none
  bool RightToLeft = false;  // text: TTextRun::RightToLeft (not in the JSON)
};

// Turns a byte string into JSON string contents: invalid UTF-8 bytes become
// U+FFFD, control characters \u escapes.
std::string JsonEscape(std::string_view s);

class TTrace {
public:
  // What was drawn: one operation for each call a device was handed.
  TDisplayList List;
  // The operations decoded, in order; valid until the next recording or Clear.
  const std::vector<TTraceOp> &Ops() const;

  void Clear();
  // One JSON object per operation; colours resolved by resolve.
  std::string ToJson(const TTraceOp &op, const std::function<TRgb(TColor)> &resolve) const;
  std::string ToJsonLines(const std::function<TRgb(TColor)> &resolve) const;

  // Recording helpers used by devices.
  void RecordText(const TTextRun &run) { List.AddText(run); }
  void RecordFill(const TRect &r, TColor color) { List.AddFill(r, color); }
  void RecordRectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) {
    List.AddRectangle(r, pen, penWidth, brush);
  }
  void RecordLine(TPoint from, TPoint to, TColor color, int width) { List.AddLine(from, to, color, width); }
  void RecordFocus(const TRect &r) { List.AddFocus(r); }
  void RecordImage(const TRect &r, std::string_view source) { List.AddPicture(r, source); }
  void RecordTile(const TRect &r, TSize tile, TPoint origin, std::string_view source) {
    List.AddTile(r, tile, origin, source);
  }
  void RecordClip(const std::optional<TRect> &r) { List.AddClip(r); }

  // The text ops only, for short assertions.
  std::vector<const TTraceOp *> Texts() const;

private:
  // The first FOps.size() operations of List, decoded (the list only grows
  // until Clear).
  mutable std::vector<TTraceOp> FOps;
};

// Wraps another device and records everything it draws.
class TTraceDevice : public TForwardingDevice {
public:
  explicit TTraceDevice(TDevice &inner) : TForwardingDevice(inner) {}
  TTrace Trace;

  void DrawText(const TTextRun &run) override {
    Trace.RecordText(run);
    Target().DrawText(run);
  }
  void FillRect(const TRect &r, TColor color) override {
    Trace.RecordFill(r, color);
    Target().FillRect(r, color);
  }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    Trace.RecordRectangle(r, pen, penWidth, brush);
    Target().Rectangle(r, pen, penWidth, brush);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override {
    Trace.RecordLine(from, to, color, width);
    Target().Line(from, to, color, width);
  }
  void InvertFocusRect(const TRect &r) override {
    Trace.RecordFocus(r);
    Target().InvertFocusRect(r);
  }
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override {
    Trace.RecordImage(r, source);
    Target().DrawPixmap(r, pixmap, source);
  }
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override {
    Trace.RecordTile(r, tile, origin, source);
    Target().DrawTiled(r, pixmap, tile, origin, source);
  }
  void SetClip(const std::optional<TRect> &r) override {
    Trace.RecordClip(r);
    Target().SetClip(r);
  }
};

} // namespace vesket
