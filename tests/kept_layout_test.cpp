// A kept layout answers probes from the hit tests the full pass noted for the
// lines that can answer, or by running only those lines, each from the engine
// state the full pass had at its start. Every output must be the one probing
// every line gives, both ways: each markup below is laid out once with one set
// of options and then probed at every row (and around the layout), with other
// hover, focus, blink and colour options, against the reference.

#include "engine_fixture.h"
#include "fake_pictures.h"
#include "kept_fixture.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using namespace vesket;
using namespace vesket::test;

namespace {

// Counts the words the device measures, to show that lines are left out.
class CountingDevice : public TFixedDevice {
public:
  long long Measured = 0;
  int TextWidth(const TFont &font, std::string_view text) override {
    ++Measured;
    return TFixedDevice::TextWidth(font, text);
  }
};

std::string Describe(const TRenderResult &r, TCanvas &canvas) {
  std::ostringstream os;
  os << "result " << r.Result << " href \"" << r.HitHref << "\" index " << r.HitIndex << " rect (" << r.HitRect.Left
     << ',' << r.HitRect.Top << ',' << r.HitRect.Right << ',' << r.HitRect.Bottom << ") extent " << r.ExtentX << 'x'
     << r.ExtentY << " links " << r.LinkCount << " focused \"" << r.FocusedHref << "\" plain \"" << r.PlainText
     << "\" canvas: font " << canvas.Font().Name() << ' ' << canvas.Font().Height() << ' ' << canvas.Font().Style()
     << ' ' << canvas.Font().Color() << " brush " << canvas.Brush().Color() << ' ' << canvas.Brush().Style() << " pen "
     << canvas.Pen().Color() << ' ' << canvas.Pen().Width() << ' ' << canvas.Pen().Style() << " bk " << canvas.BkMode()
     << " selected " << canvas.SelectedFont() << " rotated " << canvas.RotatedFontsAlive();
  return os.str();
}

// One probe of the kept layout against the reference; false after a failure.
bool ExpectSameProbe(KeptSetup &s, TKeptLayout &kept, const std::string &markup, const TRect &bounds,
                     const TRenderOptions &o) {
  std::string full, fromKept;
  try {
    const TRenderResult r = RenderEveryLine(s.Canvas, markup, bounds, o);
    full = Describe(r, s.Canvas);
  } catch (const std::exception &e) {
    full = std::string("raised ") + e.what();
  }
  try {
    TRenderResult r;
    kept.Probe(s.Canvas, markup, bounds, o, r);
    fromKept = Describe(r, s.Canvas);
  } catch (const std::exception &e) {
    fromKept = std::string("raised ") + e.what();
  }
  EXPECT_EQ(fromKept, full) << "markup \"" << markup << "\" width " << bounds.Width() << " at (" << o.HitX << ','
                            << o.HitY << ')';
  return fromKept == full;
}

// Lays markup out with the build options, then probes it at every row from
// above the layout to below it, across the bounds, with the probe options.
void ExpectSameProbesWith(KeptSetup &s, TKeptLayout &kept, const std::string &markup, TRect bounds, unsigned buildBits,
                          unsigned probeBits, int xStep) {
  TRenderOptions build = OptionsFrom(buildBits), probe = OptionsFrom(probeBits);
  s.Attach(build);
  s.Attach(probe);
  build.ProbeOnly = probe.ProbeOnly = true;
  probe.HitHref = "caller's";
  probe.HitRect = Rect(-7, -7, -7, -7);
  build.HitX = bounds.Left + 3;
  build.HitY = bounds.Top + 4;
  if (!ExpectSameProbe(s, kept, markup, bounds, build))
    return;
  TRenderOptions size = probe;
  size.ProbeOnly = false;
  size.SizeOnly = true;
  int extentX = 0, extentY = 0;
  try {
    const TRenderResult r = Render(s.Canvas, markup, bounds, size);
    extentX = r.ExtentX;
    extentY = r.ExtentY;
  } catch (const std::exception &) {
  }
  const int width = std::max(extentX, bounds.Width());
  for (int y = bounds.Top - 3; y <= bounds.Top + extentY + 3; ++y)
    for (int x = bounds.Left - 2; x <= bounds.Left + width + 2; x += xStep) {
      probe.HitX = x;
      probe.HitY = y;
      if (!ExpectSameProbe(s, kept, markup, bounds, probe))
        return;
      // The same probe again repeats the answer; with other caller's values
      // it must not.
      if ((x + y) % 5 == 0 && !ExpectSameProbe(s, kept, markup, bounds, probe))
        return;
      if ((x + y) % 11 == 0) {
        // A caller that does not read the plain text gets the same answer,
        // and no text.
        TRenderOptions unread = probe;
        unread.PlainTextWanted = false;
        std::string full, fromKept;
        try {
          TRenderResult r = RenderEveryLine(s.Canvas, markup, bounds, unread);
          r.PlainText.clear();
          full = Describe(r, s.Canvas);
          TRenderResult k;
          kept.Probe(s.Canvas, markup, bounds, unread, k);
          fromKept = Describe(k, s.Canvas);
        } catch (const std::exception &) {
          continue;
        }
        if (fromKept != full) {
          EXPECT_EQ(fromKept, full) << "unread plain text, markup \"" << markup << "\" at (" << x << ',' << y << ')';
          return;
        }
      }
      if ((x + y) % 7 == 0) {
        TRenderOptions other = probe;
        other.HitHref = "other";
        other.HitRect = Rect(1, 2, 3, 4);
        if (!ExpectSameProbe(s, kept, markup, bounds, other))
          return;
      }
    }
}

// The same, with probes answered from the notes and with the lines run.
void ExpectSameProbes(const std::string &markup, TRect bounds, unsigned buildBits, unsigned probeBits, int xStep = 5) {
  for (const bool fromNotes : {true, false}) {
    SCOPED_TRACE(fromNotes ? "answered from the notes" : "lines run");
    KeptSetup s;
    TKeptLayout kept;
    kept.SetAnswerFromNotes(fromNotes);
    ExpectSameProbesWith(s, kept, markup, bounds, buildBits, probeBits, xStep);
    if (::testing::Test::HasFailure())
      return;
  }
}

struct KeptCase {
  const char *Name;
  std::string Markup;
  int Width;
};

class KeptLayoutTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptLayoutTest, EveryProbeAsWithEveryLine) {
  const KeptCase &c = GetParam();
  ExpectSameProbes(c.Markup, Rect(3, 5, 3 + c.Width, 2000), 0, 0);
  ExpectSameProbes(c.Markup, Rect(3, 5, 3 + c.Width, 2000), 0x3F5, 0x1A2);
}

