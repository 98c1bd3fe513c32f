#pragma once
// The anchors of a TVesket as its painting lays them out, for keyboard access
// and assistive technology. Nothing here reads the markup: every anchor is
// found by laying the label's text out through the engine, once to count the
// anchors and once for each anchor with it as the focused one, on a canvas
// that draws nothing and records what the engine would draw. The focus frame's
// rectangles are the anchor's segments (one for each line it covers); the
// engine's focused href is its href; the words drawn inside the segments are
// its text.
//
// Anchors without an href (a bare <A>, and the other tags the engine counts as
// anchors) are left out, as the mouse ignores them too. The layout is that of
// the label's paint, except that it is not cut at the label's bottom: anchors
// below the visible part are listed, with their rectangles below the label.

#include "vesket/platform/types.h"

#include <string>
#include <vector>

namespace vesket {

class TVesket;

struct TAnchorPlace {
  int Index = 0;               // the engine's number of the anchor, counted from 0
  std::string Href;            // as the engine reports it
  std::string Text;            // the words drawn inside, runs of blanks as one space
  std::vector<TRect> Segments; // the focus frame's rectangles, in the label's client coordinates
  // The smallest rectangle holding every segment.
  TRect Bounds() const;
  bool Contains(TPoint p) const;
};

// The anchors of label in markup order, measured on the label's canvas (its
// host's measuring canvas). Not to be called while the label paints.
std::vector<TAnchorPlace> LayOutAnchors(TVesket &label);

// Whether LayOutAnchors would list an anchor; it lays the text out only up to
// the first one.
bool HasAnchorWithHref(TVesket &label);

// The label's text without markup, entities decoded, line breaks as '\n', as
// the engine's layout gives it.
std::string LabelPlainText(TVesket &label);

} // namespace vesket
