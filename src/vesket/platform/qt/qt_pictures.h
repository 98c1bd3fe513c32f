#pragma once
// Pictures from Qt resources: the picture store of the Qt backend
// (vesket/platform/picturestore.h). It claims ":/PATH" and "qrc:PATH" sources
// ("qrc:" in any letter case, any number of slashes after it) and reads them
// with QFile as ":/PATH", so only the program's compiled-in Qt resources can
// be reached.
//
// EnsureQtPictureServices() installs, once per program and only where the
// program has installed none of its own, the Qt picture decoder
// (vesket/platform/qt/qt_decoder.h), the desktop's system icons
// (vesket/platform/qt/qt_icons.h) and this store. VesketWidget calls it.

#include "vesket/platform/picturestore.h"

namespace vesket {

class TQtResourcePictures : public TPictureStore {
public:
  bool Claims(std::string_view source) override;
  std::optional<std::vector<std::uint8_t>> Read(std::string_view source) override;
};

void EnsureQtPictureServices();

} // namespace vesket
