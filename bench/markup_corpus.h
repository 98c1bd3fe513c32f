#pragma once
// Generated markup for benchmarks: an article of mixed markup with a given
// number of words, the same for every run.

#include <string>

namespace vesket::bench {

// Words with bold, italic, FONT colours, an anchor every ten words, paragraphs
// with alignment, BR, a nested list and the odd "<#" group.
std::string MixedArticle(int words);

} // namespace vesket::bench
