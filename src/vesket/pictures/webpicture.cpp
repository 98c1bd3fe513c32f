#include "vesket/pictures/webpicture.h"

#include "vesket/platform/application.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/picturedecoder.h"
#include "vesket/platform/picturestore.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/sysutils.h"

#include <atomic>
#include <new>
#include <vector>

namespace vesket {

namespace {

std::atomic<int> downloadWorkersCreated{0};

// Upper-cases ASCII letters only.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return out;
}

constexpr int HimetricPerInch = 2540;
constexpr int DecodedPixelsPerInch = 96;

} // namespace

TWebPicture::TWebPicture() = default;
TWebPicture::~TWebPicture() = default;

namespace {

// The decoded form of block, or one of the messages of DecodePicture.
std::shared_ptr<TDecodedPicture> DecodeBlock(TPictureDecoder &decoder, std::span<const std::uint8_t> block) {
  TDecodeResult result = decoder.Decode(block);
  if (result.Status == TDecodeStatus::InvalidFormat)
    throw Exception(SInvalidFormat);
  if (result.Status != TDecodeStatus::Ok || result.Pixmap.Empty())
    throw Exception(SCouldNotLoad);

  auto decoded = std::make_shared<TDecodedPicture>();
  decoded->HimetricWidth = MulDiv(result.Pixmap.Width, HimetricPerInch, DecodedPixelsPerInch);
  decoded->HimetricHeight = MulDiv(result.Pixmap.Height, HimetricPerInch, DecodedPixelsPerInch);
  decoded->Pixmap = std::move(result.Pixmap);
  return decoded;
}

} // namespace

void TWebPicture::DecodePicture() {
  // A private copy of the bytes, as the decoder's input block.
  std::vector<std::uint8_t> block;
  try {
    block.resize(Data.Bytes().size());
  } catch (const std::bad_alloc &) {
    throw Exception(SCouldNotAllocate);
  }
  Data.SetPosition(0);
  Data.ReadBuffer(block.data(), block.size());

  // The decoding service stands where the image stream would be made; without
  // one there is nothing to decode with. (An empty stream cannot arise here.)
  const std::shared_ptr<TPictureDecoder> decoder = PictureDecoder();
  if (!decoder)
    throw Exception(SCouldNotCreateStream);

  OlePicture.reset();
  OlePicture = DecodeBlock(*decoder, block);
}

bool TWebPicture::PixelsDropped() const { return OlePicture && OlePicture->Pixmap.Empty(); }

void TWebPicture::CopyWhole(TStream &source) { Data.LoadFromStream(source); }

void TWebPicture::LoadFromStream(TStream *stream) {
  if (!stream)
    return;
  CopyWhole(*stream);
  EmptyFlag = false;
  DecodePicture();
  Changed();
}

void TWebPicture::ReadData(TStream *stream) {
  if (!stream)
    return;
  CopyWhole(*stream);
  EmptyFlag = false;
  DecodePicture();
}

EPictureTooLarge::EPictureTooLarge(const std::string &fileName, std::uint64_t limit)
    : Exception("Picture file too large: \"" + fileName + "\" holds more than " + std::to_string(limit) + " bytes") {}

void TWebPicture::LoadFromFile(const std::string &fileName) {
  try {
    const std::shared_ptr<TPictureDecoder> decoder = PictureDecoder();
    const std::uint64_t limit = decoder ? decoder->MaxDataSize() : TPictureDecoder::DefaultMaxDataSize;
    if (!Data.LoadFromFileAtMost(fileName, limit))
      throw EPictureTooLarge(fileName, limit);
    EmptyFlag = false;
    DecodePicture();
    Changed();
  } catch (const EPictureTooLarge &) {
    // Reported, since nothing else would tell why the picture is missing; the
    // caller still sees no exception and the rest of the paint goes on.
    EmptyFlag = true;
    Application().HandleException(this);
  } catch (...) {
    // A file that cannot be read or decoded leaves the picture empty; the
    // caller is not told (a FILE:// source never raises).
    EmptyFlag = true;
  }
}

void TWebPicture::Assign(const TPersistent *source) {
  EmptyFlag = true;
  OlePicture.reset();
  if (!source) {
    Data.Clear();
    return;
  }
  const auto *other = dynamic_cast<const TWebPicture *>(source);
  if (!other)
    return;
  if (other != this) {
    std::vector<std::uint8_t> bytes = other->Data.Bytes();
    Data.Clear();
    Data.WriteBuffer(bytes.data(), bytes.size());
  }
  EmptyFlag = false;
  DecodePicture();
  Changed();
}

