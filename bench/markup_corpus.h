#pragma once
// Generated markup for benchmarks: an article of mixed markup with a given
// number of words, the same for every run.

#include <string>

namespace vesket::bench {

// Words with bold, italic, FONT colours, an anchor every ten words, paragraphs
// with alignment, BR, a nested list and the odd "<#" group. The words come from
// a vocabulary of 18.
std::string MixedArticle(int words);

// The same markup with the words of a realistic vocabulary: 20,000 distinct
// made-up words of one to four syllables, drawn with a Zipf-like law (a few
// words very often, most rarely), so that a text of 6,000 words holds some
// 3,000 distinct ones and a cold word cache is part of a first layout.
std::string RealisticArticle(int words);

} // namespace vesket::bench
