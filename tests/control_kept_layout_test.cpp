// The control answers its hit tests from kept layouts and keeps its joined
// markup between changes of HTMLText. Every answer must be the engine's for
// the text, bounds and font of the moment: each step below changes one of them
// and compares the hit test at every point with a probe of the whole text.

#include "vesket/control/vesket.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/stringlist.h"
#include "vesket/platform/wincontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace vesket;

namespace {

class ControlKeptLayoutTest : public ::testing::Test {
protected:
  TVesket V;
  TRecordingHost Host{V};

  ControlKeptLayoutTest() { V.SetBounds(0, 0, 90, 160); }

  // GetAnchorAt at every few pixels against RenderMarkup with the options the
  // hit test uses, in the rectangle it uses.
  void ExpectHitTestsAsTheEngine(const char *step) {
    std::string text;
    for (const std::string &line : V.HTMLText().Lines())
      text += line;
    // Every point twice in a row (the second answer repeats the first), and
    // one point at the start and the end of every step, so that a hit test
    // after a change follows one at the same point before it.
    std::vector<TPoint> points{{12, 6}};
    for (int y = -2; y < V.Height() + 2; y += 2)
      for (int x = -2; x < V.Width() + 2; x += 3)
        points.insert(points.end(), 2, TPoint{x, y});
    points.push_back({12, 6});
    for (const TPoint &p : points) {
      const int x = p.X, y = p.Y;
      TRect rect = Rect(-5, -5, -5, -5);
      std::string anchor = "none";
      V.GetAnchorAt(x, y, rect, anchor);
      std::ostringstream got;
      got << anchor << ' ' << V.HoverAnchorIndex() << ' ' << rect.Left << ',' << rect.Top << ',' << rect.Right << ','
          << rect.Bottom;

      TCanvas &canvas = Host.Canvas;
      canvas.Font().Assign(V.Font());
      const TRect bounds = V.AlignedLayoutRect(text, {x, y});
      TRenderOptions o;
      o.HitX = x;
      o.HitY = y;
      o.FocusedIndex = -1;
      o.ProbeOnly = true;
      o.HoverOnly = V.Hover();
      o.URLColor = clWhite;
      o.HoverColor = clNone;
      o.HoverFontColor = clNone;
      o.ShadowColor = clNone;
      o.ShadowOffset = V.ShadowOffset();
      o.Pictures = &V.PictureCache();
      o.HitRect = Rect(-5, -5, -5, -5);
      const TRenderResult r = Render(canvas, text, bounds, o);
      std::ostringstream want;
      want << (r.Result ? r.HitHref : std::string("none")) << ' ' << r.HitIndex << ' ' << r.HitRect.Left << ','
           << r.HitRect.Top << ',' << r.HitRect.Right << ',' << r.HitRect.Bottom;
      ASSERT_EQ(got.str(), want.str()) << step << " at (" << x << ',' << y << ')';
    }
  }
};

TEST_F(ControlKeptLayoutTest, EveryHitTestAsTheEngineAfterEveryChange) {
  V.HTMLText().Add("one <A href=\"a\">two three four</A> five <A href=\"b\">six</A> ");
  V.HTMLText().Add("<P align=\"center\">seven <A href=\"c\">eight nine ten eleven</A> twelve</P>");
  ExpectHitTestsAsTheEngine("first text");

  V.HTMLText().Add("<A href=\"d\">thirteen</A>"); // a line added
  ExpectHitTestsAsTheEngine("line added");

  V.HTMLText().BeginUpdate(); // changed inside an update, before its notification
  V.HTMLText().Insert(0, "<A href=\"e\">zero</A> ");
  ExpectHitTestsAsTheEngine("inside an update");
  V.HTMLText().EndUpdate();
  ExpectHitTestsAsTheEngine("after the update");

  TStringList other;
  other.Add("<FONT size=\"14\"><A href=\"f\">big words here and there</A></FONT>");
  V.SetHTMLText(&other);
  ExpectHitTestsAsTheEngine("text assigned");

  V.SetBounds(0, 0, 130, 160);
  ExpectHitTestsAsTheEngine("wider");

  TFont font = V.Font();
  font.SetSize(12);
  V.SetFont(font);
  ExpectHitTestsAsTheEngine("larger font");

  V.SetVAlignment(tvaCenter);
  ExpectHitTestsAsTheEngine("centred");
  V.SetVAlignment(tvaBottom);
  ExpectHitTestsAsTheEngine("at the bottom");

  V.SetHover(true);
  ExpectHitTestsAsTheEngine("hover look");
}

// The joined markup lent to RenderLabelText comes back: the text seen by the
// control's next calls is the same, and GetMarkupText still joins the lines.
TEST_F(ControlKeptLayoutTest, TheJoinedMarkupStaysTheLines) {
  V.HTMLText().Add(std::string(100, 'a') + " <A href=\"x\">link</A>");
  V.HTMLText().Add(" b");
  for (int i = 0; i < 3; ++i) {
    TRect rect{};
    std::string anchor;
    V.GetAnchorAt(4, 4, rect, anchor);
    EXPECT_EQ(V.TextExtent(90).cx, V.TextExtent(90).cx);
    EXPECT_EQ(V.GetMarkupText(), std::string(100, 'a') + " <A href=\"x\">link</A> b");
  }
}

} // namespace

