// Paragraph, break, rule, list and indentation tags: P BR H* UL LI IND, and
// the paragraph band painted at the start of every line of a filled paragraph.
//
// Every handler runs in both passes of a line. Whatever draws, or changes the
// canvas brush and pen, happens in drawing mode only (Probe false); the
// alignment, the list depth and the line's width change in both passes, so
// the two passes of a line agree on where things go.

#include "vesket/engine/attributes.h"
#include "vesket/engine/tags.h"

#include <climits>

namespace vesket {

namespace {

// Pixels per list level; the bullet stands in the last step before the text.
constexpr int ListIndent = 12;

// The bullet of odd depths (a round bullet, U+2022, in the current face) and
// of even depths (and of items outside any list).
constexpr std::string_view OddBullet = "\xE2\x80\xA2";
constexpr std::string_view EvenBullet = "o";

// Paints a band across Bounds in the brush colour, outlined in the same colour.
// A band without a colour (bgcolor="red" gives none) is not painted.
void PaintBand(TLine &L, int top, int bottom) {
  TCanvas &C = L.Canvas;
  C.Pen().SetColor(C.Brush().Color());
  if (C.Brush().Color() == clNone)
    return;
  C.Rectangle(Rect(L.E.Bounds.Left, top, L.E.Bounds.Right, bottom));
}

} // namespace

// Runs on entry to every line procedure call, in both passes. Besides the band
// it starts the line's IND bookkeeping: the measuring pass records afresh, the
// drawing pass replays from the first answer.
void ParagraphBandAtLineStart(TLine &L) {
  TEngine &E = L.E;
  if (E.MeasuringPass)
    E.IndentApplied.clear();
  E.IndentReplayed = 0;

  // The band covers the measured LineHeight only, not SubDrop or SupLift.
  if (!L.Probe && E.ParagraphFill)
    PaintBand(L, L.LineRect.Top, WrapAdd(L.LineRect.Top, L.LineHeight));
}

// <P align="right|left|center" bgcolor="...">. The alignment applies to the
// whole line the tag stands on (the engine aligns a line after measuring it)
// and to the following lines until another align value. With a bgcolor the
// current line's band is painted at once, over what the line already drew.
void OpenParagraph(TLine &L) {
  if (L.TagEnd == std::string_view::npos)
    return;
  const std::string_view text = TagAttributes(L, 3);

  if (const std::size_t at = FindNoCase("align", text); at > 0) {
    // Tested in this order, so "rightcenter" centres and "leftright" aligns left.
    const std::string_view v = AttributeValue(text, at, 5);
    if (FindNoCase("right", v) > 0)
      L.Alignment = 1;
    if (FindNoCase("left", v) > 0)
      L.Alignment = 0;
    if (FindNoCase("center", v) > 0)
      L.Alignment = 2;
  }

  if (const std::size_t at = FindNoCase("bgcolor", text); at > 0) {
    const TColor color = ColorFromValue(AttributeValue(text, at, 5), clNone);
    if (!L.Probe) {
      TEngine &E = L.E;
      TCanvas &C = L.Canvas;
      E.ParagraphFill = true;
      E.SavedParagraphBrush = C.Brush().Style() == bsClear ? clNone : C.Brush().Color();
      C.Brush().SetColor(color);
      PaintBand(L, L.LineRect.Top, L.LineRect.Bottom);
    }
  }
}

// </P...>: ends the line and the paragraph's band; the alignment stays.
void CloseParagraph(TLine &L) {
  L.LineDone = true;
  if (L.Probe)
    return;
  TEngine &E = L.E;
  TCanvas &C = L.Canvas;
  C.Brush().SetColor(E.SavedParagraphBrush);
  if (E.SavedParagraphBrush == clNone)
    C.Brush().SetStyle(bsClear);
  E.ParagraphFill = false;
}

// <BR> (exactly, any case; <BR/> and <BR clear=all> are other tags). A line
// that holds only the break keeps the height of an empty line.
void LineBreak(TLine &L) {
  L.LineDone = true;
  if (L.E.MeasuringPass)
    L.E.PlainText += '\r';
}

// <HR>, <H1>, <HEAD>...: a black line one pixel below the line, then the line
// ends. The rule ignores the line's alignment: it always runs from the left of
// the unshifted line (Bounds.Left + 1) to Bounds.Right, so a rule alone on a
// right-aligned or centred line still spans the whole width.
void Rule(TLine &L) {
  L.LineDone = true;
  if (L.Probe)
    return;
  TEngine &E = L.E;
  TCanvas &C = L.Canvas;
  const int y = WrapAdd(L.PenRect.Bottom, 1);
  E.SavedPenColor = C.Pen().Color();
  C.Pen().SetColor(clBlack);
  C.MoveTo(WrapAdd(E.Bounds.Left, 1), y);
  C.LineTo(E.Bounds.Right, y);
  C.Pen().SetColor(E.SavedPenColor);
}

void OpenList(TLine &L) {
  if (L.E.ListDepth < INT_MAX)
    ++L.E.ListDepth;
}

void CloseList(TLine &L) {
  if (L.E.ListDepth > 0)
    --L.E.ListDepth;
}

// <LI...>: one item per line; a second item starts the next line. The pen
// moves 12 pixels per open list and the bullet fills the last 12 of them:
//   depth 1:  |• Item        depth 2:  |    o Subitem
//              ^ pen-12 ^ pen            ^ pen-12 ^ pen (24 in)
// Outside any list the pen stays and the bullet lands 12 pixels left of it.
void ListItem(TLine &L) {
  if (L.ItemSeen) {
    L.StopLine = true;
    return;
  }
  L.ItemSeen = true;
  const int depth = L.E.ListDepth;
  const long long indent = static_cast<long long>(ListIndent) * depth;
  L.LineWidth = SatAdd(L.LineWidth, indent > INT_MAX ? INT_MAX : static_cast<int>(indent));
  L.PenRect.Left = WrapAdd(L.PenRect.Left, static_cast<int>(static_cast<long long>(ListIndent) * (depth - 1)));
  if (!L.Probe) {
    // Drawn at the top left of the pen rectangle in the current face, size and
    // colour; the bullet does not change the line's height.
    L.Canvas.DrawText(depth % 2 == 1 ? OddBullet : EvenBullet, L.PenRect, 0);
  }
  L.PenRect.Left = WrapAdd(L.PenRect.Left, ListIndent);
}

// <IND x="n">: moves the pen to Bounds.Left + n and counts the line's width
// from n, when n is a whole number and the line is narrower than n so far:
//   "<IND x="40">ab"        ab at Bounds.Left + 40, line width 52
//   "abcdefgh<IND x="40">"  nothing (the line is 48 wide already)
// The drawing pass cannot test its own LineWidth, which counts no text, so it
// applies the tag exactly when the measuring pass applied the same tag of the
// line (BlocksTest.IndentDrawingPassFollowsMeasuringPass).
void Indent(TLine &L) {
  TEngine &E = L.E;
  E.LineIrregular = true;
  const std::string_view text = TagAttributes(L, 3);
  const TIntValue x = IntValue(AttributeValue(text, FindNoCase("x", text), 2));

  bool apply = false;
  if (E.MeasuringPass) {
    apply = x.Whole && L.LineWidth < x.Value;
    E.IndentApplied.push_back(apply);
  } else if (E.IndentReplayed < E.IndentApplied.size()) {
    apply = E.IndentApplied[E.IndentReplayed++];
  }
  if (!apply)
    return;
  L.LineWidth = x.Value;
  L.PenRect.Left = WrapAdd(E.Bounds.Left, x.Value);
}

} // namespace vesket
