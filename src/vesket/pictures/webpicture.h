#pragma once
// TWebPicture: a graphic that keeps a picture file's bytes in memory and shows
// them through the picture-decoding service (vesket/platform/picturedecoder.h). It is
// filled from a source string: "RES://NAME" names a raw-data resource of the
// program (vesket/platform/resources.h), "FILE://PATH" a file, and a source the
// installed picture store claims (vesket/platform/picturestore.h; Qt resources
// such as ":/logo.png" on the Qt backend) a picture of that store, read as a
// file is; any other source is only remembered (a download worker,
// TDownLoadThread, exists but transfers nothing). Schemes are recognised in
// any letter case; URL keeps the source as written.
//
// States (EmptyFlag, OlePicture):
//   fresh             true,  none      construction
//   loaded            false, present   a load that completed
//   failed to read    true,  unchanged LoadFromFile when any step raised
//   failed to decode  false, none      LoadFromStream/ReadData/Assign raised
//   emptied           true,  none      Assign with none or another kind
// Sizes are computed at 96 pixels per inch, whatever the device.

#include "vesket/platform/graphic.h"
#include "vesket/platform/pixmap.h"
#include "vesket/platform/streams.h"
#include "vesket/platform/thread.h"

#include <functional>
#include <memory>
#include <string>

namespace vesket {

class TWebPicture;

// The five decoding failures, raised as Exception with these messages.
inline constexpr const char *SCouldNotAllocate = "Could not allocate memory for image";
inline constexpr const char *SCouldNotCreateStream = "Could not create image stream";
inline constexpr const char *SEmptyStream = "Empty image stream created";
inline constexpr const char *SInvalidFormat = "Could not load image. Invalid format";
inline constexpr const char *SCouldNotLoad = "Could not load image";

// A picture file larger than the installed decoder takes (MaxDataSize) is
// refused before it is read. LoadFromFile reports this one failure, through the
// program's exception handling (Application().HandleException), with the message
//   Picture file too large: "<path>" holds more than <limit> bytes
// and still raises nothing.
class EPictureTooLarge : public Exception {
public:
  EPictureTooLarge(const std::string &fileName, std::uint64_t limit);
};

// Download events. They fix the callbacks' shapes only: no transfer is ever
// made, so none of them is raised.
using TDownloadErrorEvent = std::function<void(TWebPicture &Sender, const std::string &err)>;
using TDownloadCompleteEvent = std::function<void(TWebPicture &Sender)>;
using TDownloadCancelEvent = std::function<void(TWebPicture &Sender, bool &Cancel)>;
using TDownloadProgressEvent = std::function<void(TWebPicture &Sender, int dwSize, int dwTotSize)>;

// A decoded picture: its pixels and its size in HIMETRIC units (hundredths of
// a millimetre; 2540 make an inch).
struct TDecodedPicture {
  TPixmap Pixmap;
  int HimetricWidth = 0;
  int HimetricHeight = 0;
};

class TWebPicture : public TGraphic {
public:
  TWebPicture();
  ~TWebPicture() override;

  // Fields, as the state table above uses them.
  TMemoryStream Data;                                // the bytes as loaded, never re-encoded
  bool EmptyFlag = true;                             // what GetEmpty answers
  std::shared_ptr<const TDecodedPicture> OlePicture; // the decoded picture, or none
  int PixelsPerInchX = 96;
  int PixelsPerInchY = 96;
  std::string DownloadURL;
  std::string URL; // the source string the picture was filled from
  bool AllowDownload = true;
  bool DownloadStarted = false;
  TDownloadProgressEvent OnDownLoadProgress;
  TDownloadCancelEvent OnDownLoadCancel;
  TDownloadCompleteEvent OnDownLoadComplete;
  TDownloadErrorEvent OnDownLoadError;

  // Stored only: the picture always fills the rectangle it is drawn into.
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value) { FStretch = value; }

  // Copies only the bytes of another TWebPicture and decodes them; none or
  // another kind of object leaves the picture emptied.
  void Assign(const TPersistent *source) override;
  void Draw(TCanvas &canvas, const TRect &r) const override;
  // Fills r with copies of the picture at its size (GetWidth x GetHeight), one
  // of them with its top-left corner at origin, as one tiled drawing
  // (TCanvas::TileDraw); as Draw, nothing when the picture is empty.
  void DrawTiled(TCanvas &canvas, const TRect &r, TPoint origin) const;
  bool GetEmpty() const override { return EmptyFlag; }
  int GetWidth() const override;
  int GetHeight() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  void ReadData(TStream *stream) override;
  void WriteData(TStream *stream) const override;
  // Never raises: any failure leaves the picture marked empty. A file larger
  // than the decoder takes is not read, and is reported (EPictureTooLarge).
  void LoadFromFile(const std::string &fileName) override;
  void LoadFromStream(TStream *stream) override;
  void SaveToStream(TStream *stream) const override;
  void LoadFromClipboardFormat(std::uint16_t, std::uintptr_t, std::uintptr_t) override {}
  void SaveToClipboardFormat(std::uint16_t &, std::uintptr_t &, std::uintptr_t &) const override {}

  // Dispatch by scheme: RES://, FILE://, the picture store's, anything else.
  void LoadFromURL(const std::string &source);
  // Loads the picture source names in the installed picture store. As with a
  // file, nothing raises: a picture the store lacks or that cannot be decoded
  // leaves this one empty.
  void LoadFromStore(const std::string &source);
  // Loads the raw-data resource name; a missing resource changes nothing. The
  // instance argument of the platform is the program itself here.
  void LoadFromResource(const std::string &name);
  // Decodes Data into OlePicture; raises Exception with one of the five
  // messages above.
  void DecodePicture();
  // True when a picture cache has dropped the decoded pixels to stay within its
  // memory budget: OlePicture then keeps the sizes with no pixels, so that
  // GetWidth, GetHeight and GetEmpty answer as before (TWebPictureCache).
  bool PixelsDropped() const;

private:
  void CopyWhole(TStream &source);
  // Calls draw with the decoded pixels, decoded again for the call when a
  // cache dropped them and the drawing into target may show on canvas (else
  // with no pixels: the drawing is still made, and shows nothing); not at all
  // when there are none.
  void WithPixels(const TCanvas &canvas, const TRect &target, const std::function<void(const TPixmap &)> &draw) const;
  bool FStretch = false;
};

// Whether the markup names a picture of the picture cache with source: any
// source containing "://", and the sources the installed picture store claims.
bool IsWebPictureSource(const std::string &source);

// The download worker. Start creates it running for picture; it returns at
// once from Execute, touches nothing of the picture and frees itself.
class TDownLoadThread : public TThread {
public:
  TWebPicture *const WebPicture; // not owned, never touched

  // Creates a worker for picture and starts it.
  static void Start(TWebPicture &picture);
  // Workers created over the whole program (for tests).
  static int Created();

  // Use Start: a worker made otherwise is never run.
  explicit TDownLoadThread(TWebPicture &picture) : WebPicture(&picture) {}

protected:
  void Execute() override {}
};

} // namespace vesket
