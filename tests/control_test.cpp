// The label control and its link interaction on a recording host with the
// fixed-metrics device, and the platform pieces under it: components,
// string lists, controls in a parent, the caption label, Frame3D and the
// application's exception handling. The default font is 11 pixels: lines are
// 13 high, characters 6 wide, lines start one pixel right of the layout rectangle.

#include "fake_pictures.h"
#include "vesket/control/vesket.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/application.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/frame3d.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/label.h"
#include "vesket/platform/links.h"
#include "vesket/platform/stringlist.h"
#include "vesket/platform/sysutils.h"
#include "vesket/platform/wincontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vesket;

namespace vesket {
static std::ostream &operator<<(std::ostream &os, const TRect &r) {
  return os << '(' << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom << ')';
}
static std::ostream &operator<<(std::ostream &os, const TPoint &p) { return os << '(' << p.X << ',' << p.Y << ')'; }
} // namespace vesket

namespace {

class RecordingOpener : public TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return true;
  }
};

// A form 400 x 300 holding one label at (10, 20), 200 x 100, whose client
// origin lies at (110, 220) on the screen. Every event the label raises is
// written to Log.
class ControlTest : public ::testing::Test {
protected:
  TRecordingServices Services;
  RecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  TWinControl Form;
  TVesket V{&Form};
  TRecordingHost Host{V};
  std::vector<std::string> Log;

  ControlTest() {
    Form.SetBounds(0, 0, 400, 300);
    V.SetParent(&Form);
    V.SetBounds(10, 20, 200, 100);
    Host.Origin = {110, 220};
    V.OnAnchorEnter = [this](TObject *s, const std::string &a) { Log.push_back(Who(s) + "enter " + a); };
    V.OnAnchorExit = [this](TObject *s, const std::string &a) { Log.push_back(Who(s) + "exit " + a); };
    V.OnAnchorClick = [this](TObject *s, const std::string &a) { Log.push_back(Who(s) + "click " + a); };
    V.OnMouseEnter = [this](TObject *s) { Log.push_back(Who(s) + "mouse enter"); };
    V.OnMouseLeave = [this](TObject *s) { Log.push_back(Who(s) + "mouse leave"); };
    V.OnMouseMove = [this](TObject *s, TShiftState, int x, int y) {
      Log.push_back(Who(s) + "move " + std::to_string(x) + "," + std::to_string(y));
    };
    V.OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState, int x, int y) {
      Log.push_back(Who(s) + "down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
  }

  std::string Who(TObject *sender) { return sender == &V ? "" : "? "; }

  void SetText(const std::string &markup) {
    V.HTMLText().Clear();
    V.HTMLText().Add(markup);
    Forget();
  }
  void Forget() {
    Host.ClearRecords();
    Log.clear();
    Services.HintCancels = 0;
  }
  std::vector<TRect> Invalidated() const {
    std::vector<TRect> out;
    for (const auto &i : Host.Invalidations)
      out.push_back(i.R);
    return out;
  }
  // The drawn text operations of the last paint.
  std::vector<const TTraceOp *> Texts() const { return Host.Device.Trace.Texts(); }
  const TTraceOp *Drawn(const std::string &text) const {
    // A word is drawn with the blank that follows it.
    for (const TTraceOp *op : Texts())
      if (op->Str == text || op->Str == text + " ")
        return op;
    return nullptr;
  }
};

// Two anchors on one line: "aa" at x 1 to 13 and "bb" at x 19 to 31, both in
// the line from y 0 to 13.
const char *const TwoAnchors = R"(<A href="a">aa</A> <A href="b">bb</A> plain)";
const TRect RectA = Rect(1, 0, 13, 13);
const TRect RectB = Rect(19, 0, 31, 13);
const TRect NoRect = Rect(0, 0, 0, 0);

} // namespace

// --- Link interaction ---------------------------------------------------------

TEST_F(ControlTest, MouseFollowsTheStateTable) {
  V.SetHover(true);
  V.SetAnchorHint(true);
  SetText(TwoAnchors);

  // Off anchors, cursor crDefault -> onto A: repaint A, cancel the hint, hand
  // cursor, OnAnchorEnter(A), repaint the last remembered rectangle (none yet).
  V.MouseMove(0, 5, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 5,5", "enter a"}));
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{RectA, NoRect}));
  EXPECT_EQ(Host.Cursors, std::vector<TCursor>{crHandPoint});
  EXPECT_EQ(Services.HintCancels, 1);
  EXPECT_EQ(V.HoverAnchorIndex(), 1);
  EXPECT_EQ(V.LastAnchor(), "a");
  EXPECT_EQ(V.LastAnchorIndex(), 1);
  EXPECT_EQ(V.LastAnchorRect(), RectA);

  // Within A: nothing but remembering A again.
  Forget();
  V.MouseMove(0, 12, 11);
  EXPECT_EQ(Log, std::vector<std::string>{"move 12,11"});
  EXPECT_TRUE(Host.Invalidations.empty());
  EXPECT_TRUE(Host.Cursors.empty());
  EXPECT_EQ(Services.HintCancels, 0);

  // A straight onto B: repaint B, cancel hint, OnAnchorEnter(B), repaint A; no exit.
  Forget();
  V.MouseMove(0, 20, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 20,5", "enter b"}));
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{RectB, RectA}));
  EXPECT_EQ(Services.HintCancels, 1);
  EXPECT_EQ(V.HoverAnchorIndex(), 2);

  // B off anchors: default cursor, OnAnchorExit with an empty anchor, repaint B.
  Forget();
  V.MouseMove(0, 100, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 100,5", "exit "}));
  EXPECT_EQ(Invalidated(), std::vector<TRect>{RectB});
  EXPECT_EQ(Host.Cursors, std::vector<TCursor>{crDefault});
  EXPECT_EQ(V.HoverAnchorIndex(), -1);
  EXPECT_EQ(V.LastAnchor(), "b"); // moving off anchors does not clear the remembered anchor

  // Off anchors, moving on: nothing more.
  Forget();
  V.MouseMove(0, 120, 50);
  EXPECT_EQ(Log, std::vector<std::string>{"move 120,50"});
  EXPECT_TRUE(Host.Invalidations.empty());
}

