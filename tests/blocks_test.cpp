// Paragraphs, breaks, rules, lists and indentation on the fixed-metrics device.
// The canvas font is the default (11 pixels): a line is 13 high and every
// character advances 6 pixels. Lines start at Bounds.Left + 1.

#include "vesket/engine/engine.h"
#include "vesket/platform/fixed/fixed_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesket;

namespace {

constexpr const char *Bullet = "\xE2\x80\xA2";

struct TDrawn {
  std::string Text;
  int X, Y;
  friend bool operator==(const TDrawn &, const TDrawn &) = default;
};

void PrintTo(const TDrawn &d, std::ostream *os) { *os << '"' << d.Text << "\"@(" << d.X << "," << d.Y << ")"; }

class BlocksTest : public ::testing::Test {
protected:
  TFixedDevice Device;
  TCanvas Canvas{Device};

  TRenderResult Draw(const std::string &markup, TRect bounds, TRenderOptions options = {}) {
    Device.Trace.Clear();
    return Render(Canvas, markup, bounds, options);
  }

  // Every text op as (text, cell left, cell top).
  std::vector<TDrawn> Texts() const {
    std::vector<TDrawn> out;
    for (const TTraceOp *op : Device.Trace.Texts())
      out.push_back({op->Str, op->R.Left, op->R.Top});
    return out;
  }

  std::vector<const TTraceOp *> Ops(TTraceOp::TKind kind) const {
    std::vector<const TTraceOp *> out;
    for (const TTraceOp &op : Device.Trace.Ops())
      if (op.Kind == kind)
        out.push_back(&op);
    return out;
  }
};

// The nested list: one item per line, the bullet in the 12 pixels before the
// text, sub-items 24 pixels in with "o", the inner list opened on Item 2's line.
TEST_F(BlocksTest, NestedListFiveLines) {
  const auto r =
      Draw("<UL><LI>Item 1<LI>Item 2<UL><LI>Subitem 1<LI>Subitem 2</UL><LI>Item 3</UL>", Rect(0, 0, 200, 200));
  const std::vector<TDrawn> expected = {{Bullet, 1, 0},  {"Item ", 13, 0},     {"1", 43, 0},  //
                                        {Bullet, 1, 13}, {"Item ", 13, 13},    {"2", 43, 13}, //
                                        {"o", 13, 26},   {"Subitem ", 25, 26}, {"1", 73, 26}, //
                                        {"o", 13, 39},   {"Subitem ", 25, 39}, {"2", 73, 39}, //
                                        {Bullet, 1, 52}, {"Item ", 13, 52},    {"3", 43, 52}};
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(r.ExtentY, 5 * 13);
  EXPECT_EQ(r.ExtentX, 24 + 9 * 6); // the sub-items: 24 pixels of indent and "Subitem 1"
  EXPECT_EQ(r.PlainText, "Item 1Item 2Subitem 1Subitem 2Item 3");

  // The bullet is drawn in the current face, size and colour.
  const TTraceOp *bullet = Device.Trace.Texts()[0];
  EXPECT_EQ(bullet->FontName, Canvas.Font().Name());
  EXPECT_EQ(bullet->FontHeight, Canvas.Font().Height());
  EXPECT_EQ(bullet->Color, Canvas.Font().Color());
  EXPECT_EQ(bullet->R, Rect(1, 0, 7, 13));
}

TEST_F(BlocksTest, ListItemPlacement) {
  struct TCase {
    const char *Markup;
    std::vector<TDrawn> Expected;
    int ExtentX;
  } cases[] = {
      // An item after text on a line with no item yet: bullet after the text.
      {"<UL>ab<LI>cd", {{"ab", 1, 0}, {Bullet, 13, 0}, {"cd", 25, 0}}, 36},
      // Outside any list the pen stays and the bullet "o" lands 12 pixels left of it.
      {"ab<LI>cd", {{"ab", 1, 0}, {"o", 1, 0}, {"cd", 13, 0}}, 24},
      // The third level is odd again.
      {"<UL><UL><UL><LI>x", {{Bullet, 25, 0}, {"x", 37, 0}}, 42},
      // Unmatched list ends keep the depth at 0; the next list is depth 1.
      {"</UL></UL><UL><LI>x", {{Bullet, 1, 0}, {"x", 13, 0}}, 18},
      // "<ULX>" is not a list start (it underlines), so the item is outside a list.
      {"<ULX><LI>x", {{"o", -11, 0}, {"x", 1, 0}}, 6},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    const auto r = Draw(c.Markup, Rect(0, 0, 200, 100));
    EXPECT_EQ(Texts(), c.Expected);
    EXPECT_EQ(r.ExtentX, c.ExtentX);
    EXPECT_EQ(r.ExtentY, 13);
  }
}

// Three right-aligned lines on yellow: the first band is painted at the tag
// down to the line rectangle's bottom, the others at their line starts; after
// the paragraph end the brush is clear and no band follows.
TEST_F(BlocksTest, RightAlignedYellowParagraphBands) {
  const auto r = Draw(R"(<P align="right" bgcolor="clYellow">aaaa bbbb cccc</P>dd)", Rect(0, 0, 50, 100));
  const std::vector<TDrawn> expected = {{"aaaa ", 26, 0}, {"bbbb ", 26, 13}, {"cccc", 26, 26}, {"dd", 38, 39}};
  EXPECT_EQ(Texts(), expected);

  const auto rects = Ops(TTraceOp::Rect);
  ASSERT_EQ(rects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rects[i]->R, Rect(0, 13 * i, 50, 13 * i + 13));
    EXPECT_EQ(rects[i]->Bg, std::optional<TColor>(clYellow));
    EXPECT_EQ(rects[i]->Pen, std::optional<TColor>(clYellow));
  }
  // Each band comes before its line's text, and the text lies on yellow.
  const auto &ops = Device.Trace.Ops();
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[0].Kind, TTraceOp::Rect);
  EXPECT_EQ(ops[2].Kind, TTraceOp::Rect);
  EXPECT_EQ(ops[4].Kind, TTraceOp::Rect);
  const auto texts = Device.Trace.Texts();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(texts[i]->Bg, std::optional<TColor>(clYellow));
  EXPECT_EQ(texts[3]->Bg, std::nullopt);
  EXPECT_EQ(r.ExtentY, 4 * 13);
}

