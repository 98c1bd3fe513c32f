// Character formatting: style tags and their closers, FONT and its end, SUB and
// SUP, SHAD and BLINK, in both passes and with KeepColors and BlinkVisible.
// The default font is 8 points (11 pixels): lines are 13 high, characters 6
// wide, 7 in bold.

#include "engine_fixture.h"

#include <optional>

using namespace vesket;
using namespace vesket::test;

namespace {

constexpr TColor Base = clWindowText; // the colour of a new canvas font

// How one drawn word looks; blanks drawn on their own are left out.
struct Look {
  Look(std::string text, TFontStyles style = 0, TColor color = Base, std::optional<TColor> bg = {})
      : Text(std::move(text)), Style(style), Color(color), Bg(bg) {}
  std::string Text;
  TFontStyles Style;
  TColor Color;
  std::optional<TColor> Bg;
  friend bool operator==(const Look &, const Look &) = default;
  friend std::ostream &operator<<(std::ostream &os, const Look &l) {
    os << '{' << '"' << l.Text << "\" style " << int(l.Style) << " color " << std::hex << l.Color;
    if (l.Bg)
      os << " bg " << *l.Bg;
    return os << std::dec << '}';
  }
};

class FormattingTest : public EngineTest {
protected:
  std::vector<Look> Looks() const {
    std::vector<Look> out;
    for (const TTraceOp *op : Device.Trace.Texts()) {
      std::string text = op->Str;
      while (!text.empty() && text.back() == ' ')
        text.pop_back();
      if (!text.empty())
        out.push_back({text, op->Style, op->Color, op->Bg});
    }
    return out;
  }
};

struct LookCase {
  const char *Markup;
  std::vector<Look> Looks;
};

} // namespace

// Opening tags are told by their second character and closing tags by their
// third (and fourth for S); the styles are a set, not a count.
TEST_F(FormattingTest, StyleTagsAndTheirClosers) {
  const TFontStyles B = fsBold, I = fsItalic, U = fsUnderline, S = fsStrikeOut;
  const LookCase cases[] = {
      {"<B>bold <I>both</B> italic</I> plain", {{"bold", B}, {"both", B | I}, {"italic", I}, {"plain", 0}}},
      {"<B><B>x</B>y", {{"x", B}, {"y", 0}}}, // StylesAreASetNotACount
      {"<U>a</U>b<S>c</S>d", {{"a", U}, {"b", 0}, {"c", S}, {"d", 0}}},
      {"<UL x>a</U>b", {{"a", U}, {"b", 0}}}, // only exactly <UL> opens a list
      {"<USELESS>a", {{"a", U}}},             // any other U tag underlines
      {"<U>a</UL>b", {{"a", U}, {"b", 0}}},   // </UL> with no list open
      {"<B>a</BODY>b<B>c</BR>d", {{"a", B}, {"b", 0}, {"c", B}, {"d", 0}}},
      {"<I>a</IMG>b", {{"a", I}, {"b", 0}}},
      {"<S>a</STRONG>b", {{"a", S}, {"b", 0}}},
      {"<STRIKE>a<STRONG>b<BIG>c<B >d<SUB x>e<I >f", {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}}},
      {"<b>a</b><i>b</i><s>c</s>", {{"a", B}, {"b", I}, {"c", S}}}, // any case
      {"</B></I></U></S>a", {{"a", 0}}},                            // closers without openers do no harm
      {"<B><I><U><S>a</SUB>b</SHAD>c", {{"a", B | I | U | S}, {"b", B | I | U | S}, {"c", B | I | U | S}}},
  };
  for (const LookCase &c : cases) {
    Run(c.Markup, Rect(0, 0, 400, 100));
    EXPECT_EQ(Looks(), c.Looks) << c.Markup;
  }
}

