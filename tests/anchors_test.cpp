// Anchors: numbering, href, the hover look and the link colour, probing for
// the anchor under a point, and the focus rectangle. The default font is 11
// pixels: lines are 13 high, characters 6 wide, lines start at Bounds.Left + 1.

#include "engine_fixture.h"

#include <optional>

using namespace vesket;
using namespace vesket::test;

namespace {

constexpr TColor Base = clWindowText; // the colour of a new canvas font

struct Look {
  Look(std::string text, bool underlined = false, TColor color = Base, std::optional<TColor> bg = {})
      : Text(std::move(text)), Underlined(underlined), Color(color), Bg(bg) {}
  std::string Text;
  bool Underlined;
  TColor Color;
  std::optional<TColor> Bg;
  friend bool operator==(const Look &, const Look &) = default;
  friend std::ostream &operator<<(std::ostream &os, const Look &l) {
    os << '{' << '"' << l.Text << '"' << (l.Underlined ? " underlined" : "") << " color " << std::hex << l.Color;
    if (l.Bg)
      os << " bg " << *l.Bg;
    return os << std::dec << '}';
  }
};

class AnchorsTest : public EngineTest {
protected:
  std::vector<Look> Looks() const {
    std::vector<Look> out;
    for (const TTraceOp *op : Device.Trace.Texts())
      out.push_back({op->Str, (op->Style & fsUnderline) != 0, op->Color, op->Bg});
    return out;
  }
  std::vector<TRect> FocusFrames() const {
    std::vector<TRect> out;
    for (const TTraceOp &op : Device.Trace.Ops())
      if (op.Kind == TTraceOp::Focus)
        out.push_back(op.R);
    return out;
  }
};

const char *const ThreeAnchors = R"(<A href="one">aa</A> <A href="two">bb</A> <A href="three">cc</A>)";

} // namespace

TEST_F(AnchorsTest, AnchorsAreNumberedByTheirOpeningTags) {
  struct Case {
    const char *Markup;
    int LinkCount;
  } cases[] = {
      {ThreeAnchors, 3}, {"<A>a</A><ABBR>b</ABBR><A>c", 3},        // every tag whose second character is A opens one
      {"</A>a</A>", 0},  {R"(<A href="x">a<A href="y">b</A>)", 2}, // anchors do not nest: the second is a new one
      {"a<A href", 0}, // an unterminated tag is dropped and the drawing pass recounts without it
  };
  for (const Case &c : cases)
    EXPECT_EQ(Run(c.Markup, Rect(0, 0, 400, 100)).LinkCount, c.LinkCount) << c.Markup;
}

// With HoverOnly off every anchor is underlined and drawn in URLColor; after it
// text returns to the base colour, not to the colour before the anchor.
TEST_F(AnchorsTest, HoverLookAndLinkColour) {
  struct Case {
    const char *Name;
    bool HoverOnly, KeepColors;
    int HoverIndex;
    TColor HoverColor, HoverFontColor;
    const char *Markup;
    std::vector<Look> Looks;
  } cases[] = {
      {"every anchor", false, false, -1, clNone, clNone, R"(<A href="a">x</A>y)", {{"x", true, clBlue}, {"y"}}},
      {"only anchor 2",
       true,
       false,
       2,
       clYellow,
       clRed,
       ThreeAnchors,
       {{"aa", false, clBlue}, {" "}, {"bb", true, clRed, clYellow}, {" "}, {"cc", false, clBlue}}},
      {"hover font colour replaced by the link colour",
       false,
       false,
       -1,
       clNone,
       clRed,
       R"(<A href="a">x</A>y)",
       {{"x", true, clBlue}, {"y"}}},
      {"hover background on every anchor",
       false,
       false,
       -1,
       clYellow,
       clNone,
       R"(<A href="a">x</A>y)",
       {{"x", true, clBlue, clYellow}, {"y"}}},
      {"KeepColors with a hover font colour",
       false,
       true,
       -1,
       clNone,
       clRed,
       R"(<A href="a">x</A>y)",
       {{"x", true, clRed}, {"y"}}},
      {"KeepColors without one", false, true, -1, clNone, clNone, R"(<A href="a">x</A>y)", {{"x", true}, {"y"}}},
      {"HoverOnly with no anchor hovered",
       true,
       false,
       -1,
       clYellow,
       clRed,
       R"(<A href="a">x</A>y)",
       {{"x", false, clBlue}, {"y"}}},
      {"the colour before the anchor is not restored",
       false,
       false,
       -1,
       clNone,
       clNone,
       R"(<FONT color="clGreen">a<A href="a">x</A>y)",
       {{"a", false, clGreen}, {"x", true, clBlue}, {"y"}}},
      {"a closing tag without anchor",
       false,
       false,
       -1,
       clNone,
       clNone,
       R"(<U><FONT color="clGreen">a</A>b)",
       {{"a", true, clGreen}, {"b"}}},
  };
  for (const Case &c : cases) {
    TRenderOptions o;
    o.HoverOnly = c.HoverOnly;
    o.KeepColors = c.KeepColors;
    o.HoverIndex = c.HoverIndex;
    o.HoverColor = c.HoverColor;
    o.HoverFontColor = c.HoverFontColor;
    o.URLColor = clBlue;
    Run(c.Markup, Rect(0, 0, 400, 100), o);
    EXPECT_EQ(Looks(), c.Looks) << c.Name;
  }
}

