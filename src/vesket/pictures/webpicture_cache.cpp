/*
 * Keeps each cached picture in FPictures and links it, through FShareOf, to a TShare holding what
 * pictures of one file have in common: the bytes, the empty flag, the decoded pixels or the sizes
 * left after they were dropped. Request is the way in. A new source goes through Load, which takes
 * the file's identity with stat and either joins an existing share of the same file or loads the
 * picture and records a new share. Restore then brings back dropped pixels, and KeepWithinBudget
 * drops the least recently used ones. FPixelBytes changes only in Hold, so each share's pixels are
 * counted once. FPictures, FShareOf and FShares grow together in AddPicture and must stay in step.
 */
#include "vesket/pictures/webpicture_cache.h"

#include "vesket/platform/sysutils.h"

#include <sys/stat.h>

namespace vesket {

namespace {

// Index meaning no picture or no share; passed to KeepWithinBudget, it exempts no share.
constexpr std::size_t None = static_cast<std::size_t>(-1);

// Four bytes a pixel: a 1920 x 1080 picture has 2,073,600 pixels and counts 8,294,400 bytes.
std::uint64_t PixelBytesOf(const TDecodedPicture &picture) {
  return static_cast<std::uint64_t>(picture.Pixmap.Pixels.size()) * 4;
}

// The path of a "FILE://" source in any letter case, or nothing.
std::optional<std::string> FilePath(const std::string &source) {
  static constexpr std::string_view scheme = "FILE://";
  if (source.size() <= scheme.size())
    return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = source[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
    if (c != scheme[i])
      return std::nullopt;
  }
  return source.substr(scheme.size());
}

} // namespace

// Every new picture gets a fresh share as the last entry of FShares. Load relies on that position
// when it pops the share for a picture that joins another file's share.
TWebPicture &TWebPictureCache::AddPicture() {
  FPictures.push_back(std::make_unique<TWebPicture>());
  FShares.emplace_back();
  FShareOf.push_back(FShares.size() - 1);
  return *FPictures.back();
}

// First match in insertion order, compared byte for byte, so "a.png" and "A.png" are different
// entries.
std::size_t TWebPictureCache::IndexOf(const std::string &source) const {
  for (std::size_t i = 0; i < FPictures.size(); ++i)
    if (FPictures[i]->URL == source)
      return i;
  return None;
}

TWebPicture *TWebPictureCache::FindPicture(const std::string &source) const {
  const std::size_t i = IndexOf(source);
  return i == None ? nullptr : FPictures[i].get();
}

TWebPicture &TWebPictureCache::GetPicture(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(index);
  return *FPictures[static_cast<std::size_t>(index)];
}

void TWebPictureCache::FreePictures() {
  // In index order, as a list frees its items one by one.
  for (auto &picture : FPictures)
    picture.reset();
  FPictures.clear();
  FShareOf.clear();
  FShares.clear();
  FPixelBytes = 0;
}

// None exempts nothing, so lowering the budget can drop the pixels of every share, including the
// one drawn last.
void TWebPictureCache::SetPixelBudget(std::uint64_t bytes) {
  FPixelBudget = bytes;
  KeepWithinBudget(None);
}

std::size_t TWebPictureCache::Load(const std::string &source) {
  // The file's identity is taken before it is read. Devices and pipes have
  // none that says their content is the same.
  std::optional<TFileKey> key;
  if (const std::optional<std::string> path = FilePath(source)) {
    struct stat st {};
    // A failing stat or a file that is not regular leaves key empty, and such a source is loaded
    // on its own and never joined.
    if (::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode))
      key = TFileKey{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  }

  // The picture is appended before loading, so it stays cached with its URL even when loading
  // raises.
  TWebPicture &picture = AddPicture();
  picture.AllowDownload = false;
  const std::size_t index = FPictures.size() - 1;
  if (key) {
    for (std::size_t s = 0; s < FShares.size(); ++s) {
      const TShare &share = FShares[s];
      if (share.File != key)
        continue;
      // Another spelling of a file already read: its state, without reading.
      FShares.pop_back();
      FShareOf[index] = s;
      picture.URL = source;
      picture.Data.ShareBytes(*share.Bytes);
      picture.EmptyFlag = share.Empty;
      // When the share's pixels were dropped, the picture gets the sizes-only object.
      // PixelsDropped then reports true, and a drawing request decodes again through Restore.
      picture.OlePicture = share.Pixels ? share.Pixels : share.Sizes;
      return index;
    }
  }

  const std::size_t share = FShareOf[index];
  FShares[share].File = key;
  try {
    picture.LoadFromURL(source);
  } catch (...) {
    // The share is recorded before the exception goes on. A later spelling of the same file then
    // joins this failed state, and the failure is met only once.
    Record(share, picture);
    throw;
  }
  Record(share, picture);
  return index;
}

void TWebPictureCache::Record(std::size_t share, const TWebPicture &loaded) {
  TShare &s = FShares[share];
  s.Bytes = std::make_shared<TMemoryStream>();
  s.Bytes->ShareBytes(loaded.Data);
  s.Empty = loaded.EmptyFlag;
  // Only pixels that are present and still whole are held and counted. A failed decoding leaves
  // Pixels empty and FPixelBytes unchanged.
  if (loaded.OlePicture && !loaded.PixelsDropped())
    Hold(share, loaded.OlePicture);
}

void TWebPictureCache::Hold(std::size_t share, std::shared_ptr<const TDecodedPicture> pixels) {
  TShare &s = FShares[share];
  // The old set's bytes are taken off before the new ones are added, so FPixelBytes stays the sum
  // over all shares. For example, replacing 8 MB with 4 MB leaves it 4 MB lower.
  if (s.Pixels)
    FPixelBytes -= PixelBytesOf(*s.Pixels);
  s.Pixels = std::move(pixels);
  if (s.Pixels)
    FPixelBytes += PixelBytesOf(*s.Pixels);
}

void TWebPictureCache::Restore(std::size_t picture) {
  TWebPicture &p = *FPictures[picture];
  std::size_t share = FShareOf[picture];
  // The picture now holds whole pixels that are not its share's, which happens when it was loaded
  // again directly. It moves to a new share of its own, with no file key, so the other pictures of
  // the file keep the old set and no later source joins it.
  if (p.OlePicture && !p.PixelsDropped() && p.OlePicture != FShares[share].Pixels) {
    // Loaded again by its owner: its pixels are its own from now on.
    FShares.emplace_back();
    share = FShareOf[picture] = FShares.size() - 1;
    Hold(share, p.OlePicture);
  }
  TShare &s = FShares[share];
  if (p.PixelsDropped()) {
    // The share is decoded only once. Every picture of the share whose pixels were dropped then
    // gets the same set, and those pixels are counted once.
    if (!s.Pixels) {
      try {
        p.DecodePicture();
      } catch (const Exception &) {
        // These bytes decoded before; if they no longer do, the picture keeps
        // its sizes and draws nothing.
        return;
      }
      Hold(share, p.OlePicture);
    }
    for (std::size_t i = 0; i < FPictures.size(); ++i)
      if (FShareOf[i] == share && FPictures[i]->PixelsDropped())
        FPictures[i]->OlePicture = s.Pixels;
  }
  // Restore stamps LastUse, which KeepWithinBudget compares. A measuring request that returns
  // early never stamps it.
  s.LastUse = ++FClock;
}

void TWebPictureCache::Drop(std::size_t share) {
  // s.Pixels must be present; both callers check it first.
  TShare &s = FShares[share];
  auto sizes = std::make_shared<TDecodedPicture>();
  sizes->HimetricWidth = s.Pixels->HimetricWidth;
  sizes->HimetricHeight = s.Pixels->HimetricHeight;
  s.Sizes = std::move(sizes);
  // Only pictures still pointing at the shared set are switched to the sizes. A picture holding
  // other pixels keeps them.
  for (std::size_t i = 0; i < FPictures.size(); ++i)
    if (FShareOf[i] == share && FPictures[i]->OlePicture == s.Pixels)
      FPictures[i]->OlePicture = s.Sizes;
  Hold(share, nullptr);
}

void TWebPictureCache::KeepWithinBudget(std::size_t inUse) {
  // With shares of 60 MB (LastUse 3) and 60 MB (LastUse 5) against a 100 MB budget, the first is
  // dropped, leaving 60 MB. When the only share left with pixels is inUse, the loop stops, so one
  // picture larger than the budget is kept.
  while (FPixelBytes > FPixelBudget) {
    std::size_t oldest = None;
    for (std::size_t s = 0; s < FShares.size(); ++s)
      if (s != inUse && FShares[s].Pixels && (oldest == None || FShares[s].LastUse < FShares[oldest].LastUse))
        oldest = s;
    if (oldest == None)
      return;
    Drop(oldest);
  }
}

TWebPicture *TWebPictureCache::Request(const std::string &source, bool withPixels) {
  std::size_t index = IndexOf(source);
  if (index == None) {
    index = Load(source);
    // Decoded only to learn its sizes: past the budget its pixels are the
    // first to go, before those that were drawn.
    const std::size_t share = FShareOf[index];
    // A measured picture that takes the total past the budget drops its own pixels at once, before
    // any picture that was drawn.
    if (!withPixels && FPixelBytes > FPixelBudget && FShares[share].Pixels)
      Drop(share);
  }
  // Dropped pixels stay dropped for a measuring caller, and the share's LastUse is not advanced.
  if (!withPixels && FPictures[index]->PixelsDropped())
    return FPictures[index].get();
  Restore(index);
  // The requested share is exempt, so the picture about to be drawn keeps its pixels even when it
  // alone exceeds the budget.
  KeepWithinBudget(FShareOf[index]);
  return FPictures[index].get();
}

TWebPicture *PictureForURL(TWebPictureCache *cache, const std::string &source, bool withPixels) {
  return cache ? cache->Request(source, withPixels) : nullptr;
}

} // namespace vesket
