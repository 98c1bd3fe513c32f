// Picture decoding of arbitrary bytes through TWebPicture::LoadFromStream and
// the Qt decoder: a bad picture must raise our exception or load, nothing else.

#include "vesket/pictures/webpicture.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/streams.h"
#include "vesket/platform/sysutils.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace vesket;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  InstallQtPictureDecoder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  if (size > 0)
    stream.WriteBuffer(data, size);
  stream.SetPosition(0);
  TWebPicture picture;
  try {
    picture.LoadFromStream(&stream);
    if (picture.Width() < 0 || picture.Height() < 0)
      __builtin_trap();
  } catch (const Exception &) {
    // A picture that does not decode raises our exception with its message.
  }
  return 0;
}
