// Attribute text, quoted values, integers and colour values.

#include "vesket/engine/attributes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using namespace vesket;

TEST(FindNoCase, FoldsAsciiLettersOnly) {
  struct Case {
    const char *Pattern, *Text;
    std::size_t Expected;
  } cases[] = {
      {"href", "<A HREF=\"x\">", 4},
      {"<BR>", "<br>", 1},
      {"<BR>", "<br/>", 0},
      {"x", "", 0},
      {"", "abc", 0},
      {"\xC3\xA9", "\xC3\x89", 0}, // é and É are not folded
      {"[", "{", 0},               // only letters change case
      {"color", "bgcolor=\"x\" color", 3},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindNoCase(c.Pattern, c.Text), c.Expected) << c.Pattern << " in " << c.Text;
}

// The search reads eight characters at a time; it must find what a plain
// character-by-character search finds, at every offset and length.
TEST(FindNoCase, AgreesWithAPlainSearch) {
  auto plain = [](std::string_view pattern, std::string_view text) -> std::size_t {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (pattern.empty())
      return 0;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
      std::size_t k = 0;
      while (k < pattern.size() && up(text[i + k]) == up(pattern[k]))
        ++k;
      if (k == pattern.size())
        return i + 1;
    }
    return 0;
  };
  // Letters in both cases, their 0x20 neighbours ('@', '`', '[', '{') and bytes above 0x7F.
  const std::string alphabet = "aAbB@`[{ \"\x01\xC1\xE1";
  std::uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 40, ' ');
    for (char &c : text)
      c = alphabet[next() % alphabet.size()];
    std::string pattern(1 + next() % 4, ' ');
    for (char &c : pattern)
      c = alphabet[next() % alphabet.size()];
    ASSERT_EQ(FindNoCase(pattern, text), plain(pattern, text)) << '"' << pattern << "\" in \"" << text << '"';
  }
}

