/*
 * Keeps the single installed picture store under a mutex. InstallPictureStore swaps in the new
 * store and returns the old one, and callers hold their own shared_ptr copies.
 */
#include "vesket/platform/picturestore.h"

#include <mutex>

namespace vesket {

namespace {

std::mutex &StoreMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TPictureStore> &Installed() {
  static std::shared_ptr<TPictureStore> store;
  return store;
}

} // namespace

std::shared_ptr<TPictureStore> PictureStore() {
  std::lock_guard lock(StoreMutex());
  return Installed();
}

std::shared_ptr<TPictureStore> InstallPictureStore(std::shared_ptr<TPictureStore> store) {
  std::lock_guard lock(StoreMutex());
  std::swap(Installed(), store);
  return store;
}

} // namespace vesket
