#pragma once
// The markup engine's entry point. RenderMarkup lays a markup string out line
// by line inside Bounds and, depending on its flags, draws it, only measures
// it, or probes it for the anchor under (HitX, HitY). The markup is described
// in docs/markup-formatting.md, docs/markup-blocks.md and docs/markup-images.md.

#include "vesket/platform/canvas.h"
#include "vesket/platform/types.h"

#include <string>
#include <vector>

namespace vesket {

class TImageList;
class TWebPictureCache;

// Parameters in the documented order; the outputs are variables of the caller.
// HitHref is written only on a hit, HitRect only together with HitIndex.
bool RenderMarkup(TCanvas &Canvas, const std::string &Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                  int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly, bool ScaleImages,
                  bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale, TColor URLColor,
                  TColor HoverColor, TColor HoverFontColor, TColor ShadowColor, std::string &HitHref,
                  std::string &PlainText, std::string &FocusedHref, int &ExtentX, int &ExtentY, int &LinkCount,
                  int &HitIndex, TRect &HitRect, TWebPictureCache *Pictures);

// One anchor's focus frame as the drawing pass places it when that anchor is
// the focused (and hovered) one. Href is the anchor's href where a word of it
// was drawn (Drawn), as FocusedHref reports it.
struct TAnchorFrame {
  bool Drawn = false;
  std::string Href;
  std::vector<TRect> Segments; // filled by the device (TEveryAnchor)
};

// Every anchor's frame from one drawing pass (TRenderOptions::EveryAnchor).
// The engine still hands each segment to the device (whose right-to-left
// placement may move or split it), with Current the number of the anchor it
// belongs to; the device adds what it gets to Frames[Current - 1].Segments.
struct TEveryAnchor {
  std::vector<TAnchorFrame> Frames;
  int Current = 0;
  void AddSegment(const TRect &r) {
    if (Current >= 1 && static_cast<std::size_t>(Current) <= Frames.size())
      Frames[static_cast<std::size_t>(Current - 1)].Segments.push_back(r);
  }
};

// The inputs of RenderMarkup with the defaults a label uses.
struct TRenderOptions {
  TImageList *Images = nullptr;
  int HitX = -1;
  int HitY = -1;
  int FocusedIndex = -1;
  int HoverIndex = -1;
  int ShadowOffset = 2;
  bool ProbeOnly = false;
  bool SizeOnly = false;
  bool ScaleImages = false;
  bool KeepColors = false;
  bool BlinkVisible = false;
  bool HoverOnly = false;
  double ImageScale = 1.0;
  TColor URLColor = clBlue;
  TColor HoverColor = clNone;
  TColor HoverFontColor = clNone;
  TColor ShadowColor = clGray;
  TWebPictureCache *Pictures = nullptr;
  // When set, a drawing pass frames every anchor in one layout instead of the
  // one FocusedIndex names: each anchor takes the hover look while it is open,
  // as it would when focused, and each segment reaches the device with
  // EveryAnchor->Current naming its anchor. For keyboard access and screen
  // readers, which want the frame of each anchor (vesket/widgets/anchor_layout.h).
  TEveryAnchor *EveryAnchor = nullptr;
  // The caller's values of the two outputs that are written only sometimes.
  std::string HitHref;
  TRect HitRect{};
  // False when the caller does not read PlainText: a paint or a probe answered
  // from a kept layout (control/kept_text.h) then leaves it empty instead of
  // copying the whole text out. RenderMarkup fills it whatever this says.
  bool PlainTextWanted = true;
};

struct TRenderResult {
  bool Result = false;
  std::string HitHref;
  std::string PlainText;
  std::string FocusedHref;
  int ExtentX = 0;
  int ExtentY = 0;
  int LinkCount = 0;
  int HitIndex = -1;
  TRect HitRect{};
};

// How many hit tests this process has made: probes (ProbeOnly without
// SizeOnly) that RenderMarkup ran, and those a kept layout answered other than
// by repeating its last answer (layout.h). For tests and benchmarks.
unsigned long long HitTestCount();

// RenderMarkup with its outputs returned as one value.
TRenderResult Render(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options = {});

} // namespace vesket