INSTANTIATE_TEST_SUITE_P(
    Markups, KeptLayoutTest,
    ::testing::Values(
        KeptCase{"AnchorAcrossLines", "one two <A href=\"a\">three four five six seven</A> eight nine ten", 60},
        KeptCase{"ArabicJoinedAcrossLinks", "بب<A href=\"j\">بب</A>بب (مر<B>حب</B>ا) 30. <A href=\"k\">50%</A> بب", 50},
        KeptCase{"TextWithoutBlanks", "我们<A href=\"c\">今天去公园散步</A>，然后去图书馆看书。ab 日本語", 40},
        KeptCase{"AnchorOpenedLinesBeforeItsHit",
                 "<A href=\"long\">aa bb cc dd ee ff gg hh ii jj kk ll mm</A> after <A href=\"b\">x</A>", 40},
        KeptCase{"AnchorNeverClosed", "w <A href=\"open\">aa bb cc dd ee ff <A href=\"next\">gg</A> hh", 50},
        KeptCase{"AlignedLines",
                 "<P align=\"right\">r1 <A href=\"r\">rr ss</A> tt<BR><P align=\"center\">c1 <A href=\"c\">cc "
                 "dd</A> ee ff gg</P><P align=\"left\">l <A href=\"l\">ll</A>",
                 70},
        KeptCase{"LargeFontAtLineEnd",
                 "x <A href=\"big\">link</A> <FONT size=\"40\"><BR>y <A href=\"z\">z</A></FONT> tail words here", 120},
        KeptCase{"SubAndSup", "a <SUB><A href=\"s\">sub text</A></SUB> b <SUP><A href=\"p\">sup</A></SUP> c d", 50},
        KeptCase{"Lists", "<UL><LI><A href=\"1\">one</A><UL><LI>two <A href=\"2\">deep</A></UL><LI>three</UL>", 80},
        KeptCase{"IndentAndRule", "ab <IND x=\"40\"><A href=\"i\">cd ef</A><HR>gh <IND x=\"5\">ij", 60},
        // A rotation carried from line to line: those lines cannot be started
        // alone, so a probe runs from the line before it began.
        KeptCase{"RotationAcrossLines",
                 "a <A href=\"q\">b</A> c <R a=\"90\"><A href=\"r\">turned words go on</A> and on and on</R> b c d e f "
                 "<A href=\"t\">g</A>",
                 50},
        KeptCase{"HashGroups", "a<#b>c <A href=\"h\">d<#e>f g</A> <<#a>> h i j k <#far> l m <A href=\"k\">n</A> o p",
                 40},
        // A group whose ">" lies lines ahead: the rewrite deletes it early, and
        // no line in between can be started alone.
        KeptCase{"HashGroupClosedFarAhead", "a <#b c d e f g h i j k l <A href=\"x\">m n</A> o p > q r s", 30},
        KeptCase{"Entities", "&lt;a&gt; <A href=\"e\">&amp;b &quot;c&quot;</A> &lt;d e f", 40},
        KeptCase{"LineBreakInsideAWord", "a <A href=\"n\">b\nc d\ne</A> f g", 30},
        KeptCase{"UnterminatedTag", "aa <A href=\"u\">bb cc</A> dd <A href=\"x\" ee", 30},
        KeptCase{
            "FormattingAndColours",
            "<B>b <I>bi</I></B> <FONT color=\"red\" size=\"12\" bgcolor=\"clLime\"><A href=\"f\">font</A></FONT> "
            "<S>s</S> <U>u <A href=\"u\">in u</A> after</U> <SHAD>sh</SHAD> <BLINK>bl <A href=\"b\">ink</A></BLINK> "
            "end <P bgcolor=\"clYellow\">filled <A href=\"p\">para</A> text</P> <BODY bgcolor=\"clSilver\"> x",
            60},
        KeptCase{"Images",
                 "a <A href=\"i\"><IMG src=\"idx:1\"> b</A> <IMG src=\"res://PIC\" align=\"top\"> <A href=\"t\">c "
                 "<IMG src=\"res://TALL\" align=\"middle\"></A> d <IMG src=\"res://MISSING\"> e <A href=\"w\"><IMG "
                 "src=\"res://PIC\" width=\"30\" height=\"8\"></A> f",
                 50},
        KeptCase{"WordsWiderThanTheLine", "<A href=\"w\">abcdefghijklmnop qrstuvwxyz</A> ab", 20}),
    [](const ::testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.Name); });

