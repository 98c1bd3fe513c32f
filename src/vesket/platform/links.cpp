/*
 * Decides whether a link may be opened and hands it to one process-wide opener. OpenLink needs an
 * installed opener and a scheme, found by LinkScheme, that IsOpenableLink allows; it then passes
 * the link on unchanged. The opener pointer is a function-local static that SetLinkOpener swaps
 * and LinkOpener reads.
 */
#include "vesket/platform/links.h"

#include <array>

namespace vesket {

namespace {

TLinkOpener *&InstalledOpener() {
  static TLinkOpener *opener = nullptr;
  return opener;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

} // namespace

// The result is empty when the first character is not a letter, when a character other than a
// letter, digit, "+", "-" or "." comes before the first ":", or when there is no ":". For example,
// "mailto:x" gives "mailto", while "1http:x" and "http" give empty.
std::string_view LinkScheme(std::string_view link) {
  if (link.empty() || !IsAsciiLetter(link[0]))
    return {};
  for (std::size_t i = 1; i < link.size(); ++i) {
    const char c = link[i];
    if (c == ':')
      return link.substr(0, i);
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
      return {};
  }
  return {};
}

bool IsOpenableLink(std::string_view link) {
  static constexpr std::array<std::string_view, 5> Allowed{"http", "https", "ftp", "file", "mailto"};
  const std::string_view scheme = LinkScheme(link);
  // An empty scheme matches no allowed name, because EqualsNoCase compares sizes first.
  for (std::string_view allowed : Allowed)
    if (EqualsNoCase(scheme, allowed))
      return true;
  return false;
}

bool IsLinkHref(std::string_view href) {
  return href.find("://") != std::string_view::npos || href.find("mailto:") != std::string_view::npos;
}

bool OpenLink(const std::string &link) {
  TLinkOpener *opener = InstalledOpener();
  if (!opener || !IsOpenableLink(link))
    return false;
  return opener->Open(link);
}

TLinkOpener *SetLinkOpener(TLinkOpener *opener) {
  TLinkOpener *previous = InstalledOpener();
  InstalledOpener() = opener;
  return previous;
}

TLinkOpener *LinkOpener() { return InstalledOpener(); }

} // namespace vesket