TEST_F(ControlTest, LeavingOverAnAnchorAndComingBack) {
  V.SetHover(true);
  SetText(TwoAnchors);
  V.MouseMove(0, 20, 5);
  Forget();

  // Leaving: repaint B without its hover look, HoverAnchorIndex -1,
  // OnMouseLeave only; the cursor stays the hand.
  V.MouseLeave();
  EXPECT_EQ(Log, std::vector<std::string>{"mouse leave"});
  EXPECT_EQ(Invalidated(), std::vector<TRect>{RectB});
  EXPECT_EQ(V.HoverAnchorIndex(), -1);
  EXPECT_EQ(V.Cursor(), crHandPoint);
  EXPECT_TRUE(Host.Cursors.empty());

  // Coming straight back onto the same anchor enters it again: the leave has
  // forgotten it, so the hover look returns and OnAnchorEnter is raised.
  Forget();
  V.MouseEnter();
  V.MouseMove(0, 21, 6);
  EXPECT_EQ(Log, (std::vector<std::string>{"mouse enter", "move 21,6", "enter b"}));
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{RectB, RectB}));
  EXPECT_EQ(V.HoverAnchorIndex(), 2);
}

TEST_F(ControlTest, AwayWithTheHandCursorThenOffAnchorsOrOntoAnotherAnchor) {
  V.SetHover(true);
  SetText(TwoAnchors);
  V.MouseMove(0, 5, 5);
  V.MouseLeave();
  Forget();
  // Back over the control outside anchors: as the move from A off anchors.
  V.MouseMove(0, 150, 50);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 150,50", "exit "}));
  EXPECT_EQ(Invalidated(), std::vector<TRect>{RectA});
  EXPECT_EQ(V.Cursor(), crDefault);

  V.MouseMove(0, 5, 5);
  V.MouseLeave();
  Forget();
  // Back straight onto B: as the move from A onto B.
  V.MouseMove(0, 20, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 20,5", "enter b"}));
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{RectB, RectA}));
}

TEST_F(ControlTest, TwoAnchorsWithTheSameHrefAreEnteredSeparately) {
  V.SetHover(true);
  SetText(R"(<A href="same">aa</A> <A href="same">bb</A>)");
  V.MouseMove(0, 5, 5);
  Forget();
  V.MouseMove(0, 20, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 20,5", "enter same"}));
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{RectB, RectA}));
}

TEST_F(ControlTest, WithoutHoverNothingIsInvalidatedButCursorAndEventsBehaveTheSame) {
  SetText(TwoAnchors);
  V.MouseMove(0, 5, 5);
  V.MouseMove(0, 20, 5);
  V.MouseMove(0, 100, 5);
  V.MouseMove(0, 5, 5);
  V.MouseLeave();
  EXPECT_TRUE(Host.Invalidations.empty());
  EXPECT_EQ(Log, (std::vector<std::string>{"move 5,5", "enter a", "move 20,5", "enter b", "move 100,5", "exit ",
                                           "move 5,5", "enter a", "mouse leave"}));
  EXPECT_EQ(Host.Cursors, (std::vector<TCursor>{crHandPoint, crDefault, crHandPoint}));
  EXPECT_EQ(Services.HintCancels, 0); // AnchorHint is off
}

TEST_F(ControlTest, AControlWithoutAParentInvalidatesNothing) {
  TVesket orphan;
  TRecordingHost host(orphan);
  std::vector<std::string> entered;
  orphan.OnAnchorEnter = [&](TObject *, const std::string &a) { entered.push_back(a); };
  orphan.SetBounds(0, 0, 200, 100);
  orphan.SetHover(true);
  orphan.HTMLText().Add(TwoAnchors);
  host.ClearRecords();
  orphan.MouseMove(0, 5, 5);
  orphan.MouseLeave();
  orphan.MouseMove(0, 20, 5);
  EXPECT_EQ(entered, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(host.Cursors, std::vector<TCursor>{crHandPoint});
  EXPECT_TRUE(host.Invalidations.empty());
}

TEST_F(ControlTest, AnAnchorWithAnEmptyHrefIsPlainTextToTheMouse) {
  V.SetHover(true);
  SetText(R"(<A href="">aa</A> <A>bb</A>)");
  V.MouseMove(0, 5, 5);
  V.MouseMove(0, 20, 5);
  V.MouseDown(mbLeft, 0, 5, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 5,5", "move 20,5", "down 0 5,5"}));
  EXPECT_TRUE(Host.Cursors.empty());
  EXPECT_TRUE(Host.Invalidations.empty());
  EXPECT_TRUE(Opener.Opened.empty());
}

TEST_F(ControlTest, AnAnchorWithoutItsClosingTagHasNoRectangle) {
  V.SetHover(true);
  SetText(R"(<A href="open">aa bb)");
  V.MouseMove(0, 5, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"move 5,5", "enter open"}));
  EXPECT_EQ(V.HoverAnchorIndex(), -1);
  EXPECT_EQ(Invalidated(), (std::vector<TRect>{NoRect, NoRect}));
  EXPECT_EQ(V.LastAnchorRect(), NoRect);
}

TEST_F(ControlTest, MouseDownOpensWebAndMailLinksAndHandsOthersToOnAnchorClick) {
  struct Case {
    const char *Href;
    bool Opened;  // reached the link opener
    bool Clicked; // reached OnAnchorClick
  } cases[] = {
      {"http://example.com/a?b=1&c", true, false},
      {"https://example.com", true, false},
      {"ftp://ftp.example.com", true, false},
      {"file:///tmp", true, false},
      {"mailto:someone@example.com", true, false},
      {"list", false, true},
      {"Mailto:someone@example.com", false, true}, // the search is case-sensitive
      {"see http://example.com", false, false},    // "://" inside: not ours to click, no scheme we open
      {"javascript://alert(1)", false, false},     // a scheme we do not open is ignored
      {"xmailto:x", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Href);
    SetText(std::string("<A href=\"") + c.Href + "\">aa</A>");
    Opener.Opened.clear();
    V.MouseDown(mbLeft, 0, 5, 5);
    EXPECT_EQ(Opener.Opened, c.Opened ? std::vector<std::string>{c.Href} : std::vector<std::string>{});
    const bool clicked = std::find(Log.begin(), Log.end(), std::string("click ") + c.Href) != Log.end();
    EXPECT_EQ(clicked, c.Clicked);
    EXPECT_EQ(Log.front(), "down 0 5,5"); // OnMouseDown first
  }
}

