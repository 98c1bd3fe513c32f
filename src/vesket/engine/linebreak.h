#pragma once
// Line breaks inside words of scripts written without blanks between words.
// The markup breaks lines at blanks (and at tags): a word is what lies between
// them, and a word wider than the line overflows it. Chinese, Japanese, Thai,
// Lao, Khmer and Myanmar text runs whole sentences without a blank, so a word
// of those scripts that is the first on its line and does not fit is broken
// inside, where the Unicode line breaking algorithm (UAX #14, with ICU's
// dictionaries for Thai, Lao, Khmer and Myanmar) allows a break next to a
// character of such a script. Everywhere else the blank rule stands alone:
// no Latin, Greek, Cyrillic, Hebrew or Arabic word is ever broken inside.

#include <cstddef>
#include <string_view>
#include <vector>

namespace vesket {

// Whether text may hold a character of a script written without blanks: a
// UTF-8 sequence of three or four bytes. Cheap: most words fail at once.
bool MayHoldUnspacedScript(std::string_view text);

// The byte offsets inside UTF-8 text (strictly between 0 and text.size())
// where a line may break by UAX #14 and a character next to the break is
// ideographic, kana, Hangul or of a script that ICU breaks by dictionary
// (line break classes ID, CJ, H2, H3, JL, JV, JT, SA), in increasing order.
// Text that is not valid UTF-8 has none.
void UnspacedBreaks(std::string_view text, std::vector<std::size_t> &out);

} // namespace vesket
