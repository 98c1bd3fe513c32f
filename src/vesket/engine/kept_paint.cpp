// The kept layout for painting (kept_paint.h): recorded by a full drawing pass,
// replayed line by line by later paints. render.cpp calls the hooks.

#include "vesket/engine/kept_paint.h"

#include "vesket/engine/state.h"
#include "vesket/platform/display.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vesket {

namespace {

// Hands the operations of the lines a paint draws to the canvas's device, drops
// those of the lines it only runs, keeps those of a line whose drawing may have
// changed until the line's reach is known, and notes where every operation may
// reach. When recording, every operation, handed on or not, goes to the kept
// paint's display list: what a line drew under the current look.
class TInkDevice final : public TForwardingDevice {
public:
  enum TMode { Draw, Drop, Hold };

  TInkDevice(TDevice &target, TDisplayList &record, bool recording)
      : TForwardingDevice(target), FRecord(record), FRecording(recording) {}

  void SetMode(TMode mode) {
    FMode = mode;
    FHeldFrom = FRecord.Ops.size();
  }
  TMode Mode() const { return FMode; }
  // Hands on what a held line drew, in order, and draws from then on.
  void Release() {
    FRecord.Replay(Target(), FHeldFrom, FRecord.Ops.size());
    FMode = Draw;
  }
  bool Recording() const { return FRecording; }

  // The reach of the operations since the last Reset, and whether they drew a
  // picture whose pixels the record does not keep (too large, or none: a
  // picture the cache dropped that could not show).
  long long Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty = true;
  bool Pictures = false;
  // How far past their cells the unrotated runs reach, at most, on each side.
  TRect Margin{};
  void Reset() {
    Empty = true;
    Pictures = false;
  }

  // The reach of the drawing is noted here, not asked from above.
  std::optional<TRect> TextInk(const TTextRun &) override { return std::nullopt; }
  bool MayShow(const TRect &r) override { return FMode != Drop && Target().MayShow(r); }

