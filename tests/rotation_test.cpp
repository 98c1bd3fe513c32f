// Rotated text: only the glyphs turn, the layout stays, and the canvas's font
// bookkeeping ends clean whatever the markup does with <R and </R.

#include "engine_fixture.h"

#include <algorithm>
#include <stdexcept>

using namespace vesket;
using namespace vesket::test;

namespace {

struct TurnedWord {
  std::string Text;
  int X;
  int Escapement;
  friend bool operator==(const TurnedWord &, const TurnedWord &) = default;
  friend std::ostream &operator<<(std::ostream &os, const TurnedWord &w) {
    return os << '{' << '"' << w.Text << "\" " << w.X << " @" << w.Escapement << '}';
  }
};

class RotationTest : public EngineTest {
protected:
  std::vector<TurnedWord> Turned() const {
    std::vector<TurnedWord> out;
    for (const TTraceOp *op : Device.Trace.Texts())
      if (op->Str != " ")
        out.push_back({op->Str, op->R.Left, op->Escapement});
    return out;
  }

  // Every rotated font was destroyed exactly once (a second destruction would
  // be refused and counted), no bad handle was selected or destroyed, and the
  // canvas draws with its own font again.
  void ExpectCleanBookkeeping(const std::string &markup) const {
    TCanvas &c = const_cast<TCanvas &>(Canvas);
    EXPECT_EQ(c.RotatedFontsDestroyed(), c.RotatedFontsCreated()) << markup;
    EXPECT_EQ(c.RotatedFontsAlive(), 0) << markup;
    EXPECT_EQ(c.RefusedFontCalls(), 0) << markup;
    EXPECT_EQ(c.SelectedFont(), 0) << markup;
  }
};

} // namespace

TEST_F(RotationTest, OnlyTheGlyphsTurn) {
  const TRenderResult plain = Run("Up</R> x", Rect(0, 0, 200, 100));
  const std::vector<DrawnText> unturned = Texts();
  const TRenderResult r = Run(R"(<R a="90">Up</R> x)", Rect(0, 0, 200, 100));
  EXPECT_EQ(Turned(), (std::vector<TurnedWord>{{"Up", 1, 900}, {"x", 19, 0}}));
  EXPECT_EQ(Texts(), unturned); // same words at the same places
  EXPECT_EQ(r.ExtentX, plain.ExtentX);
  EXPECT_EQ(r.ExtentY, plain.ExtentY);
  ExpectCleanBookkeeping("<R a=90>Up</R> x");
}

// Nesting, missing and extra tags, and font changes between <R and </R. The
// rotation ends at </R (the innermost one first) and at any change of the
// canvas font, which then draws with its own, unturned font.
TEST_F(RotationTest, EverySequenceEndsWithTheCanvasFontAndNoFontLeft) {
  struct Case {
    const char *Markup;
    std::vector<TurnedWord> Words;
  } cases[] = {
      {R"(<R a="45">a <R a="90">b</R> c</R> d)", {{"a ", 1, 450}, {"b", 13, 900}, {"c", 25, 450}, {"d", 37, 0}}},
      {R"(<R a="30">a b)", {{"a ", 1, 300}, {"b", 13, 300}}},                       // no </R
      {R"(</R>a<R a="30">b</R></R>c)", {{"a", 1, 0}, {"b", 7, 300}, {"c", 13, 0}}}, // </R without <R
      {R"(a <R a="90">b)", {{"a ", 1, 0}, {"b", 13, 900}}},                         // words before <R stay
      {R"(<R a="30">a<B>b</R>c)", {{"a", 1, 300}, {"b", 7, 0}, {"c", 14, 0}}},
      {R"(<R a="30">a<R a="60">b<B>c</R>d</R>e)",
       {{"a", 1, 300}, {"b", 7, 600}, {"c", 13, 0}, {"d", 20, 0}, {"e", 27, 0}}},
      {R"(<R a="30">a<B><R a="60">b</R>c</R>d)", {{"a", 1, 300}, {"b", 7, 600}, {"c", 14, 0}, {"d", 21, 0}}},
      {R"(<R a="30">a<B></B>b</R>c)", {{"a", 1, 300}, {"b", 7, 0}, {"c", 13, 0}}}, // a change back still ends it
      {R"(<RED>a)", {{"a", 1, 0}}},                                                // every R tag rotates, by 0 here
      {R"(<R a="-30">a)", {{"a", 1, -300}}},
      {R"(<R a="30deg">a)", {{"a", 1, 300}}},
      {R"(<R a="450">a)", {{"a", 1, 900}}},                 // a whole turn changes nothing
      {R"(<R a="2147483647">a)", {{"a", 1, 1270}}},         // no overflow: 2147483647 degrees is 127 degrees
      {R"(<R a="90"><SHAD>a)", {{"a", 3, 0}, {"a", 1, 0}}}, // the shadow's colour change ends the rotation
  };
  for (const Case &c : cases) {
    Canvas.Font().Assign(TFont());
    const int createdBefore = Canvas.RotatedFontsCreated();
    Run(c.Markup, Rect(0, 0, 200, 100));
    EXPECT_EQ(Turned(), c.Words) << c.Markup;
    ExpectCleanBookkeeping(c.Markup);
    if (c.Words.front().Escapement != 0) {
      EXPECT_GT(Canvas.RotatedFontsCreated(), createdBefore) << c.Markup;
    }
  }
}

