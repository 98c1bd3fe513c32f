// A kept paint draws only the lines its clip meets, each from the engine state
// the full pass had at its start, and after a change of the hovered anchor or
// of BlinkVisible starts again from where the change first shows. What it draws
// must be, op for op, the full paint's drawing of those lines, and no operation
// of the full paint that reaches into the clip may be left out.

#include "engine_fixture.h"
#include "kept_fixture.h"
#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/state.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

using namespace vesket;
using namespace vesket::test;

namespace {

std::string OpText(const TTrace &trace, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i)
    out += trace.ToJson(trace.Ops()[i], [](TColor c) { return ColorToRgb(c); }) +
           (trace.Ops()[i].RightToLeft ? " right to left\n" : "\n");
  return out;
}

std::string Outputs(const TRenderResult &r, TCanvas &canvas) {
  std::ostringstream os;
  os << "extent " << r.ExtentX << 'x' << r.ExtentY << " links " << r.LinkCount << " focused \"" << r.FocusedHref
     << "\" plain \"" << r.PlainText << "\" canvas: font " << canvas.Font().Name() << ' ' << canvas.Font().Height()
     << ' ' << canvas.Font().Style() << ' ' << canvas.Font().Color() << " brush " << canvas.Brush().Color() << ' '
     << canvas.Brush().Style() << " pen " << canvas.Pen().Color() << ' ' << canvas.Pen().Width() << ' '
     << canvas.Pen().Style() << " bk " << canvas.BkMode() << " clip " << canvas.ClipRect().has_value();
  return os.str();
}

// Where an operation of the trace puts pixels.
std::optional<TRect> Reach(const TTraceOp &op) {
  switch (op.Kind) {
  case TTraceOp::Clip:
    return std::nullopt;
  case TTraceOp::Line:
    return Rect(std::min(op.From.X, op.To.X), std::min(op.From.Y, op.To.Y), std::max(op.From.X, op.To.X) + 1,
                std::max(op.From.Y, op.To.Y) + 1);
  default:
    return op.R;
  }
}