TEST_F(ControlTest, EveryMouseButtonActsOnAnchorsAndPressesOffAnchorsDoNothing) {
  SetText(TwoAnchors);
  V.MouseDown(mbRight, ssRight, 5, 5);
  V.MouseDown(mbMiddle, ssMiddle, 20, 5);
  V.MouseDown(mbLeft, ssLeft, 100, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"down 1 5,5", "click a", "down 2 20,5", "click b", "down 0 100,5"}));
}

TEST_F(ControlTest, HintShowsTheHrefTenPixelsRightAndAboveTheCursor) {
  V.SetHint("own hint");
  SetText(TwoAnchors);
  auto request = [&](TPoint client) {
    THintInfo info;
    info.HintControl = &V;
    info.CursorPos = client;
    info.HintPos = {client.X + Host.Origin.X, client.Y + Host.Origin.Y + 20};
    info.HintStr = V.Hint();
    EXPECT_EQ(V.HintShow(info), 0);
    return info;
  };
  THintInfo over = request({5, 6});
  EXPECT_EQ(over.HintStr, "own hint"); // AnchorHint off: the request is left alone
  V.SetAnchorHint(true);
  over = request({5, 6});
  EXPECT_EQ(over.HintStr, "a");
  EXPECT_EQ(over.HintPos, (TPoint{110 + 5 + 10, 220 + 6 - 10}));
  THintInfo off = request({100, 6});
  EXPECT_EQ(off.HintStr, "own hint");
  EXPECT_EQ(off.HintPos, (TPoint{210, 246}));
}

TEST_F(ControlTest, HandlersMayChangeTheTextWhileTheMouseHandlerFinishes) {
  V.SetHover(true);
  SetText(TwoAnchors);
  V.OnAnchorEnter = [this](TObject *, const std::string &a) {
    V.HTMLText().Clear();
    V.HTMLText().Add("entered " + a);
  };
  V.MouseMove(0, 5, 5);
  EXPECT_EQ(V.LastAnchor(), "a");
  EXPECT_EQ(V.LastAnchorRect(), RectA);
  EXPECT_EQ(V.GetMarkupText(), "entered a");
}

// --- Hit test against painting ------------------------------------------------

TEST_F(ControlTest, HitTestFindsAnchorsExactlyWherePaintDrewThem) {
  struct Case {
    TPanelBevel Outer, Inner;
    int BevelWidth, BorderWidth;
    TBorderStyle Style;
    TVAlignment VAlign;
  } cases[] = {
      {bvRaised, bvNone, 2, 0, bsNone, tvaTop},    {bvNone, bvNone, 1, 3, bsSingle, tvaTop},
      {bvNone, bvNone, 1, 0, bsNone, tvaCenter},   {bvLowered, bvRaised, 2, 1, bsSingle, tvaCenter},
      {bvRaised, bvNone, 1, 2, bsNone, tvaBottom},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Outer << c.Inner << c.BevelWidth << c.BorderWidth << c.Style << c.VAlign);
    V.SetBevelOuter(c.Outer);
    V.SetBevelInner(c.Inner);
    V.SetBevelWidth(c.BevelWidth);
    V.SetBorderWidth(c.BorderWidth);
    V.SetBorderStyle(c.Style);
    V.SetVAlignment(c.VAlign);
    SetText(R"(plain <A href="x">link</A> more)");
    Host.Paint();
    const TTraceOp *link = Drawn("link");
    ASSERT_NE(link, nullptr);
    const TRect cell = link->R;
    EXPECT_EQ(cell.Bottom - cell.Top, 13);
    // Inside the drawn cell (its top and bottom rows are outside the strict test).
    for (TPoint p : {TPoint{cell.Left, cell.Top + 1}, TPoint{cell.Right, cell.Bottom - 1},
                     TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2}}) {
      std::string anchor;
      TRect r{};
      V.GetAnchorAt(p.X, p.Y, r, anchor);
      EXPECT_EQ(anchor, "x") << p.X << "," << p.Y;
      EXPECT_EQ(r, cell);
      EXPECT_EQ(V.HoverAnchorIndex(), 1);
    }
    // Just outside it.
    for (TPoint p : {TPoint{cell.Left - 2, cell.Top + 5}, TPoint{cell.Right + 2, cell.Top + 5},
                     TPoint{cell.Left + 5, cell.Top}, TPoint{cell.Left + 5, cell.Bottom}}) {
      std::string anchor;
      TRect r{};
      V.GetAnchorAt(p.X, p.Y, r, anchor);
      EXPECT_EQ(anchor, "") << p.X << "," << p.Y;
      EXPECT_EQ(V.HoverAnchorIndex(), -1);
    }
  }
}

TEST_F(ControlTest, PaintDrawsTheHoveredAnchorWithTheHoverLook) {
  V.SetHover(true);
  V.SetHoverColor(clYellow);
  V.SetHoverFontColor(clRed);
  V.SetURLColor(clWhite);
  SetText(TwoAnchors);
  V.MouseMove(0, 20, 5);
  Host.Paint();
  const TTraceOp *a = Drawn("aa");
  const TTraceOp *b = Drawn("bb");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Color, clWhite);
  EXPECT_FALSE(a->Style & fsUnderline);
  EXPECT_EQ(b->Color, clRed);
  EXPECT_TRUE(b->Style & fsUnderline);
  EXPECT_EQ(b->Bg, std::optional<TColor>(clYellow));
}

// A host's keyboard anchor takes the hover look while the mouse hovers no
// anchor; the mouse's anchor wins. No focus frame is drawn either way.
TEST_F(ControlTest, TheKeyboardAnchorTakesTheHoverLookUnlessTheMouseHoversOne) {
  V.SetHover(true);
  V.SetHoverFontColor(clRed);
  V.SetURLColor(clWhite);
  SetText(TwoAnchors);
  EXPECT_EQ(V.KeyboardAnchor(), -1);
  struct TCase {
    int Keyboard;
    TPoint Mouse; // off the label's anchors at (100, 50)
    TColor A, B;
  };
  const TCase cases[] = {
      {-1, {100, 50}, clWhite, clWhite},
      {0, {100, 50}, clRed, clWhite},
      {1, {100, 50}, clWhite, clRed},
      {1, {5, 5}, clRed, clWhite},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Keyboard);
    V.SetKeyboardAnchor(c.Keyboard);
    V.MouseMove(0, c.Mouse.X, c.Mouse.Y);
    Host.Paint();
    ASSERT_TRUE(Drawn("aa") && Drawn("bb"));
    EXPECT_EQ(Drawn("aa")->Color, c.A);
    EXPECT_EQ(Drawn("bb")->Color, c.B);
    for (const TTraceOp &op : Host.Device.Trace.Ops())
      EXPECT_NE(op.Kind, TTraceOp::Focus);
  }
  // A change repaints the label; setting the same anchor again does not.
  Forget();
  V.SetKeyboardAnchor(0);
  EXPECT_EQ(Invalidated().size(), 1u);
  Forget();
  V.SetKeyboardAnchor(0);
  EXPECT_TRUE(Invalidated().empty());
}

