// Character formatting tags: B I U S FONT SUB SUP SHAD BLINK R and their
// closing tags. Every handler runs in both passes of a line; brush and colour
// restorations that belong to drawing only are guarded by L.Probe.

#include "vesket/engine/attributes.h"
#include "vesket/engine/tags.h"

#include <algorithm>

namespace vesket {

namespace {

void AddStyle(TLine &L, TFontStyles bit) { L.Canvas.Font().SetStyle(L.Canvas.Font().Style() | bit); }

// Style masks 0xFE, 0xFD, 0xFB, 0xF7: a set, no nesting count, so
// <B><B>x</B>y leaves y plain (FormattingTest.StylesAreASetNotACount).
void RemoveStyle(TLine &L, TFontStyles bit) {
  L.Canvas.Font().SetStyle(static_cast<TFontStyles>(L.Canvas.Font().Style() & ~bit));
}

// ---------------------------------------------------------------------------
// Rotation bookkeeping.
//
// E.RotatedEscapements holds the open rotations, outermost first. Only the
// innermost one has a font: E.RotatedFonts holds that one font, selected past
// the canvas font, or nothing when no rotation is open. A </R makes the font of
// the next outer rotation (the canvas font is unchanged since the inner one was
// made, so it is the same font) and destroys the inner one, or, after the
// outermost, selects again what the outermost <R replaced (E.RotatedOldFont,
// the canvas's own font) and destroys the last font. So a call holds at most
// one rotated font at a time however deep the rotations nest.
//
// A change of the canvas font makes the canvas select its own font again; the
// rotations are then over (none of their fonts may be selected again, each was
// made from the font as it was): the font is destroyed and the rotations
// forgotten at the next <R, </R or line end. A </R with no rotation open
// selects and destroys nothing. Fonts are destroyed only when not selected,
// each exactly once.
//
// A rotation in effect at the end of a line continues on the next line of the
// same pass: the line's font is destroyed at its end and made again, from
// that pass's font, at the start of its next line (E.MeasureRotations and
// E.DrawRotations keep the escapements in between). So both passes of a line
// start from the rotation the previous line left in that pass, and the
// measuring pass's rotation never reaches the drawing of words before an <R
// (RotationTest.EverySequenceEndsWithTheCanvasFontAndNoFontLeft).

bool RotationAlive(TEngine &E) { return !E.RotatedFonts.empty() && E.Canvas.SelectedFont() == E.RotatedFonts.back(); }

// Destroys the rotation's font, which must not be selected, and forgets the
// open rotations.
void ForgetRotations(TEngine &E) {
  for (const TFontHandle font : E.RotatedFonts)
    E.Canvas.DeleteFont(font);
  E.RotatedFonts.clear();
  E.RotatedEscapements.clear();
}

// Selects a font made from the canvas font and turned by escapement, and
// destroys the rotated font it replaces, if any.
void SelectTurnedFont(TEngine &E, int escapement) {
  const TFontHandle font = E.Canvas.CreateRotatedFont(escapement);
  const TFontHandle replaced = E.Canvas.SelectFont(font);
  if (E.RotatedFonts.empty()) {
    E.RotatedOldFont = replaced;
  } else {
    E.Canvas.DeleteFont(E.RotatedFonts.back());
    E.RotatedFonts.pop_back();
  }
  E.RotatedFonts.push_back(font);
}

// RotateFont: turns the following glyphs by escapement tenths of a degree
// counter-clockwise.
void RotateFont(TEngine &E, int escapement) {
  E.LineIrregular = true;
  if (!E.RotatedEscapements.empty() && !RotationAlive(E))
    ForgetRotations(E);
  SelectTurnedFont(E, escapement);
  E.RotatedEscapements.push_back(escapement);
}

// RestoreRotatedFont: ends the innermost rotation.
void RestoreRotatedFont(TEngine &E) {
  E.LineIrregular = true;
  if (E.RotatedEscapements.empty())
    return;
  if (!RotationAlive(E)) {
    ForgetRotations(E);
    return;
  }
  E.RotatedEscapements.pop_back();
  if (!E.RotatedEscapements.empty()) {
    SelectTurnedFont(E, E.RotatedEscapements.back());
    return;
  }
  E.Canvas.SelectFont(E.RotatedOldFont);
  ForgetRotations(E);
}

std::vector<int> &CarriedRotations(TEngine &E) { return E.MeasuringPass ? E.MeasureRotations : E.DrawRotations; }

// The escapement for an angle in degrees; a whole turn changes nothing, so the
// angle is reduced modulo 360 and never overflows.
int EscapementOf(int degrees) { return static_cast<int>((static_cast<long long>(degrees) * 10) % 3600); }

} // namespace

void BeginLineRotations(TLine &L) {
  TEngine &E = L.E;
  std::vector<int> &carried = CarriedRotations(E);
  if (carried.empty())
    return;
  E.LineIrregular = true;
  SelectTurnedFont(E, carried.back());
  E.RotatedEscapements = std::move(carried);
  carried.clear();
}

void EndLineRotations(TLine &L) {
  TEngine &E = L.E;
  std::vector<int> &carried = CarriedRotations(E);
  carried.clear();
  if (RotationAlive(E))
    carried = std::move(E.RotatedEscapements);
  ReleaseRotations(E);
}

void ReleaseRotations(TEngine &E) {
  if (RotationAlive(E))
    E.Canvas.SelectFont(0);
  ForgetRotations(E);
}

// ---------------------------------------------------------------------------
// Opening tags.

void OpenBold(TLine &L) { AddStyle(L, fsBold); }
void OpenItalic(TLine &L) { AddStyle(L, fsItalic); }
void OpenUnderline(TLine &L) { AddStyle(L, fsUnderline); }
void OpenStrikeOut(TLine &L) { AddStyle(L, fsStrikeOut); }
void OpenSub(TLine &L) { L.E.SubActive = true; }
void OpenSup(TLine &L) { L.E.SupActive = true; }
void OpenShadow(TLine &L) { L.E.ShadowActive = true; }

// Hidden blinking text takes the colour the background had when the engine was
// called; KeepColors does not matter here.
void OpenBlink(TLine &L) {
  ++L.E.BlinkOpens;
  if (!L.E.BlinkVisible)
    L.Canvas.Font().SetColor(L.E.OriginalBrushColor);
}

// <FONT face="..." color="..." bgcolor="..." size="...">; the attribute text
// starts at the T of FONT. Only called when the markup holds a ">".
void OpenFont(TLine &L) {
  TEngine &E = L.E;
  TFont &font = L.Canvas.Font();
  TBrush &brush = L.Canvas.Brush();
  const std::string_view text = TagAttributes(L, 5);

  if (const std::size_t p = FindNoCase("face", text); p > 0)
    font.SetName(std::string(AttributeValue(text, p, 4))); // an empty name is ignored by the font

  // " color" with its blank, so that bgcolor is never taken for it.
  if (const std::size_t p = FindNoCase(" color", text); p > 0 && !E.KeepColors)
    font.SetColor(ColorFromValue(AttributeValue(text, p, 5), font.Color()));

  if (const std::size_t p = FindNoCase("bgcolor", text); p > 0 && !L.Probe && !E.KeepColors) {
    E.SavedFontBrush = brush.Style() == bsClear ? clNone : brush.Color();
    brush.SetColor(ColorFromValue(AttributeValue(text, p, 4), brush.Color()));
  }

  // Taken as it reads: size="12pt" is 12, size=12 (no quotes) is 0. Size 0 is
  // the device's default size and a negative size a cell height in pixels
  // (docs/markup-formatting.md).
  if (const std::size_t p = FindNoCase("size", text); p > 0)
    font.SetSize(IntValue(AttributeValue(text, p, 4)).Value);
}

// <R a="degrees">; every tag whose second character is R: <RED> turns by 0.
void OpenRotation(TLine &L) {
  const std::string_view text = TagAttributes(L, 3);
  const int degrees = IntValue(AttributeValue(text, FindNoCase("a", text), 2)).Value;
  RotateFont(L.E, EscapementOf(degrees));
}

// ---------------------------------------------------------------------------
// Closing tags.

void CloseBold(TLine &L) { RemoveStyle(L, fsBold); }
void CloseItalic(TLine &L) { RemoveStyle(L, fsItalic); }
void CloseUnderline(TLine &L) { RemoveStyle(L, fsUnderline); }
void CloseStrikeOut(TLine &L) { RemoveStyle(L, fsStrikeOut); }
void CloseShadow(TLine &L) { L.E.ShadowActive = false; }

// </SUB> and </SUP> alike end both.
void CloseSubSup(TLine &L) {
  L.E.SubActive = false;
  L.E.SupActive = false;
}

// Whatever BlinkVisible and KeepColors are.
void CloseBlink(TLine &L) { L.Canvas.Font().SetColor(L.E.BaseFont.Color()); }

// Back to the face and size of the font the engine was called with, not to the
// font before the matching <FONT. The height is copied, not the size in points,
// so that a base font whose pixel height is no whole number of points comes
// back exactly. Colour and brush only in drawing mode and without KeepColors;
// SavedFontBrush stays, so a second </FONT> sets the same brush again.
void CloseFont(TLine &L) {
  TEngine &E = L.E;
  TFont &font = L.Canvas.Font();
  font.SetName(E.BaseFont.Name());
  font.SetHeight(E.BaseFont.Height());
  if (!L.Probe && !E.KeepColors) {
    font.SetColor(E.BaseFont.Color());
    L.Canvas.Brush().SetColor(E.SavedFontBrush);
    if (E.SavedFontBrush == clNone)
      L.Canvas.Brush().SetStyle(bsClear);
  }
}

void CloseRotation(TLine &L) { RestoreRotatedFont(L.E); }

} // namespace vesket
