#pragma once
// TWebPictureCache: the web pictures of one owner, keyed by the source string
// written in the markup (whole string, byte for byte, case significant), in
// the order they were added. The cache owns its pictures. A picture that
// failed to load stays cached and is never loaded again.
//
// Two things keep its memory bounded:
// - Sources naming the same file ("file:///a.png", "FILE:///a.png",
//   "file:///./a.png", "file:////a.png", ...: the same device and inode, with
//   the same size and modification time) are read and decoded once; their
//   pictures share the bytes and the decoded pixels, and a failure to read the
//   file is met (and reported) once.
// - The decoded pixels it holds stay within PixelBudget bytes (4 a pixel, each
//   shared set counted once; DefaultPixelBudget unless the application sets
//   another). Past the budget, the pixels used least recently are dropped
//   (TWebPicture::PixelsDropped; sizes and bytes stay) and decoded again when
//   PictureForURL next hands their picture out for drawing; a picture first
//   met by a measuring request drops its own pixels first. A single picture
//   larger than the budget is kept while it is the one in use.

#include "vesket/pictures/webpicture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesket {

class TWebPictureCache {
public:
  // 128 MiB: a dozen full-screen pictures, ample for a label, and with one
  // picture of the largest kind being decoded, a label stays under 256 MiB.
  static constexpr std::uint64_t DefaultPixelBudget = 128ull * 1024 * 1024;

  TWebPictureCache() = default;
  TWebPictureCache(const TWebPictureCache &) = delete;
  TWebPictureCache &operator=(const TWebPictureCache &) = delete;
  ~TWebPictureCache() { FreePictures(); }

  // A new picture with the defaults (AllowDownload true), appended.
  TWebPicture &AddPicture();
  // The first picture whose URL equals source, or nullptr.
  TWebPicture *FindPicture(const std::string &source) const;
  // The picture at index; outside 0 .. Count - 1 raises EListError.
  TWebPicture &GetPicture(int index) const;
  // Frees every picture, in index order, leaving the cache empty.
  void FreePictures();
  void Clear() { FreePictures(); }
  int Count() const { return static_cast<int>(FPictures.size()); }

  // The most bytes of decoded pixels kept; lowering it drops pixels at once.
  std::uint64_t PixelBudget() const { return FPixelBudget; }
  void SetPixelBudget(std::uint64_t bytes);
  // The bytes of decoded pixels held now.
  std::uint64_t PixelBytes() const { return FPixelBytes; }

  // Used by PictureForURL: the picture for source, loaded (or sharing the
  // picture of the same file) when it is new; its pixels decoded again when
  // they were dropped and withPixels asks for them.
  TWebPicture *Request(const std::string &source, bool withPixels = true);

private:
  // What names a file's content: stat's device, inode, size and time.
  struct TFileKey {
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t Seconds = 0, Nanoseconds = 0;
    bool operator==(const TFileKey &) const = default;
  };
  // Pictures that show the same pixels: one file's, or one picture alone.
  struct TShare {
    std::optional<TFileKey> File; // set for a file's share, which later sources of the file join
    // What loading the file left, copied into each picture that joins.
    std::shared_ptr<TMemoryStream> Bytes;
    bool Empty = true;
    std::shared_ptr<const TDecodedPicture> Sizes;  // the sizes alone, once the pixels were dropped
    std::shared_ptr<const TDecodedPicture> Pixels; // held and counted; nullptr when dropped or none
    std::uint64_t LastUse = 0;
  };

  std::size_t IndexOf(const std::string &source) const;
  std::size_t Load(const std::string &source);
  void Record(std::size_t share, const TWebPicture &loaded);
  void Hold(std::size_t share, std::shared_ptr<const TDecodedPicture> pixels);
  void Restore(std::size_t picture);
  void Drop(std::size_t share);
  void KeepWithinBudget(std::size_t inUse);

  std::vector<std::unique_ptr<TWebPicture>> FPictures;
  std::vector<std::size_t> FShareOf; // per picture, its index in FShares
  std::vector<TShare> FShares;
  std::uint64_t FPixelBudget = DefaultPixelBudget;
  std::uint64_t FPixelBytes = 0;
  std::uint64_t FClock = 0;
};

// Finds, or creates and loads (downloads forbidden), the picture for source.
// A loading failure raises on to the caller; the new picture stays cached with
// its URL set. nullptr when cache is nullptr. A caller that only measures
// passes withPixels false: pixels the budget dropped then stay dropped (the
// sizes are kept), which spares a decoding.
TWebPicture *PictureForURL(TWebPictureCache *cache, const std::string &source, bool withPixels = true);

} // namespace vesket
