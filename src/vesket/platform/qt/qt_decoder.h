#pragma once
// The picture decoder of the Qt backend: the image reader over the bytes in
// memory, the first frame of an animated picture, and a limit on the memory a
// picture may claim, so that a header lying about its size is refused before
// anything is allocated.

#include "vesket/platform/picturedecoder.h"

namespace vesket {

class TQtPictureDecoder : public TPictureDecoder {
public:
  // Pictures whose decoded form would take more than this are refused.
  static constexpr int AllocationLimitMB = 64;

  TDecodeResult Decode(std::span<const std::uint8_t> data) override;
};

// Installs a TQtPictureDecoder as the program's decoder.
void InstallQtPictureDecoder();

} // namespace vesket
