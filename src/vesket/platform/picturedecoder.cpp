/*
 * Holds the program's single picture decoder behind a mutex. PictureDecoder returns a shared_ptr
 * copy, so a caller keeps its decoder alive after InstallPictureDecoder swaps in another one.
 */
#include "vesket/platform/picturedecoder.h"

#include <mutex>

namespace vesket {

namespace {

std::mutex &DecoderMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TPictureDecoder> &Installed() {
  static std::shared_ptr<TPictureDecoder> decoder;
  return decoder;
}

} // namespace

std::shared_ptr<TPictureDecoder> PictureDecoder() {
  std::lock_guard lock(DecoderMutex());
  return Installed();
}

std::shared_ptr<TPictureDecoder> InstallPictureDecoder(std::shared_ptr<TPictureDecoder> decoder) {
  std::lock_guard lock(DecoderMutex());
  std::swap(Installed(), decoder);
  return decoder;
}

} // namespace vesket
