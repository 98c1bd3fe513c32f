#pragma once
// The system icons of the Qt backend: the desktop's file-icon provider, its
// icons rendered into a small (16 x 16) and a large (32 x 32) image list.
// Numbers 0 to FixedIconCount - 1 are the standard icons of TStandardIcon;
// icons found for paths and types get the next numbers, one per distinct icon.
//
// The provider's standard icons come from the widget style, which only a
// QApplication has; under a bare QGuiApplication the lists keep their sizes and
// the icons come from the icon theme alone (often none: nothing is drawn).

#include "vesket/platform/systemicons.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QString>

namespace vesket {

class TQtSystemIcons : public TSystemIcons {
public:
  TQtSystemIcons();
  int IconOfPath(const std::string &path) override;
  int IconOfType(const std::string &name) override;
  TImageList &ImageList(bool large) override { return large ? FLarge : FSmall; }

private:
  // Adds the icon (always, or only when no icon of the same pixels is there);
  // returns its number.
  int Insert(const QIcon &icon, bool always);
  int NumberFor(const QIcon &icon);

  TImageList FSmall{16, 16};
  TImageList FLarge{32, 32};
  QHash<QByteArray, int> FNumbers; // the pixels of both sizes -> number
};

// Installs a TQtSystemIcons as the program's system icons. Needs a
// QGuiApplication (a QApplication for the style's standard icons).
void InstallQtSystemIcons();

} // namespace vesket