  void DrawText(const TTextRun &run) override {
    const long long l = std::min(run.Cell.Left, run.Cell.Right), r = std::max(run.Cell.Left, run.Cell.Right);
    const long long t = std::min(run.Cell.Top, run.Cell.Bottom), b = std::max(run.Cell.Top, run.Cell.Bottom);
    const long long h = std::max(b - t, 4LL);
    if (const std::optional<TRect> ink = run.Escapement % 3600 == 0 ? Target().TextInk(run) : std::nullopt) {
      // Where the device's glyphs really reach.
      Note(ink->Left, ink->Top, ink->Right, ink->Bottom);
      NoteMargin(l - ink->Left, t - ink->Top, ink->Right - r, ink->Bottom - b);
    } else if (run.Escapement % 3600 == 0) {
      // Glyphs may reach past their cell: slanted letters sideways, marks and
      // a fallback face taller than the one measured up and down. Half the
      // cell's height to the sides and a quarter above and below cover them.
      Note(l - h / 2, t - h / 4, r + h / 2, b + h / 4);
      NoteMargin(h / 2, h / 4, h / 2, h / 4);
    } else {
      // Rotated about the cell's top-left corner: anywhere within its length.
      const long long reach = (r - l) + h * 2;
      Note(run.Cell.Left - reach, run.Cell.Top - reach, run.Cell.Left + reach, run.Cell.Top + reach);
    }
    if (FRecording)
      FRecord.AddText(run);
    if (FMode == Draw)
      Target().DrawText(run);
  }
  void FillRect(const TRect &r, TColor color) override {
    NoteRect(r, 0);
    if (FRecording)
      FRecord.AddFill(r, color);
    if (FMode == Draw)
      Target().FillRect(r, color);
  }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    NoteRect(r, std::abs(static_cast<long long>(penWidth)));
    if (FRecording)
      FRecord.AddRectangle(r, pen, penWidth, brush);
    if (FMode == Draw)
      Target().Rectangle(r, pen, penWidth, brush);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override {
    const long long w = std::abs(static_cast<long long>(width)) + 1;
    Note(std::min(from.X, to.X) - w, std::min(from.Y, to.Y) - w, std::max(from.X, to.X) + w,
         std::max(from.Y, to.Y) + w);
    if (FRecording)
      FRecord.AddLine(from, to, color, width);
    if (FMode == Draw)
      Target().Line(from, to, color, width);
  }
  void InvertFocusRect(const TRect &r) override {
    NoteRect(r, 1);
    if (FRecording)
      FRecord.AddFocus(r);
    if (FMode == Draw)
      Target().InvertFocusRect(r);
  }
  // Pictures are not held (their pixels need not outlive the operation): a
  // held line that draws one is drawn, whatever its reach. The record keeps
  // the pixels of small pictures.
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override {
    NoteRect(r, 0);
    if (FMode == Hold)
      Release();
    if (FRecording)
      FRecord.AddPicture(r, source, Keep(pixmap));
    if (FMode == Draw)
      Target().DrawPixmap(r, pixmap, source);
  }
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override {
    NoteRect(r, 0);
    if (FMode == Hold)
      Release();
    if (FRecording)
      FRecord.AddTile(r, tile, origin, source, Keep(pixmap));
    if (FMode == Draw)
      Target().DrawTiled(r, pixmap, tile, origin, source);
  }
  // A line sets a clip only around operations of its own and lifts it before
  // it ends (engine/background.cpp), so a line that is not drawn sets none.
  void SetClip(const std::optional<TRect> &r) override {
    if (FRecording)
      FRecord.AddClip(r);
    if (FMode == Draw)
      Target().SetClip(r);
  }

private:
  // The pixels a record keeps of a picture: none of a large one, or of one
  // handed in without its pixels (Pictures then tells the line is not kept).
  const TPixmap *Keep(const TPixmap &pixmap) {
    static constexpr std::size_t MaxKeptPixels = 16 << 10;
    if (pixmap.Empty() || pixmap.Pixels.size() > MaxKeptPixels ||
        pixmap.Pixels.size() != static_cast<std::size_t>(pixmap.Width) * static_cast<std::size_t>(pixmap.Height)) {
      Pictures = true;
      return nullptr;
    }
    return &pixmap;
  }
  void NoteRect(const TRect &r, long long grow) {
    Note(std::min(r.Left, r.Right) - grow, std::min(r.Top, r.Bottom) - grow, std::max(r.Left, r.Right) + grow + 1,
         std::max(r.Top, r.Bottom) + grow + 1);
  }
  void NoteMargin(long long l, long long t, long long r, long long b) {
    auto grow = [](int &side, long long by) { side = static_cast<int>(std::clamp<long long>(by, side, INT_MAX)); };
    grow(Margin.Left, l);
    grow(Margin.Top, t);
    grow(Margin.Right, r);
    grow(Margin.Bottom, b);
  }
  void Note(long long l, long long t, long long r, long long b) {
    if (Empty) {
      Left = l, Top = t, Right = r, Bottom = b;
      Empty = false;
      return;
    }
    Left = std::min(Left, l), Top = std::min(Top, t), Right = std::max(Right, r), Bottom = std::max(Bottom, b);
  }

  TDisplayList &FRecord;
  bool FRecording;
  TMode FMode = Draw;
  std::size_t FHeldFrom = 0; // the first operation of the held line
};

} // namespace

// The engine's view of a kept paint during one call.
class TPaintRun final : public TLineHooks {
public:
  // recording: a full pass that draws every line and makes the layout;
  // otherwise the lines in targets are run (drawn where marked in draw) and
  // every line after one whose state changed, until the states agree again.
  TPaintRun(TKeptPaint &paint, TCanvas &canvas, bool recording, const std::vector<TRect> &clip)
      : K(paint), FCanvas(canvas), FInk(canvas.Device(), paint.FDisplay, !recording), FRecording(recording),
        FClip(clip) {
    FPrevious = &FCanvas.SetDevice(FInk);
  }
  ~TPaintRun() override { FCanvas.SetDevice(*FPrevious); }
  TPaintRun(const TPaintRun &) = delete;
  TPaintRun &operator=(const TPaintRun &) = delete;

  // The lines whose drawing the change of look may have changed (they are
  // drawn whatever the clip): sorted, no repeats.
  std::vector<int> Divergent;
  // The lines this call drew because their drawing may have changed, and for
  // each, where what it draws now differs from what it drew before may reach:
  // in pieces; empty when nothing differs, none when unknown (the line was
  // not kept before, or is not kept now).
  std::vector<int> Changed;
  std::vector<std::optional<std::vector<TKeptPaint::TInk>>> ChangedReach;
  // The look's hovered anchor, when only it takes the hover look.
  bool HoverOnly = false;
  int HoverIndex = -1;
  // Whether the caller reads the plain text (TRenderOptions::PlainTextWanted).
  bool PlainText = true;

