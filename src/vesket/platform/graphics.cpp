#include "vesket/platform/graphics.h"

#include <atomic>
#include <cstdlib>

namespace vesket {

TFont::TFont() { FHeight = -MulDiv(DefaultSize, ScreenPixelsPerInch, 72); }

// Revision 0 is the default font's. Each thread counts its own changes in the
// low 40 bits under a number of its own in the high bits, so no lock is taken
// and no number is given out twice.
std::uint64_t TFont::NextRevision() {
  static std::atomic<std::uint64_t> threads{0};
  thread_local const std::uint64_t thread = (threads.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
  thread_local std::uint64_t count = 0;
  return thread | ++count;
}

int TFont::Size() const { return -MulDiv(FHeight, 72, ScreenPixelsPerInch); }

void TFont::SetName(const std::string &name) {
  if (name.empty())
    return;
  std::string kept = name.substr(0, MaxNameLength);
  if (kept != FName) {
    FName = std::move(kept);
    Changed(true);
  }
}

void TFont::SetSize(int points) {
  int height = -MulDiv(points, ScreenPixelsPerInch, 72);
  // MulDiv answers -1 on overflow; a size that large stays at the largest height.
  if (height == 1 && points != 0 && points < -1)
    height = 2147483647;
  if (height == 1 && points > 1)
    height = -2147483647;
  SetHeight(height);
}

void TFont::SetHeight(int pixels) {
  if (pixels != FHeight) {
    FHeight = pixels;
    Changed(true);
  }
}

void TFont::SetStyle(TFontStyles style) {
  style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
  if (style != FStyle) {
    FStyle = style;
    Changed(true);
  }
}

void TFont::SetColor(TColor color) {
  if (color != FColor) {
    FColor = color;
    Changed(false);
  }
}

void TFont::Assign(const TFont &source) {
  if (FRevision == source.FRevision || SameAs(source))
    return; // the same revision is the same attributes
  const bool shape = FName != source.FName || FHeight != source.FHeight || FStyle != source.FStyle;
  FName = source.FName;
  FHeight = source.FHeight;
  FStyle = source.FStyle;
  FColor = source.FColor;
  Changed(shape);
  if (shape)
    FShapeRevision = source.FShapeRevision; // the same face, height and style now
}

int TFont::PixelHeight() const {
  if (FHeight == 0)
    return MulDiv(DefaultSize, ScreenPixelsPerInch, 72);
  long long h = FHeight < 0 ? -static_cast<long long>(FHeight) : FHeight;
  return h > 2147483647LL ? 2147483647 : static_cast<int>(h);
}

bool TFont::SameAs(const TFont &other) const {
  return FName == other.FName && FHeight == other.FHeight && FStyle == other.FStyle && FColor == other.FColor;
}

void TBrush::SetColor(TColor color) {
  if (color != FColor || FStyle != bsSolid) {
    FColor = color;
    FStyle = bsSolid;
    ++FRevision;
  }
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style != FStyle) {
    FStyle = style;
    ++FRevision;
  }
}

} // namespace vesket