// The band at the tag covers the whole line rectangle; the bands at line starts
// cover LineHeight. An empty line and the line holding only the paragraph end
// get their bands too; text before the tag on its line is painted over.
TEST_F(BlocksTest, BandsOfEmptyAndEndLines) {
  Draw(R"(ab <P bgcolor="#FF0000"><BR>text<BR></P>x)", Rect(0, 0, 100, 100));
  const auto &ops = Device.Trace.Ops();
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[0].Kind, TTraceOp::Text);
  EXPECT_EQ(ops[0].Str, "ab ");
  const TRect bands[] = {Rect(0, 0, 100, 13), Rect(0, 13, 100, 26), Rect(0, 26, 100, 39)};
  const std::size_t at[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ops[at[i]].Kind, TTraceOp::Rect);
    EXPECT_EQ(ops[at[i]].R, bands[i]);
    EXPECT_EQ(ops[at[i]].Bg, std::optional<TColor>(clRed));
  }
  EXPECT_EQ(ops[3].Str, "text");
  EXPECT_EQ(ops[3].R.Top, 13);
  EXPECT_EQ(ops[5].Kind, TTraceOp::Text);
  EXPECT_EQ(ops[5].Str, "x");
  EXPECT_EQ(ops[5].R.Top, 39);
  EXPECT_EQ(ops[5].Bg, std::nullopt);
}

// A band is painted across Bounds, not across the line: Bounds that start
// right of 0 give bands that start there too.
TEST_F(BlocksTest, BandSpansBounds) {
  Draw(R"(<P bgcolor="clYellow">a<BR>b)", Rect(10, 5, 60, 100));
  const auto rects = Ops(TTraceOp::Rect);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0]->R, Rect(10, 5, 60, 18));
  EXPECT_EQ(rects[1]->R, Rect(10, 18, 60, 31));
}

// A bgcolor that names no colour gives a band without a colour: not painted,
// and the text has no background.
TEST_F(BlocksTest, BandWithoutColourIsNotPainted) {
  Draw(R"(<P bgcolor="red">a<BR>b</P>)", Rect(0, 0, 100, 100));
  EXPECT_TRUE(Ops(TTraceOp::Rect).empty());
  for (const TTraceOp *t : Device.Trace.Texts())
    EXPECT_EQ(t->Bg, std::nullopt);
}