void TWebPicture::SaveToStream(TStream *stream) const {
  if (stream)
    Data.SaveToStream(*stream);
}

void TWebPicture::WriteData(TStream *stream) const { SaveToStream(stream); }

void TWebPicture::WithPixels(const TCanvas &canvas, const TRect &target,
                             const std::function<void(const TPixmap &)> &draw) const {
  if (GetEmpty() || !OlePicture)
    return;
  if (!PixelsDropped()) {
    draw(OlePicture->Pixmap);
    return;
  }
  if (!canvas.MayShow(target)) {
    draw(TPixmap{}); // nothing of it can show: not decoded again for nothing
    return;
  }
  // A cache dropped the pixels (it decodes them again itself before handing
  // the picture out): decoded for this drawing only.
  const std::shared_ptr<TPictureDecoder> decoder = PictureDecoder();
  try {
    if (decoder)
      draw(DecodeBlock(*decoder, Data.Memory())->Pixmap);
  } catch (const Exception &) {
    // The same bytes decoded before; if they no longer do, nothing is drawn.
  }
}

void TWebPicture::Draw(TCanvas &canvas, const TRect &r) const {
  WithPixels(canvas, r, [&](const TPixmap &pixels) { canvas.StretchDraw(r, pixels, URL); });
}

void TWebPicture::DrawTiled(TCanvas &canvas, const TRect &r, TPoint origin) const {
  const TSize tile{GetWidth(), GetHeight()};
  if (tile.cx <= 0 || tile.cy <= 0 || r.Right <= r.Left || r.Bottom <= r.Top)
    return;
  WithPixels(canvas, r, [&](const TPixmap &pixels) { canvas.TileDraw(r, pixels, tile, origin, URL); });
}

int TWebPicture::GetWidth() const {
  return OlePicture ? MulDiv(OlePicture->HimetricWidth, PixelsPerInchX, HimetricPerInch) : 0;
}

int TWebPicture::GetHeight() const {
  return OlePicture ? MulDiv(OlePicture->HimetricHeight, PixelsPerInchY, HimetricPerInch) : 0;
}

void TWebPicture::LoadFromURL(const std::string &source) {
  const std::string upper = UpperAscii(source);
  if (upper.starts_with("RES://")) {
    URL = source;
    const std::string name = source.substr(6);
    if (!name.empty())
      LoadFromResource(name);
  } else if (upper.starts_with("FILE://")) {
    URL = source;
    const std::string path = source.substr(7);
    if (!path.empty())
      LoadFromFile(path);
  } else if (const std::shared_ptr<TPictureStore> store = PictureStore(); store && store->Claims(source)) {
    URL = source;
    LoadFromStore(source);
  } else if (!AllowDownload) {
    DownloadURL = source;
    URL = source;
  } else if (!DownloadStarted) {
    DownloadURL = source;
    DownloadStarted = true;
    TDownLoadThread::Start(*this);
  }
}

void TWebPicture::LoadFromStore(const std::string &source) {
  const std::shared_ptr<TPictureStore> store = PictureStore();
  std::optional<std::vector<std::uint8_t>> bytes = store ? store->Read(source) : std::nullopt;
  if (!bytes) {
    EmptyFlag = true;
    return;
  }
  try {
    Data.Clear();
    Data.WriteBuffer(bytes->data(), bytes->size());
    EmptyFlag = false;
    DecodePicture();
    Changed();
  } catch (...) {
    // As for a file: a picture that cannot be decoded leaves this one empty.
    EmptyFlag = true;
  }
}

bool IsWebPictureSource(const std::string &source) {
  if (source.find("://") != std::string::npos)
    return true;
  const std::shared_ptr<TPictureStore> store = PictureStore();
  return store && store->Claims(source);
}

void TWebPicture::LoadFromResource(const std::string &name) {
  if (!FindResource(name))
    return;
  TResourceStream stream(name);
  LoadFromStream(&stream);
}

void TDownLoadThread::Start(TWebPicture &picture) {
  ++downloadWorkersCreated;
  StartFreeOnTerminate(std::make_unique<TDownLoadThread>(picture));
}

int TDownLoadThread::Created() { return downloadWorkersCreated.load(); }

} // namespace vesket
