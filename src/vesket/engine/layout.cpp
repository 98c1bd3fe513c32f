// The kept layout: recorded by a full probing pass, replayed line by line by
// later probes (layout.h). render.cpp calls the TLayoutRun hooks.

#include "vesket/engine/layout.h"

#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"

#include <algorithm>
#include <climits>

namespace vesket {

bool TKeptLayout::TKey::operator==(const TKey &other) const {
  return Device == other.Device && Bounds == other.Bounds && Font.SameAs(other.Font) &&
         ReferenceWidth == other.ReferenceWidth && ReferenceHeight == other.ReferenceHeight && Images == other.Images &&
         ImageCount == other.ImageCount && ImageWidth == other.ImageWidth && ImageHeight == other.ImageHeight &&
         Pictures == other.Pictures && PictureSizes == other.PictureSizes && ScaleImages == other.ScaleImages &&
         ImageScale == other.ImageScale;
}

TKeptLayout::TKey TKeptLayout::KeyOf(TCanvas &canvas, const TRect &bounds, const TRenderOptions &options) {
  TKey key;
  key.Device = &canvas.Device();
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

bool TKeptLayout::SameText(const std::string &text, std::uint64_t textRevision) const {
  if (text.size() != FText.size())
    return false;
  if (textRevision != 0 && textRevision == FTextRevision)
    return true;
  return text.data() == FText.data() || text == FText;
}

void TKeptLayout::Clear() {
  FValid = false;
  FText.clear();
  FText.shrink_to_fit();
  FTextRevision = 0;
  FWork.Assign(std::string_view());
  FLines.clear();
  FStarts.clear();
  FBandLines.clear();
  FBandsOrdered = true;
  PlainText.clear();
}

void TKeptLayout::Candidates(int y, std::vector<int> &out) const {
  out.clear();
  const long long Y = y;
  if (FBandsOrdered) {
    // Bottoms never decrease: the first band reaching below y, then every band
    // from there whose top lies above y.
    auto it = std::partition_point(FBandLines.begin(), FBandLines.end(),
                                   [&](int i) { return FLines[static_cast<std::size_t>(i)].BandBottom <= Y; });
    for (; it != FBandLines.end() && FLines[static_cast<std::size_t>(*it)].BandTop < Y; ++it)
      out.push_back(*it);
    return;
  }
  for (const int i : FBandLines) {
    const TKeptLine &line = FLines[static_cast<std::size_t>(i)];
    if (line.BandTop < Y && Y < line.BandBottom)
      out.push_back(i);
  }
}

void TKeptLayout::Probe(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
                        TRenderResult &out, std::uint64_t textRevision) {
  const bool same = FValid && SameText(text, textRevision) && KeyOf(canvas, bounds, options) == FKey;
  try {
    if (same) {
      TLayoutRun run(*this, false);
      RenderWithRun(run, canvas, text, bounds, options, out);
      return;
    }
    Clear();
    FText = text;
    TLayoutRun run(*this, true);
    RenderWithRun(run, canvas, text, bounds, options, out);
    // The pictures the pass loaded are part of the inputs from now on.
    FKey = KeyOf(canvas, bounds, options);
    FTextRevision = textRevision;
    FWork.Assign(std::string_view(FText));
    FValid = true;
  } catch (...) {
    Clear();
    throw;
  }
}

void TLayoutRun::Begin(TEngine &E) {
  if (FRecording)
    return;
  TKeptLayout &K = FLayout;
  std::swap(E.Remaining, K.FWork);
  K.Candidates(E.HitY, K.FCandidates);
  if (K.FCandidates.empty()) {
    E.Remaining.Clear(); // no line can answer: run none
    return;
  }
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
  const TKeptLayout::TLineStart &s = FLayout.FStarts[static_cast<std::size_t>(index)];
  TCanvas &C = E.Canvas;
  E.Remaining.Restore(s.Place);
  E.MeasureFont.Assign(s.MeasureFont);
  E.DrawFont.Assign(s.DrawFont);
  C.Brush().SetColor(s.BrushColor);
  C.Brush().SetStyle(s.BrushStyle);
  C.Pen() = s.Pen;
  C.SetBkMode(s.BkMode);
  E.SavedFontBrush = s.SavedFontBrush;
  E.SavedParagraphBrush = s.SavedParagraphBrush;
  E.SavedAnchorBrush = s.SavedAnchorBrush;
  E.SavedAnchorFontColor = s.SavedAnchorFontColor;
  E.SavedPenColor = s.SavedPenColor;
  E.ParagraphFill = s.ParagraphFill;
  E.ShadowActive = s.ShadowActive;
  E.InAnchor = s.InAnchor;
  E.AnchorHref = s.AnchorHref;
  E.AnchorRect = s.AnchorRect;
  E.FocusRect = s.FocusRect;
  E.ListDepth = s.ListDepth;
  E.Alignment = s.Alignment;
  E.LinkCount = s.LinkCount;
  E.ImageWidth = s.ImageWidth;
  E.ImageHeight = s.ImageHeight;
  E.MeasureRect = s.MeasureRect;
  E.DrawRect = s.DrawRect;
  E.HitPending = false;
}

bool TLayoutRun::LineStart(TEngine &E) {
  E.HitTested = false;
  E.HitBandTop = LLONG_MAX;
  E.HitBandBottom = LLONG_MIN;
  TKeptLayout &K = FLayout;
  if (FRecording) {
    TKeptLayout::TKeptLine line;
    TMarkup::TPlace place;
    if (E.Remaining.Place(place) && E.MeasureRotations.empty() && E.DrawRotations.empty() &&
        E.RotatedEscapements.empty() && E.RotatedFonts.empty() && !E.BackgroundRegion) {
      line.Start = static_cast<int>(K.FStarts.size());
      TKeptLayout::TLineStart &s = K.FStarts.emplace_back();
      TCanvas &C = E.Canvas;
      s.Place = place;
      s.MeasureFont.Assign(E.MeasureFont);
      s.DrawFont.Assign(E.DrawFont);
      s.BrushColor = C.Brush().Color();
      s.BrushStyle = C.Brush().Style();
      s.Pen = C.Pen();
      s.BkMode = C.BkMode();
      s.SavedFontBrush = E.SavedFontBrush;
      s.SavedParagraphBrush = E.SavedParagraphBrush;
      s.SavedAnchorBrush = E.SavedAnchorBrush;
      s.SavedAnchorFontColor = E.SavedAnchorFontColor;
      s.SavedPenColor = E.SavedPenColor;
      s.ParagraphFill = E.ParagraphFill;
      s.ShadowActive = E.ShadowActive;
      s.InAnchor = E.InAnchor;
      s.AnchorHref = E.AnchorHref;
      s.AnchorRect = E.AnchorRect;
      s.FocusRect = E.FocusRect;
      s.ListDepth = E.ListDepth;
      s.Alignment = E.Alignment;
      s.LinkCount = E.LinkCount;
      s.ImageWidth = E.ImageWidth;
      s.ImageHeight = E.ImageHeight;
      s.MeasureRect = E.MeasureRect;
      s.DrawRect = E.DrawRect;
    }
    K.FLines.push_back(line);
    return true;
  }

  const std::vector<int> &c = K.FCandidates;
  while (FNext < c.size() && c[FNext] < FLine)
    ++FNext;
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
      top = std::min(top, lineBottom - E.Canvas.TextHeight("gh"));
      bottom = std::max(bottom, lineBottom);
    }
    if (top < bottom) {
      line.BandTop = top;
      line.BandBottom = bottom;
      if (!FLayout.FBandLines.empty()) {
        const TKeptLayout::TKeptLine &last = FLayout.FLines[static_cast<std::size_t>(FLayout.FBandLines.back())];
        if (top < last.BandTop || bottom < last.BandBottom)
          FLayout.FBandsOrdered = false;
      }
      FLayout.FBandLines.push_back(FLine);
    }
  }
  ++FLine;
}

void TLayoutRun::Finish(TEngine &E) {
  TKeptLayout &K = FLayout;
  TCanvas &C = E.Canvas;
  if (FRecording) {
    K.ExtentX = E.ExtentX;
    K.ExtentY = E.ExtentY;
    K.LinkCount = E.LinkCount;
    K.PlainText = E.PlainText;
    K.FinalPen = C.Pen();
    K.FinalBkMode = C.BkMode();
    return;
  }
  E.ExtentX = K.ExtentX;
  E.ExtentY = K.ExtentY;
  E.LinkCount = K.LinkCount;
  E.PlainText = K.PlainText;
  C.Pen() = K.FinalPen;
  C.SetBkMode(K.FinalBkMode);
  std::swap(E.Remaining, K.FWork);
  K.FWork.Repair(K.FText);
}

} // namespace vesket
