// Right-to-left lines on the fixed-metrics device: every code point advances 6
// pixels (8 points, 11 pixels high), a line is 13 high and starts at x = 1.
// Hebrew letters are right-to-left, Latin letters and digits are not; the
// placement moves whole words and the blanks between them.

#include "engine_fixture.h"
#include "vesket/engine/bidi.h"
#include "vesket/platform/imagelist.h"

#include <random>

using namespace vesket;
using namespace vesket::test;

namespace {

struct BidiCase {
  const char *Name;
  std::string Markup;
  int Width;
  std::vector<DrawnText> Expected; // in drawing order (the markup's order)
};

class BidiLineTest : public EngineTest, public ::testing::WithParamInterface<BidiCase> {};

TEST_P(BidiLineTest, WordsStandWhereTheBidirectionalAlgorithmPutsThem) {
  const BidiCase &c = GetParam();
  TImageList list(16, 16);
  list.Add(TPixmap(16, 16, 0xFF00FF00u));
  TRenderOptions o;
  o.Images = &list;
  Run(c.Markup, Rect(0, 0, c.Width, 200), o);
  EXPECT_EQ(Texts(), c.Expected);
}

// Each line below shows the words on screen, left to right, under its markup.
INSTANTIATE_TEST_SUITE_P(
    Lines, BidiLineTest,
    ::testing::Values(
        //   אב גדה ו      ->  ו גדה אב
        BidiCase{"PureRightToLeft",
                 "אב גדה ו",
                 200,
                 {{"אב", 37, 0}, {" ", 31, 0}, {"גדה", 13, 0}, {" ", 7, 0}, {"ו", 1, 0}}},
        //   ab אב גד cd   ->  ab גד אב cd
        BidiCase{"RightToLeftInsideLeftToRight",
                 "ab אב גד cd",
                 200,
                 {{"ab", 1, 0}, {" ", 13, 0}, {"אב", 37, 0}, {" ", 31, 0}, {"גד", 19, 0}, {" ", 49, 0}, {"cd", 55, 0}}},
        //   אב cd ef גד   ->  גד cd ef אב
        BidiCase{"LeftToRightInsideRightToLeft",
                 "אב cd ef גד",
                 200,
                 {{"אב", 55, 0}, {" ", 49, 0}, {"cd", 19, 0}, {" ", 31, 0}, {"ef", 37, 0}, {" ", 13, 0}, {"גד", 1, 0}}},
        //   אב 12 345 גד  ->  גד 345 12 אב (each number reads left to right)
        BidiCase{
            "NumbersInsideRightToLeft",
            "אב 12 345 גד",
            200,
            {{"אב", 61, 0}, {" ", 55, 0}, {"12", 43, 0}, {" ", 37, 0}, {"345", 19, 0}, {" ", 13, 0}, {"גד", 1, 0}}},
        //   1.5 אב        ->  אב 1.5: a line starting with a number takes the
        //   direction of its first letter
        BidiCase{"NumberFirstInRightToLeft", "1.5 אב", 200, {{"1.5", 19, 0}, {" ", 13, 0}, {"אב", 1, 0}}},
        //   אב גד | הו זח  (wrapped after two words)
        BidiCase{"RightToLeftLineThatWraps",
                 "אב גד הו זח",
                 40,
                 {{"אב", 19, 0},
                  {" ", 13, 0},
                  {"גד", 1, 0},
                  {" ", 31, 0}, // the blank that ends the line stays after it
                  {"הו", 19, 13},
                  {" ", 13, 13},
                  {"זח", 1, 13}}},
        //   אב [pic]גד הו ->  הו גד[pic] אב (the picture moves with its run)
        BidiCase{"PictureInsideRightToLeft",
                 "אב <IMG src=\"idx:0\">גד הו",
                 200,
                 {{"אב", 53, 3}, {" ", 47, 3}, {"גד", 19, 3}, {" ", 13, 3}, {"הו", 1, 3}}},
        //   אב 12.        ->  .12 אב: the full stop after a number at the end
        //   of a right-to-left line stands at the line's left end, the number
        //   keeps its own order
        BidiCase{"FullStopAfterANumber", "אב 12.", 200, {{"אב", 25, 0}, {" ", 19, 0}, {"12", 7, 0}, {".", 1, 0}}},
        //   خصم 50%       ->  %50 خصم: digits after an Arabic letter are
        //   Arabic numbers, and the sign after them goes with the letters
        BidiCase{"PercentAfterArabicDigits", "خصم 50%", 200, {{"خصم", 25, 0}, {" ", 19, 0}, {"50", 7, 0}, {"%", 1, 0}}},
        //   see אב גד! here  ->  see גד אב! here: the "!" between a
        //   right-to-left word and a left-to-right one takes the line's
        //   direction: it stays right of the Hebrew, not between the words
        BidiCase{"MarkAfterRightToLeftInLeftToRight",
                 "see אב גד! here",
                 200,
                 {{"see", 1, 0},
                  {" ", 19, 0},
                  {"אב", 43, 0},
                  {" ", 37, 0},
                  {"גד", 25, 0},
                  {"!", 55, 0},
                  {" ", 61, 0},
                  {"here", 67, 0}}},
        //   <B>אב</B> &amp; <I>cd</I>  ->  cd & אב (bold letters 7 wide; tags
        //   are no text, entities are what they show)
        BidiCase{"TagsAndEntities",
                 "<B>אב</B> &amp; <I>cd</I>",
                 200,
                 {{"אב", 31, 0}, {" ", 25, 0}, {"&", 19, 0}, {" ", 13, 0}, {"cd", 1, 0}}}),
    [](const ::testing::TestParamInfo<BidiCase> &info) { return std::string(info.param.Name); });

TEST_F(EngineTest, PictureInsideRightToLeftMovesWithItsRun) {
  TImageList list(16, 16);
  list.Add(TPixmap(16, 16, 0xFF00FF00u));
  TRenderOptions o;
  o.Images = &list;
  Run("אב <IMG src=\"idx:0\">גד הו", Rect(0, 0, 200, 200), o);
  std::vector<TRect> images;
  for (const TTraceOp &op : Device.Trace.Ops())
    if (op.Kind == TTraceOp::Image)
      images.push_back(op.R);
  EXPECT_EQ(images, std::vector<TRect>{Rect(31, 0, 47, 16)});
}

// ab <A>cd אב</A> גד ef: the anchor covers "cd " and "אב", which the line
// shows apart:  ab cd [גד] אב ef  ("גד" at 37..49 lies between them).
class BidiAnchorTest : public EngineTest {
protected:
  const std::string Markup = "ab <A href=\"x\">cd אב</A> גד ef";

