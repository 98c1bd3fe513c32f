/*
 * Keeps each image as opaque pixels plus a separate transparency mask, cut or padded to the list's
 * size. A drawable pixmap is composed from these on demand for the requested style. AddMasked
 * turns its mask colour into low alpha and passes the image on to Add, the one place entries are
 * appended. Each setter or edit that changes something calls Notify. Draw, StretchDraw and DrawTo
 * check the index and then draw from Composed.
 */
#include "vesket/platform/imagelist.h"

#include "vesket/platform/canvas.h"

#include <algorithm>

namespace vesket {

namespace {

constexpr std::uint32_t AlphaMask = 0xFF000000u;

// Keeps the RGB part and forces alpha to 0xFF.
std::uint32_t Opaque(TRgb rgb) { return AlphaMask | (rgb & 0x00FFFFFFu); }

} // namespace

// A size below 1, such as 0 or -5, becomes 1.
TImageList::TImageList(int width, int height, TComponent *AOwner)
    : TComponent(AOwner), FWidth(std::max(width, 1)), FHeight(std::max(height, 1)) {}

TImageList::~TImageList() {
  Destroying();
  // An observer may remove itself (or others) while being told.
  const auto observers = FObservers;
  for (const auto &[id, observer] : observers)
    if (observer)
      observer(*this, TImageListEvent::Destroying);
}

void TImageList::SetBkColor(TColor color) {
  // An unchanged value returns without notifying, so observers only hear real changes.
  if (color == FBkColor)
    return;
  FBkColor = color;
  Notify(TImageListEvent::Changed);
}

void TImageList::SetDrawingStyle(TDrawingStyle style) {
  if (style == FDrawingStyle)
    return;
  FDrawingStyle = style;
  Notify(TImageListEvent::Changed);
}

int TImageList::Add(const TPixmap &image) {
  // Each pixel starts masked, so the part of a smaller source that is not copied stays
  // transparent. For example, an 8 x 8 image in a 16 x 16 list fills only the top-left 8 x 8.
  TEntry entry{TPixmap(FWidth, FHeight, 0xFF000000u),
               std::vector<bool>(static_cast<std::size_t>(FWidth) * FHeight, true)};
  const int w = std::min(FWidth, image.Width);
  const int h = std::min(FHeight, image.Height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = image.At(x, y);
      entry.Pixels.At(x, y) = AlphaMask | (p & 0x00FFFFFFu);
      // Alpha 0x7F is masked, while 0x80 and above are drawn.
      entry.Mask[static_cast<std::size_t>(y) * FWidth + x] = (p >> 24) < 128;
    }
  FImages.push_back(std::move(entry));
  Notify(TImageListEvent::Changed);
  return Count() - 1;
}

int TImageList::AddMasked(const TPixmap &image, TRgb maskColor) {
  TPixmap marked(image.Width, image.Height);
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
    const std::uint32_t rgb = image.Pixels[i] & 0x00FFFFFFu;
    // Pixels of the mask colour keep alpha 0, which Add then masks; every other pixel gets alpha
    // 0xFF, whatever its source alpha was.
    marked.Pixels[i] = rgb == (maskColor & 0x00FFFFFFu) ? rgb : (AlphaMask | rgb);
  }
  return Add(marked);
}

void TImageList::Delete(int index) {
  // An out-of-range index changes nothing and sends no notification.
  if (index < 0 || index >= Count())
    return;
  FImages.erase(FImages.begin() + index);
  Notify(TImageListEvent::Changed);
}

void TImageList::Clear() {
  // Clearing an empty list sends no notification.
  if (FImages.empty())
    return;
  FImages.clear();
  Notify(TImageListEvent::Changed);
}

TPixmap TImageList::Image(int index) const {
  if (index < 0 || index >= Count())
    return {};
  return FImages[static_cast<std::size_t>(index)].Pixels;
}

std::vector<bool> TImageList::Mask(int index) const {
  if (index < 0 || index >= Count())
    return {};
  return FImages[static_cast<std::size_t>(index)].Mask;
}

TPixmap TImageList::Composed(int index, TDrawingStyle style) const {
  // There is no bounds check here, so callers must pass an index in range; every caller in this
  // file checks it first.
  const TEntry &e = FImages[static_cast<std::size_t>(index)];
  TPixmap out = e.Pixels;
  // Only dsNormal with a background colour fills masked pixels with that opaque colour. Otherwise
  // masked pixels become 0, which has alpha 0 and is therefore transparent.
  const bool fillMasked = style == dsNormal && FBkColor != clNone;
  const std::uint32_t bk = fillMasked ? Opaque(ColorToRgb(FBkColor)) : 0;
  for (std::size_t i = 0; i < out.Pixels.size(); ++i)
    if (e.Mask[i])
      out.Pixels[i] = bk;
  return out;
}

void TImageList::Draw(TCanvas &canvas, int x, int y, int index, const std::string &source) const {
  Draw(canvas, x, y, index, FDrawingStyle, source);
}

void TImageList::Draw(TCanvas &canvas, int x, int y, int index, TDrawingStyle style, const std::string &source) const {
  if (index < 0 || index >= Count())
    return;
  // With no source given, the trace names index 3 "image 3".
  const std::string name = source.empty() ? "image " + std::to_string(index) : source;
  canvas.StretchDraw(TRect{x, y, WrapAdd(x, FWidth), WrapAdd(y, FHeight)}, Composed(index, style), name);
}

void TImageList::StretchDraw(TCanvas &canvas, const TRect &r, int index, const std::string &source) const {
  if (index < 0 || index >= Count())
    return;
  canvas.StretchDraw(r, Composed(index, FDrawingStyle), source.empty() ? "image " + std::to_string(index) : source);
}

void TImageList::DrawTo(TPixmap &target, int x, int y, int index, TDrawingStyle style) const {
  if (index < 0 || index >= Count())
    return;
  const TPixmap image = Composed(index, style);
  for (int sy = 0; sy < image.Height; ++sy) {
    // The sum is formed in long long so that x + sx cannot overflow, and rows outside the target
    // are skipped.
    const long long ty = static_cast<long long>(y) + sy;
    if (ty < 0 || ty >= target.Height)
      continue;
    for (int sx = 0; sx < image.Width; ++sx) {
      const long long tx = static_cast<long long>(x) + sx;
      if (tx < 0 || tx >= target.Width)
        continue;
      const std::uint32_t p = image.At(sx, sy);
      // Pixels with alpha 0 leave the target as it is. Any other pixel overwrites the target
      // outright, without blending.
      if ((p >> 24) != 0)
        target.At(static_cast<int>(tx), static_cast<int>(ty)) = p;
    }
  }
}

int TImageList::AddObserver(TObserver observer) {
  // Ids start at 1 and only increase, so they are never reused.
  const int id = FNextObserver++;
  FObservers.emplace_back(id, std::move(observer));
  return id;
}

void TImageList::RemoveObserver(int id) {
  // An unknown id is ignored.
  std::erase_if(FObservers, [id](const auto &entry) { return entry.first == id; });
}

void TImageList::Notify(TImageListEvent event) {
  // Iterating over a copy lets observers add or remove observers during the call. An observer
  // removed partway through is still called in this pass.
  const auto observers = FObservers;
  for (const auto &[id, observer] : observers)
    if (observer)
      observer(*this, event);
}

} // namespace vesket
