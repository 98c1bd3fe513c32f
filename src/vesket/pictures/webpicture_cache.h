#pragma once
// TWebPictureCache: the web pictures of one owner, keyed by the source string
// written in the markup (whole string, byte for byte, case significant), in
// the order they were added. The cache owns its pictures. A picture that
// failed to load stays cached and is never loaded again.

#include "vesket/pictures/webpicture.h"

#include <memory>
#include <string>
#include <vector>

namespace vesket {

class TWebPictureCache {
public:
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

private:
  std::vector<std::unique_ptr<TWebPicture>> FPictures;
};

// Finds, or creates and loads (downloads forbidden), the picture for source.
// A loading failure raises on to the caller; the new picture stays cached with
// its URL set. nullptr when cache is nullptr.
TWebPicture *PictureForURL(TWebPictureCache *cache, const std::string &source);

} // namespace vesket
