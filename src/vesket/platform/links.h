#pragma once
// Opening links on the desktop. The control hands an href to OpenLink; only
// links whose scheme is http, https, ftp, file or mailto (in any case) go on,
// as one URL, to the installed opener. Anything else (another scheme, no
// scheme, a text in front of the scheme) is a link this program does not
// open, and nothing happens. No link ever passes through a shell or a command
// line.

#include <string>
#include <string_view>

namespace vesket {

class TLinkOpener {
public:
  virtual ~TLinkOpener() = default;
  // Opens url with the desktop's handler for its scheme; true when it was handed on.
  virtual bool Open(const std::string &url) = 0;
};

// The scheme of a link: the letters, digits, "+", "-" and "." before its first
// ":", starting with a letter; empty when there is none. "HTTP://x" gives "HTTP".
std::string_view LinkScheme(std::string_view link);
// True for http, https, ftp, file and mailto links.
bool IsOpenableLink(std::string_view link);

// The label's rule for what an activated anchor is: a link to open when its
// href holds "://" or "mailto:", otherwise an href of the program's own (the
// label's OnAnchorClick). "file:/bin/sh" is the program's own, not a link.
bool IsLinkHref(std::string_view href);

// Hands link to the installed opener when IsOpenableLink; true when it was
// handed on and the opener took it. Without an opener nothing is opened.
bool OpenLink(const std::string &link);

// Installs an opener (nullptr: none) and returns the previous one. The opener
// must outlive its installation.
TLinkOpener *SetLinkOpener(TLinkOpener *opener);
TLinkOpener *LinkOpener();

// Installs an opener for the lifetime of this object, then puts back the previous one.
class TLinkOpenerScope {
public:
  explicit TLinkOpenerScope(TLinkOpener &opener) : FPrevious(SetLinkOpener(&opener)) {}
  ~TLinkOpenerScope() { SetLinkOpener(FPrevious); }
  TLinkOpenerScope(const TLinkOpenerScope &) = delete;
  TLinkOpenerScope &operator=(const TLinkOpenerScope &) = delete;

private:
  TLinkOpener *FPrevious;
};

} // namespace vesket
