#pragma once
// Fonts the Qt backend brings to the application: the faces of Debian's
// fonts-wine package (Tahoma, MS Sans Serif, Courier, ...), whose metrics suit
// markup written for the classic desktop fonts. They are registered with the
// application's font database, so every QFont of these families finds them
// whatever fontconfig knows. Needs a QGuiApplication.

#include <QString>
#include <QStringList>

namespace vesket {

// Where fonts-wine installs its TrueType faces.
inline constexpr const char *WineFontDirectory = "/usr/share/wine/fonts";

// Registers every *.ttf file of directory; returns the families added (empty
// when the directory is missing or holds no usable face). Registering the same
// directory again adds nothing new.
QStringList RegisterFontDirectory(const QString &directory);

// Registers the fonts-wine faces once per process; later calls return the
// families of the first call.
QStringList RegisterStandardFonts();

// Whether the font database knows family (case-insensitive), so that a QFont
// of it is not silently substituted.
bool FontFamilyAvailable(const QString &family);

} // namespace vesket