TEST_F(ControlTest, AnchorClickDoesWhatAPressOnTheAnchorDoes) {
  V.AnchorClick("https://example.com/x");
  V.AnchorClick("mailto:someone@example.com");
  V.AnchorClick("feature");
  EXPECT_EQ(Opener.Opened, (std::vector<std::string>{"https://example.com/x", "mailto:someone@example.com"}));
  EXPECT_EQ(Log, std::vector<std::string>{"click feature"});
}

// --- Painting ------------------------------------------------------------------

TEST_F(ControlTest, LayoutRectangleInsetsForBevelsAndBorders) {
  struct Case {
    TPanelBevel Outer, Inner;
    int BevelWidth, BorderWidth;
    TBorderStyle Style;
    int Inset;
  } cases[] = {
      {bvNone, bvNone, 1, 0, bsNone, 0},       {bvRaised, bvNone, 2, 0, bsNone, 4},
      {bvLowered, bvLowered, 1, 0, bsNone, 3}, {bvNone, bvRaised, 3, 0, bsNone, 6},
      {bvNone, bvNone, 1, 3, bsNone, 3},       {bvNone, bvNone, 1, 3, bsSingle, 6},
      {bvNone, bvNone, 1, 0, bsSingle, 0},     {bvRaised, bvLowered, 2, 1, bsSingle, 8},
  };
  SetText("x");
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected inset " << c.Inset);
    V.SetBevelOuter(c.Outer);
    V.SetBevelInner(c.Inner);
    V.SetBevelWidth(c.BevelWidth);
    V.SetBorderWidth(c.BorderWidth);
    V.SetBorderStyle(c.Style);
    EXPECT_EQ(V.FrameInset(), c.Inset);
    EXPECT_EQ(V.LayoutRect(), Rect(c.Inset, c.Inset, 200 - c.Inset, 100 - c.Inset));
    Host.Paint();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->R.Left, c.Inset + 1);
    EXPECT_EQ(Texts()[0]->R.Top, c.Inset);
  }
}

TEST_F(ControlTest, PaintFillsFramesAndOutlines) {
  Form.SetColor(clTeal); // the label takes it (ParentColor)
  EXPECT_EQ(V.Color(), clTeal);
  V.SetBevelOuter(bvLowered);
  V.SetBorderWidth(3);
  V.SetBorderStyle(bsSingle);
  SetText("x");
  const TTrace &trace = Host.Paint();
  ASSERT_FALSE(trace.Ops().empty());
  // The background, then the lowered bevel: shadow on the left and top edges,
  // highlight on the right and bottom ones.
  EXPECT_EQ(trace.Ops()[0].Kind, TTraceOp::Rect);
  EXPECT_EQ(trace.Ops()[0].R, Rect(0, 0, 200, 100));
  EXPECT_EQ(trace.Ops()[0].Bg, std::optional<TColor>(clTeal));
  std::vector<const TTraceOp *> lines;
  const TTraceOp *outline = nullptr;
  for (const TTraceOp &op : trace.Ops()) {
    if (op.Kind == TTraceOp::Line)
      lines.push_back(&op);
    if (op.Kind == TTraceOp::Rect && op.Pen)
      outline = &op;
  }
  ASSERT_EQ(lines.size(), 4u * 4u); // one bevel ring and three band rings, four edges each
  EXPECT_EQ(lines[0]->Color, clBtnShadow);
  EXPECT_EQ(lines[0]->From, (TPoint{0, 99}));
  EXPECT_EQ(lines[0]->To, (TPoint{0, 0}));
  EXPECT_EQ(lines[1]->Color, clBtnShadow);
  EXPECT_EQ(lines[1]->To, (TPoint{199, 0}));
  EXPECT_EQ(lines[2]->Color, clBtnHighlight);
  EXPECT_EQ(lines[3]->Color, clBtnHighlight);
  for (std::size_t i = 4; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]->Color, clTeal); // the border band in the control's colour
  // The black outline with a pen as wide as the border, its brush clear.
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->R, Rect(4, 4, 196, 96));
  EXPECT_EQ(*outline->Pen, clBlack);
  EXPECT_EQ(outline->Width, 3);
  EXPECT_FALSE(outline->Bg.has_value());
  EXPECT_EQ(Texts()[0]->R.Left, 1 + 1 + 3 + 1 + 3); // bevel, band, bevel once more, outline
}

TEST_F(ControlTest, TransparentLabelFillsNothingAndDisabledTextIsShadowed) {
  V.SetTransparent(true);
  SetText(R"(grey <FONT color="clRed">red</FONT>)");
  V.SetEnabled(false);
  const TTrace &trace = Host.Paint();
  for (const TTraceOp &op : trace.Ops())
    EXPECT_NE(op.Kind, TTraceOp::Rect);
  ASSERT_TRUE(Drawn("grey") && Drawn("red"));
  EXPECT_EQ(Drawn("grey")->Color, clBtnShadow);
  EXPECT_EQ(Drawn("red")->Color, clRed);
  V.SetEnabled(true);
  Host.Paint();
  EXPECT_EQ(Drawn("grey")->Color, clWindowText);
}

TEST_F(ControlTest, LinesAreJoinedWithoutSeparatorAndTheCaptionIsNeverDrawn) {
  V.HTMLText().Add("ab");
  V.HTMLText().Add("cd");
  V.SetCaption("caption");
  EXPECT_EQ(V.GetMarkupText(), "abcd");
  Host.Paint();
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0]->Str, "abcd");
  EXPECT_EQ(V.Caption(), "");

  V.BeginLoading();
  V.SetCaption("loaded caption");
  V.EndLoading();
  EXPECT_EQ(V.Caption(), "");
}

