#pragma once
// The part of the engine state that a line leaves to the next one and that
// lives in the engine itself (the canvas's pen, brush and fonts, and the place
// in the markup, are noted beside it: layout.h, TLineState). One struct, so
// that a field added here is noted at a line start, put back and compared with
// all the others.

#include "vesket/platform/types.h"

#include <string>

namespace vesket {

struct TCarriedState {
  // What the tags that open a scope saved, to restore when they close.
  TColor SavedFontBrush = clNone;
  TColor SavedParagraphBrush = clNone;
  TColor SavedAnchorBrush = clNone;
  TColor SavedAnchorFontColor = clNone;
  TColor SavedPenColor = clNone;
  bool ParagraphFill = false;
  bool ShadowActive = false;
  bool InAnchor = false;
  std::string AnchorHref;
  TRect AnchorRect{}, FocusRect{};
  int ListDepth = 0;
  int Alignment = 0;
  int ImageWidth = 0, ImageHeight = 0;
  TRect MeasureRect{}, DrawRect{};

  friend bool operator==(const TCarriedState &, const TCarriedState &) = default;
};

} // namespace vesket
