#pragma once
// The anchors of a TVesket as its painting lays them out, for keyboard access
// and assistive technology. Nothing here reads the markup: every anchor is
// found by laying the label's text out through the engine on a canvas that
// draws nothing and records what the engine would draw: every anchor in one
// layout (LayOutEveryAnchor), or one anchor as the focused one. The focus frame's
// rectangles are the anchor's segments (one for each line it covers); the
// engine's focused href is its href; the words drawn inside the segments are
// its text.
//
// Anchors without an href (a bare <A>, and the other tags the engine counts as
// anchors) are not links, as the mouse ignores them too. The layout is that of
// the label's paint, except that it is not cut at the label's bottom: anchors
// below the visible part are laid out, with their rectangles below the label.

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
// Every anchor the engine counts, by index, in one layout: each as
// LayOutAnchor gives it (tests/qt/keyboard_access_test.cpp, EveryAnchorInOneLayout, compares
// the two).
std::vector<TAnchorPlace> LayOutEveryAnchor(TVesket &label);
// The index of the anchor with an href under p (client coordinates) by the
// engine's hit test, as the mouse finds anchors, or -1: one layout.
int AnchorAt(TVesket &label, TPoint p);

// The words as the label's paint draws them (the runs the engine hands the
// device, shadows left out, blinking words shown), in the order drawn, and
// the text without markup, line breaks as '\n': one layout, as
// LayOutEveryAnchor lays it out.
struct TDrawnRun {
  TRect Cell;       // the text cell, in the label's client coordinates
  std::string Text; // as drawn (UTF-8)
  TFont Font;
  int Escapement = 0; // turned about the cell's baseline-left point, in tenths of a degree
};
struct TDrawnText {
  std::string PlainText;
  std::vector<TDrawnRun> Runs;
};
TDrawnText LayOutDrawnText(TVesket &label);

// The label's text without markup, entities decoded, line breaks as '\n', as
// the engine's layout gives it.
std::string LabelPlainText(TVesket &label);

} // namespace vesket