TEST_F(ControlTest, AutoSizingFollowsAlign) {
  struct Case {
    TAlign Align;
    TRect Bounds; // after two paints
  } cases[] = {
      {alNone, Rect(10, 20, 10 + 6 * 11 + 6, 20 + 13 + 6)}, // both, and "aaa bbbb cc" is not wrapped
      {alTop, Rect(0, 0, 400, 13 + 6)},
      {alBottom, Rect(0, 300 - 19, 400, 300)},
      {alLeft, Rect(0, 0, 72, 300)},
      {alRight, Rect(400 - 72, 0, 400, 300)},
      {alClient, Rect(0, 0, 400, 300)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Align);
    TVesket label(&Form);
    TRecordingHost host(label);
    label.SetParent(&Form);
    label.SetBounds(10, 20, 40, 40);
    label.SetAlign(c.Align);
    label.HTMLText().Add("aaa bbbb cc");
    label.SetAutoSizing(true);
    host.Paint();
    host.Paint();
    EXPECT_EQ(label.BoundsRect(), c.Bounds);
    ASSERT_EQ(host.Device.Trace.Texts().size(), 3u);
    EXPECT_EQ(host.Device.Trace.Texts()[2]->R.Top, 0); // one line
    // A further paint measures the same extent and changes nothing.
    host.ClearRecords();
    host.Paint();
    EXPECT_EQ(host.BoundsChanges, 0);
  }
}

TEST_F(ControlTest, SwitchingAutoSizingOnStartsFromSixPixels) {
  V.SetAlign(alLeft);
  SetText("abc");
  V.SetAutoSizing(true);
  EXPECT_EQ(V.Width(), 6);
  ASSERT_FALSE(Host.Invalidations.empty());
  Host.Paint();
  EXPECT_EQ(V.Width(), 3 * 6 + 6);

  // An empty text: 6 wide and one line plus 6 high.
  V.SetAlign(alNone);
  V.HTMLText().Clear();
  Host.Paint();
  EXPECT_EQ(V.Width(), 6);
  EXPECT_EQ(V.Height(), 13 + 6);
}

TEST_F(ControlTest, VerticalAlignment) {
  struct Case {
    TVAlignment VAlign;
    int Height;
    TBorderStyle Style;
    int BorderWidth;
    int Top; // of the drawn text
  } cases[] = {
      {tvaTop, 100, bsNone, 0, 0},
      {tvaCenter, 100, bsNone, 0, (100 - 13) / 2},
      {tvaBottom, 100, bsNone, 0, 100 - 13},
      {tvaBottom, 13, bsNone, 0, 0},   // as tall as the control: from the top
      {tvaCenter, 10, bsNone, 0, 0},   // taller
      {tvaCenter, 14, bsSingle, 1, 0}, // rectangle 10 high, difference -3, two pixels above it
      {tvaBottom, 100, bsSingle, 2, 100 - 4 - 13},
  };
  SetText("x");
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.VAlign << " height " << c.Height);
    V.SetVAlignment(c.VAlign);
    V.SetHeight(c.Height);
    V.SetBorderStyle(c.Style);
    V.SetBorderWidth(c.BorderWidth);
    Host.Paint();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->R.Top, c.Top);
  }
}

TEST_F(ControlTest, AutoSizingWithCentreOrBottomKeepsTheTextInside) {
  for (TVAlignment valign : {tvaCenter, tvaBottom}) {
    SCOPED_TRACE(valign);
    V.SetAutoSizing(false);
    V.SetBounds(10, 20, 200, 100);
    V.SetVAlignment(valign);
    SetText("x");
    V.SetAutoSizing(true);
    Host.Paint();
    Host.Paint();
    ASSERT_EQ(V.Height(), 19);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->R.Top, valign == tvaCenter ? 3 : 6);
    EXPECT_LE(Texts()[0]->R.Bottom, V.Height());
    // The hit test lays the text out in the same place.
    SetText(R"(<A href="h">x</A>)");
    Host.Paint();
    std::string anchor;
    TRect r{};
    V.GetAnchorAt(2, Texts()[0]->R.Top + 6, r, anchor);
    EXPECT_EQ(anchor, "h");
  }
}

TEST_F(ControlTest, WhichSettersRepaint) {
  struct Case {
    const char *Name;
    std::function<void()> SetToCurrent;
    bool Repaints;
  } cases[] = {
      {"AnchorHint", [&] { V.SetAnchorHint(V.AnchorHint()); }, false},
      {"URLColor", [&] { V.SetURLColor(V.URLColor()); }, false},
      {"VAlignment", [&] { V.SetVAlignment(V.VAlignment()); }, false},
      {"AutoSizing", [&] { V.SetAutoSizing(V.AutoSizing()); }, true},
      {"BevelInner", [&] { V.SetBevelInner(V.BevelInner()); }, true},
      {"BevelOuter", [&] { V.SetBevelOuter(V.BevelOuter()); }, true},
      {"BevelWidth", [&] { V.SetBevelWidth(V.BevelWidth()); }, true},
      {"BorderWidth", [&] { V.SetBorderWidth(V.BorderWidth()); }, true},
      {"BorderStyle", [&] { V.SetBorderStyle(V.BorderStyle()); }, true},
      {"Hover", [&] { V.SetHover(V.Hover()); }, true},
      {"HoverColor", [&] { V.SetHoverColor(V.HoverColor()); }, true},
      {"HoverFontColor", [&] { V.SetHoverFontColor(V.HoverFontColor()); }, true},
      {"Images", [&] { V.SetImages(V.Images()); }, true},
      {"ShadowColor", [&] { V.SetShadowColor(V.ShadowColor()); }, true},
      {"ShadowOffset", [&] { V.SetShadowOffset(V.ShadowOffset()); }, true},
      {"HTMLText unassigned", [&] { V.SetHTMLText(nullptr); }, true},
      {"URLColor changed", [&] { V.SetURLColor(clRed); }, true},
      {"VAlignment changed", [&] { V.SetVAlignment(tvaBottom); }, true},
  };
  SetText("x");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Host.ClearRecords();
    c.SetToCurrent();
    EXPECT_EQ(!Host.Invalidations.empty(), c.Repaints);
    for (const auto &i : Host.Invalidations) {
      EXPECT_EQ(i.R, V.ClientRect());
      EXPECT_TRUE(i.Erase);
    }
  }
  EXPECT_EQ(V.GetMarkupText(), "x"); // an unassigned HTMLText keeps the lines
}

