#pragma once
// The engine state of one RenderMarkup call and the working frame of the line
// procedure. Internal to the engine: tag handlers (one file per tag family)
// read and change these.

#include "vesket/engine/bidi.h"
#include "vesket/engine/carried.h"
#include "vesket/engine/engine.h"
#include "vesket/engine/hits.h"
#include "vesket/engine/markup.h"
#include "vesket/platform/canvas.h"

#include <optional>
#include <string>
#include <vector>

namespace vesket {

class TImageList;
class TLineHooks;
class TWebPictureCache;

// The state a line leaves to the next is TCarriedState's (carried.h), and the
// canvas's, and the markup's.
struct TEngine : TCarriedState {
  TEngine(TCanvas &canvas, std::string &hitHref, std::string &plainText, std::string &focusedHref, int &extentX,
          int &extentY, int &linkCount, int &hitIndex, TRect &hitRect)
      : Canvas(canvas), HitHref(hitHref), PlainText(plainText), FocusedHref(focusedHref), ExtentX(extentX),
        ExtentY(extentY), LinkCount(linkCount), HitIndex(hitIndex), HitRect(hitRect) {}
  TEngine(const TEngine &) = delete;
  TEngine &operator=(const TEngine &) = delete;
  ~TEngine(); // releases what a call may still hold (fonts selected for rotation)

  TCanvas &Canvas;

  // Inputs.
  TRect Bounds;
  TImageList *Images = nullptr;
  int HitX = -1, HitY = -1;
  int FocusedIndex = -1;
  int HoverIndex = -1;
  int ShadowOffset = 0;
  bool ProbeOnly = false, SizeOnly = false, ScaleImages = false, KeepColors = false, BlinkVisible = false,
       HoverOnly = false;
  double ImageScale = 1.0;
  TColor URLColor = clBlue, HoverColor = clNone, HoverFontColor = clNone, ShadowColor = clGray;
  TWebPictureCache *Pictures = nullptr;
  // Every anchor's frame instead of the focused one's (TRenderOptions::EveryAnchor).
  TEveryAnchor *EveryAnchor = nullptr;

  // Outputs (the caller's variables).
  std::string &HitHref;
  std::string &PlainText;
  std::string &FocusedHref;
  int &ExtentX;
  int &ExtentY;
  int &LinkCount;
  int &HitIndex;
  TRect &HitRect;

  // State record.
  TMarkup Remaining;
  TFont BaseFont, MeasureFont, DrawFont;
  TColor OriginalBrushColor = clNone;
  bool SubActive = false, SupActive = false;
  bool HitPending = false;
  TFontHandle RotatedOldFont = 0;
  std::vector<TFontHandle> RotatedFonts; // rotated fonts created and not yet destroyed
  std::vector<int> RotatedEscapements;   // open rotations, outermost first (formatting.cpp)
  // Escapements of the rotations in effect when the previous line of each pass
  // ended, outermost first; the next line of that pass opens them again.
  std::vector<int> MeasureRotations, DrawRotations;
  std::optional<TRect> BackgroundRegion;
  bool Result = false;

  // True during the measuring pass of a line: it records no hits and applies
  // the fit test; the drawing pass replays the consumed piece whole.
  bool MeasuringPass = false;

  // Probing skips the second pass of lines that cannot reach the probe point
  // (render.cpp). The measuring pass notes what that needs: whether the line
  // held anything the second pass might handle differently from it, how far
  // down its words reach, and where the last anchor opened on the line began.
  bool ProbeShortcut = true;
  bool LineIrregular = false;
  bool AnchorOpenedOnLine = false;
  int LineTextBottom = 0; // the lowest bottom of a word measured on the line
  int AnchorOpenOffset = 0;
  // One past the last double quote a tag's attribute text held beyond its ">",
  // counted from the line's start (scanner.cpp, TagAttributes).
  std::size_t QuoteReadPastTag = 0;

