#include "vesket/platform/qt/qt_fonts.h"

#include <QDir>
#include <QFontDatabase>

#include <set>

namespace vesket {

QStringList RegisterFontDirectory(const QString &directory) {
  // The database loads a file again on every call; remember what is in.
  static std::set<QString> registered;
  QStringList families;
  const QDir dir(directory);
  if (!dir.exists())
    return families;
  const QStringList files = dir.entryList({"*.ttf", "*.TTF"}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QString &file : files) {
    const QString path = dir.absoluteFilePath(file);
    if (!registered.insert(path).second)
      continue;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
      continue;
    for (const QString &family : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(family))
        families << family;
  }
  return families;
}

QStringList RegisterStandardFonts() {
  static const QStringList families = RegisterFontDirectory(QString::fromLatin1(WineFontDirectory));
  return families;
}

bool FontFamilyAvailable(const QString &family) {
  const QStringList known = QFontDatabase::families();
  return known.contains(family, Qt::CaseInsensitive);
}

} // namespace vesket