bool Meets(const TRect &a, const TRect &b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The full paint of a markup with some options, cut into its lines.
struct FullPaint {
  std::string Trace;                // RenderMarkup's drawing
  std::vector<std::size_t> LineOps; // where each line's operations begin in Device's trace
  std::string Outputs;
  TTrace Ops;
};

// The reference: RenderMarkup's drawing, and the lines of a recording paint,
// which must draw the same.
bool MakeFullPaint(KeptSetup &s, const std::string &markup, const TRect &bounds, const TRenderOptions &o,
                   FullPaint &full) {
  s.Device.Trace.Clear();
  const TRenderResult r = Render(s.Canvas, markup, bounds, o);
  full.Trace = OpText(s.Device.Trace, 0, s.Device.Trace.Ops().size());
  full.Outputs = Outputs(r, s.Canvas);
  full.Ops = s.Device.Trace;

  TKeptPaint recording;
  s.Device.Trace.Clear();
  recording.SetLineObserver([&](int line) {
    full.LineOps.resize(static_cast<std::size_t>(line) + 1, s.Device.Trace.Ops().size());
    full.LineOps[static_cast<std::size_t>(line)] = s.Device.Trace.Ops().size();
  });
  TRenderResult kept;
  recording.Paint(s.Canvas, markup, bounds, o, bounds, kept);
  EXPECT_EQ(OpText(s.Device.Trace, 0, s.Device.Trace.Ops().size()), full.Trace)
      << "a recording paint draws as RenderMarkup does: \"" << markup << '"';
  EXPECT_EQ(Outputs(kept, s.Canvas), full.Outputs) << markup;
  EXPECT_EQ(recording.PaintedLines().size(), recording.LineCount());
  full.LineOps.push_back(s.Device.Trace.Ops().size());
  return !::testing::Test::HasFailure();
}

// Paints markup with first (the whole of it), then with second clipped to
// each of clips, and checks each clipped paint against the full paint with
// second.
void ExpectClippedPaints(const std::string &markup, const TRect &bounds, TRenderOptions first, TRenderOptions second,
                         const std::vector<TRect> &clips) {
  KeptSetup s;
  s.Attach(first);
  s.Attach(second);
  FullPaint full;
  try {
    if (!MakeFullPaint(s, markup, bounds, second, full))
      return;
  } catch (const std::exception &) {
    return; // a markup whose drawing raises (a picture that fails) is no case here
  }
  for (const TRect &clip : clips) {
    TKeptPaint kept;
    TRenderResult r;
    kept.Paint(s.Canvas, markup, bounds, first, bounds, r);
    s.Device.Trace.Clear();
    kept.Paint(s.Canvas, markup, bounds, second, clip, r);
    const std::vector<int> &painted = kept.PaintedLines();
    std::string expected;
    for (const int line : painted) {
      ASSERT_LT(static_cast<std::size_t>(line) + 1, full.LineOps.size());
      expected += OpText(full.Ops, full.LineOps[static_cast<std::size_t>(line)],
                         full.LineOps[static_cast<std::size_t>(line) + 1]);
    }
    const std::string where = "markup \"" + markup + "\" clip (" + std::to_string(clip.Left) + ',' +
                              std::to_string(clip.Top) + ',' + std::to_string(clip.Right) + ',' +
                              std::to_string(clip.Bottom) + ")";
    EXPECT_EQ(OpText(s.Device.Trace, 0, s.Device.Trace.Ops().size()), expected) << where;
    EXPECT_EQ(Outputs(r, s.Canvas), full.Outputs) << where;
    // No operation that reaches into the clip is left out.
    for (std::size_t line = 0; line + 1 < full.LineOps.size(); ++line)
      for (std::size_t i = full.LineOps[line]; i < full.LineOps[line + 1]; ++i) {
        const std::optional<TRect> reach = Reach(full.Ops.Ops()[i]);
        if (reach && Meets(*reach, clip)) {
          EXPECT_TRUE(std::find(painted.begin(), painted.end(), static_cast<int>(line)) != painted.end())
              << where << ": line " << line << " reaches into the clip and was not drawn";
        }
      }
    if (::testing::Test::HasFailure())
      return;
  }
}

// Bands across the layout, a column, a point and the whole.
std::vector<TRect> ClipsOver(const TRect &bounds, int height, int step) {
  std::vector<TRect> clips;
  for (int y = bounds.Top - 2; y < bounds.Top + height + 2; y += step)
    clips.push_back(Rect(bounds.Left, y, bounds.Right, y + 1 + (y - bounds.Top + 7) % 7));
  clips.push_back(Rect(bounds.Left + 10, bounds.Top, bounds.Left + 12, bounds.Top + height));
  clips.push_back(Rect(bounds.Left + 5, bounds.Top + height / 2, bounds.Left + 6, bounds.Top + height / 2 + 1));
  clips.push_back(bounds);
  return clips;
}

int HeightOf(const std::string &markup, const TRect &bounds) {
  KeptSetup s;
  TRenderOptions o;
  s.Attach(o);
  o.SizeOnly = true;
  try {
    return Render(s.Canvas, markup, bounds, o).ExtentY;
  } catch (const std::exception &) {
    return 0;
  }
}

// The second look differs from the first in the hovered anchor and
// BlinkVisible only (the lines where they first show are run again), or in
// everything (the text is laid out again).
void ExpectClippedPaints(const std::string &markup, const TRect &bounds, unsigned firstBits, unsigned secondBits,
                         bool onlyHoverAndBlink, int step) {
  TRenderOptions first = OptionsFrom(firstBits), second = OptionsFrom(secondBits);
  if (onlyHoverAndBlink) {
    const TRenderOptions changed = second;
    second = first;
    second.HoverIndex = changed.HoverIndex;
    second.BlinkVisible = changed.BlinkVisible;
  }
  first.HitX = second.HitX = bounds.Left + 4;
  first.HitY = second.HitY = bounds.Top + 3;
  ExpectClippedPaints(markup, bounds, first, second, ClipsOver(bounds, HeightOf(markup, bounds), step));
}

struct PaintCase {
  const char *Name;
  std::string Markup;
  int Width;
};

class KeptPaintTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(KeptPaintTest, ClippedPaintDrawsAsTheFullPaintDoes) {
  const PaintCase &c = GetParam();
  const TRect bounds = Rect(3, 5, 3 + c.Width, 2000);
  // HoverOnly with a colour, hovering anchor 1 then 2, blinking text shown then hidden.
  ExpectClippedPaints(c.Markup, bounds, 0x318 | (1u << 4) | 4u, 0x318 | (2u << 4), true, 3);
  ExpectClippedPaints(c.Markup, bounds, 0x318 | (3u << 4), 0x318 | (0u << 4) | 4u, true, 3);
  ExpectClippedPaints(c.Markup, bounds, 0x3F5, 0x1A2, false, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Markups, KeptPaintTest,
    ::testing::Values(
        PaintCase{"AnchorsAcrossLines",
                  "one <A href=\"a\">two three four five</A> six <A href=\"b\">seven eight</A> nine ten eleven <A "
                  "href=\"c\">twelve</A> thirteen",
                  60},
        // A closing tag with no anchor open undoes the hover look of the last
        // anchor far from it.
        PaintCase{"StrayClosingTag", "<U>a <A href=\"x\">b</A> c d e f g h i j k l m n </A> o p q r</U> s t", 40},
        PaintCase{"AnchorNeverClosed", "w <A href=\"open\">aa bb cc dd ee ff <A href=\"next\">gg</A> hh ii jj", 50},
        PaintCase{"BlinkAcrossLines",
                  "aa <BLINK>bb cc dd ee</BLINK> ff gg <BLINK>hh <FONT color=\"clRed\">ii</FONT> jj kk ll mm nn oo",
                  40},
        PaintCase{"BackgroundsAndBands",
                  "<BODY bgcolor=\"clSilver\">a b <P bgcolor=\"clYellow\">c <A href=\"p\">d e f</A> g</P> h i j "
                  "<FONT bgcolor=\"clLime\">k l m n</FONT> o p",
                  40},
        PaintCase{"PicturesAndShadows",
                  "a <A href=\"i\"><IMG src=\"idx:1\"> b</A> <SHAD>c d e</SHAD> <IMG src=\"res://TALL\" "
                  "align=\"middle\"> f <A href=\"t\">g <IMG src=\"res://PIC\"></A> h i j k",
                  50},
        PaintCase{"RotationAcrossLines",
                  "a <A href=\"q\">b</A> c <R a=\"90\"><A href=\"r\">turned words go on</A> and on</R> b c d e f "
                  "<A href=\"t\">g</A> h i",
                  50},
        PaintCase{"HashGroupsAndLists",
                  "<UL><LI>a<#b>c <A href=\"h\">d<#e>f g</A><LI><<#a>> h i j <#far> k l</UL> m <A href=\"k\">n</A> o "
                  "p q",
                  40},
        PaintCase{"AlignedAndRightToLeft",
                  "<P align=\"right\">r1 <A href=\"r\">rr ss</A> tt<BR><P align=\"center\">\xd7\xa9\xd7\x9c\xd7\x95"
                  "\xd7\x9d <A href=\"c\">\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d</A> ee ff gg</P>",
                  70}),
    [](const ::testing::TestParamInfo<PaintCase> &info) { return std::string(info.param.Name); });

// Markup put together at random, painted with random options and then clipped
// with a changed hovered anchor and BlinkVisible, or with other options.
TEST(KeptPaintRandomTest, ClippedPaintsOnRandomMarkup) {
  const std::vector<std::string> pieces = PiecesWithDictionary();
  std::mt19937 random(20261218);
  for (int round = 0; round < 1000; ++round) {
    std::string markup;
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i)
      markup += pieces[random() % pieces.size()];
    const int width = 20 + static_cast<int>(random() % 120);
    ExpectClippedPaints(markup, Rect(0, 0, width, 3000), random(), random(), round % 3 != 0, 4);
    if (HasFailure())
      return;
  }
}

TEST(KeptPaintRandomTest, ClippedPaintsOnTheFuzzSeeds) {
  const std::vector<std::string> markups = RenderSeedMarkups();
  EXPECT_GT(markups.size(), 10u);
  for (const std::string &markup : markups) {
    for (const unsigned bits : {0x318u, 0x1FFFu, 0x0A5Cu})
      ExpectClippedPaints(markup, Rect(0, 0, 300, 200), bits ^ 0x24u, bits, bits != 0x1FFFu, 6);
    if (HasFailure())
      return;
  }
}

// A long text with a link every few words: a repaint of one anchor's box after
// the hover moved to it from another draws the two anchors' lines, not the text.
TEST(KeptPaintTest, AHoverRepaintDrawsAFewLines) {
  std::string markup;
  for (int i = 0; i < 300; ++i)
    markup += "word <A href=\"l" + std::to_string(i) + "\">link " + std::to_string(i) + "</A> more words here ";
  KeptSetup s;
  const TRect bounds = Rect(0, 0, 200, 100000);
  TRenderOptions o;
  o.HoverOnly = true;
  o.HoverColor = clYellow;
  o.HoverIndex = 40;
  TKeptPaint kept;
  TRenderResult r;
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
  ASSERT_GT(kept.LineCount(), 250u);
  // The box of anchor 200, where a probe finds it.
  TKeptLayout layout;
  TRenderOptions probe = o;
  probe.ProbeOnly = true;
  int boxTop = -1;
  for (int y = 0; y < r.ExtentY && boxTop < 0; y += 2)
    for (int x = 0; x < 200 && boxTop < 0; x += 3) {
      probe.HitX = x;
      probe.HitY = y;
      TRenderResult hit;
      layout.Probe(s.Canvas, markup, bounds, probe, hit);
      if (hit.HitIndex == 200) {
        boxTop = hit.HitRect.Top;
        probe.HitRect = hit.HitRect;
      }
    }
  ASSERT_GE(boxTop, 0);
  o.HoverIndex = 200;
  kept.Paint(s.Canvas, markup, bounds, o, probe.HitRect, r);
  EXPECT_LE(kept.PaintedLines().size(), 6u);
  EXPECT_GE(kept.PaintedLines().size(), 2u);
  // Painted again unchanged, the box alone draws its line and its neighbours'.
  kept.Paint(s.Canvas, markup, bounds, o, probe.HitRect, r);
  EXPECT_LE(kept.PaintedLines().size(), 3u);
  EXPECT_GE(kept.PaintedLines().size(), 1u);
}

// Once a line was kept under the last look, a hover change reports unpainted
// only what it draws otherwise (the anchors whose look changed), not the
// line: the line before it was kept, the whole line. The anchors' boxes grown
// by the ink margin hold all of it.
TEST(KeptPaintTest, AHoverChangeLeavesUnpaintedWhatDrawsOtherwise) {
  std::string markup;
  for (int i = 0; i < 3; ++i)
    markup += "<A href=\"a" + std::to_string(i) + "\">first</A> and many plain words between the two <A href=\"b" +
              std::to_string(i) + "\">second</A> then more plain words to the end<BR>";
  KeptSetup s;
  const TRect bounds = Rect(0, 0, 1000, 1000);
  TRenderOptions o;
  o.HoverOnly = true;
  o.HoverColor = clYellow;
  o.HoverFontColor = clRed;
  o.ShadowOffset = 1;
  TKeptPaint kept;
  TRenderResult r;
  EXPECT_EQ(kept.InkMargin(), TRect{});
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
  ASSERT_EQ(kept.LineCount(), 3u);
  // The boxes of the first line's anchors (1 and 2), where probes find them.
  TKeptLayout layout;
  std::map<int, TRect> boxes;
  TRenderOptions probe = o;
  probe.ProbeOnly = true;
  for (int x = 0; x < 1000; x += 2) {
    probe.HitX = x;
    probe.HitY = 6;
    TRenderResult hit;
    layout.Probe(s.Canvas, markup, bounds, probe, hit);
    if (hit.HitIndex >= 0)
      boxes.emplace(hit.HitIndex, hit.HitRect);
  }
  ASSERT_TRUE(boxes.count(1) && boxes.count(2));
  const TRect m = kept.InkMargin();
  EXPECT_GT(m.Right, 0) << "the shadow reaches past the cells";
  auto grown = [&](const TRect &b) {
    return Rect(b.Left - m.Left, b.Top - m.Top, b.Right + m.Right, b.Bottom + m.Bottom);
  };
  auto within = [](const TRect &a, const TRect &b) {
    return b.Left <= a.Left && a.Right <= b.Right && b.Top <= a.Top && a.Bottom <= b.Bottom;
  };
  // Not kept before: the whole line, from the first anchor past the second.
  o.HoverIndex = 1;
  kept.Paint(s.Canvas, markup, bounds, o, boxes[1], r);
  ASSERT_FALSE(kept.Unpainted().empty());
  EXPECT_LE(kept.Unpainted().front().Left, boxes[1].Left);
  EXPECT_GT(kept.Unpainted().front().Right, boxes[2].Right);
  // Kept now: what differs lies around the two anchors, none of it between.
  for (const int hover : {2, 1, 2}) {
    const int left = 3 - hover;
    o.HoverIndex = hover;
    kept.Paint(s.Canvas, markup, bounds, o, boxes[hover], r);
    ASSERT_FALSE(kept.Unpainted().empty()) << "the anchor left lies outside the clip";
    bool meetsLeft = false;
    for (const TRect &piece : kept.Unpainted()) {
      EXPECT_TRUE(within(piece, grown(boxes[1])) || within(piece, grown(boxes[2])))
          << piece.Left << ' ' << piece.Top << ' ' << piece.Right << ' ' << piece.Bottom;
      meetsLeft = meetsLeft || Meets(piece, boxes[left]);
    }
    EXPECT_TRUE(meetsLeft);
    // The two boxes grown by the margin, as a host invalidates them, leave
    // nothing unpainted.
    o.HoverIndex = left;
    kept.Paint(s.Canvas, markup, bounds, o, std::vector<TRect>{grown(boxes[1]), grown(boxes[2])}, r);
    EXPECT_TRUE(kept.Unpainted().empty());
    o.HoverIndex = hover;
    kept.Paint(s.Canvas, markup, bounds, o, std::vector<TRect>{grown(boxes[1]), grown(boxes[2])}, r);
    EXPECT_TRUE(kept.Unpainted().empty());
  }
}

// Where blinking text lies is known once both phases were painted: the lines
// from each BLINK tag to where its colour ends, and no other.
TEST(KeptPaintTest, BlinkAreaCoversTheBlinkingLines) {
  std::string markup = "<BLINK>first line blinks</BLINK><BR>";
  for (int i = 0; i < 40; ++i)
    markup += "plain line " + std::to_string(i) + "<BR>";
  markup += "x <BLINK>blinks</BLINK> y<BR>tail";
  KeptSetup s;
  const TRect bounds = Rect(0, 0, 300, 10000);
  TRenderOptions o;
  o.BlinkVisible = true;
  TKeptPaint kept;
  TRenderResult r;
  std::vector<TRect> area;
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
  EXPECT_FALSE(kept.BlinkArea(area));
  o.BlinkVisible = false;
  kept.Paint(s.Canvas, markup, bounds, o, Rect(0, 0, 1, 1), r);
  ASSERT_TRUE(kept.BlinkArea(area));
  ASSERT_EQ(area.size(), 2u);
  const int line = 13; // the fixed device's default line height
  EXPECT_LE(area[0].Top, 0);
  EXPECT_GE(area[0].Bottom, line);
  EXPECT_LT(area[0].Bottom, 2 * line + line);
  EXPECT_LE(area[1].Top, 41 * line);
  EXPECT_GE(area[1].Bottom, 42 * line);
  EXPECT_GT(area[1].Top, 39 * line);
  // Of the changed lines, the tick's paint drew the one its clip meets.
  EXPECT_EQ(kept.PaintedLines(), (std::vector<int>{0}));
  // Another text forgets it.
  kept.Paint(s.Canvas, markup + " more", bounds, o, bounds, r);
  EXPECT_FALSE(kept.BlinkArea(area));
}

// Counts the words measured: a line drawn from the display list measures none.
class TMeasureCounter : public TTraceDevice {
public:
  using TTraceDevice::TTraceDevice;
  int Measured = 0;
  int TextWidth(const TFont &font, std::string_view text) override {
    ++Measured;
    return TTraceDevice::TextWidth(font, text);
  }
};

// An unchanged line is drawn from what it drew before: once kept, a repaint
// runs no line procedure and draws what the full paint drew for those lines.
TEST(KeptPaintDisplayTest, AnUnchangedRepaintRunsNoLine) {
  std::string markup = "<P align=\"center\" bgcolor=\"clYellow\">";
  for (int i = 0; i < 60; ++i)
    markup += "w" + std::to_string(i) + " <A href=\"" + std::to_string(i) + "\"><SHAD>link</SHAD></A> <U>under</U> ";
  markup += "</P>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d <A href=\"z\">\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d</A>";
  TFixedDevice fixed;
  TMeasureCounter device(fixed);
  // Each paint on a canvas of its own, as a widget's paint event makes one.
  std::optional<TCanvas> canvas;
  const TRect bounds = Rect(2, 3, 150, 5000);
  TRenderOptions o;
  o.HoverOnly = true;
  o.HoverColor = clLime;
  o.HoverIndex = 4;
  o.FocusedIndex = 7;
  o.ShadowOffset = 2;
  TKeptPaint kept;
  TRenderResult full;
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, full);
  const std::string outputs = Outputs(full, *canvas);
  const TTrace whole = device.Trace;
  ASSERT_GT(kept.LineCount(), 20u);
  EXPECT_EQ(kept.ReplayedLines(), 0u);

  // The first repaint runs the lines and keeps what they drew.
  TRenderResult again;
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, again);
  EXPECT_EQ(kept.ReplayedLines(), 0u);
  device.Trace.Clear();
  device.Measured = 0;
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, again);
  EXPECT_EQ(kept.ReplayedLines(), kept.LineCount());
  EXPECT_LE(device.Measured, 1); // the layout's key measures the font once
  EXPECT_EQ(OpText(device.Trace, 0, device.Trace.Ops().size()), OpText(whole, 0, whole.Ops().size()));
  EXPECT_EQ(Outputs(again, *canvas), outputs);

  // After the hover moved, the lines about the two anchors run and the rest
  // replay: what the hovered anchor saved when it opened is read by no line
  // after the next anchor opens.
  o.HoverIndex = 30;
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, again);
  EXPECT_GE(kept.ReplayedLines(), kept.LineCount() - 6);
  EXPECT_LT(kept.ReplayedLines(), kept.LineCount());
}

