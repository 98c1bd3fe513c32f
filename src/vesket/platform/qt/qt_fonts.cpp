/*
 * Loads TrueType font files into Qt's font database, reports whether a family is known, decides
 * whether font warnings are wanted and silences them, and turns a QFont into an engine TFont.
 * Directory loading and warning suppression each keep process-wide static state, so repeated calls
 * do not repeat their work.
 */
#include "vesket/platform/qt/qt_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vesket {

// Returns only the families of files newly loaded by this call, so a second call on the same
// directory returns an empty list.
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
    // A negative id means Qt could not load the file; the path stays in registered, so it is never
    // retried.
    if (id < 0)
      continue;
    for (const QString &family : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(family))
        families << family;
  }
  return families;
}

QStringList RegisterStandardFonts() {
  // The static is initialised once, so the directory is scanned on the first call only and later
  // calls return that result.
  static const QStringList families = RegisterFontDirectory(QString::fromLatin1(WineFontDirectory));
  return families;
}

bool FontFamilyAvailable(const QString &family) {
  const QStringList known = QFontDatabase::families();
  return known.contains(family, Qt::CaseInsensitive);
}

bool FontWarningsWanted(bool verbose) {
  const char *value = std::getenv("VESKET_VERBOSE");
  // Any non-empty value other than "0" turns warnings on: "1" does, while "" and "0" do not.
  return verbose || (value && *value && std::strcmp(value, "0") != 0);
}

namespace {

QtMessageHandler PreviousHandler = nullptr;

// The font engine reports a face without the tables of a script through the
// default category, so it is told by its words.
void WithoutFontWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (type == QtWarningMsg && message.contains(QLatin1String("OpenType support missing for")))
    return;
  if (PreviousHandler)
    PreviousHandler(type, context, message);
  else
    qt_message_output(type, context, message);
}

} // namespace

void QuietFontWarnings(bool wanted) {
  static bool installed = false;
  // Returning once installed keeps the handler from being chained to itself.
  if (wanted || installed)
    return;
  installed = true;
  QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.fonts.warning=false\n"
                                                  "qt.text.font.*.warning=false"));
  PreviousHandler = qInstallMessageHandler(WithoutFontWarnings);
}

TFont EngineFont(const QFont &f, int pixels) {
  TFont font;
  font.SetName(f.family().toStdString());
  // A negative height is the em size in pixels; a pixels value of zero or less becomes -1.
  font.SetHeight(-std::max(1, pixels));
  TFontStyles style = 0;
  if (f.bold())
    style |= fsBold;
  if (f.italic())
    style |= fsItalic;
  if (f.underline())
    style |= fsUnderline;
  if (f.strikeOut())
    style |= fsStrikeOut;
  font.SetStyle(style);
  return font;
}

} // namespace vesket