TEST_F(FormattingTest, FontColoursAndBackgrounds) {
  const TColor Red = clRed, Blue = clBlue, Navy = clNavy, Yellow = clYellow, Lime = clLime;
  const LookCase cases[] = {
      // </FONT> returns to the base colour, not to the font before the tag.
      {R"(<FONT color="clRed">a<FONT color="clBlue">b</FONT>c</FONT>)",
       {{"a", 0, Red}, {"b", 0, Blue}, {"c", 0, Base}}},
      {R"(<FONT bgcolor="clYellow" color="clNavy">x)", {{"x", 0, Navy, Yellow}}},
      {R"(<FONT color="#0000FF">x)", {{"x", 0, 0x00FF0000}}},
      {R"(<FONT color=red>a<FONT color="clRed>b)", {{"a", 0, Base}, {"b", 0, Base}}}, // no value: unchanged
      {R"(<FONT color="CLNAVY">a<FONT color="clNavyBlue">b)", {{"a", 0, Base}, {"b", 0, clBlack}}},
      // Without an earlier bgcolor the brush is clear again after </FONT>.
      {R"(<FONT bgcolor="clYellow">x</FONT>y)", {{"x", 0, Base, Yellow}, {"y", 0, Base}}},
      // The second </FONT> sets the same saved colour again.
      {R"(<FONT bgcolor="clYellow">a<FONT bgcolor="clLime">b</FONT>c</FONT>d)",
       {{"a", 0, Base, Yellow}, {"b", 0, Base, Lime}, {"c", 0, Base, Yellow}, {"d", 0, Base, Yellow}}},
      // </FONT> keeps the style.
      {R"(<B><FONT color="clRed">a</FONT>b)", {{"a", fsBold, Red}, {"b", fsBold, Base}}},
  };
  for (const LookCase &c : cases) {
    Run(c.Markup, Rect(0, 0, 400, 100));
    EXPECT_EQ(Looks(), c.Looks) << c.Markup;
  }
}

TEST_F(FormattingTest, KeepColorsIgnoresFontColoursButNotFaceAndSize) {
  TRenderOptions o;
  o.KeepColors = true;
  Canvas.Font().SetColor(clGreen);
  Canvas.Brush().SetColor(clAqua);
  Run(R"(<FONT color="clRed" bgcolor="clYellow" face="Courier New" size="14">x</FONT>y)", Rect(0, 0, 400, 100), o);
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Color, clGreen);
  EXPECT_FALSE(texts[0]->Bg.has_value());
  EXPECT_EQ(texts[0]->FontName, "Courier New");
  EXPECT_EQ(texts[0]->FontHeight, -19);
  EXPECT_EQ(texts[1]->Color, clGreen);
  EXPECT_FALSE(texts[1]->Bg.has_value());
  EXPECT_EQ(texts[1]->FontName, "Tahoma");
  EXPECT_EQ(texts[1]->FontHeight, -11);
}

// Face and size apply in both passes, so the layout uses them; </FONT> gives
// back the base face and size in both passes.
TEST_F(FormattingTest, FaceAndSizeAreMeasuredAndDrawn) {
  const TRenderResult r = Run(R"(<FONT face="Courier New" size="14">ab</FONT>cd)", Rect(0, 0, 400, 100));
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->FontName, "Courier New");
  EXPECT_EQ(texts[0]->FontSize, 14);
  EXPECT_EQ(texts[0]->R, Rect(1, 0, 21, 23)); // 19 pixels: 10 per character, 23 high
  EXPECT_EQ(texts[1]->FontName, "Tahoma");
  EXPECT_EQ(texts[1]->FontSize, 8);
  EXPECT_EQ(texts[1]->R, Rect(21, 10, 33, 23)); // on the same bottom
  EXPECT_EQ(r.ExtentX, 32);
  EXPECT_EQ(r.ExtentY, 23);
}

// Sizes the platform cannot take as they stand: 0 is the device's default size
// and a negative size a cell height in pixels; text without quotes reads as 0.
TEST_F(FormattingTest, FontSizeValues) {
  struct Case {
    const char *Markup;
    int Height;   // TFont::Height of the drawn word
    int CellHigh; // its text cell on the fixed device
  } cases[] = {
      {R"(<FONT size="12">x)", -16, 20}, {R"(<FONT size="12pt">x)", -16, 20},
      {R"(<FONT size="0">x)", 0, 13},    {R"(<FONT size=12>x)", 0, 13},
      {R"(<FONT size="-20">x)", 27, 33}, {R"(<FONT size="$A">x)", -13, 16},
      {R"(<FONT size="">x)", 0, 13},     {R"(<FOO>x)", -11, 13},
      {R"(<FONT size="-1">x)", 1, 1},
  };
  for (const Case &c : cases) {
    Run(c.Markup, Rect(0, 0, 400, 100));
    const auto texts = Device.Trace.Texts();
    ASSERT_EQ(texts.size(), 1u) << c.Markup;
    EXPECT_EQ(texts[0]->FontHeight, c.Height) << c.Markup;
    EXPECT_EQ(texts[0]->R.Height(), c.CellHigh) << c.Markup;
  }
}

// A base font whose pixel height is no whole number of points (14 pixels is
// 10.5 points) comes back exactly after </FONT>.
TEST_F(FormattingTest, FontEndRestoresTheExactBaseHeight) {
  Canvas.Font().SetHeight(-14);
  Run(R"(<FONT size="20">a</FONT>b)", Rect(0, 0, 400, 100));
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1]->FontHeight, -14);
  EXPECT_EQ(Canvas.Font().Height(), -14);
}

