#pragma once
// A plain 32-bit image in memory: the pixels every picture decodes to and every
// device can draw. Pixels are 0xAARRGGBB, rows top to bottom, no padding.

#include <cstdint>
#include <vector>

namespace vesket {

struct TPixmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  TPixmap() = default;
  TPixmap(int width, int height, std::uint32_t fill = 0)
      : Width(width < 0 ? 0 : width), Height(height < 0 ? 0 : height),
        Pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), fill) {}

  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::uint32_t &At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

} // namespace vesket
