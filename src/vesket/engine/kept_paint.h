#pragma once
// A kept layout for painting: what one full drawing pass over a markup learned,
// kept so that a later paint of the same text draws only the lines its clip
// rectangle meets, each started from the engine state noted at its start.
//
// Its inputs are those of a kept probing layout (layout.h: the markup, the
// bounds, the canvas's device and font, the image list and the pictures,
// ScaleImages and ImageScale) and the look of the drawing: colours, focus,
// ShadowOffset, KeepColors, HoverOnly and the canvas's brush and pen at entry.
// A change of any of these lays the text out again by a full pass, which draws
// every line. Two inputs change often and only a few lines: the hovered anchor
// and BlinkVisible. A paint with another value of them starts again from the
// lines where the change can first show (where either hovered anchor opens,
// where a BLINK tag is met) and runs on, line after line, until the engine
// state at a line's start is again the one noted there; only those lines and
// the lines meeting the clip are drawn, and the noted states then hold for the
// new value.
//
// What a paint draws is, op for op, what RenderMarkup draws for the lines it
// draws, in the same order; a line is drawn when where its drawing may reach
// (its ink, noted by the pass that drew it) meets the clip rectangle, or when
// its drawing may have changed since. The outputs ExtentX, ExtentY, LinkCount,
// PlainText and FocusedHref are those of the whole text; a paint makes no hit
// test (HitIndex -1, Result false, HitHref and HitRect the caller's).

#include "vesket/engine/engine.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/markup.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/display.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesket {

class TPaintRun;

class TKeptPaint {
public:
  // Draws the lines of text that meet clip (see above). options.ProbeOnly and
  // options.SizeOnly are ignored: this is a drawing call. textRevision, when
  // not 0, names the text (layout.h, TLayoutText).
  void Paint(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
             const TRect &clip, TRenderResult &out, std::uint64_t textRevision = 0);
  // The same for a clip made of several rectangles (a line is drawn when it
  // meets any of them).
  void Paint(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
             const std::vector<TRect> &clip, TRenderResult &out, std::uint64_t textRevision = 0);

  // Forgets the layout: for changes the inputs do not show, such as a picture
  // loaded again in place.
  void Clear();

  bool Kept() const { return FValid; }

  // Where the lines lie whose drawing changes when BlinkVisible alone changes:
  // known once two paints have drawn the text with either value (false until
  // then, and after a change of any other input). Empty when no line blinks.
  bool BlinkArea(std::vector<TRect> &out) const;

  // Where the last paint left pixels its look change reaches unpainted: for
  // each line whose drawing may have changed with the hovered anchor or
  // BlinkVisible, the reach of the operations that differ from what the line
  // drew under the last look (the reach of the whole line, under both looks,
  // when the line was not kept then), where it lies not wholly inside one of
  // the clip's rectangles. A host repaints these to show the new look
  // everywhere (a link broken over lines, a look that leaks past the anchor).
  // Empty after a full pass.
  const std::vector<TRect> &Unpainted() const { return FUnpainted; }

  // How far past the cells of its runs of text the drawing reaches, at most,
  // on each side (in Left, Top, Right and Bottom): overhanging glyphs, marks,
  // the shadow. An anchor's box grown by this holds what its look changes in
  // all but rare cases (a hover look that changes more than colours, a
  // rotation), and what is left reaches Unpainted. At most 16 on each side;
  // zeros before a paint.
  TRect InkMargin() const;

  // For tests and benchmarks: the lines the last paint drew, in order; the
  // number of lines; and an observer called at the start of every line a paint
  // draws, with the line's index.
  const std::vector<int> &PaintedLines() const { return FPainted; }
  std::size_t LineCount() const { return FLines.size(); }
  void SetLineObserver(std::function<void(int)> observer) { FObserver = std::move(observer); }

