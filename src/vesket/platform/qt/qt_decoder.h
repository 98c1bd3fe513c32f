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
  // Files larger than this are refused: a picture that fits the allocation
  // limit takes no more bytes than that in the formats read here (4 bytes a
  // pixel at most), plus one MiB for headers and metadata.
  static constexpr std::uint64_t MaxDataBytes = (AllocationLimitMB + 1ull) * 1024 * 1024;

  TDecodeResult Decode(std::span<const std::uint8_t> data) override;
  std::uint64_t MaxDataSize() const override { return MaxDataBytes; }
};

// Installs a TQtPictureDecoder as the program's decoder.
void InstallQtPictureDecoder();

} // namespace vesket
