/*
 * Reads pictures from Qt's resource system and installs the Qt picture services. Claims accepts
 * ":/" and case-insensitive "qrc:" sources; Read maps them through ResourcePath and returns the
 * bytes, or nothing when a source is unclaimed, cannot be opened or is empty.
 * EnsureQtPictureServices installs decoder, system icons and store once per process, each only
 * where none is present.
 */
#include "vesket/platform/qt/qt_pictures.h"

#include "vesket/platform/picturedecoder.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_icons.h"
#include "vesket/platform/systemicons.h"

#include <QFile>
#include <QString>

#include <mutex>

namespace vesket {

namespace {

// Only s is lowercased, so prefix must be lowercase ASCII: "QRC:x" matches "qrc:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

// The resource path of a claimed source: ":/a/b.png" stays, "qrc:/a/b.png",
// "qrc:///a/b.png" and "qrc:a/b.png" become ":/a/b.png".
QString ResourcePath(std::string_view source) {
  if (StartsWithNoCase(source, "qrc:")) {
    source.remove_prefix(4);
    while (!source.empty() && source.front() == '/')
      source.remove_prefix(1);
  } else {
    // A claimed source not starting with "qrc:" starts with ":/": ":/a/b.png" becomes "a/b.png"
    // and gets ":/" back below.
    source.remove_prefix(2);
  }
  return QStringLiteral(":/") + QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size()));
}

} // namespace

bool TQtResourcePictures::Claims(std::string_view source) {
  return source.starts_with(":/") || StartsWithNoCase(source, "qrc:");
}

std::optional<std::vector<std::uint8_t>> TQtResourcePictures::Read(std::string_view source) {
  if (!Claims(source))
    return std::nullopt;
  QFile file(ResourcePath(source));
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty())
    return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void EnsureQtPictureServices() {
  static std::once_flag once;
  // call_once makes concurrent first calls wait for a single run.
  std::call_once(once, [] {
    if (!PictureDecoder())
      InstallQtPictureDecoder();
    if (!SystemIconsInstalled())
      InstallQtSystemIcons();
    if (!PictureStore())
      InstallPictureStore(std::make_shared<TQtResourcePictures>());
  });
}

} // namespace vesket