// The paragraph end puts back the brush from before the paragraph. The engine
// starts every call without a brush colour, whatever the caller's brush was,
// so text after the end has no background; the caller's colour returns at exit.
TEST_F(BlocksTest, ParagraphEndRestoresBrush) {
  Canvas.Brush().SetColor(clRed);
  Draw(R"(<P bgcolor="clYellow">a</P><P bgcolor="clLime">b</P>c)", Rect(0, 0, 100, 100));
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->Bg, std::optional<TColor>(clYellow));
  EXPECT_EQ(texts[1]->Bg, std::optional<TColor>(clLime));
  EXPECT_EQ(texts[2]->Bg, std::nullopt);
  EXPECT_EQ(Canvas.Brush().Color(), clRed); // the engine's exit puts the caller's colour back
}

// Rules: every opening tag beginning with H draws a black line one pixel below
// the line and ends it; the pen colour is put back. The rule runs from the
// unshifted line's left to Bounds.Right whatever the alignment.
TEST_F(BlocksTest, Rules) {
  struct TCase {
    const char *Markup;
    int Y;
    std::vector<TDrawn> Expected;
  } cases[] = {
      {"ab<HR>cd", 14, {{"ab", 1, 0}, {"cd", 1, 13}}},
      {"ab<H1>cd", 14, {{"ab", 1, 0}, {"cd", 1, 13}}},
      {"ab<head>cd", 14, {{"ab", 1, 0}, {"cd", 1, 13}}},
      {"<HR>", 14, {}},
      {R"(<P align="right"><HR>ab)", 14, {{"ab", 88, 13}}},
      {R"(<P align="center">ab<HR>)", 14, {{"ab", 44, 0}}},
      {"a<BR><HR>", 27, {{"a", 1, 0}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    Canvas.Pen().SetColor(clRed);
    Draw(c.Markup, Rect(0, 0, 100, 100));
    EXPECT_EQ(Texts(), c.Expected);
    const auto lines = Ops(TTraceOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->From.X, 1);
    EXPECT_EQ(lines[0]->From.Y, c.Y);
    EXPECT_EQ(lines[0]->To.X, 100);
    EXPECT_EQ(lines[0]->To.Y, c.Y);
    EXPECT_EQ(lines[0]->Color, clBlack);
    EXPECT_EQ(Canvas.Pen().Color(), clRed);
  }
}

// A closing H tag draws nothing and does not end the line.
TEST_F(BlocksTest, ClosingHeadIsNoRule) {
  Draw("ab</HR>cd", Rect(0, 0, 100, 100));
  EXPECT_TRUE(Ops(TTraceOp::Line).empty());
  EXPECT_EQ(Texts(), (std::vector<TDrawn>{{"ab", 1, 0}, {"cd", 13, 0}}));
}

// The alignment applies to the whole line the tag stands on and to the lines
// after it; neither the paragraph end nor a paragraph without a known align
// value resets it. Bounds 0..101: the line rectangle is 100 wide from 1.
TEST_F(BlocksTest, Alignment) {
  struct TCase {
    const char *Markup;
    std::vector<TDrawn> Expected;
  } cases[] = {
      {R"(<P align="center">ab</P>cd)", {{"ab", 45, 0}, {"cd", 45, 13}}},
      {R"(ab <P align="right">cd)", {{"ab ", 71, 0}, {"cd", 89, 0}}},
      {R"(<P align="right">a</P><P>b</P><P align="middle">c)", {{"a", 95, 0}, {"b", 95, 13}, {"c", 95, 26}}},
      {R"(<P align="RIGHT">a</P><p align="Left">b)", {{"a", 95, 0}, {"b", 1, 13}}},
      // Tested right, then left, then center: the last match wins.
      {R"(<P align="right center">a)", {{"a", 48, 0}}},
      {R"(<P align="left right">a)", {{"a", 1, 0}}},
      // The value is the first quoted text after "align".
      {R"(<P align=right>a)", {{"a", 1, 0}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    Draw(c.Markup, Rect(0, 0, 101, 100));
    EXPECT_EQ(Texts(), c.Expected);
  }
}

TEST_F(BlocksTest, Indentation) {
  struct TCase {
    const char *Markup;
    std::vector<TDrawn> Expected;
    int ExtentX;
  } cases[] = {
      // Counted from Bounds.Left (10), not from the line's Left (11).
      {R"(<IND x="40">ab)", {{"ab", 50, 0}}, 52},
      {R"(ab<IND x="40">cd)", {{"ab", 11, 0}, {"cd", 50, 0}}, 52},
      {R"(<ind X="$28">ab)", {{"ab", 50, 0}}, 52},
      // Ignored: not whole, empty, unquoted, negative, or not past the line.
      {R"(<IND x="abc">ab)", {{"ab", 11, 0}}, 12},
      {R"(<IND x="40px">ab)", {{"ab", 11, 0}}, 12},
      {R"(<IND x="">ab)", {{"ab", 11, 0}}, 12},
      {R"(<IND x=40>ab)", {{"ab", 11, 0}}, 12},
      {R"(<IND>ab)", {{"ab", 11, 0}}, 12},
      {R"(<IND x="-5">ab)", {{"ab", 11, 0}}, 12},
      {R"(abcdefg<IND x="42">ij)", {{"abcdefg", 11, 0}, {"ij", 53, 0}}, 54},
      {R"(abcdefgh<IND x="40">ij)", {{"abcdefgh", 11, 0}, {"ij", 59, 0}}, 60},
      // Only the first of two applies when the second is not past the first.
      {R"(<IND x="40">a<IND x="30">b)", {{"a", 50, 0}, {"b", 56, 0}}, 52},
      {R"(<IND x="20">a<IND x="40">b)", {{"a", 30, 0}, {"b", 50, 0}}, 46},
      // On a right-aligned line the pen still goes to Bounds.Left + x.
      {R"(<P align="right">ab<IND x="40">cd)", {{"ab", 158, 0}, {"cd", 50, 0}}, 52},
      // Each line decides for itself.
      {R"(abcdefgh<IND x="40">i<BR><IND x="40">j)", {{"abcdefgh", 11, 0}, {"i", 59, 0}, {"j", 50, 13}}, 54},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    const auto r = Draw(c.Markup, Rect(10, 0, 210, 100));
    EXPECT_EQ(Texts(), c.Expected);
    EXPECT_EQ(r.ExtentX, c.ExtentX);
  }
}

// The drawing pass counts no text in LineWidth; testing it there would move
// the pen back over "abcdefgh" and draw "ij" on top of it. It follows the
// measuring pass's answer for the same tag instead.
TEST_F(BlocksTest, IndentDrawingPassFollowsMeasuringPass) {
  Draw(R"(abcdefgh<IND x="40">ij)", Rect(0, 0, 200, 100));
  EXPECT_EQ(Texts(), (std::vector<TDrawn>{{"abcdefgh", 1, 0}, {"ij", 49, 0}}));
}

// <BR> ends the line and adds a carriage return to PlainText once; <BR/> and
// <BR clear=all> are other tags and do not break.
TEST_F(BlocksTest, LineBreaks) {
  struct TCase {
    const char *Markup;
    std::vector<TDrawn> Expected;
    int ExtentY;
    const char *PlainText;
  } cases[] = {
      {"a<BR><BR>b", {{"a", 1, 0}, {"b", 1, 26}}, 39, "a\r\rb"},
      {"a<br>b", {{"a", 1, 0}, {"b", 1, 13}}, 26, "a\rb"},
      {"<BR>", {}, 13, "\r"},
      {"a<BR/>b", {{"a", 1, 0}, {"b", 7, 0}}, 13, "ab"},
      {"a<BR clear=all>b", {{"a", 1, 0}, {"b", 7, 0}}, 13, "ab"},
      {"<UL><LI>a<BR>b</UL>", {{Bullet, 1, 0}, {"a", 13, 0}, {"b", 1, 13}}, 26, "a\rb"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    const auto r = Draw(c.Markup, Rect(0, 0, 100, 100));
    EXPECT_EQ(Texts(), c.Expected);
    EXPECT_EQ(r.ExtentY, c.ExtentY);
    EXPECT_EQ(r.PlainText, c.PlainText);
  }
}

// Measuring only collects the same carriage returns; nothing is drawn.
TEST_F(BlocksTest, SizeOnlyCollectsBreaks) {
  TRenderOptions o;
  o.SizeOnly = true;
  const auto r = Draw(R"(<P bgcolor="clYellow">a<BR>b<HR>c</P>)", Rect(0, 0, 100, 10), o);
  EXPECT_EQ(r.PlainText, "a\rbc");
  EXPECT_EQ(r.ExtentY, 3 * 13);
  EXPECT_TRUE(Device.Trace.Ops().empty());
}

// Probing draws no band, bullet or rule and leaves brush and pen alone.
TEST_F(BlocksTest, ProbingDrawsNothing) {
  TRenderOptions o;
  o.ProbeOnly = true;
  Canvas.Pen().SetColor(clRed);
  Draw(R"(<P bgcolor="clYellow">a<HR><UL><LI>b</UL></P>c)", Rect(0, 0, 100, 100), o);
  EXPECT_TRUE(Device.Trace.Ops().empty());
  EXPECT_EQ(Canvas.Pen().Color(), clRed);
}

} // namespace