TEST_F(ControlTest, HTMLTextChangesEmptyThePictureCacheAndRepaint) {
  TStringList source;
  source.Add("one");
  source.Add("two");
  V.PictureCache().AddPicture();
  V.PictureCache().AddPicture();
  Forget();
  V.SetHTMLText(&source);
  EXPECT_EQ(V.GetMarkupText(), "onetwo");
  EXPECT_EQ(V.PictureCache().Count(), 0);
  EXPECT_EQ(Host.Invalidations.size(), 2u); // the change notification, then HTMLTextAssigned
  source.Clear();
  EXPECT_EQ(V.GetMarkupText(), "onetwo"); // a copy, not a reference

  for (auto change : std::vector<std::function<void()>>{
           [&] { V.HTMLText().Add("x"); }, [&] { V.HTMLText().Delete(0); }, [&] { V.HTMLText().Put(0, "y"); },
           [&] { V.HTMLText().Insert(0, "z"); }, [&] { V.HTMLText().Clear(); }}) {
    V.PictureCache().AddPicture();
    Host.ClearRecords();
    change();
    EXPECT_EQ(V.PictureCache().Count(), 0);
    EXPECT_EQ(Host.Invalidations.size(), 1u);
  }
}

TEST_F(ControlTest, AnImageListDestroyedWhileReferencedIsForgottenWithoutRepaint) {
  auto list = std::make_unique<TImageList>(16, 16);
  V.SetImages(list.get());
  SetText(R"(<IMG src="idx:0"> text)");
  Host.Paint();
  Host.ClearRecords();
  list.reset();
  EXPECT_EQ(V.Images(), nullptr);
  EXPECT_TRUE(Host.Invalidations.empty());
  Host.Paint(); // draws without the list
  EXPECT_NE(Drawn("text"), nullptr);

  // A control destroyed before its image list leaves nothing behind in the list.
  TImageList longLived(16, 16);
  {
    TVesket shortLived;
    shortLived.SetImages(&longLived);
    shortLived.SetImages(&longLived); // the same list twice is observed once
  }
  longLived.Clear(); // would reach the destroyed control if it still observed the list
}

TEST_F(ControlTest, RenderLabelTextNeverDrawsAFocusRectangle) {
  std::string hitHref, plainText, focusedHref;
  int extentX = 0, extentY = 0, linkCount = 0, hitIndex = -1;
  TRect hitRect{};
  Host.Device.Trace.Clear();
  V.RenderLabelText(Host.Canvas, R"(<A href="f">focus</A>)", Rect(0, 0, 200, 100), nullptr, -1, -1, 0, -1, 2, false,
                    false, false, false, false, false, 1.0, clBlue, clNone, clNone, clGray, hitHref, plainText,
                    focusedHref, extentX, extentY, linkCount, hitIndex, hitRect);
  for (const TTraceOp &op : Host.Device.Trace.Ops())
    EXPECT_NE(op.Kind, TTraceOp::Focus);
  EXPECT_EQ(focusedHref, "");
  EXPECT_EQ(linkCount, 1);
}

namespace {
// Counts the engine calls and can fail like a picture that does not decode.
class CountingVesket : public TVesket {
public:
  using TVesket::TVesket;
  int Calls = 0;
  std::vector<bool> Probes;
  bool Fail = false;
  bool RenderLabelText(TCanvas &Canvas, std::string Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                       int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly,
                       bool ScaleImages, bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale,
                       TColor URLColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                       std::string &HitHref, std::string &PlainText, std::string &FocusedHref, int &ExtentX,
                       int &ExtentY, int &LinkCount, int &HitIndex, TRect &HitRect) override {
    ++Calls;
    Probes.push_back(ProbeOnly);
    if (Fail)
      throw Exception("Could not load image");
    return TVesket::RenderLabelText(Canvas, Text, Bounds, Images, HitX, HitY, FocusedIndex, HoverIndex, ShadowOffset,
                                    ProbeOnly, SizeOnly, ScaleImages, KeepColors, BlinkVisible, HoverOnly, ImageScale,
                                    URLColor, HoverColor, HoverFontColor, ShadowColor, HitHref, PlainText, FocusedHref,
                                    ExtentX, ExtentY, LinkCount, HitIndex, HitRect);
  }
};
} // namespace

TEST_F(ControlTest, PaintAndHitTestReachTheEngineOnlyThroughRenderLabelText) {
  CountingVesket c;
  TRecordingHost host(c);
  c.SetBounds(0, 0, 100, 50);
  c.HTMLText().Add("x");
  host.Paint();
  EXPECT_EQ(c.Probes, std::vector<bool>{false});
  c.SetVAlignment(tvaCenter);
  c.Probes.clear();
  host.Paint();
  EXPECT_EQ(c.Probes, (std::vector<bool>{true, false})); // measure, then draw
  c.Probes.clear();
  c.MouseMove(0, 5, 5);
  EXPECT_EQ(c.Probes, (std::vector<bool>{true, true})); // measure for the offset, then probe
}

TEST_F(ControlTest, AnEngineFailureEndsPaintAndReachesTheApplicationOnce) {
  CountingVesket c;
  TRecordingHost host(c);
  c.SetBounds(0, 0, 100, 50);
  c.HTMLText().Add("x");
  c.Fail = true;
  EXPECT_THROW(host.Paint(), Exception); // the control does not catch it
  EXPECT_FALSE(c.Painting());            // and is left ready for the next paint
  try {
    c.MouseMove(0, 1, 1);
  } catch (...) {
    Application().HandleException(&c);
  }
  EXPECT_EQ(Services.Messages, std::vector<std::string>{"Could not load image"});

  // With OnException assigned the handler gets it instead.
  std::vector<std::string> handled;
  Application().OnException = [&](TObject *sender, const std::exception &e) {
    handled.push_back(std::string(sender == &c ? "c: " : "?: ") + e.what());
  };
  try {
    host.Paint();
  } catch (...) {
    Application().HandleException(&c);
  }
  Application().OnException = nullptr;
  EXPECT_EQ(handled, std::vector<std::string>{"c: Could not load image"});
  EXPECT_EQ(Services.Messages.size(), 1u);
}