// Notes every picture a paint draws: where, and a digest of its pixels.
class TPictureNoter : public TForwardingDevice {
public:
  using TForwardingDevice::TForwardingDevice;
  std::vector<std::string> Drawn;
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override {
    Note("picture", r, pixmap, source);
    TForwardingDevice::DrawPixmap(r, pixmap, source);
  }
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override {
    Note("tiles " + std::to_string(origin.X) + ',' + std::to_string(origin.Y), r, pixmap, source);
    TForwardingDevice::DrawTiled(r, pixmap, tile, origin, source);
  }

private:
  void Note(const std::string &what, const TRect &r, const TPixmap &pixmap, std::string_view source) {
    std::uint64_t digest = 1469598103934665603ull;
    for (const std::uint32_t pixel : pixmap.Pixels)
      digest = (digest ^ pixel) * 1099511628211ull;
    Drawn.push_back(what + " " + std::string(source) + " at " + std::to_string(r.Left) + ',' + std::to_string(r.Top) +
                    ' ' + std::to_string(pixmap.Width) + 'x' + std::to_string(pixmap.Height) + " pixels " +
                    std::to_string(digest));
  }
};

// Lines that draw small pictures are kept with the pictures' pixels: a
// repaint replays them, and draws each picture's own pixels where the full
// paint drew them (a page background's tiles too).
TEST(KeptPaintDisplayTest, ReplayedPicturesDrawTheirPixels) {
  KeptSetup s;
  s.Images.Add(TPixmap(16, 16, 0xFFFF0000u)); // unlike the green ones before it
  std::string markup = "<BODY background=\"res://PIC\">";
  for (int i = 0; i < 12; ++i)
    markup += "line " + std::to_string(i) + " <IMG src=\"idx:" + std::to_string(i % 3) +
              "\"> and <IMG src=\"res://TALL\" align=\"middle\"> then <IMG src=\"res://PIC\"><BR>";
  TFixedDevice fixed;
  TPictureNoter device(fixed);
  std::optional<TCanvas> canvas;
  const TRect bounds = Rect(0, 0, 400, 1200);
  TRenderOptions o;
  s.Attach(o);
  Render(canvas.emplace(device), markup, bounds, o);
  const std::vector<std::string> full = device.Drawn;
  ASSERT_GE(full.size(), 36u);

  TKeptPaint kept;
  TRenderResult r;
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, r); // the full pass
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, r); // keeps the lines
  device.Drawn.clear();
  kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, r);
  EXPECT_EQ(kept.ReplayedLines(), kept.LineCount());
  EXPECT_EQ(device.Drawn, full);
}

