#include "vesket/platform/qt/qt_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace vesket {

namespace {

// The decoded image as ARGB words, a row at a time.
TDecodeResult FromImage(QImage image) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  TPixmap pixmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(&pixmap.At(0, y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * sizeof(QRgb));
  TDecodeResult result;
  result.Status = TDecodeStatus::Ok;
  result.Pixmap = std::move(pixmap);
  return result;
}

} // namespace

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

  // Where the reader decodes to 0xAARRGGBB words (RGB32 has its alpha at
  // 0xFF), it decodes straight into the pixmap's memory: no second or third
  // copy of a large picture is made.
  const QImage::Format format = reader.imageFormat();
  if (declared.isValid() && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
    TPixmap pixmap(declared.width(), declared.height());
    QImage view(reinterpret_cast<uchar *>(pixmap.Pixels.data()), declared.width(), declared.height(),
                static_cast<qsizetype>(declared.width()) * 4, format);
    if (!reader.read(&view))
      return result;
    if (view.isNull()) {
      result.Status = TDecodeStatus::Failed;
      return result;
    }
    if (view.constBits() == reinterpret_cast<const uchar *>(pixmap.Pixels.data())) {
      result.Status = TDecodeStatus::Ok;
      result.Pixmap = std::move(pixmap);
      return result;
    }
    // The reader chose a buffer of its own after all: copied below.
    return FromImage(std::move(view));
  }

  QImage image;
  if (!reader.read(&image)) // the first frame of an animation
    return result;
  if (image.isNull()) {
    result.Status = TDecodeStatus::Failed;
    return result;
  }
  return FromImage(std::move(image));
}

void InstallQtPictureDecoder() { InstallPictureDecoder(std::make_shared<TQtPictureDecoder>()); }

} // namespace vesket