// A picture that does not decode: the first paint (or mouse move) that loads
// it fails once, the cache keeps the failed picture, and the label draws
// without it until its text changes.
TEST_F(ControlTest, APictureThatDoesNotDecodeFailsOncePerText) {
  vesket::testing::TPictureServices pictures;
  pictures.Resources->Add("BAD", {'j', 'u', 'n', 'k'});
  SetText(R"(before <IMG src="res://BAD"> after)");
  auto paint = [&] {
    try {
      Host.Paint();
    } catch (...) {
      Application().HandleException(&V);
    }
  };
  paint();
  EXPECT_EQ(Services.Messages, std::vector<std::string>{"Could not load image. Invalid format"});
  paint();
  V.MouseMove(0, 5, 5);
  EXPECT_EQ(Services.Messages.size(), 1u);
  ASSERT_NE(Drawn("after"), nullptr);
  EXPECT_EQ(V.PictureCache().Count(), 1);

  // A new text loads its pictures again; here the mouse is the first to meet it.
  V.HTMLText().Add(" more");
  EXPECT_EQ(V.PictureCache().Count(), 0);
  try {
    V.MouseMove(0, 5, 5);
  } catch (...) {
    Application().HandleException(&V);
  }
  paint();
  EXPECT_EQ(Services.Messages.size(), 2u);
  EXPECT_NE(Drawn("more"), nullptr);
  EXPECT_EQ(pictures.Decoder->Calls, 2);
}

// A picture file too large to read is reported once for the text, whatever
// the paints, mouse moves and spellings of its name; nothing raises and the
// rest of the text is drawn.
TEST_F(ControlTest, APictureFileTooLargeIsReportedOncePerText) {
  vesket::testing::TPictureServices pictures;
  vesket::testing::TTempDir dir;
  const std::string huge = dir.Sparse("huge.gif", 3ull << 30);
  SetText("before <IMG src=\"file://" + huge + "\"><IMG src=\"FILE://" + huge + "\"> after");
  EXPECT_NO_THROW(Host.Paint());
  EXPECT_NO_THROW(Host.Paint());
  EXPECT_NO_THROW(V.MouseMove(0, 5, 5));
  EXPECT_EQ(Services.Messages,
            std::vector<std::string>{"Picture file too large: \"" + huge + "\" holds more than 68157440 bytes"});
  EXPECT_NE(Drawn("before "), nullptr);
  EXPECT_NE(Drawn("after"), nullptr);
  EXPECT_EQ(pictures.Decoder->Calls, 0);
}

TEST_F(ControlTest, BlinkingRunsATimerOnlyWhileTheMarkupHoldsABlinkTag) {
  SetText("plain");
  EXPECT_TRUE(Host.Timers.empty());
  EXPECT_FALSE(V.Blinking());

  SetText("a <blink>b</blink>");
  ASSERT_EQ(Host.Timers.size(), 1u);
  const int id = Host.Timers.begin()->first;
  EXPECT_EQ(Host.Timers.begin()->second.Interval, TVesket::BlinkInterval);
  Host.Paint();
  ASSERT_NE(Drawn("b"), nullptr);
  EXPECT_EQ(Drawn("b")->Color, clWindowText); // shown first

  Host.ClearRecords();
  ASSERT_TRUE(Host.FireTimer(id));
  EXPECT_FALSE(V.BlinkVisible());
  EXPECT_EQ(Invalidated(), std::vector<TRect>{V.ClientRect()});
  Host.Paint();
  EXPECT_EQ(Drawn("b")->Color, V.Color()); // hidden: drawn in the background colour
  EXPECT_EQ(Drawn("a")->Color, clWindowText);
  Host.FireTimer(id);
  Host.Paint();
  EXPECT_EQ(Drawn("b")->Color, clWindowText);

  SetText("no more");
  EXPECT_TRUE(Host.Timers.empty());
  EXPECT_TRUE(V.BlinkVisible());

  // Without a host no timer runs; attaching one starts it, detaching stops it.
  TVesket hostless;
  hostless.HTMLText().Add("<BLINK>x");
  EXPECT_FALSE(hostless.Blinking());
  {
    TRecordingHost late(hostless);
    EXPECT_TRUE(hostless.Blinking());
    EXPECT_EQ(late.Timers.size(), 1u);
  }
  EXPECT_FALSE(hostless.Blinking());
}

TEST_F(ControlTest, TextExtentMeasuresTheWholeTextInsideTheFrames) {
  V.SetBorderWidth(2);
  SetText("aaa bbb ccc");
  EXPECT_EQ(V.TextExtent(1000), (TSize{66, 13}));
  // Frames of 2, the line's first pixel, and room for "aaa bbb ": "ccc" wraps.
  const TSize narrow = V.TextExtent(2 + 1 + 8 * 6 + 2);
  EXPECT_EQ(narrow, (TSize{42, 26}));
}

// --- Platform pieces -------------------------------------------------------------

TEST(StringListTest, EveryChangeNotifiesOnceAndBatchesNotifyAtTheEnd) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject *) { ++changing; };
  list.OnChange = [&](TObject *s) {
    EXPECT_EQ(s, &list);
    ++changed;
  };
  list.Add("a");
  list.Insert(0, "b");
  list.Put(1, "c");
  list.Delete(0);
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(changing, 4);
  list.Clear();
  list.Clear(); // an empty list does not change
  EXPECT_EQ(changed, 5);
  list.BeginUpdate();
  list.Add("x");
  list.Add("y");
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changed, 5);
  list.EndUpdate();
  EXPECT_EQ(changed, 6);
  list.Assign(list); // assigning always notifies once
  EXPECT_EQ(changed, 7);
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"y"});
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_THROW(list.Insert(3, "z"), EListError);
  EXPECT_EQ(changed, 7);

  list.SetText("one\r\ntwo\rthree\nfour\n");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(list.Text(), "one\ntwo\nthree\nfour\n");
  EXPECT_EQ(list.IndexOf("three"), 2);
  EXPECT_EQ(list.IndexOf("THREE"), -1);
}

namespace {
class Watcher : public TComponent {
public:
  using TComponent::TComponent;
  std::vector<std::pair<TComponent *, TOperation>> Heard;
  void Notification(TComponent *c, TOperation op) override {
    Heard.push_back({c, op});
    TComponent::Notification(c, op);
  }
};
} // namespace

