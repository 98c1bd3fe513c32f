#pragma once
// Reading tag attributes and colour values. Positions count from 1 and a search
// that finds nothing answers 0, as everywhere in the engine.

#include "vesket/platform/types.h"

#include <string>
#include <string_view>

namespace vesket {

// Position of the first occurrence of pattern in text, ASCII letters compared
// without case; 0 when absent or when the pattern is empty.
std::size_t FindNoCase(std::string_view pattern, std::string_view text);

// True when text starts with pattern, ASCII letters compared without case
// (FindNoCase(pattern, text) = 1).
bool StartsWithNoCase(std::string_view text, std::string_view pattern);

// The attribute text of the tag at the head of remaining: from position start,
// as many characters as the position of the first ">" less one, so the copy
// runs past the tag's own ">" by start - 2 characters:
//   AttributeText(R"(<FONT size="2">ab)", 5) == R"(T size="2">ab)"
// Empty when remaining holds no ">". A view into remaining.
std::string_view AttributeText(std::string_view remaining, std::size_t start);

// The text between the first two double quotes at or after position at + skip
// of the attribute text; empty with fewer than two quotes there. A view into
// attributeText.
//   AttributeValue(R"( href="x")", 2, 4) == "x"
std::string_view AttributeValue(std::string_view attributeText, std::size_t at, std::size_t skip);

// An integer read as the platform's standard reading does: leading blanks, an
// optional sign or "$" (hexadecimal), digits. Whole is true only when the text
// ends right after at least one digit. At the first bad character the value
// read so far is returned without its sign. Beyond the 32-bit range the value
// saturates at the nearest limit and is not whole.
struct TIntValue {
  int Value = 0;
  bool Whole = false;
};
TIntValue IntValue(std::string_view value);

// The 40 colour names: exact, whole, lower-case names; no match gives 0 (black).
TColor ColorFromName(std::string_view name);
// 16 * digit(first) + digit(second), where digit(c) is c - 48 when that is at
// most 10 and c - 55 otherwise; no range check ("GG" gives 272).
int HexPairToByte(char first, char second);
// Drops the first character, reads three pairs as R, G, B; a missing character
// counts as "0".
TColor ColorFromHex(std::string_view value);
// "cl" (exact case) anywhere: a colour name of the lower-cased value; then "#"
// anywhere: the hex colour; otherwise def.
TColor ColorFromValue(std::string_view value, TColor def);

} // namespace vesket
