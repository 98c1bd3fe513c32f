#pragma once
// TCanvas: the drawing state the engine reads and writes (font, brush, pen,
// text background mode, the font selected for a rotation, clip) over a TDevice.

#include "vesket/platform/device.h"
#include "vesket/platform/graphics.h"
#include "vesket/platform/pixmap.h"
#include "vesket/platform/types.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vesket {

// DrawText flags, with the platform's values and meanings.
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_EXTERNALLEADING = 0x0200;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_EDITCONTROL = 0x2000;

enum TBkMode { TRANSPARENT = 1, OPAQUE = 2 };

// A font handle of the canvas: 0 is the canvas's own font as it currently is;
// other handles are fonts created for a rotation.
using TFontHandle = int;

class TCanvas {
public:
  explicit TCanvas(TDevice &device) : FDevice(&device) {}
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;

  TDevice &Device() { return *FDevice; }
  // Draws and measures through device from now on; returns the device used
  // before. The engine hands the operations of a line through a device of its
  // own that moves them (engine/bidi.h).
  TDevice &SetDevice(TDevice &device) {
    TDevice &previous = *FDevice;
    FDevice = &device;
    return previous;
  }

  TFont &Font() { return FFont; }
  const TFont &Font() const { return FFont; }
  TBrush &Brush() { return FBrush; }
  const TBrush &Brush() const { return FBrush; }
  TPen &Pen() { return FPen; }
  const TPen &Pen() const { return FPen; }

  // Height of a line of text in the canvas font (ascent + descent). The text
  // does not matter for a single line; it is taken for the platform's shape.
  int TextHeight(std::string_view text);
  int TextWidth(std::string_view text);
  TSize TextExtent(std::string_view text);

  // The device's text background mode. Selecting a changed brush sets it again:
  // opaque in the brush colour for a solid brush, transparent for a clear one.
  void SetBkMode(TBkMode mode);
  TBkMode BkMode() const { return FBkMode; }

  // The text background as the next drawing will find it: the mode, its
  // colour, and whether a brush changed since is still to be selected. A kept
  // layout notes it at a line's start and puts it back with the brush.
  struct TTextBackground {
    TBkMode Mode = OPAQUE;
    TColor Color = clWhite;
    bool BrushPending = true;
    friend bool operator==(const TTextBackground &, const TTextBackground &) = default;
  };
  TTextBackground TextBackground() const { return {FBkMode, FBkColor, FBrush.Revision() != FBrushRevisionApplied}; }
  // After the brush is set: the brush's selection is left pending or done as
  // background says.
  void SetTextBackground(const TTextBackground &background) {
    FBkMode = background.Mode;
    FBkColor = background.Color;
    FBrushRevisionApplied = background.BrushPending ? FBrush.Revision() - 1 : FBrush.Revision();
  }

  // DrawText with the platform's flags (see the DT_ constants):
  // - DT_CALCRECT measures only: Right and Bottom of r become Left/Top plus the
  //   text's extent. Without DT_SINGLELINE, CR, LF and CR LF start new lines;
  //   DT_EXTERNALLEADING adds the font's external leading to each line.
  // - otherwise draws one line (DT_SINGLELINE; line breaks are drawn as
  //   nothing) or several lines from r.Top; with DT_SINGLELINE | DT_BOTTOM the
  //   text cell's bottom lies on r.Bottom; DT_NOCLIP leaves it unclipped (the
  //   only drawing mode the engine uses; clipping to r is not done).
  // - DT_EXPANDTABS expands tabs to the next multiple of 8 average character
  //   widths from r.Left; without it a tab is measured as a blank.
  // - DT_NOPREFIX, DT_EDITCONTROL: accepted (this canvas never treats & as a
  //   prefix and never breaks words).
  // Returns the height of the text.
  int DrawText(std::string_view text, TRect &r, unsigned flags);

  // Text at (x, y), the top-left of its cell, one line, tabs not expanded.
  void TextOut(int x, int y, std::string_view text);

  void FillRect(const TRect &r);  // in the brush colour, if solid
  void Rectangle(const TRect &r); // pen outline, brush fill
  void FrameRect(const TRect &r); // one-pixel frame in the brush colour
  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  void LineTo(int x, int y); // excludes the end point
  TPoint PenPos() const { return FPenPos; }
  void DrawFocusRect(const TRect &r); // inverts a dotted frame
  void StretchDraw(const TRect &r, const TPixmap &pixmap, std::string_view source = {});
  // Fills r with pixmap stretched to tile and repeated, one copy at origin
  // (TDevice::DrawTiled); nothing when tile is empty.
  void TileDraw(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source = {});

  // Clipping: none, or one rectangle.
  void SetClipRect(const std::optional<TRect> &r);
  // Whether drawing into r may show at all (TDevice::MayShow, within the clip).
  bool MayShow(const TRect &r) const;
  const std::optional<TRect> &ClipRect() const { return FClip; }

  // Rotation support. CreateRotatedFont makes a font from the canvas font as it
  // is now, turned by escapement tenths of a degree counter-clockwise. SelectFont
  // selects a handle into the device, past the canvas font, and returns the
  // handle it replaced. A change of the canvas font makes the canvas select its
  // own font again (handle 0). DeleteFont destroys a rotated font; it refuses
  // (returns false) handle 0, an unknown or destroyed handle, and a selected one.
  // The canvas keeps only the fonts alive, so a canvas that lives long and
  // rotates often does not grow; handles are not reused until the counter wraps.
  TFontHandle CreateRotatedFont(int escapement);
  TFontHandle SelectFont(TFontHandle handle);
  bool DeleteFont(TFontHandle handle);
  TFontHandle SelectedFont();
  long long RotatedFontsCreated() const { return FCreated; }
  long long RotatedFontsDestroyed() const { return FDestroyed; }
  long long RotatedFontsAlive() const { return FCreated - FDestroyed; }
  // SelectFont and DeleteFont calls refused for a bad, destroyed or selected handle.
  long long RefusedFontCalls() const { return FRefused; }

private:
  struct TRotated {
    TFontHandle Handle = 0;
    TFont Font;
    int Escapement = 0;
  };
  TRotated *FindRotated(TFontHandle handle);
  void ApplyBrush();
  void SyncFontSelection();
  const TFont &DrawingFont(int &escapement);
  int DrawTextInFull(std::string_view text, TRect &r, unsigned flags);
  // The device's metrics of font; those of the canvas font are asked again
  // only after it changed.
  TFontMetrics MetricsOf(const TFont &font);
  int LineWidthExpanded(const TFont &font, std::string_view line, bool expandTabs, int aveCharWidth);
  void DrawLine(const TFont &font, int escapement, int x, int y, std::string_view line, bool expandTabs,
                const TFontMetrics &m);

  TDevice *FDevice;
  TFont FFont;
  TBrush FBrush;
  TPen FPen;
  TPoint FPenPos;
  TBkMode FBkMode = OPAQUE;
  TColor FBkColor = clWhite;
  std::uint64_t FBrushRevisionApplied = ~std::uint64_t{0};
  std::optional<TRect> FClip;
  TFontMetrics FFontMetrics; // of FFont at shape revision FFontMetricsRevision
  std::uint64_t FFontMetricsRevision = ~std::uint64_t{0};

  std::vector<TRotated> FRotated; // the rotated fonts alive, oldest first
  TFontHandle FNextHandle = 1;
  TFontHandle FSelected = 0;
  std::uint64_t FSelectedFontRevision = 0;
  long long FCreated = 0;
  long long FDestroyed = 0;
  long long FRefused = 0;
};

} // namespace vesket