TEST(ComponentTest, RemovalReachesTheOwnersComponentsAndFreeNotificationPartners) {
  Watcher owner;
  Watcher sibling(&owner);
  Watcher stranger;
  auto doomed = std::make_unique<Watcher>(&owner);
  TComponent *doomedPtr = doomed.get();
  EXPECT_EQ(owner.ComponentCount(), 2);
  doomed->FreeNotification(&stranger);
  sibling.Heard.clear();
  doomed.reset();
  EXPECT_EQ(owner.ComponentCount(), 1);
  ASSERT_EQ(sibling.Heard.size(), 1u);
  EXPECT_EQ(sibling.Heard[0].first, doomedPtr);
  EXPECT_EQ(sibling.Heard[0].second, opRemove);
  ASSERT_EQ(stranger.Heard.size(), 1u);
  EXPECT_EQ(stranger.Heard[0].first, doomedPtr);

  // A pair ends with either side: the stranger goes first here, and the
  // sibling's later destruction reaches nobody.
  {
    Watcher shortLived;
    sibling.FreeNotification(&shortLived);
  }
  stranger.Heard.clear();
  auto other = std::make_unique<Watcher>();
  other->FreeNotification(&stranger);
  other->RemoveFreeNotification(&stranger);
  other.reset();
  EXPECT_TRUE(stranger.Heard.empty());
}

TEST(ComponentTest, AControlForgetsAPopupMenuThatGoesAway) {
  TVesket label;
  {
    TComponent menu;
    label.SetPopupMenu(&menu);
    EXPECT_EQ(label.PopupMenu(), &menu);
  }
  EXPECT_EQ(label.PopupMenu(), nullptr);
}

TEST(WinControlTest, ChildrenFollowTheParentsColourFontAndShowHint) {
  TWinControl form;
  TVesket a, b;
  TFont big;
  big.SetHeight(-20);
  form.SetFont(big);
  form.SetColor(clAqua);
  form.SetShowHint(true);
  a.SetParent(&form);
  b.SetColor(clRed); // own colour: ParentColor off
  b.SetParent(&form);
  EXPECT_EQ(a.Color(), clAqua);
  EXPECT_EQ(a.Font().Height(), -20);
  EXPECT_TRUE(a.ShowHint());
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_FALSE(b.ParentColor());
  form.SetColor(clLime);
  EXPECT_EQ(a.Color(), clLime);
  EXPECT_EQ(b.Color(), clRed);
  b.SetParentColor(true);
  EXPECT_EQ(b.Color(), clLime);
  EXPECT_EQ(form.ControlCount(), 2);
  b.SetParent(nullptr);
  EXPECT_EQ(form.ControlCount(), 1);
}

TEST(WinControlTest, DockingFollowsAlignAndTheParentsSize) {
  TWinControl form;
  form.SetBounds(0, 0, 300, 200);
  TLabel top, left, client, bottom;
  for (TLabel *l : {&top, &left, &client, &bottom}) {
    l->SetAutoSize(false);
    l->SetBounds(5, 5, 30, 20);
    l->SetParent(&form);
  }
  client.SetAlign(alClient);
  top.SetAlign(alTop);
  left.SetAlign(alLeft);
  bottom.SetAlign(alBottom);
  EXPECT_EQ(top.BoundsRect(), Rect(0, 0, 300, 20));
  EXPECT_EQ(bottom.BoundsRect(), Rect(0, 180, 300, 200));
  EXPECT_EQ(left.BoundsRect(), Rect(0, 20, 30, 180));
  EXPECT_EQ(client.BoundsRect(), Rect(30, 20, 300, 180));
  form.SetBounds(0, 0, 400, 300);
  EXPECT_EQ(client.BoundsRect(), Rect(30, 20, 400, 280));
  top.SetHeight(50); // a docked control that changes its height docks again
  EXPECT_EQ(client.BoundsRect(), Rect(30, 50, 400, 280));
  top.SetVisible(false);
  EXPECT_EQ(client.BoundsRect(), Rect(30, 0, 400, 280));
}

TEST(LabelTest, CaptionSizingAndDisabledDrawing) {
  TWinControl form;
  TLabel label;
  TRecordingHost host(label);
  label.SetParent(&form);
  label.SetCaption("Hello");
  EXPECT_EQ(label.Width(), 30);
  EXPECT_EQ(label.Height(), 13);
  label.SetEnabled(false);
  const TTrace &trace = host.Paint();
  const auto texts = trace.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Color, clBtnHighlight);
  EXPECT_EQ(texts[0]->R.Left, 1);
  EXPECT_EQ(texts[1]->Color, clBtnShadow);
  EXPECT_EQ(texts[1]->R.Left, 0);
  int clicks = 0;
  label.OnClick = [&](TObject *) { ++clicks; };
  label.Click();
  EXPECT_EQ(clicks, 1);
}

TEST(Frame3DTest, ShrinksByTheWidthAndStopsDrawingWhenNothingIsLeft) {
  TFixedDevice device;
  TCanvas canvas(device);
  TRect r = Rect(0, 0, 10, 6);
  Frame3D(canvas, r, clRed, clBlue, 0);
  EXPECT_EQ(r, Rect(0, 0, 10, 6));
  EXPECT_TRUE(device.Trace.Ops().empty());
  Frame3D(canvas, r, clRed, clBlue, 1);
  EXPECT_EQ(r, Rect(1, 1, 9, 5));
  ASSERT_EQ(device.Trace.Ops().size(), 4u);
  // Left edge up from the bottom row, top edge to the right: the top colour.
  EXPECT_EQ(device.Trace.Ops()[0].From, (TPoint{0, 5}));
  EXPECT_EQ(device.Trace.Ops()[1].To, (TPoint{9, 0}));
  EXPECT_EQ(device.Trace.Ops()[1].Color, clRed);
  EXPECT_EQ(device.Trace.Ops()[3].To, (TPoint{-1, 5}));
  EXPECT_EQ(device.Trace.Ops()[3].Color, clBlue);
  // A width far beyond the rectangle draws the few rings there is room for
  // and returns at once.
  device.Trace.Clear();
  Frame3D(canvas, r, clRed, clBlue, 2147483647);
  EXPECT_EQ(device.Trace.Ops().size(), 2u * 4u);
}
