// A probe leaves out the second pass of lines far from the probe point. Every
// output must be what probing every line gives: each case below is probed at
// every row of its layout (and around it) and compared with the reference.

#include "engine_fixture.h"
#include "vesket/engine/state.h"
#include "vesket/platform/imagelist.h"

#include <random>
#include <sstream>

using namespace vesket;
using namespace vesket::test;

namespace {

// Counts the words the device measures, to show that lines are left out.
class CountingDevice : public TFixedDevice {
public:
  int Measured = 0;
  int TextWidth(const TFont &font, std::string_view text) override {
    ++Measured;
    return TFixedDevice::TextWidth(font, text);
  }
};

std::string Describe(const TRenderResult &r) {
  std::ostringstream os;
  os << "result " << r.Result << " href \"" << r.HitHref << "\" index " << r.HitIndex << " rect (" << r.HitRect.Left
     << ',' << r.HitRect.Top << ',' << r.HitRect.Right << ',' << r.HitRect.Bottom << ") extent " << r.ExtentX << 'x'
     << r.ExtentY << " links " << r.LinkCount << " focused \"" << r.FocusedHref << "\" plain \"" << r.PlainText << '"';
  return os.str();
}

// Probes markup at x positions across the bounds and at every y from above the
// layout to below it; the shortcut must give the reference's outputs.
void ExpectSameProbes(const std::string &markup, TRect bounds, TRenderOptions options = {}) {
  TFixedDevice device;
  TCanvas canvas(device);
  options.ProbeOnly = true;
  options.HitHref = "caller's";
  options.HitRect = Rect(-7, -7, -7, -7);
  const TRenderResult size = Render(canvas, markup, bounds, [&] {
    TRenderOptions o = options;
    o.ProbeOnly = false;
    o.SizeOnly = true;
    return o;
  }());
  const int width = std::max(size.ExtentX, bounds.Width());
  for (int y = bounds.Top - 3; y <= bounds.Top + size.ExtentY + 3; ++y) {
    for (int x = bounds.Left - 2; x <= bounds.Left + width + 2; x += 5) {
      options.HitX = x;
      options.HitY = y;
      const TRenderResult fast = Render(canvas, markup, bounds, options);
      const TRenderResult full = RenderEveryLine(canvas, markup, bounds, options);
      ASSERT_EQ(Describe(fast), Describe(full)) << "markup \"" << markup << "\" at (" << x << ',' << y << ')';
    }
  }
  EXPECT_EQ(canvas.SelectedFont(), 0u);
  EXPECT_EQ(canvas.RotatedFontsAlive(), 0);
}

struct ShortcutCase {
  const char *Name;
  std::string Markup;
  int Width;
};

class ProbeShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ProbeShortcutTest, EveryProbeAsWithEveryLine) {
  const ShortcutCase &c = GetParam();
  ExpectSameProbes(c.Markup, Rect(3, 5, 3 + c.Width, 2000));
}

