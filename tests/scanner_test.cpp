// Words, entities, the "<#" rewrite, line filling and tag consumption.

#include "engine_fixture.h"
#include "vesket/engine/markup.h"
#include "vesket/engine/state.h"

#include <random>

using namespace vesket;
using namespace vesket::test;

TEST(ExtractWord, SplitsAtBlanksAndBeforeTags) {
  struct Case {
    const char *Remaining, *Word;
  } cases[] = {
      {"ab cd", "ab "}, {"ab<b> cd", "ab"}, {"<b>x", ""},     {"ab", "ab"},
      {" x", " "},      {"a b<c", "a "},    {"ab <c", "ab "}, {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ExtractWord(c.Remaining), c.Word) << c.Remaining;
}

TEST(DecodeEntities, KnowsFourEntitiesAndNeverDecodesTwice) {
  struct Case {
    const char *Raw, *Display;
  } cases[] = {
      {"a&lt;b", "a<b"},  {"&LT;", "<"},        {"&amp;lt;", "&lt;"}, {"&lt;&lt;", "<<"},
      {"&gt;&lt;", "><"}, {"&nbsp;", "&nbsp;"}, {"R&D", "R&D"},       {"&quot;x&QUOT;", "\"x\""},
      {"&", "&"},         {"&amp", "&amp"},     {"&&amp;", "&&"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DecodeEntities(c.Raw), c.Display) << c.Raw;
}

TEST(HashTagStep, RewritesTheFirstGroupOnly) {
  struct Case {
    const char *Before, *After;
  } cases[] = {
      {"x <#1> y", "x #1 y"},
      {"<#a", "#a"},                // no ">" later: only the "<" goes
      {"a<#b>c<#d>e", "a#bc<#d>e"}, // one group per step
      {"<<#a>", "<#a"},             // deleting joins a new "<#", left for the next step
      {"no groups", "no groups"},
      {"<#>", "#"},
  };
  for (const Case &c : cases) {
    TMarkup m(c.Before);
    m.HashTagStep();
    EXPECT_EQ(m.Settled(), c.After) << c.Before;
  }
  TMarkup m("<<#a>>");
  m.HashTagStep();
  m.HashTagStep();
  EXPECT_EQ(m.Settled(), "#a");
}

TEST(HashTagStep, FollowsConsumptionFromTheFront) {
  TMarkup m("ab<#c>d<#e>");
  m.Consume(2);
  m.HashTagStep();
  EXPECT_EQ(m.Settled(), "#cd<#e>");
  m.Consume(2);
  m.HashTagStep();
  EXPECT_EQ(m.Settled(), "d#e");
}

// The rewrite done at once on a plain string, one group per step.
void RewriteFirstGroup(std::string &text) {
  const std::size_t i = text.find("<#");
  if (i == std::string::npos)
    return;
  text.erase(i, 1);
  const std::size_t j = text.find('>', i);
  if (j != std::string::npos)
    text.erase(j, 1);
}

TEST(HashTagStep, SettledTextMatchesRewritingAtOnce) {
  // Random markup of "<", "#", ">" and letters, random steps, settlings and
  // consumption: what a settling makes exact must match the plain rewrite, and
  // so must the whole text in the end. The ">" a rewrite deletes far ahead
  // waits until a settling reaches it. Exact means up to the offset settled,
  // less a run of "<" just before it, which an owed group starting there would
  // still take away one by one (as in "<<#").
  std::mt19937 random(17);
  auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t n = below(40); n > 0; --n)
      text += "<#>a "[below(round % 2 ? 3 : 5)];
    TMarkup markup(text);
    std::string expected = text;
    std::string ops; // what was done, for the failure message
    for (int op = 0; op < 60 && !expected.empty(); ++op) {
      if (below(3) == 0) {
        markup.HashTagStep();
        RewriteFirstGroup(expected);
        ops += " step";
      } else {
        std::size_t end = below(expected.size() + 2);
        markup.SettleBefore(end);
        ops += " settle " + std::to_string(end);
        const std::string_view view = markup.View();
        end = std::min(end, view.size());
        while (end > 0 && view[end - 1] == '<')
          --end;
        ASSERT_EQ(view.substr(0, end), std::string_view(expected).substr(0, end)) << text << ops;
        if (below(2) == 0) {
          markup.Consume(end);
          expected.erase(0, end);
          ops += " consume";
        }
      }
      ASSERT_EQ(markup.Empty(), expected.empty()) << text << ops;
    }
    EXPECT_EQ(markup.Settled(), expected) << text << ops;
  }
}

// A kept layout puts its markup back at a line's start, reads on, may put it
// back at a later line in the same probe, and repairs the text at the end: the
// repair must undo the rewrites made from every place since the last repair.
TEST(MarkupPlace, RepairUndoesTheRewritesOfEveryPlaceSinceTheLast) {
  const std::string text = "<#a> b <#c> d";
  TMarkup markup(text);
  TMarkup::TPlace first, later;
  ASSERT_TRUE(markup.Place(first));
  markup.Consume(7);
  ASSERT_TRUE(markup.Place(later));
  markup.Restore(first);
  markup.HashTagStep();
  EXPECT_EQ(markup.Settled(), "#a b <#c> d");
  markup.Restore(later); // the probe skips to a later line
  markup.Repair(text);
  markup.Restore(first);
  EXPECT_EQ(markup.View(), text);
  markup.HashTagStep();
  EXPECT_EQ(markup.Settled(), "#a b <#c> d");
}

