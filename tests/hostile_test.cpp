// Hostile markup: huge, deep, malformed and extreme values. Each case must lay
// out and return with the canvas put back; what matters is that nothing
// crashes, loops or grows without bound. Their speed is shown by
// bench/hostile_bench.cpp, not here.

#include "engine_fixture.h"

#include <climits>

using namespace vesket;
using namespace vesket::test;

namespace {

std::string Repeat(const std::string &piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

struct HostileCase {
  const char *Name;
  std::string Markup;
};

std::vector<HostileCase> HostileCases() {
  return {
      {"one megabyte without a blank", std::string(1 << 20, 'x')},
      {"one megabyte of blanks", std::string(1 << 20, ' ')},
      {"one megabyte of '<'", std::string(1 << 20, '<')},
      {"one megabyte of '>'", std::string(1 << 20, '>')},
      {"one megabyte of \"<#\"", Repeat("<#", 1 << 19)},
      {"hash groups dense", Repeat("<#<#>", 100000)},
      {"100000 tags", Repeat("<B>x</B>", 50000)},
      {"100000 unknown tags", Repeat("<Q>", 100000)},
      {"lists nested 10000 deep", Repeat("<UL><LI>a", 10000) + Repeat("</UL>", 10000)},
      {"list ends without lists", Repeat("</UL>", 10000)},
      {"anchors never closed", Repeat("<A href=\"x\">a ", 10000)},
      {"anchor ends without anchors", Repeat("</A>", 10000)},
      {"rotations never closed", Repeat("<R a=\"45\">a ", 5000)},
      {"rotation ends without rotations", Repeat("</R>", 5000)},
      {"NUL bytes", std::string(5000, '\0') + "<B>\0x\0</B>" + std::string(10, '\0')},
      {"invalid UTF-8", "\xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x90\x28\xBC \xFF\xFE <B>\x80</B>"},
      {"FONT size 2000000000", "<FONT size=\"2000000000\">big</FONT> after"},
      {"FONT size -2147483648", "<FONT size=\"-2147483648\">big</FONT> after"},
      {"FONT size 2147483647", "<FONT size=\"2147483647\">big words here</FONT>"},
      {"FONT face huge", "<FONT face=\"" + std::string(100000, 'F') + "\">x</FONT>"},
      {"IND x at the limits", "a<IND x=\"2147483647\">b<IND x=\"-2147483648\">c<IND x=\"$7FFFFFFF\">d"},
      {"IMG width and height at the limits",
       "<IMG src=\"idx:0\" width=\"2147483647\" height=\"2147483647\"> <IMG src=\"idx:-2147483648\" "
       "width=\"-2147483648\" height=\"-2147483648\">"},
      {"R a at the limits", "<R a=\"-2147483648\">x</R><R a=\"2147483647\">y</R>"},
      {"P with every alignment", Repeat("<P align=\"right\">a<P align=\"center\">b</P>", 20000)},
      {"unterminated quotes", "<FONT color=\"clRed>a b c <A href=\"x>y"},
      {"entities only", Repeat("&amp;&lt;&gt;&quot;&", 20000)},
      {"CR and LF in words", "a\r\nb\rc\nd <B>e\r\n</B>"},
      {"tabs", Repeat("\t", 10000) + "x"},
      // Shapes that once took time or memory out of proportion to their length.
      // Groups that outnumber the ">" after them (as in "hash groups dense"):
      // each rewrite deletes a ">" further ahead of the scanner.
      {"hash groups ahead of their ends", Repeat("<#", 1 << 16) + std::string(1 << 17, '>')},
      // Fills over fills with nothing between: one fill is drawn on the Qt device.
      {"50000 page colours", Repeat("<BODY bgcolor=\"clYellow\">", 50000)},
      {"50000 paragraph colours", Repeat("<P bgcolor=\"clYellow\">", 50000)},
      // A word the Qt device measures in pieces and draws as far as it is seen.
      {"five megabytes without a blank", std::string(5 << 20, 'x')},
  };
}

} // namespace

class HostileTest : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostileTest, LaysOutAndPutsTheCanvasBack) {
  const HostileCase c = HostileCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.Name);
  Canvas.Brush().SetColor(clWhite);
  const TFont before = Canvas.Font();
  for (const bool sizeOnly : {false, true}) {
    for (const bool probe : {false, true}) {
      TRenderOptions o;
      o.SizeOnly = sizeOnly;
      o.ProbeOnly = probe;
      o.HitX = 5;
      o.HitY = 5;
      o.FocusedIndex = 0;
      const TRenderResult r = Run(c.Markup, Rect(0, 0, 300, sizeOnly ? 200 : 100000), o);
      EXPECT_GE(r.ExtentX, 0);
      EXPECT_GT(r.ExtentY, 0);
      EXPECT_LE(r.PlainText.size(), c.Markup.size() + 20000);
      EXPECT_TRUE(Canvas.Font().SameAs(before));
      EXPECT_EQ(Canvas.Brush().Color(), clWhite);
      EXPECT_EQ(Canvas.SelectedFont(), 0);
      EXPECT_EQ(Canvas.RotatedFontsAlive(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Markup, HostileTest, ::testing::Range(0, static_cast<int>(HostileCases().size())));

TEST_F(EngineTest, ExtremeBoundsLayOut) {
  const TRect bounds[] = {Rect(0, 0, 0, 0),
                          Rect(100, 100, 0, 0),
                          Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                          Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN),
                          Rect(INT_MAX - 1, 0, INT_MAX, 10),
                          Rect(-5, -5, -1, -1)};
  for (const TRect &b : bounds) {
    const TRenderResult r = Run("<P align=\"center\">some words <B>here</B> and <P align=\"right\">there", b);
    EXPECT_GT(r.ExtentY, 0);
    EXPECT_EQ(r.PlainText, "some words here and there");
  }
}