// Lines drawn again under other looks fill the display list with what they
// drew before; when it is full, what the lines draw now is kept (the list
// shrinks) and replays as the full paint draws.
TEST(KeptPaintDisplayTest, AFullListKeepsWhatTheLinesDrawNow) {
  std::string markup;
  for (int i = 0; i < 60; ++i)
    markup += "<B>w" + std::to_string(i) + "</B> <A href=\"" + std::to_string(i) + "\">link <I>" + std::to_string(i) +
              "</I></A> <FONT color=\"clRed\">more</FONT> words<BR>";
  KeptSetup s;
  const TRect bounds = Rect(0, 0, 300, 5000);
  TRenderOptions o;
  o.HoverOnly = true;
  o.HoverColor = clYellow;
  o.HoverFontColor = clRed;
  TKeptPaint kept;
  TRenderResult r;
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r); // keeps every line
  const std::size_t used = kept.DisplayUsedBytes();
  ASSERT_GT(used, 0u);
  kept.SetDisplayBudget(used * 2);
  bool shrank = false;
  int hover = 1;
  for (; hover < 60 && !shrank; ++hover) {
    o.HoverIndex = hover;
    const std::size_t before = kept.DisplayUsedBytes();
    kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
    shrank = kept.DisplayUsedBytes() < before;
  }
  ASSERT_TRUE(shrank) << "the list never filled";
  EXPECT_LE(kept.DisplayUsedBytes(), used * 2);

  FullPaint full;
  ASSERT_TRUE(MakeFullPaint(s, markup, bounds, o, full));
  s.Device.Trace.Clear();
  kept.Paint(s.Canvas, markup, bounds, o, bounds, r);
  EXPECT_EQ(kept.ReplayedLines(), kept.LineCount());
  EXPECT_EQ(OpText(s.Device.Trace, 0, s.Device.Trace.Ops().size()), full.Trace);
}

