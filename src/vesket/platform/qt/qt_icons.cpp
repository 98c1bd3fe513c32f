#include "vesket/platform/qt/qt_icons.h"

#include <optional>

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <memory>
#include <optional>

namespace vesket {

namespace {

bool HaveWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

// An icon's pixels at size x size, centred when the icon is smaller; fully
// transparent for a null icon.
TPixmap Render(const QIcon &icon, int size) {
  QImage canvas(size, size, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  if (!icon.isNull()) {
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    QPainter painter(&canvas);
    const QSize s = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint((size - s.width()) / 2, (size - s.height()) / 2), s), pixmap);
  }
  TPixmap out(size, size);
  for (int y = 0; y < size; ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
    for (int x = 0; x < size; ++x)
      out.At(x, y) = line[x];
  }
  return out;
}

// The provider's icon type for a standard icon; the open folder has none.
std::optional<QAbstractFileIconProvider::IconType> ProviderType(TStandardIcon which) {
  switch (which) {
  case siFile:
    return QAbstractFileIconProvider::File;
  case siFolder:
    return QAbstractFileIconProvider::Folder;
  case siDrive:
    return QAbstractFileIconProvider::Drive;
  case siComputer:
    return QAbstractFileIconProvider::Computer;
  case siDesktop:
    return QAbstractFileIconProvider::Desktop;
  case siTrash:
    return QAbstractFileIconProvider::Trashcan;
  case siNetwork:
    return QAbstractFileIconProvider::Network;
  default:
    return std::nullopt;
  }
}

QIcon StandardIcon(TStandardIcon which) {
  if (HaveWidgets()) {
    if (which == siFolderOpen)
      return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    QFileIconProvider provider;
    const auto type = ProviderType(which);
    return type ? provider.icon(*type) : QIcon();
  }
  // The icon theme only; the open folder shows as a folder there.
  QAbstractFileIconProvider provider;
  const auto type = ProviderType(which == siFolderOpen ? siFolder : which);
  return type ? provider.icon(*type) : QIcon();
}

} // namespace

TQtSystemIcons::TQtSystemIcons() {
  // The standard icons take the fixed numbers, and are found again by their
  // pixels when a path or type shows the same picture.
  for (int i = 0; i < FixedIconCount; ++i)
    Insert(StandardIcon(static_cast<TStandardIcon>(i)), true);
}

// One number per distinct picture: the provider hands out a new icon object
// on every request, so icons are told apart by their pixels. The lists thus
// grow only with the number of different icons, not with the requests.
int TQtSystemIcons::Insert(const QIcon &icon, bool always) {
  const TPixmap small = Render(icon, FSmall.Width());
  const TPixmap large = Render(icon, FLarge.Width());
  QByteArray key;
  key.append(reinterpret_cast<const char *>(small.Pixels.data()), static_cast<qsizetype>(small.Pixels.size() * 4));
  key.append(reinterpret_cast<const char *>(large.Pixels.data()), static_cast<qsizetype>(large.Pixels.size() * 4));
  if (!always) {
    const auto it = FNumbers.constFind(key);
    if (it != FNumbers.constEnd())
      return it.value();
  }
  FSmall.Add(small);
  const int number = FLarge.Add(large);
  if (!icon.isNull() && !FNumbers.contains(key))
    FNumbers.insert(key, number);
  return number;
}

int TQtSystemIcons::NumberFor(const QIcon &icon) { return icon.isNull() ? siFile : Insert(icon, false); }

int TQtSystemIcons::IconOfPath(const std::string &path) {
  const QFileInfo info(QString::fromStdString(path));
  std::unique_ptr<QAbstractFileIconProvider> provider;
  if (HaveWidgets())
    provider = std::make_unique<QFileIconProvider>();
  else
    provider = std::make_unique<QAbstractFileIconProvider>();
  return NumberFor(provider->icon(info));
}

int TQtSystemIcons::IconOfType(const std::string &name) {
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  if (!mime.isValid() || mime.isDefault())
    return siFile;
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(mime.genericIconName());
  return NumberFor(icon);
}

void InstallQtSystemIcons() { InstallSystemIcons(std::make_shared<TQtSystemIcons>()); }

} // namespace vesket