  bool Recording() const override { return FRecording; }
  int RightToLeft() const override { return FRecording ? -1 : K.FOutputs.RightToLeft ? 1 : 0; }

  void Begin(TEngine &E) override {
    K.FPainted.clear();
    K.FReplayed = 0;
    if (FRecording)
      return;
    std::swap(E.Remaining, K.FWork);
    // The targets: the lines whose drawing meets the clip, and the divergent ones.
    std::size_t d = 0;
    for (int i = 0; i < static_cast<int>(K.FLines.size()); ++i) {
      const bool divergent = d < Divergent.size() && Divergent[d] == i;
      if (divergent)
        ++d;
      if (divergent || K.FLines[static_cast<std::size_t>(i)].Ink.Meets(FClip))
        FTargets.push_back(i);
    }
    if (FTargets.empty()) {
      E.Remaining.Clear();
      return;
    }
    JumpTo(E, FTargets.front());
  }

  bool LineStart(TEngine &E) override {
    FBlinkOpens = E.BlinkOpens;
    FAnchorCloses = E.AnchorCloses;
    if (FRecording) {
      TKeptPaint::TLine &line = K.FLines.emplace_back();
      if (TLineState::Restorable(E)) {
        line.Start = static_cast<int>(K.FStarts.size());
        K.FStarts.emplace_back().Capture(E);
      }
      line.LinksBefore = E.LinkCount;
      BeginLine(FLine, TInkDevice::Draw);
      return true;
    }
    if (FLine >= static_cast<int>(K.FLines.size()))
      return false;
    TKeptPaint::TLine &line = K.FLines[static_cast<std::size_t>(FLine)];
    if (!FArrived && line.Start >= 0) {
      if (!TLineState::Restorable(E)) {
        // Under this look a rotation is carried into the line (a font change
        // can end one early under another): it can no longer be started alone.
        line.Start = -1;
        FChain = true;
      } else {
        // Run on from the line before: the state here says whether this line
        // still draws differently from what was noted.
        TLineState &noted = K.FStarts[static_cast<std::size_t>(line.Start)];
        FScratch.Capture(E);
        if (!AnchorSavesLive(E.LinkCount)) {
          // What the hovered anchor saved is read by no line before it is
          // saved again: it does not make this line draw otherwise.
          FScratch.Carried.SavedAnchorBrush = noted.Carried.SavedAnchorBrush;
          FScratch.Carried.SavedAnchorFontColor = noted.Carried.SavedAnchorFontColor;
        }
        FChain = !FScratch.Same(noted);
        if (FChain)
          std::swap(noted, FScratch);
      }
    }
    FArrived = false;
    while (FNext < FTargets.size() && FTargets[FNext] < FLine)
      ++FNext;
    const bool target = FNext < FTargets.size() && FTargets[FNext] == FLine;
    if (target)
      FOnTheWay = false;
    if (!target && !FChain && !FOnTheWay) {
      if (FNext == FTargets.size())
        return false;
      JumpTo(E, FTargets[FNext]);
      return LineStart(E);
    }
    const bool divergent = std::binary_search(Divergent.begin(), Divergent.end(), FLine);
    const bool changed = divergent || FChain;
    if (target && !changed && FLine > FLastDrawn && line.Recorded)
      return Replay(E);
    // The next line's state may differ too: compared where it can be, run
    // where it cannot.
    FChain = changed;
    FCompare = false;
    if (changed && (Changed.empty() || Changed.back() < FLine)) {
      Changed.push_back(FLine);
      ChangedReach.emplace_back();
      // What the line drew under the last look, to compare when it ends.
      FCompare = line.Recorded;
      FOldBegin = line.OpBegin;
      FOldEnd = line.OpEnd;
    }
    // A line whose drawing may have changed is held until its new reach is
    // known; a line run again on the way to a later target is not drawn twice.
    TInkDevice::TMode mode = TInkDevice::Drop;
    if (FLine > FLastDrawn)
      mode = line.Ink.Meets(FClip) ? TInkDevice::Draw : changed ? TInkDevice::Hold : TInkDevice::Drop;
    BeginLine(FLine, mode);
    return true;
  }

