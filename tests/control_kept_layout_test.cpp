// The control answers its hit tests from kept layouts and keeps its joined
// markup between changes of HTMLText. Every answer must be the engine's for
// the text, bounds and font of the moment: each step below changes one of them
// and compares the hit test at every point with a probe of the whole text.

#include "vesket/control/vesket.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/stringlist.h"

#include <gtest/gtest.h>

#include <sstream>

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
    for (int y = -2; y < V.Height() + 2; y += 2)
      for (int x = -2; x < V.Width() + 2; x += 3) {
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
