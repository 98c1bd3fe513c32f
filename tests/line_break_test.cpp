// Lines without blanks on the fixed-metrics device (every code point 6 pixels
// wide, lines 13 high from x = 1; a word fits short of the line's end): a first word of Chinese, Japanese or Thai
// that is wider than the line breaks where UAX #14 allows it; every other word
// keeps the blank rule.

#include "engine_fixture.h"
#include "vesket/engine/linebreak.h"

using namespace vesket;
using namespace vesket::test;

namespace {

struct LineBreakCase {
  const char *Name;
  std::string Markup;
  int Width;
  std::vector<DrawnText> Expected;
};

class LineBreakTest : public EngineTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(LineBreakTest, LinesBreakWhereTheyShould) {
  const LineBreakCase &c = GetParam();
  Run(c.Markup, Rect(0, 0, c.Width, 400));
  EXPECT_EQ(Texts(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineBreakTest,
    ::testing::Values(
        // 31 pixels of line: five ideographs fit.
        LineBreakCase{
            "Chinese", "我们今天去公园散步看书", 32, {{"我们今天去", 1, 0}, {"公园散步看", 1, 13}, {"书", 1, 26}}},
        // No break before the small kana and the full stop (UAX #14 classes CJ, CL).
        LineBreakCase{
            "NoBreakBeforeClosingMarks", "日本語ですっ。日本", 32, {{"日本語で", 1, 0}, {"すっ。日本", 1, 13}}},
        // The blank rule comes first: a word that is not the first on its line
        // goes to the next line whole when it fits there, and is broken there
        // when it does not fit on the next line either.
        LineBreakCase{"BlankRuleFirst", "ab 日本語日本", 32, {{"ab ", 1, 0}, {"日本語日本", 1, 13}}},
        LineBreakCase{"WiderThanTheLine",
                      "ab 日本語日本語日本",
                      32,
                      {{"ab ", 1, 0}, {"日本", 19, 0}, {"語日本語日", 1, 13}, {"本", 1, 26}}},
        LineBreakCase{"NoPartFitsAfterAWord",
                      "abcd 日本語日本語日本",
                      32,
                      {{"abcd ", 1, 0}, {"日本語日本", 1, 13}, {"語日本", 1, 26}}},
        LineBreakCase{"TextThatFitsStaysWhole", "日本語 日本", 100, {{"日本語 ", 1, 0}, {"日本", 25, 0}}},
        // A word broken inside keeps its blank and its look on the next line.
        LineBreakCase{"RestKeepsItsBlankAndTags",
                      "<B>日本語日本</B> x",
                      32,
                      {{"日本語日", 1, 0}, {"本", 1, 13}, {" ", 8, 13}, {"x", 14, 13}}},
        // Latin, Hebrew, Arabic, digits and addresses never break inside a word.
        LineBreakCase{"LatinOverflows", "abcdefghij-klmnop", 32, {{"abcdefghij-klmnop", 1, 0}}},
        LineBreakCase{"AddressOverflows", "http://example.com/a/b", 32, {{"http://example.com/a/b", 1, 0}}},
        LineBreakCase{"HebrewOverflows", "אבגדהוזחטי", 32, {{"אבגדהוזחטי", 1, 0}}},
        // Thai breaks between dictionary words.
        LineBreakCase{"Thai", "ภาษาไทยง่าย", 32, {{"ภาษา", 1, 0}, {"ไทย", 1, 13}, {"ง่าย", 1, 26}}}),
    [](const ::testing::TestParamInfo<LineBreakCase> &info) { return std::string(info.param.Name); });

// A long paragraph without a blank is broken line after line, every
// character drawn once; a word past 64 KB overflows whole, as a word of any
// script does.
TEST_F(EngineTest, LongTextWithoutBlanksBreaksIntoLines) {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "日";
  Run(text, Rect(0, 0, 32, 1 << 20));
  std::string drawn;
  for (const DrawnText &t : Texts()) {
    EXPECT_EQ(t.X, 1);
    drawn += t.Text;
  }
  EXPECT_EQ(drawn, text);
  EXPECT_EQ(Texts().size(), 1000u);
  EXPECT_EQ(Texts().back().Y, 999 * 13);

  while (text.size() <= 65536)
    text += text;
  Run(text, Rect(0, 0, 32, 1 << 20));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts().front().Text, text);
}

TEST(UnspacedBreaksTest, BreaksOnlyNextToScriptsWithoutBlanks) {
  std::vector<std::size_t> breaks;
  UnspacedBreaks("日本語", breaks);
  EXPECT_EQ(breaks, (std::vector<std::size_t>{3, 6}));
  UnspacedBreaks("abc-def/ghi", breaks);
  EXPECT_TRUE(breaks.empty());
  UnspacedBreaks("ab日本", breaks); // between a Latin letter and an ideograph
  EXPECT_EQ(breaks, (std::vector<std::size_t>{2, 5}));
  UnspacedBreaks("日\xFF本", breaks); // not UTF-8: no breaks
  EXPECT_TRUE(breaks.empty());
  EXPECT_FALSE(MayHoldUnspacedScript("plain words, Ελληνικά, עברית"));
  EXPECT_TRUE(MayHoldUnspacedScript("日"));
}

} // namespace
