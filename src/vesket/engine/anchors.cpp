// Anchors: A and its closing tag, the hover look, the anchor rectangle of a hit
// and the focus rectangle. The hit test on words is made by the line scanner;
// a hit there sets HitPending, and the closing tag reports it.

#include "vesket/engine/attributes.h"
#include "vesket/engine/tags.h"

namespace vesket {

namespace {

// Anchor n takes the hover look when every anchor does (HoverOnly off) or when
// it is the hovered one.
bool HoverApplies(const TEngine &E, int n) { return !E.HoverOnly || E.HoverIndex == n; }

// FocusedIndex counts from 0, anchor numbers from 1. Framing every anchor,
// each is the focused one while it is the last opened: the frame's events for
// anchor n (its opening, the ends of its lines, its closing) all come while
// LinkCount is n, so one FocusRect serves them in turn.
bool IsFocused(const TEngine &E, int n) {
  return E.EveryAnchor ? n >= 1 : E.FocusedIndex >= 0 && E.FocusedIndex == n - 1;
}

// The focus frame is one pixel wider on each side than the text it surrounds.
void DrawFocusSegment(TLine &L) {
  InflateRect(L.E.FocusRect, 1, 0);
  if (L.E.EveryAnchor) {
    FrameOf(L.E, L.E.LinkCount);
    L.E.EveryAnchor->Current = L.E.LinkCount;
  }
  L.Canvas.DrawFocusRect(L.E.FocusRect);
}

} // namespace

TAnchorFrame &FrameOf(TEngine &E, int n) {
  std::vector<TAnchorFrame> &frames = E.EveryAnchor->Frames;
  if (frames.size() < static_cast<std::size_t>(n))
    frames.resize(static_cast<std::size_t>(n));
  return frames[static_cast<std::size_t>(n - 1)];
}

// Any tag whose second character is A: <A href="x">, a bare <A>, <ABBR>.
void OpenAnchor(TLine &L) {
  TEngine &E = L.E;
  TFont &font = L.Canvas.Font();

  // The focused anchor's frame starts at the pen.
  if (IsFocused(E, E.LinkCount + 1) && !L.Probe) {
    E.FocusRect.Left = L.PenRect.Left;
    E.FocusRect.Top = L.PenRect.Top;
  }

  const int n = ++E.LinkCount;
  // Framing every anchor, each is hovered as the focused one is.
  if (E.EveryAnchor)
    E.HoverIndex = n;

  if (HoverApplies(E, n)) {
    font.SetStyle(font.Style() | fsUnderline);
    if (E.HoverColor != clNone && !L.Probe) {
      E.SavedAnchorBrush = L.Canvas.Brush().Style() == bsClear ? clNone : L.Canvas.Brush().Color();
      L.Canvas.Brush().SetColor(E.HoverColor);
    }
    if (E.HoverFontColor != clNone) {
      E.SavedAnchorFontColor = font.Color();
      font.SetColor(E.HoverFontColor);
    }
  }

  // The link colour replaces the hover font colour, except on the one hovered
  // anchor when only that one takes the hover look (AnchorsTest.HoverLookAndLinkColour,
  // "only anchor 2").
  if (!E.KeepColors && !(E.HoverOnly && E.HoverIndex == n && E.HoverFontColor != clNone))
    font.SetColor(E.URLColor);

  // Without an href attribute the search starts at position 4 of the attribute
  // text and takes the first quoted value there, if any.
  const std::string_view text = TagAttributes(L, 3);
  E.AnchorHref = AttributeValue(text, FindNoCase("href", text), 4);
  E.InAnchor = true;

  // Where a hit on this anchor would start. Only the pass that records hits
  // writes it, so that the measuring pass of a later line cannot move the
  // start of an anchor still open from an earlier one.
  if (L.RecordsHits()) {
    E.AnchorRect.Left = SatAdd(L.LineRect.Left, L.LineWidth);
    E.AnchorRect.Top = L.LineRect.Top;
  } else {
    E.AnchorOpenedOnLine = true;
    E.AnchorOpenOffset = L.LineWidth;
  }
}

// Any closing tag whose third character is A. Without an open anchor it still
// removes the underline and resets the colours.
void CloseAnchor(TLine &L) {
  TEngine &E = L.E;
  TFont &font = L.Canvas.Font();
  const int n = E.LinkCount;
  ++E.AnchorCloses;

  if (HoverApplies(E, n)) {
    font.SetStyle(static_cast<TFontStyles>(font.Style() & ~fsUnderline));
    if (E.HoverColor != clNone && !L.Probe) {
      L.Canvas.Brush().SetColor(E.SavedAnchorBrush);
      if (E.SavedAnchorBrush == clNone)
        L.Canvas.Brush().SetStyle(bsClear);
    }
    if (E.HoverFontColor != clNone)
      font.SetColor(E.SavedAnchorFontColor);
  }

  // Back to the base colour, not to the colour before the anchor.
  if (!E.KeepColors)
    font.SetColor(E.BaseFont.Color());

  E.InAnchor = false;

  // A hit on this anchor's text: report its number and its rectangle on this
  // line. An anchor that began on an earlier line reports only its part here:
  //   line 1:  text <A>one two          <- hit on "one"
  //   line 2:  three</A> more           -> HitRect covers "three"
  if (L.RecordsHits() && (E.HitPending || E.HitLog)) {
    TRect r = E.AnchorRect;
    r.Bottom = L.LineRect.Bottom;
    r.Right = SatAdd(L.LineRect.Left, L.LineWidth);
    if (r.Top != L.LineRect.Top) {
      r.Left = L.LineRect.Left;
      r.Top = L.LineRect.Top;
    }
    if (E.HitLog) // what a hit waiting here would report
      E.HitLog->NoteClose(r, n);
    if (E.HitPending) {
      E.AnchorRect = r;
      E.HitRect = r;
      E.HitIndex = n;
      E.HitPending = false;
    }
  }

  // The last segment of the focus frame: from the pen back to where the anchor
  // (or its part on this line) began, one reference height above the text's
  // bottom.
  if (IsFocused(E, n) && !L.Probe) {
    E.FocusRect.Right = L.PenRect.Left;
    E.FocusRect.Bottom = WrapSub(L.PenRect.Bottom, L.ImageLift);
    E.FocusRect.Top = WrapSub(E.FocusRect.Bottom, L.Canvas.TextHeight("gh"));
    DrawFocusSegment(L);
  }
}

// At the end of a line inside the focused anchor: the line's segment is drawn
// down to the line's bottom, and the next segment starts at the left of the
// next line, at this line's bottom.
void FocusRectAtLineEnd(TLine &L) {
  TEngine &E = L.E;
  if (!IsFocused(E, E.LinkCount) || !E.InAnchor || L.Probe)
    return;
  E.FocusRect.Right = L.PenRect.Left;
  E.FocusRect.Bottom = L.PenRect.Bottom;
  DrawFocusSegment(L);
  E.FocusRect.Left = WrapAdd(L.LineRect.Left, 1);
  E.FocusRect.Top = E.FocusRect.Bottom;
}

} // namespace vesket