  TRenderResult Probe(int x, int y) {
    TRenderOptions o;
    o.ProbeOnly = true;
    o.HitX = x;
    o.HitY = y;
    return Run(Markup, Rect(0, 0, 200, 100), o);
  }
};

TEST_F(BidiAnchorTest, WordsAndUnderlinesFollowThePlacement) {
  Run(Markup, Rect(0, 0, 200, 100));
  const std::vector<DrawnText> expected = {{"ab", 1, 0}, {" ", 13, 0},  {"cd", 19, 0}, {" ", 31, 0}, {"אב", 55, 0},
                                           {" ", 49, 0}, {"גד", 37, 0}, {" ", 67, 0},  {"ef", 73, 0}};
  EXPECT_EQ(Texts(), expected);
  for (const TTraceOp *op : Device.Trace.Texts()) {
    const bool inAnchor = op->Str == "cd" || op->Str == "אב" || (op->Str == " " && op->R.Left == 31);
    EXPECT_EQ((op->Style & fsUnderline) != 0, inAnchor) << op->Str << " at " << op->R.Left;
  }
}

// A link's word in a right-to-left line is hit on its own columns and on the
// column just left of it, where it ends, as a left-to-right link's word is
// hit on the column just right of it.
//   אב <A>גד</A> הו  ->  הו 1..13, blank 13..19, גד 19..31, blank, אב
TEST_F(EngineTest, ARightToLeftLinkIsHitNextToItsEnd) {
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitY = 5;
  for (int x = 0; x < 55; ++x) {
    o.HitX = x;
    const TRenderResult r = Run("אב <A href=\"n\">גד</A> הו", Rect(0, 0, 200, 100), o);
    EXPECT_EQ(r.HitHref, x >= 18 && x <= 30 ? "n" : "") << "x " << x;
  }
}

// A link whose last character stands apart from its word (the full stop of
// "אב 12." at the line's left end) is hit there too, and its hit rectangle
// spans every piece of it.
TEST_F(EngineTest, PiecesOfAWordCutByLevelAreHit) {
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitY = 5;
  for (const int x : {3, 10, 30}) {
    o.HitX = x;
    const TRenderResult r = Run("אב <A href=\"n\">12.</A>", Rect(0, 0, 200, 100), o);
    EXPECT_EQ(r.HitHref, x < 19 ? "n" : "") << "x " << x;
    if (x < 19) {
      EXPECT_EQ(r.HitRect, Rect(1, 0, 19, 13)) << "x " << x;
    }
  }
}

TEST_F(BidiAnchorTest, HitsFollowThePlacement) {
  struct Hit {
    int X;
    bool Hits;
  };
  // "cd" at 19..31, its blank 31..37, "גד" 37..49, a blank 49..55, "אב" 55..67.
  for (const Hit h : {Hit{10, false}, Hit{22, true}, Hit{40, false}, Hit{46, false}, Hit{58, true}, Hit{66, true},
                      Hit{70, false}, Hit{76, false}}) {
    const TRenderResult r = Probe(h.X, 5);
    EXPECT_EQ(r.Result, h.Hits) << "x " << h.X;
    EXPECT_EQ(r.HitIndex, h.Hits ? 1 : -1) << "x " << h.X;
    if (h.Hits) {
      EXPECT_EQ(r.HitHref, "x");
      // From the left of "cd" to the right of "אב": what the anchor covers.
      EXPECT_EQ(r.HitRect, Rect(19, 0, 67, 13)) << "x " << h.X;
    }
  }
}

TEST_F(BidiAnchorTest, FocusFramesSurroundEachPartOfTheAnchor) {
  TRenderOptions o;
  o.FocusedIndex = 0;
  Run(Markup, Rect(0, 0, 200, 100), o);
  std::vector<TRect> frames;
  for (const TTraceOp &op : Device.Trace.Ops())
    if (op.Kind == TTraceOp::Focus)
      frames.push_back(op.R);
  // "cd " at 19..37 and "אב" at 55..67, each one pixel wider on both sides.
  EXPECT_EQ(frames, (std::vector<TRect>{Rect(18, 0, 38, 13), Rect(54, 0, 68, 13)}));
}

// An anchor across the line break of a right-to-left paragraph: the part on
// each line is placed and reported on that line.
TEST_F(EngineTest, AnchorAcrossLinesOfRightToLeft) {
  const std::string markup = "אב <A href=\"y\">גד הו</A> זח";
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitY = 5;
  o.HitX = 3; // line 1 shows "גד אב": "גד" at 1..13
  TRenderResult r = Run(markup, Rect(0, 0, 40, 100), o);
  EXPECT_EQ(r.HitHref, "y");
  // Reported where the anchor closes: its part on line 2, "הו" at 19..31.
  EXPECT_EQ(r.HitRect, Rect(19, 13, 31, 26));
  o.HitY = 18;
  o.HitX = 20; // line 2 shows "זח הו": "הו" at 19..31
  r = Run(markup, Rect(0, 0, 40, 100), o);
  EXPECT_EQ(r.HitHref, "y");
  EXPECT_EQ(r.HitRect, Rect(19, 13, 31, 26));
  o.HitX = 3; // "זח", outside the anchor
  r = Run(markup, Rect(0, 0, 40, 100), o);
  EXPECT_EQ(r.HitIndex, -1);
}

TEST_F(EngineTest, ShadowsFollowTheirWords) {
  TRenderOptions o;
  o.ShadowOffset = 2;
  Run("<SHAD>אב גד</SHAD>", Rect(0, 0, 200, 100), o);
  // Shadows first, each word then: "גד אב" on screen.
  const std::vector<DrawnText> expected = {{"אב", 21, 2}, {" ", 15, 2}, {"אב", 19, 0},
                                           {" ", 13, 0},  {"גד", 3, 2}, {"גד", 1, 0}};
  EXPECT_EQ(Texts(), expected);
}

// Alignment takes the measured width, as for any line; the pieces move
// inside it.
TEST_F(EngineTest, RightToLeftLineKeepsItsAlignment) {
  Run("<P align=\"right\">אב גד</P>", Rect(0, 0, 100, 100));
  const std::vector<DrawnText> expected = {{"אב", 88, 0}, {" ", 82, 0}, {"גד", 70, 0}};
  EXPECT_EQ(Texts(), expected);
}

// Wherever a word of a link is drawn, a probe finds the link, and wherever
// other text is drawn it finds none: on random lines of both directions,
// numbers, pictures and links across direction changes and line breaks.
TEST_F(EngineTest, ProbesFindLinksWhereTheirWordsAreDrawn) {
  const std::vector<std::string> pieces = {"אב ",
                                           "גדה ",
                                           "ו",
                                           "ab ",
                                           "cde ",
                                           "12 ",
                                           "3.5 ",
                                           " ",
                                           "مرحبا ",
                                           "(זח) ",
                                           "<A href=\"a\">",
                                           "<A href=\"b\">",
                                           "</A>",
                                           "<BR>",
                                           "<IMG src=\"idx:0\">",
                                           "<B>",
                                           "</B>",
                                           "<P align=\"right\">"};
  TImageList list(13, 13);
  list.Add(TPixmap(13, 13, 0xFF00FF00u));
  std::mt19937 random(15);
  for (int round = 0; round < 80; ++round) {
    std::string markup;
    const int count = 4 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i)
      markup += pieces[random() % pieces.size()];
    const TRect bounds = Rect(0, 0, 40 + static_cast<int>(random() % 150), 2000);
    TRenderOptions o;
    o.Images = &list;
    Run(markup, bounds, o);
    const std::vector<TTraceOp> ops = Device.Trace.Ops();
    for (const TTraceOp &op : ops) {
      if (op.Kind != TTraceOp::Text || op.R.Width() < 2)
        continue;
      TRenderOptions probe = o;
      probe.ProbeOnly = true;
      probe.HitX = op.R.Left + op.R.Width() / 2;
      probe.HitY = op.R.Top + 6;
      const TRenderResult r = Render(Canvas, markup, bounds, probe);
      ASSERT_EQ(r.Result, (op.Style & fsUnderline) != 0) << "\"" << op.Str << "\" at " << op.R.Left << ',' << op.R.Top
                                                         << " in " << markup << " at width " << bounds.Right;
    }
  }
}

