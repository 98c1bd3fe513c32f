/*
 * Generates the same benchmark articles on every run. Article builds the markup pattern from each
 * word's index and asks a word-picking callback for each word. It passes the callback a linear
 * congruential generator seeded with 12345 on each call, so one word count always yields one text.
 * MixedArticle picks from an 18-word list. RealisticArticle picks from Lexicon, a lazily built
 * list of 20,000 syllable words, with a skew toward low indexes.
 */
#include "markup_corpus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vesket::bench {

namespace {

// The article's markup around words picked by word (given the generator).
std::string Article(int words, const std::function<std::string(const std::function<unsigned()> &)> &word) {
  std::string out;
  out.reserve(static_cast<std::size_t>(words) * 12);
  unsigned seed = 12345;
  const std::function<unsigned()> next = [&seed] {
    // The markup choice and the word picker share one generator, so the number of draws a picker
    // makes per word shifts every later markup choice.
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
    const std::string w = word(next);
    if (kind == 0)
      out += "<B>" + w + "</B>";
    else if (kind == 1)
      out += "<I>" + w + "</I>";
    else if (kind == 2)
      out += "<FONT color=\"clRed\">" + w + "</FONT>";
    else if (kind == 3)
      out += "<FONT color=\"#008000\" size=\"10\">" + w + "</FONT>";
    else if (kind == 4)
      out += "&lt;" + w + "&gt;";
    else if (kind == 5 && i % 50 == 5)
      out += "<#" + w + ">";
    else
      out += w;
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

const std::vector<std::string> &Lexicon() {
  static const std::vector<std::string> lexicon = [] {
    static const char *const syllables[] = {"ka",  "lo",  "mer", "ti", "san", "du",  "re", "vil", "on",  "cha", "pe",
                                            "ro",  "ash", "min", "tu", "gel", "bra", "no", "sti", "quo", "el",  "far",
                                            "wen", "is",  "dor", "ly", "ump", "tha", "ve", "cor", "ni",  "zel"};
    const unsigned count = sizeof syllables / sizeof syllables[0];
    std::vector<std::string> words;
    for (unsigned n = 0; words.size() < 20000; ++n) {
      // n written in base count gives every combination of one to four
      // syllables once.
      std::string w;
      // The syllables are the digits of n in base 32, least significant first: n = 33 gives
      // syllables[1] twice, "lolo", and n = 0 gives "ka".
      unsigned v = n;
      do {
        w += syllables[v % count];
        v /= count;
      } while (v > 0);
      words.push_back(w);
    }
    return words;
  }();
  return lexicon;
}

} // namespace

std::string MixedArticle(int words) {
  static const char *const vocabulary[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                                           "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                                           "incididunt", "ut",    "labore", "et",  "dolore",  "magna"};
  return Article(words, [](const std::function<unsigned()> &next) {
    return std::string(vocabulary[next() % (sizeof vocabulary / sizeof vocabulary[0])]);
  });
}

std::string RealisticArticle(int words) {
  const std::vector<std::string> &lexicon = Lexicon();
  return Article(words, [&lexicon](const std::function<unsigned()> &next) {
    // Two draws make a uniform fraction u; the index lexicon.size()^u - 1
    // falls on low indexes far more often than on high ones.
    const double u = (next() * 32768.0 + next()) / (32768.0 * 32768.0);
    // With 20,000 words, u = 0 gives 20000^0 - 1 = 0 and u = 0.5 gives 141 - 1 = 140, so half the
    // draws land in the first 141 words. std::min keeps any index inside the list.
    const auto index = static_cast<std::size_t>(std::pow(static_cast<double>(lexicon.size()), u)) - 1;
    return lexicon[std::min(index, lexicon.size() - 1)];
  });
}

} // namespace vesket::bench