// Font and brush carry to the next line: the look goes on until the closing tag.
TEST_F(AnchorsTest, TheHoverLookContinuesOnTheNextLine) {
  TRenderOptions o;
  o.HoverColor = clYellow;
  Run(R"(<A href="a">x y</A> z)", Rect(0, 0, 16, 100), o); // W = 15: one word a line
  EXPECT_EQ(Looks(), (std::vector<Look>{{"x ", true, clBlue, clYellow}, {"y", true, clBlue, clYellow}, {" "}, {"z"}}));
}

// KeepColors with a hover font colour: after the anchor the colour from before
// it returns (the saved hover colour), since the base colour is not applied.
TEST_F(AnchorsTest, KeepColorsRestoresTheColourBeforeTheAnchor) {
  TRenderOptions o;
  o.KeepColors = true;
  o.HoverFontColor = clRed;
  Canvas.Font().SetColor(clGreen);
  Run(R"(a<A href="x">b</A>c)", Rect(0, 0, 400, 100), o);
  EXPECT_EQ(Looks(), (std::vector<Look>{{"a", false, clGreen}, {"b", true, clRed}, {"c", false, clGreen}}));
}

// The href is the first quoted value after "href" in the tag's attribute text;
// without href, the first quoted value from the attribute text's fourth
// character on. Reported through a probe and through the focused anchor.
TEST_F(AnchorsTest, HrefComesFromTheAttributeText) {
  struct Case {
    const char *Markup, *Href;
  } cases[] = {
      {R"(<A href="http://x.org/">ab</A>)", "http://x.org/"},
      {R"(<a HREF = "y" >ab</a>)", "y"},
      {"<A>ab</A>", ""},
      {R"(<A href="a>b">ab</A>)", ""}, // the tag ends at the first ">", inside the quotes
      {R"(<A name="n">ab</A>)", "n"},  // no href: the first quoted value
      {R"(<A href=x>ab</A>)", ""},     // no quotes
      {R"(<A title="t" href="h">ab</A>)", "h"},
  };
  for (const Case &c : cases) {
    TRenderOptions o;
    o.ProbeOnly = true;
    o.HitX = 5;
    o.HitY = 6;
    o.HitHref = "caller";
    const TRenderResult probed = Run(c.Markup, Rect(0, 0, 400, 100), o);
    EXPECT_TRUE(probed.Result) << c.Markup;
    EXPECT_EQ(probed.HitHref, c.Href) << c.Markup;
    EXPECT_EQ(probed.HitIndex, 1) << c.Markup;
    TRenderOptions f;
    f.FocusedIndex = 0;
    EXPECT_EQ(Run(c.Markup, Rect(0, 0, 400, 100), f).FocusedHref, c.Href) << c.Markup;
  }
}

// Probing: the href, number and rectangle of the anchor under the point.
TEST_F(AnchorsTest, ProbeTable) {
  const TRect callerRect = Rect(-7, -7, -7, -7);
  struct Case {
    const char *Name, *Markup;
    int Right, HitX, HitY;
    bool Result;
    const char *HitHref;
    int HitIndex;
    TRect HitRect;
  } cases[] = {
      // aa 1..13, blank 13..19, bb 19..31, blank 31..37, cc 37..49
      {"second of three anchors", ThreeAnchors, 400, 25, 6, true, "two", 2, Rect(19, 0, 31, 13)},
      {"first anchor's left edge", ThreeAnchors, 400, 1, 6, true, "one", 1, Rect(1, 0, 13, 13)},
      {"blank between two anchors", ThreeAnchors, 400, 16, 6, false, "caller", -1, callerRect},
      {"right of the text", ThreeAnchors, 400, 60, 6, false, "caller", -1, callerRect},
      {"below the line", ThreeAnchors, 400, 25, 13, false, "caller", -1, callerRect},
      // Line 1: "ab cd " (cd at 19..31), line 2: "ef gh"; W = 40.
      {"wrapped anchor probed on its first line", R"(ab <A href="w">cd ef</A> gh)", 41, 22, 6, true, "w", 1,
       Rect(1, 13, 13, 26)},
      {"wrapped anchor probed on its second line", R"(ab <A href="w">cd ef</A> gh)", 41, 5, 20, true, "w", 1,
       Rect(1, 13, 13, 26)},
      {"anchor without closing tag", R"(ab <A href="n">cd)", 400, 22, 6, true, "n", -1, callerRect},
      {"bare anchor", "ab <A>cd</A>", 400, 22, 6, true, "", 1, Rect(19, 0, 31, 13)},
      // Right-aligned, the line is drawn at 88..100: only where it is drawn is it hit,
      // not at its unshifted place 1..13.
      {"right-aligned anchor where it is drawn", R"(<P align="right"><A href="r">ab</A>)", 100, 90, 6, true, "r", 1,
       Rect(88, 0, 100, 13)},
      {"right-aligned anchor's unshifted place", R"(<P align="right"><A href="r">ab</A>)", 100, 5, 6, false, "caller",
       -1, callerRect},
  };
  for (const Case &c : cases) {
    TRenderOptions o;
    o.ProbeOnly = true;
    o.HitX = c.HitX;
    o.HitY = c.HitY;
    o.HitHref = "caller";
    o.HitRect = callerRect;
    const TRenderResult r = Run(c.Markup, Rect(0, 0, c.Right, 100), o);
    EXPECT_EQ(r.Result, c.Result) << c.Name;
    EXPECT_EQ(r.HitHref, c.HitHref) << c.Name;
    EXPECT_EQ(r.HitIndex, c.HitIndex) << c.Name;
    EXPECT_EQ(r.HitRect, c.HitRect) << c.Name;
    EXPECT_TRUE(Device.Trace.Ops().empty()) << c.Name;
  }
}

// Only a probing call records hits; drawing and measuring only do not.
TEST_F(AnchorsTest, OnlyProbingRecordsHits) {
  for (bool sizeOnly : {false, true}) {
    TRenderOptions o;
    o.SizeOnly = sizeOnly;
    o.HitX = 25;
    o.HitY = 6;
    o.HitHref = "caller";
    const TRenderResult r = Run(ThreeAnchors, Rect(0, 0, 400, 100), o);
    EXPECT_FALSE(r.Result) << sizeOnly;
    EXPECT_EQ(r.HitHref, "caller") << sizeOnly;
    EXPECT_EQ(r.HitIndex, -1) << sizeOnly;
  }
}

// One frame around a focused anchor on one line: from 1 pixel left of its
// first word to 1 pixel right of its last, one reference height (13) above
// the text's bottom down to that bottom.
TEST_F(AnchorsTest, FocusRectangleOnOneLine) {
  struct Case {
    int FocusedIndex;
    std::vector<TRect> Frames;
    const char *FocusedHref;
  } cases[] = {
      {0, {Rect(12, 0, 44, 13)}, "f"},
      {1, {Rect(48, 0, 62, 13)}, "g"},
      {2, {}, ""},
      {-1, {}, ""},
  };
  for (const Case &c : cases) {
    TRenderOptions o;
    o.FocusedIndex = c.FocusedIndex;
    // "x " 1..13, "ab " 13..31, "cd" 31..43, " " 43..49, "ef" 49..61
    const TRenderResult r = Run(R"(x <A href="f">ab cd</A> <A href="g">ef</A>)", Rect(0, 0, 400, 100), o);
    EXPECT_EQ(FocusFrames(), c.Frames) << c.FocusedIndex;
    EXPECT_EQ(r.FocusedHref, c.FocusedHref) << c.FocusedIndex;
  }
}

// A focused anchor over two lines gets a frame per line: down to the first
// line's bottom there, and from the left of the second line to the anchor's end.
TEST_F(AnchorsTest, FocusRectangleAcrossLines) {
  TRenderOptions o;
  o.FocusedIndex = 0;
  const TRenderResult r = Run(R"(ab <A href="w">cd ef</A> gh)", Rect(0, 0, 41, 100), o);
  EXPECT_EQ(FocusFrames(), (std::vector<TRect>{Rect(18, 0, 38, 13), Rect(1, 13, 14, 26)}));
  EXPECT_EQ(r.FocusedHref, "w");
}

TEST_F(AnchorsTest, NoFocusRectangleOrFocusedHrefWithoutDrawing) {
  for (bool probeOnly : {true, false}) {
    TRenderOptions o;
    o.FocusedIndex = 0;
    o.ProbeOnly = probeOnly;
    o.SizeOnly = !probeOnly;
    const TRenderResult r = Run(R"(x <A href="f">ab</A>)", Rect(0, 0, 400, 100), o);
    EXPECT_TRUE(FocusFrames().empty()) << probeOnly;
    EXPECT_EQ(r.FocusedHref, "") << probeOnly;
  }
}