  void LineEnd(TEngine &E, int, int) override {
    TKeptPaint::TLine &line = K.FLines[static_cast<std::size_t>(FLine)];
    if (E.BlinkOpens != FBlinkOpens)
      line.BlinkTag = true;
    if (E.AnchorCloses != FAnchorCloses)
      line.CloseTag = true;
    if (!FInk.Empty) {
      TKeptPaint::TInk ink;
      ink.Add(FInk.Left, FInk.Top, FInk.Right, FInk.Bottom);
      line.Ink.Add(ink);
    }
    if (FInk.Mode() == TInkDevice::Hold) {
      // A held line is drawn when its new reach meets the clip.
      if (line.Ink.Meets(FClip)) {
        Drawn(FLine);
        FInk.Release();
      }
    } else if (FInk.Mode() == TInkDevice::Draw && !FRecording && FLastDrawn != FLine) {
      Drawn(FLine); // a held line that drew a picture
    }
    // What the line drew under this look, kept while the list has room.
    TDisplayList &display = K.FDisplay;
    if (FCompare && FInk.Recording() && !FInk.Pictures)
      ChangedReach.back() = DifferingReach(FOldBegin, FOldEnd, FLineOps, display.Ops.size());
    FCompare = false;
    line.Recorded = FInk.Recording() && !FInk.Pictures && display.UsedBytes() <= K.FDisplayBudget;
    if (FInk.Recording() && !FInk.Pictures && !line.Recorded)
      K.FDisplayFull = true;
    if (!line.Recorded)
      display.Truncate(FLineOps, FLineFonts);
    line.OpBegin = FLineOps;
    line.OpEnd = display.Ops.size();
    FInk.SetMode(TInkDevice::Drop);
    ++FLine;
  }

  void Finish(TEngine &E) override {
    TCanvas &C = E.Canvas;
    for (auto [kept, seen] : {std::pair{&K.FInkMargin.Left, FInk.Margin.Left},
                              {&K.FInkMargin.Top, FInk.Margin.Top},
                              {&K.FInkMargin.Right, FInk.Margin.Right},
                              {&K.FInkMargin.Bottom, FInk.Margin.Bottom}})
      *kept = std::max(*kept, seen);
    if (FRecording) {
      K.FOutputs.Note(E);
      return;
    }
    K.FOutputs.Give(E, PlainText);
    if (FLine == static_cast<int>(K.FLines.size())) {
      // The last line ran: the canvas is as this look leaves it.
      K.FOutputs.FinalPen = C.Pen();
      K.FOutputs.FinalBackground = C.TextBackground();
    } else {
      K.FOutputs.GiveCanvas(C);
    }
    std::swap(E.Remaining, K.FWork);
    K.FWork.Repair(K.FText.Text);
  }

private:
  void BeginLine(int line, TInkDevice::TMode mode) {
    FInk.Reset();
    FInk.SetMode(mode);
    FLineOps = K.FDisplay.Ops.size();
    FLineFonts = K.FDisplay.FontCount();
    if (mode == TInkDevice::Draw)
      Drawn(line);
  }

  // Draws the target FLine, unchanged under this look, from what it drew
  // before, and the targets that follow it alike; then puts the engine at the
  // next target to run, if any.
  bool Replay(TEngine &E) {
    for (;;) {
      const TKeptPaint::TLine &line = K.FLines[static_cast<std::size_t>(FLine)];
      K.FDisplay.Replay(*FPrevious, line.OpBegin, line.OpEnd);
      ++K.FReplayed;
      Drawn(FLine);
      ++FNext;
      if (FNext == FTargets.size())
        return false;
      const int next = FTargets[FNext];
      if (next == FLine + 1 && !std::binary_search(Divergent.begin(), Divergent.end(), next) &&
          K.FLines[static_cast<std::size_t>(next)].Recorded) {
        FLine = next;
        continue;
      }
      JumpTo(E, next);
      return LineStart(E);
    }
  }