  // Whether each IND tag of the current line moved the pen in the measuring
  // pass, in the order met; the drawing pass of the line replays these answers
  // instead of testing its own LineWidth, which counts no text (blocks.cpp).
  std::vector<bool> IndentApplied;
  std::size_t IndentReplayed = 0;

  // BLINK tags and closing A tags met so far, in either pass: a kept paint
  // notes the lines where they are (kept_paint.h).
  int BlinkOpens = 0, AnchorCloses = 0;

  // The heights (exclusive) the hit tests of the current line tested, and
  // whether it made any: where a probe point can get an answer from the line.
  bool HitTested = false;
  long long HitBandTop = 0, HitBandBottom = 0;
  // Where the drawing pass notes its hit tests (hits.h), or null.
  THitLog *HitLog = nullptr;

  // The words the measuring pass kept on the current line, and where the
  // second pass places them when the line holds right-to-left text (bidi.h).
  TLinePlacement Placement;
};

// Notes a hit test of the second pass between heights top and bottom.
inline void NoteHitTest(TEngine &E, int top, int bottom) {
  E.HitTested = true;
  if (top < E.HitBandTop)
    E.HitBandTop = top;
  if (bottom > E.HitBandBottom)
    E.HitBandBottom = bottom;
}

// The line procedure's frame: its parameters and working values.
struct TLine {
  TEngine &E;
  TCanvas &Canvas;
  TMarkup &Remaining;
  TRect LineRect;
  bool Probe;
  int &LineWidth;
  int &LineHeight;
  int &SubDrop;
  int &SupLift;
  int &ImageLift;
  int &Alignment;
  int HitX, HitY;
  bool &LineHit;
  std::string &Consumed; // what the line consumed, appended as it goes

  TRect PenRect{};
  bool LineDone = false;
  bool StopLine = false;
  bool ItemSeen = false;
  int TrailingSpace = 0;
  int Words = 0; // the words the line has kept so far
  // The last word laid out is drawn after or before a zero-width joiner (bidi.h).
  bool JoinBefore = false, JoinAfter = false;
  // Offset of the first ">" in Remaining while a tag is handled, or npos.
  std::size_t TagEnd = std::string_view::npos;

  // Hits are recorded by the drawing pass only (in measuring mode when probing).
  bool RecordsHits() const { return !E.MeasuringPass; }
};

void RenderMarkupLine(TEngine &E, TMarkup &Remaining, TRect LineRect, bool Probe, int &LineWidth, int &LineHeight,
                      int &SubDrop, int &SupLift, int &ImageLift, int &Alignment, int HitX, int HitY, bool &LineHit,
                      std::string &Consumed);

// Counts a hit test (HitTestCount, engine.h).
void CountHitTest();

// RenderMarkup without the probing shortcut: every line's second pass runs.
// The reference the shortcut is tested against.
TRenderResult RenderEveryLine(TCanvas &canvas, const std::string &text, const TRect &bounds,
                              const TRenderOptions &options);

// A call that records a kept layout or replays from one, as run says; every
// line's second pass runs. probe: ProbeOnly (else drawing); never SizeOnly,
// whatever options says.
void RenderWithRun(TLineHooks &run, bool probe, TCanvas &canvas, const std::string &text, const TRect &bounds,
                   const TRenderOptions &options, TRenderResult &out);

// The next raw word: the text before the first "<", or up to and including the
// first blank, whichever comes first; all of it when it holds neither.
//   "ab cd<b>"  ->  "ab "     "ab<b> cd"  ->  "ab"     "<b>x"  ->  ""
std::string_view ExtractWord(std::string_view remaining);

// &lt; &gt; &amp; &quot; (any case) become < > & "; inserted text is never
// decoded again: "&amp;lt;" -> "&lt;". Anything else stays as written.
std::string DecodeEntities(std::string_view word);

// Saturating integer addition for widths and heights.
inline int SatAdd(int a, int b) {
  const long long s = static_cast<long long>(a) + b;
  return s > 2147483647LL ? 2147483647 : s < -2147483648LL ? static_cast<int>(-2147483647LL - 1) : static_cast<int>(s);
}

} // namespace vesket