namespace {

// A paint of part of the control draws the text of the lines that part meets,
// as a full paint draws them, and not the others.
class ControlKeptPaintTest : public ::testing::Test {
protected:
  TWinControl Form;
  TVesket V{&Form};
  TRecordingHost Host{V};

  ControlKeptPaintTest() {
    Form.SetBounds(0, 0, 400, 1000);
    V.SetParent(&Form);
    V.SetBounds(0, 0, 160, 900);
    for (int i = 0; i < 40; ++i)
      V.HTMLText().Add("word <A href=\"l" + std::to_string(i) + "\">link " + std::to_string(i) + "</A> more words ");
  }

  static std::vector<std::string> TextsMeeting(const TTrace &trace, const std::optional<TRect> &area) {
    std::vector<std::string> out;
    const auto resolve = [](TColor c) { return ColorToRgb(c); };
    for (const TTraceOp &op : trace.Ops())
      if (op.Kind == TTraceOp::Text && (!area || (op.R.Left < area->Right && area->Left < op.R.Right &&
                                                  op.R.Top < area->Bottom && area->Top < op.R.Bottom)))
        out.push_back(trace.ToJson(op, resolve));
    return out;
  }
  static bool Contains(const std::vector<std::string> &all, const std::vector<std::string> &some) {
    std::size_t i = 0;
    for (const std::string &s : all)
      if (i < some.size() && s == some[i])
        ++i;
    return i == some.size();
  }
};

TEST_F(ControlKeptPaintTest, AHoverRepaintDrawsTheLinesOfItsArea) {
  V.SetHover(true);
  V.SetHoverColor(clYellow);
  const std::vector<std::string> before = TextsMeeting(Host.Paint(), std::nullopt);

  // The mouse onto the anchor of a line in the middle: its box is invalidated.
  TRect box{};
  std::string href;
  for (int y = 400; y < 440 && href.empty(); y += 2)
    for (int x = 0; x < 160 && href.empty(); x += 3)
      V.GetAnchorAt(x, y, box, href);
  ASSERT_FALSE(href.empty());
  Host.ClearRecords();
  Host.SetCursorClient({box.Left + 1, box.Top + 1});
  V.MouseMove({}, box.Left + 1, box.Top + 1);
  ASSERT_FALSE(Host.Invalidations.empty());
  const TRect area = Host.Invalidations.back().R;

  const std::vector<std::string> part = TextsMeeting(Host.Paint(area), std::nullopt);
  const std::vector<std::string> full = TextsMeeting(Host.Paint(), std::nullopt);
  EXPECT_NE(full, before) << "the hovered anchor looks otherwise";
  EXPECT_TRUE(Contains(full, part)) << "the partial paint draws what the full paint draws";
  EXPECT_TRUE(Contains(part, TextsMeeting(Host.Paint(), area))) << "everything the area shows is drawn";
  EXPECT_LT(part.size() * 5, full.size()) << "only the lines near the area are drawn";
}

TEST_F(ControlKeptPaintTest, ABlinkTickRepaintsTheBlinkingLinesOnly) {
  V.HTMLText().Insert(3, "<BLINK>blinking words</BLINK><BR>");
  ASSERT_EQ(Host.Timers.size(), 1u);
  const int id = Host.Timers.begin()->first;
  Host.Paint();
  Host.ClearRecords();
  ASSERT_TRUE(Host.FireTimer(id)); // the first tick: the hidden phase was never painted
  ASSERT_EQ(Host.Invalidations.size(), 1u);
  EXPECT_EQ(Host.Invalidations[0].R, V.ClientRect());
  Host.Paint();
  Host.ClearRecords();
  ASSERT_TRUE(Host.FireTimer(id)); // now both were: the blinking lines only
  ASSERT_FALSE(Host.Invalidations.empty());
  TRect lines = Host.Invalidations[0].R;
  for (const auto &invalidation : Host.Invalidations) {
    lines.Top = std::min(lines.Top, invalidation.R.Top);
    lines.Bottom = std::max(lines.Bottom, invalidation.R.Bottom);
  }
  EXPECT_LT(lines.Height(), 4 * 13) << "the words may be broken over two lines";
  const TTrace &trace = Host.Paint(lines);
  const std::vector<std::string> texts = TextsMeeting(trace, std::nullopt);
  ASSERT_FALSE(texts.empty());
  EXPECT_LT(texts.size(), 30u) << "of some 200 words";
  bool blinking = false;
  for (const TTraceOp &op : trace.Ops())
    if (op.Kind == TTraceOp::Text && op.Str.rfind("blinking", 0) == 0) {
      blinking = true;
      EXPECT_EQ(op.Color, clWindowText) << "shown again";
    }
  EXPECT_TRUE(blinking);
}

} // namespace