  // Where the operations [oldBegin, oldEnd) and [newBegin, newEnd), two
  // records of one line, differ may reach, in pieces: outside them every pixel
  // is drawn by the same operations in the same order under either record.
  // Two records of as many operations are compared operation by operation, a
  // piece for each stretch of differing ones; otherwise what lies between
  // their common beginning and end is one piece.
  std::vector<TKeptPaint::TInk> DifferingReach(std::size_t oldBegin, std::size_t oldEnd, std::size_t newBegin,
                                               std::size_t newEnd) {
    const TDisplayList &display = K.FDisplay;
    TInkDevice reach(*FPrevious, K.FDisplay, false);
    reach.SetMode(TInkDevice::Drop);
    reach.Reset();
    std::vector<TKeptPaint::TInk> pieces;
    auto close = [&] {
      if (reach.Empty)
        return;
      pieces.emplace_back().Add(reach.Left, reach.Top, reach.Right, reach.Bottom);
      reach.Reset();
    };
    if (oldEnd - oldBegin == newEnd - newBegin) {
      for (std::size_t i = oldBegin, j = newBegin; i < oldEnd; ++i, ++j)
        if (!display.Same(i, j)) {
          display.Replay(reach, i, i + 1);
          display.Replay(reach, j, j + 1);
        } else {
          close();
        }
    } else {
      while (oldBegin < oldEnd && newBegin < newEnd && display.Same(oldBegin, newBegin))
        ++oldBegin, ++newBegin;
      while (oldBegin < oldEnd && newBegin < newEnd && display.Same(oldEnd - 1, newEnd - 1))
        --oldEnd, --newEnd;
      display.Replay(reach, oldBegin, oldEnd);
      display.Replay(reach, newBegin, newEnd);
    }
    close();
    return pieces;
  }

  // Whether, at a line start with linkCount anchors opened before it, a
  // closing A tag may still read what the hovered anchor saved (the brush and
  // font colour it had): when every anchor takes the hover look, or while the
  // hovered anchor is the last one opened (it saves them when it opens, and
  // only a closing tag met while it is the last one reads them).
  bool AnchorSavesLive(int linkCount) const { return !HoverOnly || linkCount == HoverIndex; }

  void Drawn(int line) {
    FLastDrawn = line;
    K.FPainted.push_back(line);
    if (K.FObserver)
      K.FObserver(line);
  }

  // Puts the engine back at the nearest line start at or before line, to run
  // on from there to line.
  void JumpTo(TEngine &E, int line) {
    int start = line;
    // A line is started alone from its noted state only where that state is
    // whole: not where what the hovered anchor saved may still be read, for
    // the noted value may be one an earlier look left (when only the hovered
    // anchor takes the hover look, the comparisons leave it out elsewhere).
    while (start > 0 && (K.FLines[static_cast<std::size_t>(start)].Start < 0 ||
                         (HoverOnly && K.FLines[static_cast<std::size_t>(start)].LinksBefore == HoverIndex)))
      --start;
    FLine = start;
    // Lines run since the last jump may have rewritten the markup ahead ("<#"
    // groups); it is the kept text again before the engine is put back.
    if (FRan)
      E.Remaining.Repair(K.FText.Text);
    FRan = true;
    const int index = K.FLines[static_cast<std::size_t>(start)].Start;
    if (index < 0)
      E.Remaining.Restore(TMarkup::TPlace{}); // the first line, which starts as the call does
    else
      K.FStarts[static_cast<std::size_t>(index)].Apply(E);
    E.HitPending = false;
    FArrived = true;
    FChain = false;
    FOnTheWay = start < line;
  }

  TKeptPaint &K;
  TCanvas &FCanvas;
  TInkDevice FInk;
  TDevice *FPrevious = nullptr;
  bool FRecording;
  const std::vector<TRect> &FClip;
  std::vector<int> FTargets;
  std::size_t FNext = 0;
  int FLine = 0;
  bool FArrived = false;  // the engine was put back at FLine's start
  bool FChain = false;    // the state at FLine's start differs from the one noted
  bool FOnTheWay = false; // lines run to reach the next target
  int FLastDrawn = -1;
  bool FRan = false; // the engine was put back before in this call
  int FBlinkOpens = 0, FAnchorCloses = 0;
  std::size_t FLineOps = 0;   // the first recorded operation of the current line
  std::size_t FLineFonts = 0; // the fonts recorded before it
  // The current line's drawing may have changed, and what it drew under the
  // last look is FDisplay's [FOldBegin, FOldEnd).
  bool FCompare = false;
  std::size_t FOldBegin = 0, FOldEnd = 0;
  TLineState FScratch;
};

void TKeptPaint::TInk::Add(long long left, long long top, long long right, long long bottom) {
  if (Empty) {
    Left = left, Top = top, Right = right, Bottom = bottom;
    Empty = false;
    return;
  }
  Left = std::min(Left, left), Top = std::min(Top, top), Right = std::max(Right, right),
  Bottom = std::max(Bottom, bottom);
}