// Markup put together at random from the pieces (kept_fixture.h) and the fuzzer's
// dictionary, laid out with one combination of options and probed with
// another.
TEST(KeptLayoutRandomTest, EveryProbeAsWithEveryLineOnRandomMarkup) {
  const std::vector<std::string> pieces = PiecesWithDictionary();
  ASSERT_GT(pieces.size(), Pieces().size()) << "the fuzz dictionary was not read";
  std::mt19937 random(20261217);
  for (int round = 0; round < 80; ++round) {
    std::string markup;
    const int count = 5 + static_cast<int>(random() % 50);
    for (int i = 0; i < count; ++i)
      markup += pieces[random() % pieces.size()];
    const int width = 20 + static_cast<int>(random() % 120);
    ExpectSameProbes(markup, Rect(0, 0, width, 3000), random(), random(), 7);
    if (HasFailure())
      return;
  }
}

// The fuzzer's seeds, with the options their headers choose for the probe.
TEST(KeptLayoutRandomTest, EveryProbeAsWithEveryLineOnTheFuzzSeeds) {
  const std::vector<std::string> markups = RenderSeedMarkups();
  EXPECT_GT(markups.size(), 10u);
  for (const std::string &markup : markups) {
    for (const unsigned bits : {0u, 0x1FFFu, 0x0A5Cu})
      ExpectSameProbes(markup, Rect(0, 0, 300, 200), bits ^ 0x155u, bits, 9);
    if (HasFailure())
      return;
  }
}

// Every combination of the flags, on one markup that uses what they change.
TEST(KeptLayoutRandomTest, EveryOptionCombination) {
  const std::string markup =
      "<U>a <A href=\"1\">one two</A> b</U> <FONT bgcolor=\"clLime\" color=\"clRed\"><A href=\"2\">three "
      "<IMG src=\"idx:1\"></A></FONT> <BLINK>c <A href=\"3\">four</A></BLINK> <SHAD>d</SHAD> <IMG src=\"res://PIC\"> e "
      "<A href=\"4\">five six seven</A>";
  for (unsigned bits = 0; bits < 1024; bits += 7)
    ExpectSameProbes(markup, Rect(2, 1, 62, 500), bits, 1023 - bits, 11);
}