INSTANTIATE_TEST_SUITE_P(
    Markups, ProbeShortcutTest,
    ::testing::Values(
        ShortcutCase{"AnchorAcrossLines", "one two <A href=\"a\">three four five six seven</A> eight nine ten", 60},
        ShortcutCase{"TextWithoutBlanks", "我们<A href=\"c\">今天去公园散步</A>，然后去图书馆看书。ab 日本語", 40},
        ShortcutCase{"AnchorOpenedLinesBeforeItsHit",
                     "<A href=\"long\">aa bb cc dd ee ff gg hh ii jj kk ll mm</A> after <A href=\"b\">x</A>", 40},
        ShortcutCase{"AnchorNeverClosed", "w <A href=\"open\">aa bb cc dd ee ff <A href=\"next\">gg</A> hh", 50},
        ShortcutCase{"AlignedLines",
                     "<P align=\"right\">r1 <A href=\"r\">rr ss</A> tt<BR><P align=\"center\">c1 <A href=\"c\">cc "
                     "dd</A> ee ff gg</P><P align=\"left\">l <A href=\"l\">ll</A>",
                     70},
        // A large font at a line's end reaches far above the line's text.
        ShortcutCase{"LargeFontAtLineEnd",
                     "x <A href=\"big\">link</A> <FONT size=\"40\"><BR>y <A href=\"z\">z</A></FONT> tail words here",
                     120},
        ShortcutCase{"SubAndSup", "a <SUB><A href=\"s\">sub text</A></SUB> b <SUP><A href=\"p\">sup</A></SUP> c d", 50},
        ShortcutCase{"Lists", "<UL><LI><A href=\"1\">one</A><UL><LI>two <A href=\"2\">deep</A></UL><LI>three</UL>", 80},
        ShortcutCase{"IndentAndRule", "ab <IND x=\"40\"><A href=\"i\">cd ef</A><HR>gh <IND x=\"5\">ij", 60},
        ShortcutCase{"Rotation", "a <R a=\"90\"><A href=\"r\">turned words go on</A></R> b c d e", 50},
        ShortcutCase{"HashGroups", "a<#b>c <A href=\"h\">d<#e>f g</A> <<#a>> h i j k", 40},
        ShortcutCase{"Entities", "&lt;a&gt; <A href=\"e\">&amp;b &quot;c&quot;</A> &lt;d e f", 40},
        ShortcutCase{"LineBreakInsideAWord", "a <A href=\"n\">b\nc d\ne</A> f g", 30},
        ShortcutCase{"UnterminatedTag", "aa <A href=\"u\">bb cc</A> dd <A href=\"x\" ee", 30},
        ShortcutCase{"FormattingAndColours",
                     "<B>b <I>bi</I></B> <FONT color=\"red\" size=\"12\"><A href=\"f\">font</A></FONT> <S>s</S> "
                     "<U>u</U> <SHAD>sh</SHAD> <BLINK>bl</BLINK> end",
                     60},
        ShortcutCase{"WordsWiderThanTheLine", "<A href=\"w\">abcdefghijklmnop qrstuvwxyz</A> ab", 20}),
    [](const ::testing::TestParamInfo<ShortcutCase> &info) { return std::string(info.param.Name); });

TEST(ProbeShortcutOptionsTest, EveryProbeAsWithEveryLineWithHoverLooks) {
  TRenderOptions o;
  o.HoverOnly = true;
  o.HoverIndex = 2;
  o.HoverColor = clYellow;
  o.HoverFontColor = clRed;
  o.FocusedIndex = 1;
  ExpectSameProbes("a <A href=\"1\">one</A> b <A href=\"2\">two three</A> <A href=\"3\">four</A> c d e f",
                   Rect(0, 0, 50, 900), o);
  o.KeepColors = true;
  ExpectSameProbes("<P bgcolor=\"red\">a <A href=\"1\">one two</A></P> <BODY bgcolor=\"blue\"> b", Rect(0, 0, 40, 900),
                   o);
}

// A tag's attribute text runs a character past its ">"; where the line ends
// right after the tag, the second pass replays a piece that ends there and
// reads another href. Every length of the next word, so that the line ends
// after the tag for some.
TEST(ProbeShortcutOptionsTest, AttributesReadPastTheLineEnd) {
  for (int n = 1; n <= 16; ++n) {
    ExpectSameProbes("xx<axxx\">\"" + std::string(n, 'x') + " y", Rect(0, 0, 60, 900));
    ExpectSameProbes("a <A href=\"h\" title=\">\"" + std::string(n, 'x') + "</A> y", Rect(0, 0, 70, 900));
    if (HasFatalFailure())
      return;
  }
}