void TKeptPaint::TInk::Add(const TInk &other) {
  if (!other.Empty)
    Add(other.Left, other.Top, other.Right, other.Bottom);
}

bool TKeptPaint::TInk::Meets(const std::vector<TRect> &rects) const {
  for (const TRect &r : rects)
    if (Meets(r))
      return true;
  return false;
}

bool TKeptPaint::TInk::Within(const TRect &r) const {
  return !Empty && r.Left <= Left && Right <= r.Right && r.Top <= Top && Bottom <= r.Bottom;
}

TRect TKeptPaint::TInk::ToRect() const {
  auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  return Rect(clamp(Left), clamp(Top), clamp(Right), clamp(Bottom));
}

bool TKeptPaint::TInk::Meets(const TRect &r) const {
  return !Empty && Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
}

TKeptPaint::TLook TKeptPaint::TLook::Of(TCanvas &canvas, const TRenderOptions &o) {
  TLook look;
  look.FocusedIndex = o.FocusedIndex;
  look.HoverIndex = o.HoverIndex;
  look.ShadowOffset = o.ShadowOffset;
  look.KeepColors = o.KeepColors;
  look.BlinkVisible = o.BlinkVisible;
  look.HoverOnly = o.HoverOnly;
  look.URLColor = o.URLColor;
  look.HoverColor = o.HoverColor;
  look.HoverFontColor = o.HoverFontColor;
  look.ShadowColor = o.ShadowColor;
  look.EntryBrushColor = canvas.Brush().Color();
  look.EntryBrushStyle = canvas.Brush().Style();
  look.EntryPen = canvas.Pen();
  return look;
}

bool TKeptPaint::TLook::SameFixedPart(const TLook &o) const {
  return FocusedIndex == o.FocusedIndex && ShadowOffset == o.ShadowOffset && KeepColors == o.KeepColors &&
         HoverOnly == o.HoverOnly && URLColor == o.URLColor && HoverColor == o.HoverColor &&
         HoverFontColor == o.HoverFontColor && ShadowColor == o.ShadowColor && EntryBrushColor == o.EntryBrushColor &&
         EntryBrushStyle == o.EntryBrushStyle && EntryPen.Color() == o.EntryPen.Color() &&
         EntryPen.Width() == o.EntryPen.Width() && EntryPen.Style() == o.EntryPen.Style();
}

TRect TKeptPaint::InkMargin() const {
  if (!FValid)
    return {};
  // Beyond a few pixels a second paint of what is left unpainted costs less
  // than repainting so much around every box.
  const int shadow = std::abs(FLook.ShadowOffset);
  auto side = [&](int m) { return std::min(m + shadow, 16); };
  return {side(FInkMargin.Left), side(FInkMargin.Top), side(FInkMargin.Right), side(FInkMargin.Bottom)};
}

void TKeptPaint::Clear() {
  FValid = false;
  FDisplayFull = false;
  FCompactedBytes = 0;
  FInkMargin = {};
  FText.Clear();
  FWork.Assign(std::string_view());
  FLines.clear();
  FStarts.clear();
  FDisplay.Clear();
  FOutputs.Clear();
  FBlinkKnown = false;
  FBlinkLines.clear();
  FPainted.clear();
  FUnpainted.clear();
}

bool TKeptPaint::BlinkArea(std::vector<TRect> &out) const {
  out.clear();
  if (!FValid || !FBlinkKnown)
    return false;
  for (const int i : FBlinkLines) {
    const TInk &ink = FLines[static_cast<std::size_t>(i)].Ink;
    if (!ink.Empty)
      out.push_back(ink.ToRect());
  }
  return true;
}

void TKeptPaint::Paint(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
                       const TRect &clip, TRenderResult &out, std::uint64_t textRevision) {
  Paint(canvas, text, bounds, options, std::vector<TRect>{clip}, out, textRevision);
}

