#include "markup_corpus.h"

namespace vesket::bench {

std::string MixedArticle(int words) {
  static const char *const vocabulary[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                                           "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                                           "incididunt", "ut",    "labore", "et",  "dolore",  "magna"};
  std::string out;
  out.reserve(static_cast<std::size_t>(words) * 12);
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < words; ++i) {
    if (i % 120 == 0)
      out += (i / 120) % 3 == 0 ? "<P align=\"center\">" : (i / 120) % 3 == 1 ? "<P align=\"right\">" : "<P>";
    if (i % 300 == 150)
      out += "<UL><LI>first item <UL><LI>nested item</UL><LI>second item</UL>";
    if (i % 10 == 0)
      out += "<A href=\"https://example.com/" + std::to_string(i) + "\">";
    const int kind = static_cast<int>(next() % 16);
    const char *word = vocabulary[next() % (sizeof vocabulary / sizeof vocabulary[0])];
    if (kind == 0)
      out += std::string("<B>") + word + "</B>";
    else if (kind == 1)
      out += std::string("<I>") + word + "</I>";
    else if (kind == 2)
      out += std::string("<FONT color=\"clRed\">") + word + "</FONT>";
    else if (kind == 3)
      out += std::string("<FONT color=\"#008000\" size=\"10\">") + word + "</FONT>";
    else if (kind == 4)
      out += std::string("&lt;") + word + "&gt;";
    else if (kind == 5 && i % 50 == 5)
      out += std::string("<#") + word + ">";
    else
      out += word;
    if (i % 10 == 9)
      out += "</A>";
    out += ' ';
    if (i % 120 == 119)
      out += "</P>";
    if (i % 45 == 44)
      out += "<BR>";
  }
  return out;
}

} // namespace vesket::bench