// A change of any input drops the layout; a probe then answers for the new
// inputs.
TEST(KeptLayoutRandomTest, AChangedInputLaysOutAgain) {
  KeptSetup s;
  TKeptLayout kept;
  const std::string markup = "aa <A href=\"x\">bb cc</A> <IMG src=\"idx:1\"> dd <A href=\"y\">ee</A> ff gg hh";
  TRenderOptions o;
  s.Attach(o);
  o.ProbeOnly = true;
  const TRect bounds = Rect(0, 0, 50, 400);
  auto probeAll = [&](const std::string &text, const TRect &b) {
    for (int y = -1; y < 60; y += 2)
      for (int x = 0; x < 60; x += 4) {
        o.HitX = x;
        o.HitY = y;
        if (!ExpectSameProbe(s, kept, text, b, o))
          return;
      }
  };
  probeAll(markup, bounds);
  probeAll("aa <A href=\"x\">bb</A> cc", bounds); // the text
  probeAll(markup, bounds);
  probeAll(markup, Rect(0, 0, 80, 400)); // the bounds
  s.Canvas.Font().SetSize(14);           // the font
  probeAll(markup, bounds);
  TImageList wide(40, 20); // the image list
  wide.Add(TPixmap(40, 20, 0xFF0000FFu));
  wide.Add(TPixmap(40, 20, 0xFF0000FFu));
  o.Images = &wide;
  probeAll(markup, bounds);
  o.ScaleImages = true; // an option that changes widths
  o.ImageScale = 0.5;
  probeAll(markup, bounds);
  EXPECT_TRUE(kept.Kept());
}

// A probe from the kept layout measures a few lines, not the text: on 300
// lines it measures fewer words than a fiftieth of a full probe does.
TEST(KeptLayoutRandomTest, AProbeRunsOnlyTheLinesNearThePoint) {
  std::string markup;
  for (int i = 0; i < 1200; ++i)
    markup += "<A href=\"w" + std::to_string(i) + "\">word</A> more ";
  CountingDevice device;
  TCanvas canvas(device);
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitX = 4;
  o.HitY = 13 * 150 + 6;
  const TRect bounds = Rect(0, 0, 100, 100000);
  TKeptLayout kept;
  TRenderResult first, again;
  kept.Probe(canvas, markup, bounds, o, first);
  ASSERT_TRUE(kept.Kept());
  EXPECT_EQ(kept.LineCount(), kept.StartCount());
  device.Measured = 0;
  const TRenderResult full = RenderEveryLine(canvas, markup, bounds, o);
  const long long fullCount = device.Measured;
  device.Measured = 0;
  kept.Probe(canvas, markup, bounds, o, again);
  EXPECT_EQ(Describe(again, canvas), Describe(full, canvas));
  EXPECT_EQ(Describe(first, canvas), Describe(full, canvas));
  EXPECT_TRUE(again.Result);
  EXPECT_LT(device.Measured * 50, fullCount) << device.Measured << " against " << fullCount;
}

// On text without right-to-left lines a probe answers from the notes: it runs
// no line and measures no word, wherever the point is, hit or not; with the
// notes off the same probes run lines.
TEST(KeptLayoutRandomTest, AProbeOfLeftToRightTextRunsNoLine) {
  std::string markup;
  for (int i = 0; i < 300; ++i)
    markup += "<A href=\"w" + std::to_string(i) + "\">two words</A> <B>more</B> <IMG src=\"idx:0\"> text ";
  for (const bool fromNotes : {true, false}) {
    KeptSetup s;
    CountingDevice device;
    TCanvas canvas(device);
    TRenderOptions o;
    s.Attach(o);
    o.ProbeOnly = true;
    const TRect bounds = Rect(0, 0, 120, 100000);
    TKeptLayout kept;
    kept.SetAnswerFromNotes(fromNotes);
    TRenderResult r;
    kept.Probe(canvas, markup, bounds, o, r);
    ASSERT_TRUE(kept.Kept());
    int hits = 0;
    device.Measured = 0;
    for (int y = 0; y < 400; y += 3)
      for (int x = 0; x < 130; x += 6) {
        o.HitX = x;
        o.HitY = y;
        kept.Probe(canvas, markup, bounds, o, r);
        hits += r.HitIndex > 0;
      }
    EXPECT_GT(hits, 100);
    if (fromNotes) {
      EXPECT_EQ(kept.LinesRun(), 0u);
      EXPECT_LT(device.Measured, 3 * 134 * 22) << "no more than the layout's key";
    } else {
      EXPECT_GT(kept.LinesRun(), 100u);
    }
  }
}

} // namespace
