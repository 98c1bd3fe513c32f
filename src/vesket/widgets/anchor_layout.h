#pragma once
// The text and the anchors of a TVesket as its painting lays them out, for
// keyboard access, selection and assistive technology. Nothing here reads the
// markup: everything is found by laying the label's text out through the
// engine on a canvas that draws nothing and records what the engine would
// draw. One such layout (LayOutLabel) gives the label's layout value: the
// words drawn, every anchor, and the plain text; the widget and the Qt Quick
// item keep it and read their anchors, their text map (text_map.h) and their
// hover repaints from it. For an anchor, the focus frame's rectangles are its
// segments (one for each line it covers); the engine's focused href is its
// href; the words drawn inside the segments are its text.
//
// Anchors without an href (a bare <A>, and the other tags the engine counts as
// anchors) are not links, as the mouse ignores them too. The layout is that of
// the label's paint, except that it is not cut at the label's bottom: anchors
// below the visible part are laid out, with their rectangles below the label.

#include "vesket/platform/display.h"
#include "vesket/platform/graphics.h"
#include "vesket/platform/types.h"

#include <string>
#include <vector>

namespace vesket {

class TVesket;

struct TAnchorPlace {
  int Index = 0;               // the engine's number of the anchor, counted from 0 (its FocusedIndex)
  std::string Href;            // as the engine reports it
  std::string Text;            // the words drawn inside, runs of blanks as one space
  std::vector<TRect> Segments; // the focus frame's rectangles, in the label's client coordinates
  // The smallest rectangle holding every segment.
  TRect Bounds() const;
};

// All calls measure on the label's canvas (its host's measuring canvas) and
// are not to be made while the label paints.
//
// The number of anchors the engine counts in the label's text, with an href
// or without: one layout.
int CountAnchors(TVesket &label);
// Anchor index (counted from 0 among all the engine counts): one layout. Its
// Href is empty, and it has no segments, when it has no href.
TAnchorPlace LayOutAnchor(TVesket &label, int index);
// Every anchor the engine counts, by index, in one layout (LayOutLabelAnchors): each as LayOutAnchor gives it
// (tests/qt/keyboard_access_test.cpp, EveryAnchorInOneLayout, compares the two).
std::vector<TAnchorPlace> LayOutEveryAnchor(TVesket &label);
// The index of the anchor with an href under p (client coordinates) by the
// engine's hit test, as the mouse finds anchors, or -1: one layout.
int AnchorAt(TVesket &label, TPoint p);

// The label's layout value: its text as the label lays it out (not cut at the
// label's bottom), with blinking words shown whatever the blink phase (a
// link's text and the text map do not change as it blinks). It is made in two
// parts, each one layout, each when first needed: the anchors (keyboard,
// screen readers' links, hover repaints) and the words (the text map).
struct TLabelLayout {
  // Every anchor the engine counts, by index, from the one layout that frames
  // them all (LayOutEveryAnchor); HasAnchors says whether it was made.
  std::vector<TAnchorPlace> Anchors;
  bool HasAnchors = false;
  // The words as the label's paint draws them while no anchor is hovered or
  // focused: the text runs the engine hands the device, shadows left out, in
  // the order drawn, as Text operations (cells in the label's client
  // coordinates, escapement in Number); HasWords says whether they were made.
  // (The layout that frames every anchor gives each the hover look, which is
  // not how the label paints them.)
  TDisplayList Drawn;
  bool HasWords = false;
  // The text without markup, line breaks as '\n', from either part.
  std::string PlainText;
};
// Both parts, or the anchors only.
TLabelLayout LayOutLabel(TVesket &label, bool words = true);
// One part, into layout.
void LayOutLabelAnchors(TVesket &label, TLabelLayout &layout);
void LayOutLabelWords(TVesket &label, TLabelLayout &layout);

// The label's text without markup, entities decoded, line breaks as '\n', as
// the engine's layout gives it.
std::string LabelPlainText(TVesket &label);

} // namespace vesket