// A repaint of a few lines in the middle of a long text runs those lines
// only (from their noted states), whichever anchors take the hover look.
TEST(KeptPaintDisplayTest, AClippedRepaintRunsOnlyTheLinesItDraws) {
  std::string markup;
  for (int i = 0; i < 400; ++i)
    markup += "word" + std::to_string(i) + " <A href=\"" + std::to_string(i) + "\">link</A> more ";
  for (const bool hoverOnly : {false, true}) {
    TFixedDevice fixed;
    TMeasureCounter device(fixed);
    const TRect bounds = Rect(0, 0, 120, 100000);
    TRenderOptions o;
    o.HoverOnly = hoverOnly;
    o.HoverColor = clLime;
    o.HoverIndex = 200;
    TKeptPaint kept;
    TRenderResult r;
    std::optional<TCanvas> canvas;
    kept.Paint(canvas.emplace(device), markup, bounds, o, bounds, r);
    ASSERT_GT(kept.LineCount(), 150u);
    const int full = device.Measured;
    device.Measured = 0;
    kept.Paint(canvas.emplace(device), markup, bounds, o, Rect(0, r.ExtentY / 2, 120, r.ExtentY / 2 + 30), r);
    EXPECT_LE(kept.PaintedLines().size(), 4u);
    EXPECT_LT(device.Measured, full / 20) << "hover only " << hoverOnly;
  }
}

