#pragma once
// Fonts the Qt backend brings to the application: the faces of Debian's
// fonts-wine package (Tahoma, MS Sans Serif, Courier, ...), whose metrics suit
// markup written for the classic desktop fonts. They are registered with the
// application's font database, so every QFont of these families finds them
// whatever fontconfig knows. Needs a QGuiApplication.

#include "vesket/platform/graphics.h"

#include <QFont>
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

// The engine's font for a QFont: its family, pixels high (at least 1), and
// its bold, italic, underline and strike-out.
TFont EngineFont(const QFont &font, int pixels);

// Whether the font database knows family (case-insensitive), so that a QFont
// of it is not silently substituted.
bool FontFamilyAvailable(const QString &family);

// Whether the user asked for Qt's font warnings: verbose (a program's
// --verbose flag), or the environment variable VESKET_VERBOSE set to anything
// but empty or "0".
bool FontWarningsWanted(bool verbose);

// Unless wanted, Qt's font engine keeps its warnings to itself: "OpenType
// support missing for <face>, script <n>" for every face Qt tries while it
// looks for one that has a script, and the like. They say nothing about the
// drawing a user can act on: the text is drawn from a fallback face all the
// same. Installs logging filter rules for Qt's font categories and a message
// handler in front of the one installed before, which drops the font engine's
// warnings and passes every other message on; call it after installing a
// handler of one's own and before the first text is laid out. Once a process.
void QuietFontWarnings(bool wanted);

} // namespace vesket
