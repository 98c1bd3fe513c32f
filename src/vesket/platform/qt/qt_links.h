#pragma once
// Opening links through the desktop's URL opener (QDesktopServices::openUrl):
// the link goes on as one URL, never through a shell or a command line. Only
// http, https, ftp, file and mailto URLs are opened (OpenLink in
// vesket/platform/links.h has already refused the rest; the opener checks the scheme
// Qt parses once more).

#include "vesket/platform/links.h"

namespace vesket {

class TQtLinkOpener : public TLinkOpener {
public:
  bool Open(const std::string &url) override;
};

// Installs a TQtLinkOpener that lives until the program ends.
void InstallQtLinkOpener();

} // namespace vesket