// Bounds where coordinates and widths come near the largest integers.
TEST(ProbeShortcutOptionsTest, EveryProbeAsWithEveryLineAtExtremeCoordinates) {
  const std::string markup = "a <A href=\"x\">bb cc</A> <P align=\"right\">d <A href=\"y\">ee</A> ff";
  for (const TRect bounds : {Rect(INT_MAX - 100, 0, INT_MAX, 400), Rect(INT_MIN, -50, INT_MIN + 60, 400),
                             Rect(-1000, 0, INT_MAX, 400), Rect(0, INT_MAX - 200, 50, INT_MAX)}) {
    TFixedDevice device;
    TCanvas canvas(device);
    TRenderOptions o;
    o.ProbeOnly = true;
    for (const int y : {bounds.Top + 1, bounds.Top + 6, bounds.Top + 14, bounds.Top + 20, bounds.Top + 30})
      for (const int x : {bounds.Left + 2, bounds.Left + 20, bounds.Right - 10, bounds.Right - 2}) {
        o.HitX = x;
        o.HitY = y;
        EXPECT_EQ(Describe(Render(canvas, markup, bounds, o)), Describe(RenderEveryLine(canvas, markup, bounds, o)))
            << "bounds " << bounds.Left << ',' << bounds.Top << " point " << x << ',' << y;
      }
  }
}

// Markup put together at random from pieces that meet at line ends in every
// way: anchors, fonts, alignment, breaks, lists, sub and sup, rotation,
// indentation, "<#" groups, cut-off tags, right-to-left words and pictures.
TEST(ProbeShortcutOptionsTest, EveryProbeAsWithEveryLineOnRandomMarkup) {
  const std::vector<std::string> pieces = {
      "word ", "longerword ", "x", " ", "<A href=\"a\">", "<A href=\"b\">", "</A>", "<A>", "<B>", "</B>", "<I>", "</I>",
      "<FONT size=\"20\">", "<FONT size=\"4\">", "</FONT>", "<BR>", "<P align=\"right\">", "<P align=\"center\">",
      "<P>", "</P>", "<UL>", "<LI>", "</UL>", "<SUB>", "</SUB>", "<SUP>", "</SUP>", "<R a=\"90\">", "</R>",
      "<IND x=\"30\">", "<#1>", "&amp;", "<HR>", "<Q>", "\n", "<A href=\"c\"",
      // right-to-left words, numbers among them, pictures
      "שלום ", "עולם", "مرحبا ", "123 ", "<A href=\"r\">אב גד</A>", "<IMG src=\"idx:0\">"};
  TImageList list(16, 16);
  list.Add(TPixmap(16, 16, 0xFF00FF00u));
  TRenderOptions options;
  options.Images = &list;
  std::mt19937 random(20261217);
  for (int round = 0; round < 60; ++round) {
    std::string markup;
    const int count = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i)
      markup += pieces[random() % pieces.size()];
    const int width = 20 + static_cast<int>(random() % 120);
    ExpectSameProbes(markup, Rect(0, 0, width, 3000), options);
    if (HasFatalFailure())
      return;
  }
}

// The shortcut is taken: far from the probe point a line's words are measured
// once, not twice, and near it they are probed as before.
TEST(ProbeShortcutOptionsTest, LinesFarFromThePointAreMeasuredOnce) {
  std::string markup;
  for (int i = 0; i < 200; ++i)
    markup += "<A href=\"w" + std::to_string(i) + "\">word</A> ";
  CountingDevice device;
  TCanvas canvas(device);
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitX = 2;
  o.HitY = 6;
  const TRenderResult full = RenderEveryLine(canvas, markup, Rect(0, 0, 100, 10000), o);
  const int fullCount = device.Measured;
  device.Measured = 0;
  const TRenderResult fast = Render(canvas, markup, Rect(0, 0, 100, 10000), o);
  EXPECT_EQ(Describe(fast), Describe(full));
  EXPECT_TRUE(fast.Result);
  EXPECT_EQ(fast.HitHref, "w0");
  EXPECT_LT(device.Measured * 10, fullCount * 6) << device.Measured << " against " << fullCount;
}

} // namespace