TEST(AttributeText, CopiesPastTheTagsOwnClosingBracket) {
  struct Case {
    const char *Remaining;
    std::size_t Start;
    const char *Expected;
  } cases[] = {
      // start 5 copies three characters after the ">", start 3 one.
      {"<FONT face=\"Arial\">xyzw", 5, "T face=\"Arial\">xyz"},
      {"<IND x=\"8\">abc", 3, "ND x=\"8\">a"},
      {"<BODY bgcolor=\"x\">abcdef", 6, " bgcolor=\"x\">abcd"},
      // As far as the markup has characters.
      {"<A>", 3, ">"},
      {"<FONT>", 5, "T>"},
      // The first ">" ends the tag, even inside quotes.
      {"<A href=\"a>b\">", 3, " href=\"a>b"},
      // No ">" at all: empty.
      {"<FONT color=\"red\"", 5, ""},
      {"", 3, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AttributeText(c.Remaining, c.Start), c.Expected) << c.Remaining;
}

TEST(AttributeValue, TakesTheTextBetweenTheFirstTwoQuotes) {
  struct Case {
    const char *Text;
    const char *Name;
    std::size_t Skip;
    const char *Expected;
  } cases[] = {
      {" href=\"http://x\">a", "href", 4, "http://x"},
      {" href=\"a>b", "href", 4, ""},        // only one quote after the name
      {"T color=red>ab", " color", 5, ""},   // unquoted
      {"T color='red'>ab", " color", 5, ""}, // single quotes are not quotes
      {"T size=\"12\">abc", "size", 4, "12"},
      {"T face=\"\">abc", "face", 4, ""},
      {"T bgcolor=\"clYellow\" color=\"clNavy\">abc", " color", 5, "clNavy"},
      {"T bgcolor=\"clYellow\" color=\"clNavy\">abc", "bgcolor", 4, "clYellow"},
  };
  for (const Case &c : cases) {
    const std::size_t p = FindNoCase(c.Name, c.Text);
    EXPECT_EQ(AttributeValue(c.Text, p, c.Skip), c.Expected) << c.Text;
  }
  // A missing attribute reads from position k: the first quoted value there.
  EXPECT_EQ(AttributeValue("G x=\"5\">", 0, 2), "5");
  EXPECT_EQ(AttributeValue("", 0, 4), "");
  EXPECT_EQ(AttributeValue("ab", 7, 4), "");
}

TEST(IntValue, ReadsAsTheStandardIntegerReading) {
  struct Case {
    const char *Text;
    int Value;
    bool Whole;
  } cases[] = {
      {"12", 12, true},
      {" 12", 12, true},
      {"12pt", 12, false},
      {"12 ", 12, false},
      {"-5", -5, true},
      {"+7", 7, true},
      {"-5x", 5, false},
      {"$1F", 31, true},
      {"$1f", 31, true},
      {"$", 0, false},
      {"-", 0, false},
      {"+-3", 0, false},
      {"-$3", 0, false},
      {"", 0, false},
      {"x", 0, false},
      {"30deg", 30, false},
      {"2147483647", INT_MAX, true},
      {"-2147483648", INT_MIN, true},
      // Beyond 32 bits: the nearest limit, never whole.
      {"2147483648", INT_MAX, false},
      {"-2147483649", INT_MIN, false},
      {"99999999999999999999", INT_MAX, false},
      {"$FFFFFFFF", -1, true},
      {"$100000000", INT_MAX, false},
  };
  for (const Case &c : cases) {
    const TIntValue v = IntValue(c.Text);
    EXPECT_EQ(v.Value, c.Value) << '"' << c.Text << '"';
    EXPECT_EQ(v.Whole, c.Whole) << '"' << c.Text << '"';
  }
}

TEST(ColorValues, NamesAreExactHexWinsAndDefaultsStay) {
  constexpr TColor Default = 0x00123456;
  struct Case {
    const char *Value;
    TColor Expected;
  } cases[] = {
      {"clRed", clRed},
      {"clred", clRed},
      {"CLRED", Default}, // no lower-case "cl"
      {"Clred", Default},
      {"clNavyBlue", clBlack}, // a name is taken whole
      {"clnone", clBlack},     // there is no name for clNone
      {"red", Default},
      {"clInfoBk", 0x80000018},
      {"cl3DDkShadow", 0x80000015},
      {"#00ff00", 0x0000FF00},
      {"#00FF00", 0x0000FF00},
      {"#FF8000", 0x000080FF},
      {"#0000FF cl", 0x00FF0000}, // both: "#" decides
      {"x#FF0000", 0x0000EF3F},   // the x is dropped: pairs "#F", "F0", "00"
      {"#GG0000", 0x00000110},    // G reads as 16 and spills
      {"#12", 0x00000012},        // missing characters read as "0"
      {"#", 0x00000000},
      {"", Default},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ColorFromValue(c.Value, Default), c.Expected) << '"' << c.Value << '"';
}

TEST(ColorValues, HexPairDigitsHaveNoRangeCheck) {
  EXPECT_EQ(HexPairToByte('0', '0'), 0);
  EXPECT_EQ(HexPairToByte('F', 'F'), 255);
  EXPECT_EQ(HexPairToByte('9', 'A'), 154);
  EXPECT_EQ(HexPairToByte(':', '0'), 160); // the colon reads as 10
  EXPECT_EQ(HexPairToByte('G', '0'), 256);
  EXPECT_EQ(HexPairToByte(' ', '0'), -256); // a blank reads as -16
}

TEST(ColorValues, TheFortyNames) {
  const char *names[] = {"clred",
                         "clblack",
                         "clblue",
                         "clgreen",
                         "claqua",
                         "clyellow",
                         "clfuchsia",
                         "clwhite",
                         "cllime",
                         "clsilver",
                         "clgray",
                         "clolive",
                         "clnavy",
                         "clpurple",
                         "clteal",
                         "clmaroon",
                         "clbackground",
                         "clactivecaption",
                         "clinactivecaption",
                         "clmenu",
                         "clwindow",
                         "clwindowframe",
                         "clmenutext",
                         "clwindowtext",
                         "clcaptiontext",
                         "clactiveborder",
                         "clinactiveborder",
                         "clappworkspace",
                         "clhighlight",
                         "clhighlighttext",
                         "clbtnface",
                         "clbtnshadow",
                         "clgraytext",
                         "clbtntext",
                         "clinactivecaptiontext",
                         "clbtnhighlight",
                         "cl3ddkshadow",
                         "cl3dlight",
                         "clinfotext",
                         "clinfobk"};
  const TColor rgb[] = {0x000000FF, 0x00000000, 0x00FF0000, 0x00008000, 0x00FFFF00, 0x0000FFFF, 0x00FF00FF, 0x00FFFFFF,
                        0x0000FF00, 0x00C0C0C0, 0x00808080, 0x00008080, 0x00800000, 0x00800080, 0x00808000, 0x00000080};
  for (int i = 0; i < 40; ++i) {
    const TColor expected = i < 16 ? rgb[i] : 0x80000001u + static_cast<TColor>(i - 16);
    EXPECT_EQ(ColorFromName(names[i]), expected) << names[i];
  }
}