TEST(BidiScanTest, RightToLeftBytesAreFound) {
  EXPECT_FALSE(MayHoldRightToLeft("plain ascii <A href=\"x\">text</A>"));
  EXPECT_FALSE(MayHoldRightToLeft("Ελληνικά кириллица ąę ſ"));
  EXPECT_FALSE(MayHoldRightToLeft("नमस्ते"));
  EXPECT_TRUE(MayHoldRightToLeft("x שלום"));
  EXPECT_TRUE(MayHoldRightToLeft("مرحبا"));
  EXPECT_TRUE(MayHoldRightToLeft("a\u200Fb"));  // a right-to-left mark
  EXPECT_TRUE(MayHoldRightToLeft("\xD6\x91"));  // U+0591, a Hebrew accent
  EXPECT_FALSE(MayHoldRightToLeft("\xD6\x8F")); // U+058F, Armenian
  EXPECT_FALSE(MayLeadToRightToLeft("plain ascii text, Ελληνικά, кириллица, 日本語"));
  EXPECT_TRUE(MayLeadToRightToLeft("\xD6<#>\x91")); // U+0591 once the rewrite deleted "<" and ">"
}

// Markup whose "<#" rewrite joins the bytes of Hebrew letters (it deletes
// the ">" between them): the line is placed as the letters it shows. The
// first "#" stands between left-to-right text and a Hebrew letter and takes
// the line's direction; the second, between two Hebrew letters, goes with
// them and is drawn as part of the right-to-left run "#ב".
//   ab <#\xD7>\x90 <#\xD7>\x91 cd  ->  ab #א #ב cd  ->  ab #ב# א cd
TEST_F(EngineTest, RightToLeftLettersMadeByTheRewrite) {
  Run("ab <#\xD7>\x90 <#\xD7>\x91 cd", Rect(0, 0, 200, 100));
  const std::vector<DrawnText> expected = {{"ab", 1, 0}, {" ", 13, 0},         {"#", 19, 0}, {"\xD7\x90", 43, 0},
                                           {" ", 37, 0}, {"#\xD7\x91", 25, 0}, {" ", 49, 0}, {"cd", 55, 0}};
  EXPECT_EQ(Texts(), expected);
}

} // namespace

