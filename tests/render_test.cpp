// The engine entry: lines, extents, the bottom of the bounds, the modes, and
// what the canvas looks like afterwards.

#include "engine_fixture.h"

using namespace vesket;
using namespace vesket::test;

class RenderTest : public EngineTest {};

TEST_F(RenderTest, EmptyTextDrawsNothingAndIsOneLineHigh) {
  Canvas.Brush().SetColor(clYellow);
  TRenderOptions o;
  o.HitHref = "kept";
  o.HitRect = Rect(1, 2, 3, 4);
  const TRenderResult r = Run("", Rect(0, 0, 100, 100), o);
  EXPECT_TRUE(Device.Trace.Ops().empty());
  EXPECT_EQ(r.ExtentX, 0);
  EXPECT_EQ(r.ExtentY, 13);
  EXPECT_FALSE(r.Result);
  EXPECT_EQ(r.HitIndex, -1);
  EXPECT_EQ(r.LinkCount, 0);
  EXPECT_EQ(r.PlainText, "");
  EXPECT_EQ(r.FocusedHref, "");
  EXPECT_EQ(r.HitHref, "kept");
  EXPECT_EQ(r.HitRect, Rect(1, 2, 3, 4));
  EXPECT_EQ(Canvas.Brush().Color(), clYellow);
  EXPECT_EQ(Canvas.BkMode(), TRANSPARENT);
}

TEST_F(RenderTest, OutputsAreResetOnEntry) {
  std::string hitHref = "h", plain = "p", focused = "f";
  int extentX = 9, extentY = 9, linkCount = 9, hitIndex = 9;
  TRect hitRect = Rect(5, 5, 5, 5);
  RenderMarkup(Canvas, "ab", Rect(0, 0, 100, 100), nullptr, -1, -1, -1, -1, 2, false, false, false, false, false, false,
               1.0, clBlue, clNone, clNone, clGray, hitHref, plain, focused, extentX, extentY, linkCount, hitIndex,
               hitRect, nullptr);
  EXPECT_EQ(plain, "ab");
  EXPECT_EQ(focused, "");
  EXPECT_EQ(extentX, 12);
  EXPECT_EQ(extentY, 13);
  EXPECT_EQ(linkCount, 0);
  EXPECT_EQ(hitIndex, -1);
  EXPECT_EQ(hitHref, "h");
  EXPECT_EQ(hitRect, Rect(5, 5, 5, 5));
}

TEST_F(RenderTest, TextIsDrawnWithoutBackgroundAndTheCanvasIsPutBack) {
  Canvas.Brush().SetColor(clYellow);
  Canvas.Font().SetColor(clRed);
  Canvas.Font().SetStyle(fsItalic);
  const std::uint64_t revisionBefore = Canvas.Font().Revision();
  Run("one two", Rect(10, 20, 200, 100));
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_FALSE(texts[0]->Bg.has_value());
  EXPECT_EQ(texts[0]->Color, clRed);
  EXPECT_EQ(texts[0]->Style, fsItalic);
  EXPECT_EQ(texts[0]->R, Rect(11, 20, 35, 33)); // one pixel right of Left
  EXPECT_EQ(Canvas.Brush().Color(), clYellow);
  EXPECT_EQ(Canvas.Brush().Style(), bsSolid);
  EXPECT_EQ(Canvas.Font().Color(), clRed);
  EXPECT_EQ(Canvas.Font().Style(), fsItalic);
  EXPECT_EQ(Canvas.Font().Revision(), revisionBefore); // never changed, so no new font
}

TEST_F(RenderTest, LayoutStopsAfterTheLineThatEndsBelowTheBounds) {
  // Lines 13 high, one word a line.
  struct Case {
    int Bottom;
    int Lines;
  } cases[] = {
      {25, 2},                  // the second line ends at 26 > 25: stop after it
      {26, 3},                  // a line may start exactly at the bottom
      {27, 3}, {39, 4}, {0, 1}, // the first line is always laid out
      {-5, 1},
  };
  for (const Case &c : cases) {
    const TRenderResult r = Run("aaaaa bbbbb ccccc ddddd eeeee", Rect(0, 0, 40, c.Bottom));
    EXPECT_EQ(Texts().size(), static_cast<std::size_t>(c.Lines)) << "bottom " << c.Bottom;
    EXPECT_EQ(r.ExtentY, 13 * c.Lines) << "bottom " << c.Bottom;
  }
}

TEST_F(RenderTest, SizeOnlyMeasuresEverythingAndDrawsNothing) {
  TRenderOptions o;
  o.SizeOnly = true;
  const TRenderResult r = Run("aaaaa bbbbb ccccc ddddd eeeee", Rect(0, 0, 40, 10), o);
  EXPECT_TRUE(Device.Trace.Ops().empty());
  EXPECT_EQ(r.ExtentY, 65);
  EXPECT_EQ(r.ExtentX, 30);
  EXPECT_FALSE(r.Result);
  EXPECT_EQ(r.PlainText, "aaaaa bbbbb ccccc ddddd eeeee");
}

TEST_F(RenderTest, ProbeOnlyDrawsNothing) {
  TRenderOptions o;
  o.ProbeOnly = true;
  o.HitX = 5;
  o.HitY = 5;
  const TRenderResult r = Run("plain words only", Rect(0, 0, 300, 100), o);
  EXPECT_TRUE(Device.Trace.Ops().empty());
  EXPECT_FALSE(r.Result); // no anchor under the point
  EXPECT_EQ(r.ExtentX, 96);
}

TEST_F(RenderTest, BoldTextIsWiderOnTheFixedDevice) {
  Canvas.Font().SetStyle(fsBold);
  EXPECT_EQ(Run("abc", Rect(0, 0, 300, 100)).ExtentX, 21);
  Canvas.Font().SetStyle(0);
  Canvas.Font().SetSize(10); // 13 pixels: 7 wide, 16 high
  const TRenderResult r = Run("abc", Rect(0, 0, 300, 100));
  EXPECT_EQ(r.ExtentX, 21);
  EXPECT_EQ(r.ExtentY, 16);
}

TEST_F(RenderTest, LongMarkupStaysLinear) {
  // Not a timing test: a large input must simply finish and keep every word.
  std::string markup;
  for (int i = 0; i < 20000; ++i)
    markup += (i % 7 == 0) ? "<#g> " : "word ";
  const TRenderResult r = Run(markup, Rect(0, 0, 600, 100), [] {
    TRenderOptions o;
    o.SizeOnly = true;
    return o;
  }());
  EXPECT_EQ(r.PlainText.size(), markup.size() - 2 * ((20000 + 6) / 7));
}
