#pragma once
// The picture-decoding service: turns the bytes of a picture file (BMP, JPEG,
// GIF at least) into pixels. The Qt backend (vesket/platform/qt/qt_decoder.h) decodes
// with the image reader; tests install their own.

#include "vesket/platform/pixmap.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vesket {

enum class TDecodeStatus {
  Ok,            // Pixmap holds the first frame of the picture
  InvalidFormat, // not a picture the decoder accepts, truncated, corrupt or too large
  Failed,        // the decoder accepted the data but produced no picture
};

struct TDecodeResult {
  TDecodeStatus Status = TDecodeStatus::Failed;
  TPixmap Pixmap; // ARGB, at 96 pixels per inch
};

class TPictureDecoder {
public:
  // What MaxDataSize answers unless a decoder says otherwise: 65 MiB.
  static constexpr std::uint64_t DefaultMaxDataSize = 65ull * 1024 * 1024;

  virtual ~TPictureDecoder() = default;
  // Decodes a whole picture file held in memory. Never raises for bad data.
  virtual TDecodeResult Decode(std::span<const std::uint8_t> data) = 0;
  // The most bytes a picture file may hold for this decoder; a larger one is
  // refused unread (TWebPicture::LoadFromFile).
  virtual std::uint64_t MaxDataSize() const { return DefaultMaxDataSize; }
};

// The installed decoder, or nullptr when none is installed.
std::shared_ptr<TPictureDecoder> PictureDecoder();
// Installs decoder (nullptr: none); returns the one installed before.
std::shared_ptr<TPictureDecoder> InstallPictureDecoder(std::shared_ptr<TPictureDecoder> decoder);

} // namespace vesket
