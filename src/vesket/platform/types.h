#pragma once
// Basic value types of our class library: colours, points, rectangles and the
// integer helpers the layout code relies on.

#include <cstdint>
#include <string>

namespace vesket {

// A colour is 0x00BBGGRR for an RGB value, 0x80000000 + index for a system
// colour resolved when drawn, or clNone for "no colour".
using TColor = std::uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clMaroon = 0x00000080;
constexpr TColor clGreen = 0x00008000;
constexpr TColor clOlive = 0x00008080;
constexpr TColor clNavy = 0x00800000;
constexpr TColor clPurple = 0x00800080;
constexpr TColor clTeal = 0x00808000;
constexpr TColor clGray = 0x00808080;
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clLime = 0x0000FF00;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clFuchsia = 0x00FF00FF;
constexpr TColor clAqua = 0x00FFFF00;
constexpr TColor clWhite = 0x00FFFFFF;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor + 0;
constexpr TColor clBackground = clSystemColor + 1;
constexpr TColor clActiveCaption = clSystemColor + 2;
constexpr TColor clInactiveCaption = clSystemColor + 3;
constexpr TColor clMenu = clSystemColor + 4;
constexpr TColor clWindow = clSystemColor + 5;
constexpr TColor clWindowFrame = clSystemColor + 6;
constexpr TColor clMenuText = clSystemColor + 7;
constexpr TColor clWindowText = clSystemColor + 8;
constexpr TColor clCaptionText = clSystemColor + 9;
constexpr TColor clActiveBorder = clSystemColor + 10;
constexpr TColor clInactiveBorder = clSystemColor + 11;
constexpr TColor clAppWorkSpace = clSystemColor + 12;
constexpr TColor clHighlight = clSystemColor + 13;
constexpr TColor clHighlightText = clSystemColor + 14;
constexpr TColor clBtnFace = clSystemColor + 15;
constexpr TColor clBtnShadow = clSystemColor + 16;
constexpr TColor clGrayText = clSystemColor + 17;
constexpr TColor clBtnText = clSystemColor + 18;
constexpr TColor clInactiveCaptionText = clSystemColor + 19;
constexpr TColor clBtnHighlight = clSystemColor + 20;
constexpr TColor cl3DDkShadow = clSystemColor + 21;
constexpr TColor cl3DLight = clSystemColor + 22;
constexpr TColor clInfoText = clSystemColor + 23;
constexpr TColor clInfoBk = clSystemColor + 24;

// An RGB triple with red in the high byte: 0xRRGGBB, as "#RRGGBB" reads.
using TRgb = std::uint32_t;

// The classic standard scheme: the value a system colour resolves to where no
// desktop palette is consulted (the fixed device, traces, a missing index).
TRgb StandardSystemRgb(unsigned index);

// Resolves any colour to 0xRRGGBB with the standard scheme for system colours.
// clNone resolves as its low 24 bits, which nothing should rely on.
TRgb ColorToRgb(TColor color);

// "#RRGGBB" of a resolved colour.
std::string RgbToHex(TRgb rgb);

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize &, const TSize &) = default;
};

// Right and Bottom lie just outside the area.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect &, const TRect &) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

void OffsetRect(TRect &r, int dx, int dy);
void InflateRect(TRect &r, int dx, int dy);
bool EqualRect(const TRect &a, const TRect &b);
bool PtInRect(const TRect &r, TPoint p);
bool IsRectEmpty(const TRect &r);

// (a * b) / c rounded to the nearest integer, halves away from zero, computed
// in 64 bits; -1 when c is 0, as the platform function answers.
int MulDiv(int a, int b, int c);

// Integer arithmetic that wraps like 32-bit machine arithmetic instead of
// overflowing: markup may carry any number, and the layout must stay defined.
inline int WrapAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int WrapSub(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace vesket
