// The kept layout: recorded by a full probing pass, replayed line by line by
// later probes (layout.h). render.cpp calls the TLayoutRun hooks.

#include "vesket/engine/layout.h"

#include "vesket/engine/state.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"

#include <algorithm>
#include <climits>

namespace vesket {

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
  if (text.size() != Text.size())
    return false;
  if (revision != 0 && revision == Revision)
    return true;
  return text.data() == Text.data() || text == Text;
}

void TLayoutText::Clear() {
  Text.clear();
  Text.shrink_to_fit();
  Revision = 0;
}

void TKeptLayout::Clear() {
  FValid = false;
  FText.Clear();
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
  const bool same = FValid && FText.Same(text, textRevision) && TLayoutKey::Of(canvas, bounds, options) == FKey;
  try {
    if (same) {
      TLayoutRun run(*this, false);
      RenderWithRun(run, true, canvas, text, bounds, options, out);
      return;
    }
    Clear();
    FText.Text = text;
    TLayoutRun run(*this, true);
    RenderWithRun(run, true, canvas, text, bounds, options, out);
    // The pictures the pass loaded are part of the inputs from now on.
    FKey = TLayoutKey::Of(canvas, bounds, options);
    FText.Revision = textRevision;
    FWork.Assign(std::string_view(FText.Text));
    FValid = true;
  } catch (...) {
    Clear();
    throw;
  }
}

bool TLineState::Restorable(const TEngine &E) {
  TMarkup::TPlace place;
  return E.MeasureRotations.empty() && E.DrawRotations.empty() && E.RotatedEscapements.empty() &&
         E.RotatedFonts.empty() && !E.BackgroundRegion && E.Remaining.Place(place);
}

void TLineState::Capture(const TEngine &E) {
  TCanvas &C = E.Canvas;
  E.Remaining.Place(Place);
  MeasureFont.Assign(E.MeasureFont);
  DrawFont.Assign(E.DrawFont);
  BrushColor = C.Brush().Color();
  BrushStyle = C.Brush().Style();
  Pen = C.Pen();
  Background = C.TextBackground();
  SavedFontBrush = E.SavedFontBrush;
  SavedParagraphBrush = E.SavedParagraphBrush;
  SavedAnchorBrush = E.SavedAnchorBrush;
  SavedAnchorFontColor = E.SavedAnchorFontColor;
  SavedPenColor = E.SavedPenColor;
  ParagraphFill = E.ParagraphFill;
  ShadowActive = E.ShadowActive;
  InAnchor = E.InAnchor;
  AnchorHref = E.AnchorHref;
  AnchorRect = E.AnchorRect;
  FocusRect = E.FocusRect;
  ListDepth = E.ListDepth;
  Alignment = E.Alignment;
  LinkCount = E.LinkCount;
  ImageWidth = E.ImageWidth;
  ImageHeight = E.ImageHeight;
  MeasureRect = E.MeasureRect;
  DrawRect = E.DrawRect;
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
  E.SavedFontBrush = SavedFontBrush;
  E.SavedParagraphBrush = SavedParagraphBrush;
  E.SavedAnchorBrush = SavedAnchorBrush;
  E.SavedAnchorFontColor = SavedAnchorFontColor;
  E.SavedPenColor = SavedPenColor;
  E.ParagraphFill = ParagraphFill;
  E.ShadowActive = ShadowActive;
  E.InAnchor = InAnchor;
  E.AnchorHref = AnchorHref;
  E.AnchorRect = AnchorRect;
  E.FocusRect = FocusRect;
  E.ListDepth = ListDepth;
  E.Alignment = Alignment;
  E.LinkCount = LinkCount;
  E.ImageWidth = ImageWidth;
  E.ImageHeight = ImageHeight;
  E.MeasureRect = MeasureRect;
  E.DrawRect = DrawRect;
}

bool TLineState::Same(const TLineState &o) const {
  const TMarkup::TPlace &a = Place, &b = o.Place;
  return a.Origin == b.Origin && a.HashFrom == b.HashFrom && a.GroupAt == b.GroupAt && a.GtFrom == b.GtFrom &&
         a.Owed == b.Owed && a.NoGt == b.NoGt && a.NoHash == b.NoHash && MeasureFont.SameAs(o.MeasureFont) &&
         DrawFont.SameAs(o.DrawFont) && BrushColor == o.BrushColor && BrushStyle == o.BrushStyle &&
         Pen.Color() == o.Pen.Color() && Pen.Width() == o.Pen.Width() && Pen.Style() == o.Pen.Style() &&
         Background == o.Background && SavedFontBrush == o.SavedFontBrush &&
         SavedParagraphBrush == o.SavedParagraphBrush && SavedAnchorBrush == o.SavedAnchorBrush &&
         SavedAnchorFontColor == o.SavedAnchorFontColor && SavedPenColor == o.SavedPenColor &&
         ParagraphFill == o.ParagraphFill && ShadowActive == o.ShadowActive && InAnchor == o.InAnchor &&
         AnchorHref == o.AnchorHref && AnchorRect == o.AnchorRect && FocusRect == o.FocusRect &&
         ListDepth == o.ListDepth && Alignment == o.Alignment && LinkCount == o.LinkCount &&
         ImageWidth == o.ImageWidth && ImageHeight == o.ImageHeight && MeasureRect == o.MeasureRect &&
         DrawRect == o.DrawRect;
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
  FLayout.FStarts[static_cast<std::size_t>(index)].Apply(E);
  E.HitPending = false;
}

bool TLayoutRun::LineStart(TEngine &E) {
  E.HitTested = false;
  E.HitBandTop = LLONG_MAX;
  E.HitBandBottom = LLONG_MIN;
  TKeptLayout &K = FLayout;
  if (FRecording) {
    TKeptLayout::TKeptLine line;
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
    K.FRightToLeft = E.Placement.Enabled();
    K.PlainText = E.PlainText;
    K.FinalPen = C.Pen();
    K.FinalBackground = C.TextBackground();
    return;
  }
  E.ExtentX = K.ExtentX;
  E.ExtentY = K.ExtentY;
  E.LinkCount = K.LinkCount;
  E.PlainText = K.PlainText;
  C.Pen() = K.FinalPen;
  C.SetTextBackground(K.FinalBackground);
  std::swap(E.Remaining, K.FWork);
  K.FWork.Repair(K.FText.Text);
}

int TLayoutRun::RightToLeft() const { return FRecording ? -1 : FLayout.FRightToLeft ? 1 : 0; }

} // namespace vesket
