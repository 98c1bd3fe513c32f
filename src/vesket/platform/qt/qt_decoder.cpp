#include "vesket/platform/qt/qt_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace vesket {

TDecodeResult TQtPictureDecoder::Decode(std::span<const std::uint8_t> data) {
  TDecodeResult result;
  result.Status = TDecodeStatus::InvalidFormat;
  if (data.empty() || data.size() > MaxDataBytes)
    return result;

  // fromRawData does not copy: the bytes stay ours for the whole call.
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return result;

  QImageReader reader(&buffer);
  reader.setAllocationLimit(AllocationLimitMB);
  reader.setAutoTransform(false);
  if (!reader.canRead())
    return result;

  // The declared size, where the format tells it before decoding: refused when
  // it would exceed the limit (4 bytes a pixel), whatever the reader would do.
  const QSize declared = reader.size();
  if (declared.isValid()) {
    const long long bytesNeeded = 4LL * declared.width() * declared.height();
    if (declared.width() <= 0 || declared.height() <= 0 || bytesNeeded > AllocationLimitMB * 1024LL * 1024LL)
      return result;
  }

  QImage image;
  if (!reader.read(&image)) // the first frame of an animation
    return result;
  if (image.isNull()) {
    result.Status = TDecodeStatus::Failed;
    return result;
  }

  image = image.convertToFormat(QImage::Format_ARGB32);
  // Both hold 0xAARRGGBB words, a row at a time.
  TPixmap pixmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(&pixmap.At(0, y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * sizeof(QRgb));
  result.Status = TDecodeStatus::Ok;
  result.Pixmap = std::move(pixmap);
  return result;
}

void InstallQtPictureDecoder() { InstallPictureDecoder(std::make_shared<TQtPictureDecoder>()); }

} // namespace vesket
