/*
 * Implements the attribute and colour readers. Callers chain them: AttributeText takes the tag's
 * slice, FindNoCase finds an attribute name in it, and AttributeValue takes the quoted value from
 * that position. IntValue or ColorFromValue then reads the value. No function keeps state between
 * calls.
 */
#include "vesket/engine/attributes.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vesket {

namespace {
// Only ASCII letters change. Bytes above 127 pass through unchanged, so UTF-8 text is compared
// byte for byte.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
} // namespace

std::size_t FindNoCase(std::string_view pattern, std::string_view text) {
  // A pattern as long as the text can still match, at position 1.
  if (pattern.empty() || pattern.size() > text.size())
    return 0;
  const char first = UpperAscii(pattern[0]);
  // A character matches a letter in either case exactly when setting its
  // 0x20 bit gives the lower case letter.
  const bool letter = first >= 'A' && first <= 'Z';
  // For "href", first is 'H', so want is 'h' and mask is 0x20. A text byte 'H' (0x48) becomes 0x68
  // = 'h' and matches. A non-letter first character gets mask 0 and must match exactly.
  const char want = letter ? static_cast<char>(first | 0x20) : first;
  const char mask = letter ? 0x20 : 0;
  // The highest 0-based start at which the whole pattern still fits.
  const std::size_t last = text.size() - pattern.size();
  auto matchesAt = [&](std::size_t i) {
    std::size_t k = 1;
    // Starts at 1 because the caller has already matched the first character.
    while (k < pattern.size() && UpperAscii(text[i + k]) == UpperAscii(pattern[k]))
      ++k;
    return k == pattern.size();
  };
  // Eight characters at a time: the bytes equal to want after masking are
  // found by the zero-byte test on their difference (it can also flag a byte
  // just above a match, so every flagged place is checked in full).
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const std::uint64_t wants = ones * static_cast<unsigned char>(want);
  const std::uint64_t masks = ones * static_cast<unsigned char>(mask);
  std::size_t i = 0;
  // countr_zero maps flag bits to byte positions only on little-endian targets. Elsewhere this
  // loop never runs and the byte loop below does all the work.
  for (; std::endian::native == std::endian::little && i + 8 <= text.size() && i <= last; i += 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + i, 8);
    // Each byte equal to want, after masking, becomes zero in d.
    const std::uint64_t d = (block | masks) ^ wants;
    // The expression sets the high bit of each zero byte. Clearing the lowest flag each time
    // visits the flags in ascending position.
    for (std::uint64_t flagged = (d - ones) & ~d & highs; flagged != 0; flagged &= flagged - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8; // little-endian bytes
      // Flags come in ascending order, so once one lies past last, every later one does too.
      if (at > last)
        return 0;
      if (static_cast<char>(text[at] | mask) == want && matchesAt(at))
        return at + 1;
    }
  }
  // Handles the bytes left after the last whole block, and the whole text on big-endian targets.
  for (; i <= last; ++i)
    if (static_cast<char>(text[i] | mask) == want && matchesAt(i))
      return i + 1;
  return 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view pattern) {
  // Empty text gives false, even for an empty pattern.
  if (pattern.size() > text.size() || text.empty())
    return false;
  for (std::size_t k = 0; k < pattern.size(); ++k)
    if (UpperAscii(text[k]) != UpperAscii(pattern[k]))
      return false;
  return true;
}

std::string_view AttributeText(std::string_view remaining, std::size_t start) {
  const std::size_t gt = remaining.find('>');
  if (gt == std::string_view::npos)
    return {};
  // For the text <FONT size="2">ab the ">" is at index 14, so 14 characters are copied.
  const std::size_t count = gt; // position of ">" (gt + 1) less one
  const std::size_t from = start == 0 ? 0 : start - 1;
  // A ">" at index 0 leaves nothing to copy. substr also shortens count to what remains after
  // from.
  if (from >= remaining.size() || count == 0)
    return {};
  return remaining.substr(from, count);
}

std::string_view AttributeValue(std::string_view attributeText, std::size_t at, std::size_t skip) {
  const std::size_t from = at + skip; // a position counted from 1; 0 reads as 1
  // The start is clamped to the size, so substr cannot throw on a position past the end.
  std::string_view v = attributeText.substr(from == 0 ? 0 : std::min(from - 1, attributeText.size()));
  const std::size_t q1 = v.find('"');
  if (q1 != std::string_view::npos)
    v = v.substr(q1 + 1);
  const std::size_t q2 = v.find('"');
  if (q2 == std::string_view::npos)
    return {};
  return v.substr(0, q2);
}

