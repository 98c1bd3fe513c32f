#pragma once
// The markup engine's entry point. RenderMarkup lays a markup string out line
// by line inside Bounds and, depending on its flags, draws it, only measures
// it, or probes it for the anchor under (HitX, HitY). The markup is described
// in docs/markup-formatting.md, docs/markup-blocks.md and docs/markup-images.md.

#include "vesket/platform/canvas.h"
#include "vesket/platform/types.h"

#include <string>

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
  // The caller's values of the two outputs that are written only sometimes.
  std::string HitHref;
  TRect HitRect{};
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

// RenderMarkup with its outputs returned as one value.
TRenderResult Render(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options = {});

} // namespace vesket
