// The kept layout: recorded by a full probing pass, replayed line by line by
// later probes (layout.h). render.cpp calls the TLayoutRun hooks.

#include "vesket/engine/layout.h"

#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"

#include <algorithm>
#include <climits>

namespace vesket {

// Two keys are equal only when both name a device type, so a default key with a null DeviceType
// never equals any key, not even another default one. Fonts are compared by SameAs and the picture
// sizes entry by entry.
bool TLayoutKey::operator==(const TLayoutKey &other) const {
  return DeviceType && other.DeviceType && *DeviceType == *other.DeviceType && Bounds == other.Bounds &&
         Font.SameAs(other.Font) && ReferenceWidth == other.ReferenceWidth &&
         ReferenceHeight == other.ReferenceHeight && Images == other.Images && ImageCount == other.ImageCount &&
         ImageWidth == other.ImageWidth && ImageHeight == other.ImageHeight && Pictures == other.Pictures &&
         PictureSizes == other.PictureSizes && ScaleImages == other.ScaleImages && ImageScale == other.ImageScale;
}

TLayoutKey TLayoutKey::Of(TCanvas &canvas, const TRect &bounds, const TRenderOptions &options) {
  TLayoutKey key;
  TDevice &device = canvas.Device();
  key.DeviceType = &typeid(device);
  key.Bounds = bounds;
  key.Font.Assign(canvas.Font());
  key.ReferenceWidth = canvas.TextWidth("Wg");
  key.ReferenceHeight = canvas.TextHeight("gh");
  key.Images = options.Images;
  if (options.Images) {
    key.ImageCount = options.Images->Count();
    key.ImageWidth = options.Images->Width();
    key.ImageHeight = options.Images->Height();
  }
  key.Pictures = options.Pictures;
  if (options.Pictures) {
    // Two entries per picture, both -1 while it is empty. A picture that loads, empties or changes
    // size gives another key; one loaded again at the same size does not, and needs Clear.
    for (int i = 0; i < options.Pictures->Count(); ++i) {
      const TWebPicture &p = options.Pictures->GetPicture(i);
      const bool empty = p.GetEmpty();
      key.PictureSizes.push_back(empty ? -1 : p.GetWidth());
      key.PictureSizes.push_back(empty ? -1 : p.GetHeight());
    }
  }
  key.ScaleImages = options.ScaleImages;
  key.ImageScale = options.ImageScale;
  return key;
}

bool TLayoutText::Same(const std::string &text, std::uint64_t revision) const {
  // The cheapest test comes first. A matching nonzero revision is accepted without looking at the
  // characters. A zero revision always falls through to the pointer test and then the full
  // comparison.
  if (text.size() != Text.size())
    return false;
  if (revision != 0 && revision == Revision)
    return true;
  return text.data() == Text.data() || text == Text;
}

void TLayoutText::Clear() {
  Text.clear();
  // Releases the kept copy's heap, not only its length.
  Text.shrink_to_fit();
  Revision = 0;
}

void TKeptLayout::Clear() {
  FValid = false;
  FText.Clear();
  // FWork was assigned from FText.Text at the end of a full pass, so it is emptied together with
  // it.
  FWork.Assign(std::string_view());
  FLines.clear();
  FStarts.clear();
  FBandLines.clear();
  // An empty band list is trivially ordered, so the binary search in Candidates is used again.
  FBandsOrdered = true;
  FOutputs.Clear();
  FHits = THitLog();
  FNextClose.clear();
  FLinesRun = 0;
  FLast.Valid = false;
}

// The caller's HitHref and HitRect are noted beside the answer. They pass through to out wherever
// no hit writes them, so Probe treats a call as a repeat only when they match as well as the
// point.
void TKeptLayout::NoteAnswer(const TRenderOptions &options, const TRenderResult &out) {
  FLast.Valid = true;
  FLast.X = options.HitX;
  FLast.Y = options.HitY;
  FLast.CallerHref = options.HitHref;
  FLast.CallerRect = options.HitRect;
  FLast.Result = out.Result;
  FLast.HitHref = out.HitHref;
  FLast.HitIndex = out.HitIndex;
  FLast.HitRect = out.HitRect;
}

std::size_t TKeptLayout::NoteBytes() const {
  // Capacities rather than sizes, since the measure is the heap held.
  return FHits.Notes.capacity() * sizeof(THitNote) + FHits.HrefText.capacity() +
         FHits.HrefEnds.capacity() * sizeof(std::size_t) + FNextClose.capacity() * sizeof(int);
}

void TKeptLayout::Candidates(int y, std::vector<int> &out) const {
  out.clear();
  const long long Y = y;
  // Bands are exclusive at both ends. Example: bands (0,10), (10,20), (20,30) and y 15: the search
  // lands on the second band, its top 10 < 15 takes it, and the third's top 20 stops the walk, so
  // the result is {1}. At y 10 no band qualifies.
  if (FBandsOrdered) {
    // Bottoms never decrease: the first band reaching below y, then every band
    // from there whose top lies above y.
    auto it = std::partition_point(FBandLines.begin(), FBandLines.end(),
                                   [&](int i) { return FLines[static_cast<std::size_t>(i)].BandBottom <= Y; });
    for (; it != FBandLines.end() && FLines[static_cast<std::size_t>(*it)].BandTop < Y; ++it)
      out.push_back(*it);
    return;
  }
  // Without ordering, every banded line is scanned; the output stays in line order.
  for (const int i : FBandLines) {
    const TKeptLine &line = FLines[static_cast<std::size_t>(i)];
    if (line.BandTop < Y && Y < line.BandBottom)
      out.push_back(i);
  }
}

bool TKeptLayout::AnswerFromNotes(TEngine &E, int x, int y) const {
  const long long X = x, Y = y;
  bool result = false, waiting = false;
  int href = -1; // the hrefs' index of the hit's href
  const THitNote *close = nullptr;
  std::size_t next = 0; // the next entry of FCandidates
  // Each pass of the loop reads one line's notes, then moves to the next candidate or, while a hit
  // waits, to an earlier line holding a closing tag.
  int line = FCandidates.empty() ? -1 : FCandidates.front();
  while (line >= 0) {
    const TKeptLine &kept = FLines[static_cast<std::size_t>(line)];
    if (!kept.Exact)
      return false;
    const std::size_t end = static_cast<std::size_t>(line) + 1 < FLines.size()
                                ? FLines[static_cast<std::size_t>(line) + 1].NotesBegin
                                : FHits.Notes.size();
    bool lineHit = false;
    for (std::size_t i = kept.NotesBegin; i < end; ++i) {
      const THitNote &note = FHits.Notes[i];
      switch (note.Kind) {
      case THitNote::Word:
        // x within a word, ends included, marks the line for the result test even when y misses. y
        // strictly inside also takes the word's href and waits for a closing tag. A later matching
        // note replaces the href.
        if (note.X0 <= X && X <= note.X1) {
          lineHit = true;
          if (note.Y0 < Y && Y < note.Y1) {
            href = note.Value;
            waiting = true;
          }
        }
        break;
      case THitNote::Picture:
        // A picture needs the point strictly inside on both axes; it takes the href but starts no
        // wait.
        if (note.X0 < X && X < note.X1 && note.Y0 < Y && Y < note.Y1) {
          lineHit = true;
          href = note.Value;
        }
        break;
      case THitNote::Close:
        // Only the first closing note after a waiting word is kept; its rectangle and value become
        // HitRect and HitIndex.
        if (waiting) {
          close = &note;
          waiting = false;
        }
        break;
      }
    }
    // The result needs both a matching x on this line and y strictly inside the line's result
    // heights.
    if (lineHit && kept.ResultTop < Y && Y < kept.ResultBottom)
      result = true;
    // The next candidate, or the next closing tag first while a hit waits.
    while (next < FCandidates.size() && FCandidates[next] <= line)
      ++next;
    int following = next < FCandidates.size() ? FCandidates[next] : -1;
    if (waiting) {
      const int c = FNextClose[static_cast<std::size_t>(line) + 1];
      if (c >= 0 && (following < 0 || c < following))
        following = c;
    }
    line = following;
  }
  // The result is always written. HitHref and the hit rectangle and index are written only when
  // found, so the caller's values stand otherwise.
  E.Result = result;
  if (href >= 0)
    E.HitHref = FHits.Href(href);
  if (close) {
    E.HitRect = Rect(close->X0, close->Y0, close->X1, close->Y1);
    E.HitIndex = close->Value;
  }
  return true;
}

void TKeptLayout::Probe(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
                        TRenderResult &out, std::uint64_t textRevision) {
  // Short-circuiting computes the key, which measures text on the canvas, only when a layout is
  // kept for this text.
  const bool same = FValid && FText.Same(text, textRevision) && TLayoutKey::Of(canvas, bounds, options) == FKey;
  try {
    if (same) {
      const bool repeat = FLast.Valid && FLast.X == options.HitX && FLast.Y == options.HitY &&
                          FLast.CallerRect == options.HitRect && FLast.CallerHref == options.HitHref;
      TLayoutRun run(*this, false, repeat, options.PlainTextWanted);
      RenderWithRun(run, true, canvas, text, bounds, options, out);
      // A repeat is neither counted nor noted again; FLast already holds its answer.
      if (!repeat) {
        CountHitTest();
        NoteAnswer(options, out);
      }
      return;
    }
    CountHitTest();
    // Empties the layout so that the recording run appends to empty line, start and note lists.
    Clear();
    FText.Text = text;
    TLayoutRun run(*this, true);
    RenderWithRun(run, true, canvas, text, bounds, options, out);
    // The pictures the pass loaded are part of the inputs from now on.
    FKey = TLayoutKey::Of(canvas, bounds, options);
    FText.Revision = textRevision;
    FWork.Assign(std::string_view(FText.Text));
    FValid = true;
    NoteAnswer(options, out);
  } catch (...) {
    // Any failure forgets the layout, so a partly recorded one is not used by a later probe; the
    // exception then propagates.
    Clear();
    throw;
  }
}

void TKeptOutputs::Note(const TEngine &E) {
  ExtentX = E.ExtentX;
  ExtentY = E.ExtentY;
  LinkCount = E.LinkCount;
  RightToLeft = E.Placement.Enabled();
  PlainText = E.PlainText;
  FocusedHref = E.FocusedHref;
  // The pen and text background as the pass left them, which GiveCanvas applies after each replay.
  FinalPen = E.Canvas.Pen();
  FinalBackground = E.Canvas.TextBackground();
}

void TKeptOutputs::Give(TEngine &E, bool plainText) const {
  E.ExtentX = ExtentX;
  E.ExtentY = ExtentY;
  E.LinkCount = LinkCount;
  if (plainText)
    E.PlainText = PlainText;
  else
    E.PlainText.clear(); // of the lines the call ran
  E.FocusedHref = FocusedHref;
}

void TKeptOutputs::GiveCanvas(TCanvas &canvas) const {
  canvas.Pen() = FinalPen;
  canvas.SetTextBackground(FinalBackground);
}

bool TLineState::Restorable(const TEngine &E) {
  TMarkup::TPlace place;
  return E.MeasureRotations.empty() && E.DrawRotations.empty() && E.RotatedEscapements.empty() &&
         E.RotatedFonts.empty() && !E.BackgroundRegion && E.Remaining.Place(place);
}

// The caller must have checked Restorable first, since Place's result is ignored here.
void TLineState::Capture(const TEngine &E) {
  TCanvas &C = E.Canvas;
  E.Remaining.Place(Place);
  MeasureFont.Assign(E.MeasureFont);
  DrawFont.Assign(E.DrawFont);
  BrushColor = C.Brush().Color();
  BrushStyle = C.Brush().Style();
  Pen = C.Pen();
  Background = C.TextBackground();
  LinkCount = E.LinkCount;
  // Copies only the TCarriedState part of the engine.
  Carried = E;
}

void TLineState::Apply(TEngine &E) const {
  TCanvas &C = E.Canvas;
  E.Remaining.Restore(Place);
  // No rotation is carried into a line the engine can be put back at, whatever
  // the line it leaves carried.
  E.MeasureRotations.clear();
  E.DrawRotations.clear();
  E.MeasureFont.Assign(MeasureFont);
  E.DrawFont.Assign(DrawFont);
  C.Brush().SetColor(BrushColor);
  C.Brush().SetStyle(BrushStyle);
  C.Pen() = Pen;
  C.SetTextBackground(Background);
  E.LinkCount = LinkCount;
  // Assigns through the base class, so only the carried part of the engine is overwritten.
  static_cast<TCarriedState &>(E) = Carried;
}

bool TLineState::Same(const TLineState &o) const {
  const TMarkup::TPlace &a = Place, &b = o.Place;
  return a.Origin == b.Origin && a.HashFrom == b.HashFrom && a.GroupAt == b.GroupAt && a.GtFrom == b.GtFrom &&
         a.Owed == b.Owed && a.NoGt == b.NoGt && a.NoHash == b.NoHash && MeasureFont.SameAs(o.MeasureFont) &&
         DrawFont.SameAs(o.DrawFont) && BrushColor == o.BrushColor && BrushStyle == o.BrushStyle &&
         Pen.Color() == o.Pen.Color() && Pen.Width() == o.Pen.Width() && Pen.Style() == o.Pen.Style() &&
         Background == o.Background && LinkCount == o.LinkCount && Carried == o.Carried;
}

void TLayoutRun::Begin(TEngine &E) {
  TKeptLayout &K = FLayout;
  if (FRecording) {
    E.HitLog = &K.FHits;
    return;
  }
  // The replay works on the kept copy of the text; Finish swaps it back.
  std::swap(E.Remaining, K.FWork);
  if (FRepeat) {
    E.Result = K.FLast.Result;
    E.HitHref = K.FLast.HitHref;
    E.HitIndex = K.FLast.HitIndex;
    E.HitRect = K.FLast.HitRect;
    // Clearing Remaining leaves the engine no line to run, so the answer comes from FLast and the
    // outputs from Finish.
    E.Remaining.Clear();
    return;
  }
  K.Candidates(E.HitY, K.FCandidates);
  // With no candidates no test can succeed, so the engine's default answer stands.
  if (K.FCandidates.empty() || (K.FAnswerFromNotes && K.AnswerFromNotes(E, E.HitX, E.HitY))) {
    E.Remaining.Clear(); // answered without running a line
    return;
  }
  ++K.FLinesRun;
  int start = K.FCandidates.front();
  while (start > 0 && K.FLines[static_cast<std::size_t>(start)].Start < 0)
    --start;
  PutBack(E, start);
}

void TLayoutRun::PutBack(TEngine &E, int line) {
  FLine = line;
  const int index = FLayout.FLines[static_cast<std::size_t>(line)].Start;
  if (index < 0) {
    E.Remaining.Restore(TMarkup::TPlace{}); // the first line, which starts as the call does
    return;
  }
  FLayout.FStarts[static_cast<std::size_t>(index)].Apply(E);
  // Putting back skips the lines between, so a hit pending from them is dropped.
  E.HitPending = false;
}

bool TLayoutRun::LineStart(TEngine &E) {
  E.HitTested = false;
  // Extreme values, so the first test's band replaces them through min and max.
  E.HitBandTop = LLONG_MAX;
  E.HitBandBottom = LLONG_MIN;
  TKeptLayout &K = FLayout;
  if (FRecording) {
    TKeptLayout::TKeptLine line;
    K.FHits.BeginLine();
    line.NotesBegin = K.FHits.Notes.size();
    // Lines whose start cannot be restored keep Start -1, and replays run into them from an
    // earlier line.
    if (TLineState::Restorable(E)) {
      line.Start = static_cast<int>(K.FStarts.size());
      K.FStarts.emplace_back().Capture(E);
    }
    K.FLines.push_back(line);
    return true;
  }

  const std::vector<int> &c = K.FCandidates;
  while (FNext < c.size() && c[FNext] < FLine)
    ++FNext;
  // A pending hit makes the replay run line after line until its closing tag.
  if (E.HitPending)
    return true; // a hit waits for the closing tag of this or a later line
  if (FNext == c.size())
    return false;
  const int target = c[FNext];
  int start = target;
  while (start > FLine && K.FLines[static_cast<std::size_t>(start)].Start < 0)
    --start;
  if (start > FLine)
    PutBack(E, start);
  return true;
}

void TLayoutRun::LineEnd(TEngine &E, int lineTotal, int imageLift) {
  if (FRecording) {
    TKeptLayout::TKeptLine &line = FLayout.FLines[static_cast<std::size_t>(FLine)];
    line.Top = E.MeasureRect.Top;
    line.Height = lineTotal;
    line.Left = E.DrawRect.Left;
    long long top = E.HitBandTop, bottom = E.HitBandBottom;
    if (E.HitTested) {
      // A word whose x matches makes the line's result true for a point within
      // the reference height above the line's bottom.
      const long long lineBottom = static_cast<long long>(E.DrawRect.Bottom) - imageLift;
      // Example: DrawRect.Bottom 100, imageLift 4, reference height 16: result heights (80, 96),
      // exclusive.
      line.ResultTop = lineBottom - E.Canvas.TextHeight("gh");
      line.ResultBottom = lineBottom;
      top = std::min(top, line.ResultTop);
      bottom = std::max(bottom, lineBottom);
    }
    // A right-to-left line moves the point before its tests and the hit
    // rectangle after them: its notes do not stand for its tests.
    THitLog &hits = FLayout.FHits;
    // On an active right-to-left placement, the line is exact only if it added no notes.
    line.Exact = hits.LineExact && (!E.Placement.Active() || hits.Notes.size() == hits.LineBegin);
    if (top < bottom) {
      line.BandTop = top;
      line.BandBottom = bottom;
      if (!FLayout.FBandLines.empty()) {
        const TKeptLayout::TKeptLine &last = FLayout.FLines[static_cast<std::size_t>(FLayout.FBandLines.back())];
        // One band going below the previous banded line's top or bottom turns the binary search
        // off for the whole layout.
        if (top < last.BandTop || bottom < last.BandBottom)
          FLayout.FBandsOrdered = false;
      }
      FLayout.FBandLines.push_back(FLine);
    }
  }
  // Advances in both modes, so FLine always names the line LineStart last handled.
  ++FLine;
}

void TLayoutRun::Finish(TEngine &E) {
  TKeptLayout &K = FLayout;
  TCanvas &C = E.Canvas;
  if (FRecording) {
    E.HitLog = nullptr;
    K.FHits.Notes.shrink_to_fit();
    K.FHits.HrefText.shrink_to_fit();
    K.FHits.HrefEnds.shrink_to_fit();
    // Where a hit waiting after each line ends: the first closing tag's line.
    K.FNextClose.assign(K.FLines.size() + 1, -1);
    for (std::size_t i = K.FLines.size(); i-- > 0;) {
      const std::size_t end = i + 1 < K.FLines.size() ? K.FLines[i + 1].NotesBegin : K.FHits.Notes.size();
      bool closes = false;
      for (std::size_t n = K.FLines[i].NotesBegin; n < end && !closes; ++n)
        closes = K.FHits.Notes[n].Kind == THitNote::Close;
      K.FNextClose[i] = closes ? static_cast<int>(i) : K.FNextClose[i + 1];
    }
    K.FOutputs.Note(E);
    return;
  }
  K.FOutputs.Give(E, FPlainText);
  K.FOutputs.GiveCanvas(C);
  std::swap(E.Remaining, K.FWork);
  // The working copy goes back to the layout and is repaired against the kept text before the next
  // probe uses it.
  K.FWork.Repair(K.FText.Text);
}

// A recording returns -1, so the call scans the text; a replay answers from what the recording
// noted.
int TLayoutRun::RightToLeft() const { return FRecording ? -1 : FLayout.FOutputs.RightToLeft ? 1 : 0; }

} // namespace vesket