  // What a line drew under the current look is kept (a display list) and
  // replayed when the line meets the clip and its drawing has not changed, so
  // that the line procedure runs only for lines whose drawing may have
  // changed. A line is kept when a paint after the full pass runs it (the full
  // pass keeps nothing, so that a text's first paint costs what a plain paint
  // does). The list holds at most about this many bytes (768 KiB unless set):
  // a line that finds no room runs again when drawn, and the next paint keeps
  // only what the lines draw now (dropping what lines drawn again under other
  // looks drew before) when a quarter of the list or more was added since it
  // last did. The list keeps the
  // pixels of the small pictures a line draws (up to 16 Ki pixels each); a
  // line that draws a larger one, or one whose pixels the picture cache
  // dropped, is not kept.
  void SetDisplayBudget(std::size_t bytes) { FDisplayBudget = bytes; }
  // The lines the last paint drew from the display list, not by running them;
  // the heap the display list holds.
  std::size_t ReplayedLines() const { return FReplayed; }
  std::size_t DisplayBytes() const { return FDisplay.Bytes(); }
  // What the list's operations take now (TDisplayList::UsedBytes), the
  // measure the budget is held to.
  std::size_t DisplayUsedBytes() const { return FDisplay.UsedBytes(); }

private:
  friend class TPaintRun;

  // The inputs of the drawing that change no width.
  struct TLook {
    int FocusedIndex = -1, HoverIndex = -1, ShadowOffset = 0;
    bool KeepColors = false, BlinkVisible = false, HoverOnly = false;
    TColor URLColor = clNone, HoverColor = clNone, HoverFontColor = clNone, ShadowColor = clNone;
    TColor EntryBrushColor = clNone;
    TBrushStyle EntryBrushStyle = bsSolid;
    TPen EntryPen;
    static TLook Of(TCanvas &canvas, const TRenderOptions &options);
    // Alike in everything but the hovered anchor and BlinkVisible.
    bool SameFixedPart(const TLook &other) const;
  };

  // Where a line's drawing may reach, as a rectangle (Right and Bottom
  // exclusive); empty when the line draws nothing.
  struct TInk {
    long long Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty = true;
    void Add(long long left, long long top, long long right, long long bottom);
    void Add(const TInk &other);
    bool Meets(const TRect &r) const;
    bool Within(const TRect &r) const;
    TRect ToRect() const; // clamped to the int range
    bool Meets(const std::vector<TRect> &rects) const;
  };

  struct TLine {
    int Start = -1;        // index in FStarts of the state at the line's start, or -1
    int LinksBefore = 0;   // anchors opened before the line
    bool BlinkTag = false; // a BLINK tag is met on the line
    bool CloseTag = false; // a closing A tag is met on the line
    TInk Ink;              // the union of the line's drawing under every look it was drawn with
    // The line's operations under the current look: FDisplay's [OpBegin,
    // OpEnd) when Recorded (not when it draws a picture whose pixels were not
    // kept, or when the list had no room left).
    bool Recorded = false;
    std::size_t OpBegin = 0, OpEnd = 0;
  };

  bool FValid = false;
  TLayoutKey FKey;
  TLayoutText FText;
  TLook FLook;
  TMarkup FWork; // the text, put back at a line's start for each paint
  std::vector<TLine> FLines;
  std::vector<TLineState> FStarts;
  // What the lines drew, replayed for a line that meets the clip and whose
  // drawing has not changed; lines drawn again under another look are
  // recorded again, at the end.
  TDisplayList FDisplay;
  std::size_t FDisplayBudget = 768u << 10;
  bool FDisplayFull = false;       // a line found no room in the list
  std::size_t FCompactedBytes = 0; // what the list held when it last kept only the current lines
  // The outputs of the whole text, and the canvas as the last pass that ran
  // the last line left it.
  TKeptOutputs FOutputs;
  // The lines whose drawing BlinkVisible changes, once known.
  bool FBlinkKnown = false;
  std::vector<int> FBlinkLines;
  std::vector<int> FPainted;
  std::size_t FReplayed = 0;
  std::vector<TRect> FUnpainted;
  TRect FInkMargin{}; // how far runs reached past their cells, as noted so far
  std::function<void(int)> FObserver;
};

} // namespace vesket
