/*
 * Holds a bitmap's pixels in a TPixmap and calls Changed after every change of them. It also reads
 * and writes the library's own stream form: a 12-byte header ("VPXM", then width and height as
 * 32-bit little-endian values), followed by each pixel as 4 little-endian bytes.
 */
#include "vesket/platform/bitmap.h"

#include "vesket/platform/canvas.h"
#include "vesket/platform/streams.h"

#include <algorithm>
#include <cstring>

namespace vesket {

namespace {

// In 0xAARRGGBB form, alpha FF with red, green and blue all FF.
constexpr std::uint32_t OpaqueWhite = 0xFFFFFFFFu;
// Larger bitmaps are refused when read from a stream (64 M pixels).
constexpr std::int64_t MaxStreamPixels = 64LL * 1024 * 1024;

// Lowest byte first: 0x11223344 becomes 44 33 22 11.
void PutU32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t *p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

} // namespace

TBitmap::TBitmap(int width, int height) : FPixmap(width, height, OpaqueWhite) {}

void TBitmap::SetPixmap(TPixmap pixmap) {
  FPixmap = std::move(pixmap);
  Changed();
}

// The overlapping corner is kept. Going from 4 x 3 to 2 x 5 copies the 2 x 3 top-left block, and
// rows 3 and 4 are white.
void TBitmap::SetSize(int width, int height) {
  TPixmap resized(width, height, OpaqueWhite);
  const int w = std::min(resized.Width, FPixmap.Width);
  const int h = std::min(resized.Height, FPixmap.Height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      resized.At(x, y) = FPixmap.At(x, y);
  FPixmap = std::move(resized);
  Changed();
}

void TBitmap::Assign(const TPersistent *source) {
  if (const auto *other = dynamic_cast<const TBitmap *>(source)) {
    FPixmap = other->FPixmap;
    Changed();
  } else if (!source) {
    FPixmap = TPixmap();
    Changed();
  }
}

void TBitmap::Draw(TCanvas &canvas, const TRect &r) const {
  if (!FPixmap.Empty())
    canvas.StretchDraw(r, FPixmap, "bitmap");
}

void TBitmap::ReadData(TStream *stream) {
  if (!stream)
    return;
  std::uint8_t header[12];
  stream->ReadBuffer(header, sizeof header);
  if (std::memcmp(header, "VPXM", 4) != 0)
    throw Exception("Bitmap image is not valid");
  // Read as signed 32-bit values, so a stored 0x80000000 becomes -2147483648 and is refused.
  // Products are taken in 64 bits, so w * h cannot overflow.
  const std::int64_t w = static_cast<std::int32_t>(GetU32(header + 4));
  const std::int64_t h = static_cast<std::int32_t>(GetU32(header + 8));
  if (w < 0 || h < 0 || w * h > MaxStreamPixels)
    throw Exception("Bitmap image is not valid");
  TPixmap pixmap(static_cast<int>(w), static_cast<int>(h));
  std::vector<std::uint8_t> bytes(pixmap.Pixels.size() * 4);
  stream->ReadBuffer(bytes.data(), bytes.size());
  for (std::size_t i = 0; i < pixmap.Pixels.size(); ++i)
    pixmap.Pixels[i] = GetU32(bytes.data() + 4 * i);
  // The new pixels replace the old ones only after the whole buffer was read, so a ReadBuffer that
  // raises leaves the bitmap as it was.
  SetPixmap(std::move(pixmap));
}

void TBitmap::WriteData(TStream *stream) const {
  if (!stream)
    return;
  std::vector<std::uint8_t> bytes(12 + FPixmap.Pixels.size() * 4);
  std::memcpy(bytes.data(), "VPXM", 4);
  PutU32(bytes.data() + 4, static_cast<std::uint32_t>(FPixmap.Width));
  PutU32(bytes.data() + 8, static_cast<std::uint32_t>(FPixmap.Height));
  for (std::size_t i = 0; i < FPixmap.Pixels.size(); ++i)
    PutU32(bytes.data() + 12 + 4 * i, FPixmap.Pixels[i]);
  stream->WriteBuffer(bytes.data(), bytes.size());
}

} // namespace vesket
