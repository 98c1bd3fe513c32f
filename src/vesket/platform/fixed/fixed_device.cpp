/*
 * Derives every measurement of the fixed device from the font's pixel height alone. Advance gives
 * the width of one code point, and CodePoints counts the code points in a UTF-8 byte string.
 * Metrics and TextWidth are built from these two.
 */
#include "vesket/platform/fixed/fixed_device.h"

#include <algorithm>

namespace vesket {

int TFixedDevice::Advance(const TFont &font) {
  const int h = font.PixelHeight();
  // For h = 11 this gives 5 + 1 = 6 pixels, and a bold font gets 7.
  const int advance = h / 2 + (h % 2); // (h + 1) div 2 without overflow
  return advance + ((font.Style() & fsBold) ? 1 : 0);
}

std::size_t TFixedDevice::CodePoints(std::string_view text) {
  std::size_t count = 0, i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A continuation byte or an invalid lead byte seen here gets length 1, so it counts as one
    // code point.
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    bool ok = i + len <= text.size();
    for (int k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // A broken or truncated sequence advances a single byte, so each of its bytes is counted on
    // its own.
    i += ok ? len : 1;
    ++count;
  }
  return count;
}

TFontMetrics TFixedDevice::Metrics(const TFont &font) {
  const int h = font.PixelHeight();
  TFontMetrics m;
  m.Ascent = h;
  m.Descent = h / 4;
  // Descent is clamped so that Ascent + Descent still fits in an int.
  if (m.Ascent > 2147483647 - m.Descent)
    m.Descent = 2147483647 - m.Ascent;
  m.ExternalLeading = 0;
  m.AveCharWidth = Advance(font);
  return m;
}

int TFixedDevice::TextWidth(const TFont &font, std::string_view text) {
  // The product is formed in long long and then capped at the int maximum.
  const long long w = static_cast<long long>(CodePoints(text)) * Advance(font);
  return static_cast<int>(std::min<long long>(w, 2147483647LL));
}

} // namespace vesket
