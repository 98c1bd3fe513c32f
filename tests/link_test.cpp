// Which links are opened, and how they reach the opener: one URL, as written,
// for http, https, ftp, file and mailto (in any case); nothing else.

#include "vesket/platform/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesket;

namespace {

// Records every URL handed to it and answers with Accept, so a test can tell a link never handed
// on from one handed on and then declined.
class RecordingOpener : public TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Accept = true;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return Accept;
  }
};

} // namespace

// As the cases show, the scheme keeps its case as written, and a link starting with a digit, blank
// or hyphen, or with a slash before its colon, has an empty scheme.
TEST(LinkTest, SchemeIsTheLeadingNameBeforeTheFirstColon) {
  struct Case {
    const char *Link;
    const char *Scheme;
  } cases[] = {
      {"http://example.com", "http"},
      {"HTTPS://x", "HTTPS"},
      {"mailto:a@b", "mailto"},
      {"svn+ssh://h", "svn+ssh"},
      {"file:///tmp/a b", "file"},
      {"list", ""},
      {"", ""},
      {":x", ""},
      {"1http://x", ""},
      {" http://x", ""},
      {"-http://x", ""},
      {"see http://x", ""},
      {"a/b:c", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LinkScheme(c.Link), c.Scheme) << c.Link;
}

TEST(LinkTest, OnlyWebFtpFileAndMailLinksReachTheOpenerAsOneUrl) {
  RecordingOpener opener;
  // The scope makes this opener current for the test and puts the previous one back when it ends.
  TLinkOpenerScope scope(opener);
  struct Case {
    std::string Link;
    bool Opened;
  } cases[] = {
      {"http://example.com/", true},
      {"https://example.com/a?b=1&c=2#d", true},
      {"FTP://ftp.example.com", true},
      {"file:///", true},
      {"file://c:\\", true},
      {"mailto:someone@example.com?subject=hi there", true},
      // Shell metacharacters are part of the one URL and are never interpreted.
      {"http://example.com/$(touch /tmp/vesket-pwned)", true},
      {"http://example.com/`id`;rm -rf ~ \"quoted\" 'single' | cat", true},
      {"-http://example.com", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"smb://host/share", false},
      {"x-scheme-handler://run", false},
      {"file", false},
      {"", false},
      {"see http://example.com", false},
      {std::string("http://exa\0mple.com", 19), true},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so each expectation sees only that link's calls; the 19-byte link
    // with an embedded NUL must arrive whole.
    opener.Opened.clear();
    EXPECT_EQ(OpenLink(c.Link), c.Opened) << c.Link;
    EXPECT_EQ(opener.Opened, c.Opened ? std::vector<std::string>{c.Link} : std::vector<std::string>{}) << c.Link;
  }
}

TEST(LinkTest, WithoutAnOpenerNothingIsOpenedAndAScopePutsThePreviousOneBack) {
  // With no opener set, OpenLink returns false whatever the link is.
  SetLinkOpener(nullptr);
  EXPECT_FALSE(OpenLink("http://example.com"));
  RecordingOpener outer, inner;
  {
    TLinkOpenerScope a(outer);
    {
      TLinkOpenerScope b(inner);
      inner.Accept = false;
      EXPECT_FALSE(OpenLink("http://example.com")); // handed on, but the opener refused it
      EXPECT_EQ(inner.Opened.size(), 1u);
    }
    // Leaving the inner scope restores the outer opener, and leaving that restores null: scopes
    // nest like a stack.
    EXPECT_EQ(LinkOpener(), &outer);
  }
  EXPECT_EQ(LinkOpener(), nullptr);
  // The outer opener got nothing, since the inner one was current for the only call.
  EXPECT_TRUE(outer.Opened.empty());
}