// Markup that changes the font at every word: what the display list keeps
// (fonts among it) stays about its budget, however many paints run.
TEST(KeptPaintDisplayTest, ManyFontsStayWithinTheBudget) {
  std::string markup;
  char colour[16];
  for (int i = 0; i < 30000; ++i) {
    std::snprintf(colour, sizeof colour, "#%06X", i * 97);
    markup += std::string("<FONT color=\"") + colour + "\">w</FONT> ";
  }
  KeptSetup s;
  const TRect bounds = Rect(0, 0, 400, 1000000);
  TRenderOptions o;
  TKeptPaint kept;
  TRenderResult r;
  for (int paint = 0; paint < 4; ++paint) {
    TCanvas canvas(s.Device);
    kept.Paint(canvas, markup, bounds, o, bounds, r);
  }
  EXPECT_GT(kept.ReplayedLines(), 0u);
  EXPECT_LT(kept.DisplayBytes(), 3u * (768u << 10)); // the budget, and room reserved for it
}

// One kept paint through a sequence of looks and clips, its display list at
// its default size, nearly empty and of no room at all: every paint draws what
// the full paint of its look draws for the lines it draws.
TEST(KeptPaintDisplayTest, SequencesOfLooksDrawAsTheFullPaintDoes) {
  const std::vector<std::string> pieces = PiecesWithDictionary();
  std::mt19937 random(20261217);
  for (int round = 0; round < 150; ++round) {
    std::string markup;
    const int count = 10 + static_cast<int>(random() % 80);
    for (int i = 0; i < count; ++i)
      markup += pieces[random() % pieces.size()];
    const TRect bounds = Rect(1, 2, 1 + 30 + static_cast<int>(random() % 120), 4000);
    const std::vector<TRect> clips = ClipsOver(bounds, HeightOf(markup, bounds), 9);
    const unsigned base = static_cast<unsigned>(random()) & ~0xF4u;
    KeptSetup s;
    std::map<unsigned, FullPaint> fulls; // by the bits of the look
    auto fullOf = [&](unsigned bits) -> FullPaint * {
      auto it = fulls.find(bits);
      if (it == fulls.end()) {
        TRenderOptions o = OptionsFrom(bits);
        s.Attach(o);
        it = fulls.emplace(bits, FullPaint{}).first;
        try {
          if (!MakeFullPaint(s, markup, bounds, o, it->second))
            return nullptr;
        } catch (const std::exception &) {
          return nullptr;
        }
      }
      return &it->second;
    };
    TKeptPaint kept;
    // A budget that never fills, one no line fits, none, and two that fill
    // up with lines drawn again and keep the current ones when they do.
    static constexpr std::size_t Budgets[] = {2u << 20, 700, 0, 6u << 10, 16u << 10};
    kept.SetDisplayBudget(Budgets[round % 5]);
    for (int step = 0; step < 12; ++step) {
      const unsigned bits = base | ((random() % 4) << 4) | (random() % 2 ? 4u : 0u);
      FullPaint *full = fullOf(bits);
      if (!full)
        break;
      TRenderOptions o = OptionsFrom(bits);
      s.Attach(o);
      const TRect &clip = clips[random() % clips.size()];
      TRenderResult r;
      s.Device.Trace.Clear();
      try {
        kept.Paint(s.Canvas, markup, bounds, o, clip, r);
      } catch (const std::exception &) {
        break;
      }
      std::string expected;
      for (const int line : kept.PaintedLines()) {
        ASSERT_LT(static_cast<std::size_t>(line) + 1, full->LineOps.size());
        expected += OpText(full->Ops, full->LineOps[static_cast<std::size_t>(line)],
                           full->LineOps[static_cast<std::size_t>(line) + 1]);
      }
      ASSERT_EQ(OpText(s.Device.Trace, 0, s.Device.Trace.Ops().size()), expected)
          << "markup \"" << markup << "\" step " << step << " look " << bits;
      ASSERT_EQ(Outputs(r, s.Canvas), full->Outputs) << markup;
    }
  }
}

} // namespace