void TKeptPaint::Paint(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
                       const std::vector<TRect> &clip, TRenderResult &out, std::uint64_t textRevision) {
  const TLook look = TLook::Of(canvas, options);
  const bool same = FValid && FText.Same(text, textRevision) && look.SameFixedPart(FLook) &&
                    TLayoutKey::Of(canvas, bounds, options) == FKey;
  try {
    if (same) {
      if (FDisplayFull &&
          FDisplay.UsedBytes() - std::min(FDisplay.UsedBytes(), FCompactedBytes) >= FDisplayBudget / 4) {
        // Lines drawn again under other looks have filled the list with what
        // they drew before: what the lines draw now is kept, the rest goes.
        // (Not again until a good part of the list was added since: the lines
        // a text too large for the list keeps stay kept.)
        TDisplayList kept;
        for (TLine &line : FLines) {
          if (!line.Recorded)
            continue;
          const std::size_t begin = kept.Ops.size();
          kept.AppendFrom(FDisplay, line.OpBegin, line.OpEnd);
          line.OpBegin = begin;
          line.OpEnd = kept.Ops.size();
        }
        FDisplay = std::move(kept);
        FCompactedBytes = FDisplay.UsedBytes();
      }
      FDisplayFull = false;
      if (FDisplay.Ops.capacity() == 0) {
        // Room for what the text's lines are likely to draw, within the
        // budget, taken at once rather than doubled as the list grows.
        const std::size_t ops = std::min(text.size() / 4 + 64, FDisplayBudget / (sizeof(TDisplayOp) + 8));
        FDisplay.Reserve(ops, std::min(text.size() / 2 + 256, FDisplayBudget / 4));
      }
      TPaintRun run(*this, canvas, false, clip);
      run.HoverOnly = look.HoverOnly && !options.EveryAnchor;
      run.HoverIndex = look.HoverIndex;
      run.PlainText = options.PlainTextWanted;
      // The lines where the new hovered anchor or BlinkVisible first shows.
      std::vector<int> &d = run.Divergent;
      if (look.HoverOnly && look.HoverIndex != FLook.HoverIndex) {
        for (const int n : {FLook.HoverIndex, look.HoverIndex}) {
          if (n < 0 || n > FOutputs.LinkCount)
            continue;
          // Anchor n opens on the last line with fewer anchors before it, and
          // its hover look is undone by any closing A tag met up to the
          // opening of anchor n + 1 (for n 0, a closing tag before any anchor).
          auto first =
              std::partition_point(FLines.begin(), FLines.end(), [n](const TLine &l) { return l.LinksBefore < n; });
          if (first != FLines.begin())
            d.push_back(static_cast<int>(first - FLines.begin()) - 1);
          for (auto it = first; it != FLines.end() && it->LinksBefore <= n; ++it)
            if (it->CloseTag)
              d.push_back(static_cast<int>(it - FLines.begin()));
        }
      }
      const bool blinkOnly = look.HoverIndex == FLook.HoverIndex || !look.HoverOnly;
      if (look.BlinkVisible != FLook.BlinkVisible)
        for (int i = 0; i < static_cast<int>(FLines.size()); ++i)
          if (FLines[static_cast<std::size_t>(i)].BlinkTag)
            d.push_back(i);
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
      RenderWithRun(run, false, canvas, text, bounds, options, out);
      // Where what the lines drew otherwise reaches past the clip.
      FUnpainted.clear();
      auto note = [&](const TInk &ink) {
        if (!ink.Empty && std::none_of(clip.begin(), clip.end(), [&](const TRect &r) { return ink.Within(r); }))
          FUnpainted.push_back(ink.ToRect());
      };
      for (std::size_t k = 0; k < run.Changed.size(); ++k) {
        if (const auto &pieces = run.ChangedReach[k])
          std::for_each(pieces->begin(), pieces->end(), note);
        else
          note(FLines[static_cast<std::size_t>(run.Changed[k])].Ink);
      }
      if (look.BlinkVisible != FLook.BlinkVisible && blinkOnly) {
        FBlinkLines = run.Changed;
        FBlinkKnown = true;
      } else if (!blinkOnly) {
        FBlinkKnown = false; // what blinks may look otherwise under another hovered anchor
      }
      FLook = look;
    } else {
      Clear();
      // A full pass draws every line; the clip is the caller's to choose.
      FUnpainted.clear();
      FText.Text = text;
      {
        TPaintRun run(*this, canvas, true, clip);
        RenderWithRun(run, false, canvas, text, bounds, options, out);
      }
      // The pictures the pass loaded are part of the inputs from now on.
      FKey = TLayoutKey::Of(canvas, bounds, options);
      FText.Revision = textRevision;
      FLook = look;
      FWork.Assign(std::string_view(FText.Text));
      FValid = true;
    }
  } catch (...) {
    Clear();
    throw;
  }
  // A paint makes no hit test.
  out.Result = false;
  out.HitIndex = -1;
  out.HitHref = options.HitHref;
  out.HitRect = options.HitRect;
}

} // namespace vesket
