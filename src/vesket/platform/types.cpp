#include "vesket/platform/types.h"

#include <cstdio>
#include <cstdlib>

namespace vesket {

namespace {
// The classic standard scheme, by system colour index.
constexpr TRgb StandardScheme[] = {
    0xC0C0C0, // 0 scroll bar
    0x008080, // 1 background (desktop)
    0x000080, // 2 active caption
    0x808080, // 3 inactive caption
    0xC0C0C0, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xC0C0C0, // 10 active border
    0xC0C0C0, // 11 inactive border
    0x808080, // 12 application workspace
    0x000080, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xC0C0C0, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xC0C0C0, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x000000, // 21 3D dark shadow
    0xC0C0C0, // 22 3D light
    0x000000, // 23 info text
    0xFFFFE1, // 24 info background
};
} // namespace

TRgb StandardSystemRgb(unsigned index) {
  if (index < sizeof(StandardScheme) / sizeof(StandardScheme[0]))
    return StandardScheme[index];
  return 0x000000;
}

TRgb ColorToRgb(TColor color) {
  if (color & clSystemColor)
    return StandardSystemRgb(color & 0xFF);
  const unsigned r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

std::string RgbToHex(TRgb rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

void OffsetRect(TRect &r, int dx, int dy) {
  r.Left = WrapAdd(r.Left, dx);
  r.Right = WrapAdd(r.Right, dx);
  r.Top = WrapAdd(r.Top, dy);
  r.Bottom = WrapAdd(r.Bottom, dy);
}

void InflateRect(TRect &r, int dx, int dy) {
  r.Left = WrapSub(r.Left, dx);
  r.Right = WrapAdd(r.Right, dx);
  r.Top = WrapSub(r.Top, dy);
  r.Bottom = WrapAdd(r.Bottom, dy);
}

bool EqualRect(const TRect &a, const TRect &b) { return a == b; }

bool PtInRect(const TRect &r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

bool IsRectEmpty(const TRect &r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  long long p = static_cast<long long>(a) * b;
  long long q = c;
  bool negative = (p < 0) != (q < 0);
  unsigned long long up = static_cast<unsigned long long>(p < 0 ? -p : p);
  unsigned long long uq = static_cast<unsigned long long>(q < 0 ? -q : q);
  unsigned long long r = (up + uq / 2) / uq;
  long long result = negative ? -static_cast<long long>(r) : static_cast<long long>(r);
  if (result > 2147483647LL || result < -2147483647LL - 1)
    return -1;
  return static_cast<int>(result);
}

} // namespace vesket