class ScannerTest : public EngineTest {};

TEST_F(ScannerTest, ALineMustStayStrictlyNarrowerThanItsWidth) {
  // "aaa " is 24 wide and "bbb" 18: together exactly 42.
  Run("aaa bbb", Rect(0, 0, 43, 100)); // 42 available
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"aaa ", 1, 0}, {"bbb", 1, 13}}));
  Run("aaa bbb", Rect(0, 0, 44, 100)); // 43 available
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"aaa ", 1, 0}, {"bbb", 25, 0}}));
}

TEST_F(ScannerTest, AWordWiderThanTheLineOverflowsTheCurrentLine) {
  const TRenderResult r = Run("a bbbbbbbbbb c", Rect(0, 0, 31, 100)); // 30 available
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"a ", 1, 0}, {"bbbbbbbbbb ", 13, 0}, {"c", 1, 13}}));
  EXPECT_EQ(r.ExtentX, 72); // "a " + "bbbbbbbbbb", the trailing blank left out
  EXPECT_EQ(r.ExtentY, 26);
  EXPECT_EQ(r.PlainText, "a bbbbbbbbbb c");
}

TEST_F(ScannerTest, AWordThatDoesNotFitIsCollectedOnTheLineWhereItIsPlaced) {
  const TRenderResult r = Run("aa bb cc", Rect(0, 0, 20, 100));
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"aa ", 1, 0}, {"bb ", 1, 13}, {"cc", 1, 26}}));
  EXPECT_EQ(r.PlainText, "aa bb cc");
  EXPECT_EQ(r.ExtentX, 12);
}

TEST_F(ScannerTest, ARunOfBlanksGivesOneWordPerExtraBlank) {
  Run("x   y", Rect(0, 0, 200, 100));
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"x ", 1, 0}, {" ", 13, 0}, {" ", 19, 0}, {"y", 25, 0}}));
}

TEST_F(ScannerTest, TheTrailingBlankIsNotCountedEvenBeforeTags) {
  EXPECT_EQ(Run("ab <xyz>", Rect(0, 0, 200, 100)).ExtentX, 12);
  EXPECT_EQ(Run("ab <xyz>c", Rect(0, 0, 200, 100)).ExtentX, 24);
}

TEST_F(ScannerTest, EntitiesAreDrawnDecodedAndReplayedAsWritten) {
  const TRenderResult r = Run("a&lt;b &amp;lt; R&D", Rect(0, 0, 300, 100));
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"a<b ", 1, 0}, {"&lt; ", 25, 0}, {"R&D", 55, 0}}));
  EXPECT_EQ(r.PlainText, "a<b &lt; R&D");
  EXPECT_EQ(r.ExtentX, 72); // measured decoded: 4 + 5 + 3 characters
}

TEST_F(ScannerTest, HashGroupsShowTheirText) {
  EXPECT_EQ(Run("x <#1> y", Rect(0, 0, 300, 100)).PlainText, "x #1 y");
  EXPECT_EQ(Run("x <#1 y", Rect(0, 0, 300, 100)).PlainText, "x #1 y");
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"x ", 1, 0}, {"#1 ", 13, 0}, {"y", 31, 0}}));
  // The measuring pass takes "a" before any rewrite and then "#bc"; the drawing
  // pass replays the consumed "a#bc" as one word.
  EXPECT_EQ(Run("a<#b>c", Rect(0, 0, 300, 100)).ExtentX, 24);
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"a#bc", 1, 0}}));
}

TEST_F(ScannerTest, UnterminatedTagsDropTheRest) {
  struct Case {
    const char *Markup, *Plain;
  } cases[] = {
      {"a < b", "a "},        {"a <b c", "a "}, {"a<", "a"},
      {"a <x> b <", "a  b "}, {"<", ""},        {"a < b > c", "a  c"}, // "< b >" is a tag like any other
  };
  for (const Case &c : cases)
    EXPECT_EQ(Run(c.Markup, Rect(0, 0, 300, 100)).PlainText, c.Plain) << c.Markup;
}

TEST_F(ScannerTest, UnknownTagsAreConsumedWithoutEffect) {
  Run("a<xyz>b<!-- c -->d<>e</>f<7>g", Rect(0, 0, 300, 100));
  EXPECT_EQ(Texts(),
            (std::vector<DrawnText>{{"a", 1, 0}, {"b", 7, 0}, {"d", 13, 0}, {"e", 19, 0}, {"f", 25, 0}, {"g", 31, 0}}));
}

TEST_F(ScannerTest, MarkupWithNulBytesAndInvalidUtf8LaysOut) {
  const std::string markup("a\0b \xFF\xFE c\xC3", 9);
  const TRenderResult r = Run(markup, Rect(0, 0, 300, 100));
  EXPECT_EQ(r.PlainText, markup);
  // Each invalid byte is one character wide on the fixed device.
  EXPECT_EQ(r.ExtentX, 54);
}

TEST_F(ScannerTest, TabsExpandToMultiplesOfEightCharacters) {
  // A tab after "ab" (12) advances to 48, the next stop of 8 x 6 pixels.
  const TRenderResult r = Run("ab\tc", Rect(0, 0, 300, 100));
  EXPECT_EQ(r.ExtentX, 54);
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"ab", 1, 0}, {"c", 49, 0}}));
}