TIntValue IntValue(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ')
    ++i;
  bool negative = false, hex = false;
  // Only one prefix is taken: "-$10" stops at "$" with no digits, giving 0 and not whole.
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  } else if (i < value.size() && value[i] == '$') {
    hex = true;
    ++i;
  }
  long long v = 0;
  bool overflow = false;
  std::size_t digits = 0;
  // A negative value may reach 2147483648, so "-2147483648" still reads as INT_MIN and whole.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    ++digits;
    // After an overflow the digits are still counted, but v stops growing, so the long long cannot
    // overflow either.
    if (!overflow) {
      v = v * (hex ? 16 : 10) + d;
      if (hex && v > 0xFFFFFFFFLL) // "$" values are read as 32 bits, FFFFFFFF being -1
        overflow = true;
      if (!hex && v > limit)
        overflow = true;
    }
  }
  TIntValue r;
  if (overflow) {
    r.Value = negative ? INT_MIN : INT_MAX;
    r.Whole = false;
    return r;
  }
  // Wraps to 32 bits: "$FFFFFFFF" is 4294967295, which becomes -1.
  if (hex)
    v = static_cast<int>(static_cast<unsigned>(v));
  const bool whole = digits > 0 && i == value.size();
  // The sign applies only to a whole reading: "-12x" gives 12, not whole.
  if (whole && negative)
    v = -v;
  // For example "-2147483648x" is not whole, so it stays positive and is clamped here.
  if (v > INT_MAX) // 2147483648 read without its sign
    v = INT_MAX;
  r.Value = static_cast<int>(v);
  r.Whole = whole;
  return r;
}

namespace {
struct TNamedColor {
  std::string_view Name;
  TColor Value;
};
constexpr std::array<TNamedColor, 40> ColorNames{{
    {"clred", 0x000000FF},
    {"clblack", 0x00000000},
    {"clblue", 0x00FF0000},
    {"clgreen", 0x00008000},
    {"claqua", 0x00FFFF00},
    {"clyellow", 0x0000FFFF},
    {"clfuchsia", 0x00FF00FF},
    {"clwhite", 0x00FFFFFF},
    {"cllime", 0x0000FF00},
    {"clsilver", 0x00C0C0C0},
    {"clgray", 0x00808080},
    {"clolive", 0x00008080},
    {"clnavy", 0x00800000},
    {"clpurple", 0x00800080},
    {"clteal", 0x00808000},
    {"clmaroon", 0x00000080},
    {"clbackground", 0x80000001},
    {"clactivecaption", 0x80000002},
    {"clinactivecaption", 0x80000003},
    {"clmenu", 0x80000004},
    {"clwindow", 0x80000005},
    {"clwindowframe", 0x80000006},
    {"clmenutext", 0x80000007},
    {"clwindowtext", 0x80000008},
    {"clcaptiontext", 0x80000009},
    {"clactiveborder", 0x8000000A},
    {"clinactiveborder", 0x8000000B},
    {"clappworkspace", 0x8000000C},
    {"clhighlight", 0x8000000D},
    {"clhighlighttext", 0x8000000E},
    {"clbtnface", 0x8000000F},
    {"clbtnshadow", 0x80000010},
    {"clgraytext", 0x80000011},
    {"clbtntext", 0x80000012},
    {"clinactivecaptiontext", 0x80000013},
    {"clbtnhighlight", 0x80000014},
    {"cl3ddkshadow", 0x80000015},
    {"cl3dlight", 0x80000016},
    {"clinfotext", 0x80000017},
    {"clinfobk", 0x80000018},
}};
} // namespace

TColor ColorFromName(std::string_view name) {
  for (const TNamedColor &c : ColorNames) // the names are distinct
    if (c.Name == name)
      return c.Value;
  // An unknown name cannot be told apart from clblack.
  return 0;
}

int HexPairToByte(char first, char second) {
  auto digit = [](char c) {
    const int code = static_cast<unsigned char>(c);
    // Lower-case letters are not mapped here; ColorFromHex upper-cases them first.
    return code - 48 <= 10 ? code - 48 : code - 55;
  };
  return 16 * digit(first) + digit(second);
}

TColor ColorFromHex(std::string_view value) {
  // The dropped character is normally "#". For "#FF8000", r = 255, g = 128 and b = 0, giving
  // 0x000080FF.
  std::string_view v = value.empty() ? value : value.substr(1);
  auto at = [&](std::size_t i) -> char {
    if (i >= v.size())
      return '0';
    return UpperAscii(v[i]);
  };
  const int r = HexPairToByte(at(0), at(1));
  const int g = HexPairToByte(at(2), at(3));
  const int b = HexPairToByte(at(4), at(5));
  // Red lands in the low byte and blue in the third, the same layout as the ColorNames table,
  // where clred is 0x000000FF.
  return static_cast<TColor>(r) + 256u * static_cast<TColor>(g) + 65536u * static_cast<TColor>(b);
}

TColor ColorFromValue(std::string_view value, TColor def) {
  TColor result = def;
  // The name must make up the whole lower-cased value: "clRed" works, but " clred" gives 0.
  if (value.find("cl") != std::string_view::npos) {
    std::string lower(value);
    for (char &c : lower)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    result = ColorFromName(lower);
  }
  // This test runs after the name lookup, so a value holding both "cl" and "#" takes the hex
  // reading.
  if (value.find('#') != std::string_view::npos)
    result = ColorFromHex(value);
  return result;
}

} // namespace vesket