// H<SUB>2</SUB>O: the 2 is lowered by a quarter of its text height (13 div 4)
// and the line is that much taller; the words outside stay on the normal bottom.
TEST_F(FormattingTest, SubscriptAndSuperscript) {
  struct Case {
    const char *Markup;
    std::vector<DrawnText> Texts;
    int ExtentY;
  } cases[] = {
      {"H<SUB>2</SUB>O", {{"H", 1, 0}, {"2", 7, 3}, {"O", 13, 0}}, 16},
      {"x<SUP>2</SUP>y", {{"x", 1, 3}, {"2", 7, 0}, {"y", 13, 3}}, 16},
      {"a<SUB>b</SUP>c", {{"a", 1, 0}, {"b", 7, 3}, {"c", 13, 0}}, 16}, // </SUP> ends a subscript
      {"a<SUP>b</SUB>c", {{"a", 1, 3}, {"b", 7, 0}, {"c", 13, 3}}, 16}, // and </SUB> a superscript
      {"a<SUB><SUP>b", {{"a", 1, 3}, {"b", 7, 3}}, 19},                 // both moves
      {"<SUB x>a", {{"a", 1, 0}}, 13},
  };
  for (const Case &c : cases) {
    const TRenderResult r = Run(c.Markup, Rect(0, 0, 400, 100));
    EXPECT_EQ(Texts(), c.Texts) << c.Markup;
    EXPECT_EQ(r.ExtentY, c.ExtentY) << c.Markup;
  }
}

// A <SUB> not closed on its line ends with the line: the next line is plain.
TEST_F(FormattingTest, SubscriptEndsWithItsLine) {
  // W = 28: "a b " (24) fits, "a b c" (30) would not.
  const TRenderResult r = Run("a <SUB>b c", Rect(0, 0, 29, 100));
  EXPECT_EQ(Texts(), (std::vector<DrawnText>{{"a ", 1, 0}, {"b ", 13, 3}, {"c", 1, 16}}));
  EXPECT_EQ(r.ExtentY, 16 + 13);
}

// The shadow is drawn first, ShadowOffset right and down in ShadowColor, over
// every word between <SHAD> and </SHAD>, also across lines and with KeepColors.
TEST_F(FormattingTest, ShadowedWords) {
  for (bool keepColors : {false, true}) {
    TRenderOptions o;
    o.ShadowOffset = 3;
    o.ShadowColor = clMaroon;
    o.KeepColors = keepColors;
    const TRenderResult r = Run("x <SHAD>a b</SHAD> c", Rect(0, 0, 16, 100), o);
    std::vector<Look> looks;
    std::vector<DrawnText> places;
    for (const TTraceOp *op : Device.Trace.Texts()) {
      looks.push_back({op->Str, op->Style, op->Color, op->Bg});
      places.push_back({op->Str, op->R.Left, op->R.Top});
    }
    EXPECT_EQ(looks, (std::vector<Look>{{"x "}, {"a ", 0, clMaroon}, {"a "}, {"b", 0, clMaroon}, {"b"}, {" "}, {"c"}}))
        << keepColors;
    EXPECT_EQ(places,
              (std::vector<DrawnText>{
                  {"x ", 1, 0}, {"a ", 4, 16}, {"a ", 1, 13}, {"b", 4, 29}, {"b", 1, 26}, {" ", 7, 26}, {"c", 1, 39}}))
        << keepColors;
    EXPECT_EQ(r.ExtentX, 6); // the shadow does not widen a line (nor does a trailing blank count)
  }
}

// Hidden blinking text takes the brush colour the engine was called with; the
// closer returns to the base colour whatever BlinkVisible and KeepColors.
TEST_F(FormattingTest, BlinkingText) {
  struct Case {
    bool BlinkVisible, KeepColors;
    const char *Markup;
    std::vector<Look> Looks;
  } cases[] = {
      {false, false, "<BLINK>x</BLINK>y", {{"x", 0, clYellow}, {"y", 0, Base}}},
      {true, false, "<BLINK>x</BLINK>y", {{"x", 0, Base}, {"y", 0, Base}}},
      {false, true, "<BLINK>x</BLINK>y", {{"x", 0, clYellow}, {"y", 0, Base}}},
      {true, false, R"(<FONT color="clRed">a<BLINK>b</BLINK>c)", {{"a", 0, clRed}, {"b", 0, clRed}, {"c", 0, Base}}},
      {false, false, "<BLINKY>x</BLOB>y", {{"x", 0, clYellow}, {"y", 0, Base}}},
  };
  for (const Case &c : cases) {
    Canvas.Brush().SetColor(clYellow);
    TRenderOptions o;
    o.BlinkVisible = c.BlinkVisible;
    o.KeepColors = c.KeepColors;
    Run(c.Markup, Rect(0, 0, 400, 100), o);
    EXPECT_EQ(Looks(), c.Looks) << c.Markup << ' ' << c.BlinkVisible << c.KeepColors;
    EXPECT_EQ(Canvas.Brush().Color(), clYellow);
  }
}

// Style, colour and size carry from line to line in each pass: the size into
// the next line's height, the colour that </FONT> puts back (drawing only)
// into the next line's drawing.
TEST_F(FormattingTest, FormattingCarriesAcrossLines) {
  const TRenderResult r = Run(R"(<B><FONT color="clRed" size="10">a b</FONT> c)", Rect(0, 0, 20, 100));
  EXPECT_EQ(Looks(), (std::vector<Look>{{"a", fsBold, clRed}, {"b", fsBold, clRed}, {"c", fsBold, Base}}));
  EXPECT_EQ(r.ExtentY, 16 + 16 + 13);
}