TEST_F(RotationTest, AClosingTagWithoutOpeningTagTouchesNoFont) {
  Run("</R>a</RUBY>b", Rect(0, 0, 200, 100));
  EXPECT_EQ(Canvas.RotatedFontsCreated(), 0);
  EXPECT_EQ(Canvas.RefusedFontCalls(), 0);
  EXPECT_EQ(Canvas.SelectedFont(), 0);
}

// A rotation goes on over a line break until </R, in both passes, and the
// fonts of a line are gone when the line ends.
TEST_F(RotationTest, ARotationContinuesOnTheNextLine) {
  // W = 15: "a " (12) fits, "a b" would not, so each word takes a line.
  Run(R"(x <R a="90">a b c</R> d)", Rect(0, 0, 16, 200));
  EXPECT_EQ(Turned(),
            (std::vector<TurnedWord>{{"x ", 1, 0}, {"a ", 1, 900}, {"b ", 1, 900}, {"c", 1, 900}, {"d", 1, 0}}));
  ExpectCleanBookkeeping("x <R a=90>a b c</R> d");
  // Line 2 to 4 each turn in both passes: the fonts are made again per line.
  EXPECT_GE(Canvas.RotatedFontsCreated(), 8);
}

TEST_F(RotationTest, AFontChangeEndsTheRotationForTheFollowingLinesToo) {
  Run(R"(<R a="90">a <B>b c)", Rect(0, 0, 16, 200));
  EXPECT_EQ(Turned(), (std::vector<TurnedWord>{{"a ", 1, 900}, {"b ", 1, 0}, {"c", 1, 0}}));
  ExpectCleanBookkeeping("<R a=90>a <B>b c");
}

TEST_F(RotationTest, SizeOnlyAndProbeOnlyLeaveNoFontEither) {
  TRenderOptions o;
  o.SizeOnly = true;
  Run(R"(<R a="90">a <R a="10">b c)", Rect(0, 0, 16, 200), o);
  ExpectCleanBookkeeping("SizeOnly");
  o.SizeOnly = false;
  o.ProbeOnly = true;
  Run(R"(<R a="90">a <R a="10">b c)", Rect(0, 0, 16, 200), o);
  EXPECT_TRUE(Device.Trace.Ops().empty());
  ExpectCleanBookkeeping("ProbeOnly");
}

namespace {

// Notes how many rotated fonts the canvas holds whenever a word is drawn.
class CountingDevice : public TFixedDevice {
public:
  const TCanvas *Canvas = nullptr;
  long long MostAlive = 0;
  void DrawText(const TTextRun &run) override {
    MostAlive = std::max(MostAlive, Canvas->RotatedFontsAlive());
    TFixedDevice::DrawText(run);
  }
};

} // namespace

// Deeply nested rotations keep one font at a time, and the fonts made grow
// with the tags and lines, not with the depth times the lines.
TEST(RotationDepth, NestedRotationsHoldOneFontAtATime) {
  CountingDevice device;
  TCanvas canvas(device);
  device.Canvas = &canvas;
  std::string markup;
  for (int i = 0; i < 400; ++i)
    markup += "<R a=\"" + std::to_string(i) + "\">w ";
  for (int i = 0; i < 400; ++i)
    markup += "</R>v ";
  // 800 words of 12 pixels, 8 a line: 100 lines.
  const TRenderResult r = Render(canvas, markup, Rect(0, 0, 100, 100000));
  EXPECT_EQ(r.ExtentY, 100 * 13);
  EXPECT_EQ(device.MostAlive, 1);
  EXPECT_EQ(canvas.RotatedFontsAlive(), 0);
  EXPECT_EQ(canvas.RefusedFontCalls(), 0);
  EXPECT_LE(canvas.RotatedFontsCreated(), 2 * (800 + 100));
  // The closing tags end the rotations one by one: the last w turns by 399
  // degrees (39), the first v by 398 (38), and the last v is level.
  const auto texts = device.Trace.Texts();
  ASSERT_EQ(texts.size(), 800u);
  EXPECT_EQ(texts[399]->Escapement, 390);
  EXPECT_EQ(texts[400]->Escapement, 380);
  EXPECT_EQ(texts[798]->Escapement, 0);
  EXPECT_EQ(texts[799]->Escapement, 0);
}

namespace {

// Fails while a turned word is being drawn, as a device error would.
class FailingDevice : public TFixedDevice {
public:
  void DrawText(const TTextRun &run) override {
    if (run.Escapement != 0)
      throw std::runtime_error("device failed");
    TFixedDevice::DrawText(run);
  }
};

} // namespace

TEST(RotationFailure, AnExceptionStillReleasesTheRotatedFonts) {
  FailingDevice device;
  TCanvas canvas(device);
  EXPECT_THROW(Render(canvas, R"(a <R a="30"><R a="60">b</R></R>)", Rect(0, 0, 200, 100)), std::runtime_error);
  EXPECT_GT(canvas.RotatedFontsCreated(), 0);
  EXPECT_EQ(canvas.RotatedFontsAlive(), 0);
  EXPECT_EQ(canvas.RefusedFontCalls(), 0);
  EXPECT_EQ(canvas.SelectedFont(), 0);
}
