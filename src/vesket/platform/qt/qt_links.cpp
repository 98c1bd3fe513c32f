/*
 * Opens a URL through QDesktopServices after Qt's tolerant parse, refusing invalid URLs and
 * schemes IsOpenableLink rejects; one static opener serves the program.
 */
#include "vesket/platform/qt/qt_links.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace vesket {

bool TQtLinkOpener::Open(const std::string &url) {
  const QUrl qurl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::TolerantMode);
  if (!qurl.isValid() || !IsOpenableLink(qurl.scheme().toStdString() + ":"))
    return false;
  return QDesktopServices::openUrl(qurl);
}

void InstallQtLinkOpener() {
  static TQtLinkOpener opener;
  SetLinkOpener(&opener);
}

} // namespace vesket