namespace {

// Arabic letters on both sides of tags that change only the look join: each
// piece is measured and drawn with a zero-width joiner on its joined side
// (here 6 pixels a code point, the joiner included); the plain text has none.
struct JoinCase {
  const char *Name;
  std::string Markup;
  std::vector<DrawnText> Expected;
  std::string Plain;
};

class ArabicJoinTest : public EngineTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(ArabicJoinTest, LettersJoinAcrossChangesOfLook) {
  const JoinCase &c = GetParam();
  const TRenderResult r = Run(c.Markup, Rect(0, 0, 200, 100));
  EXPECT_EQ(Texts(), c.Expected);
  EXPECT_EQ(r.PlainText, c.Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ArabicJoinTest,
    ::testing::Values(JoinCase{"ColourInsideAWord",
                               "بب<FONT color=\"clRed\">بب</FONT>بب",
                               {{"بب\u200D", 43, 0}, {"\u200Dبب\u200D", 19, 0}, {"\u200Dبب", 1, 0}},
                               "بببببب"},
                      // ر joins only the letter before it: nothing joins it on its left, so
                      // "مر" is drawn as it is and "حب" joins the alif after it.
                      JoinCase{"RightJoiningLetterBeforeTheTag",
                               "مر<FONT color=\"clRed\">حب</FONT>ا",
                               {{"مر", 31, 0}, {"حب\u200D", 13, 0}, {"\u200Dا", 1, 0}},
                               "مرحبا"},
                      // Bold letters are 7 pixels wide: each piece keeps its own font.
                      JoinCase{"BoldInsideAWord", "ب<B>ب</B>", {{"ب\u200D", 15, 0}, {"\u200Dب", 1, 0}}, "بب"},
                      JoinCase{"BlankBetween", "مر <B>حب</B>", {{"مر", 21, 0}, {" ", 15, 0}, {"حب", 1, 0}}, "مر حب"},
                      JoinCase{"LineBreakTagBetween", "بب<BR>بب", {{"بب", 1, 0}, {"بب", 1, 13}}, "بب\rبب"},
                      JoinCase{
                          "LatinUntouched", "ab<B>cd</B>ef", {{"ab", 1, 0}, {"cd", 13, 0}, {"ef", 27, 0}}, "abcdef"}),
    [](const ::testing::TestParamInfo<JoinCase> &info) { return std::string(info.param.Name); });

} // namespace
