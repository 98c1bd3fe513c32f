#include "vesket/pictures/webpicture_cache.h"

#include "vesket/platform/sysutils.h"

namespace vesket {

TWebPicture &TWebPictureCache::AddPicture() {
  FPictures.push_back(std::make_unique<TWebPicture>());
  return *FPictures.back();
}

TWebPicture *TWebPictureCache::FindPicture(const std::string &source) const {
  for (const auto &picture : FPictures)
    if (picture->URL == source)
      return picture.get();
  return nullptr;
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
}

TWebPicture *PictureForURL(TWebPictureCache *cache, const std::string &source) {
  if (!cache)
    return nullptr;
  if (!cache->FindPicture(source)) {
    TWebPicture &picture = cache->AddPicture();
    picture.AllowDownload = false;
    picture.LoadFromURL(source);
  }
  return cache->FindPicture(source);
}

} // namespace vesket
