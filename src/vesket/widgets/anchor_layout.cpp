#include "vesket/widgets/anchor_layout.h"

#include "vesket/control/vesket.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/device.h"
#include "vesket/widgets/widget_label.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vesket {

namespace {

// A device that measures through another and draws nothing; it keeps the
// focus frames, and the text runs the engine hands it in a display list.
class TRecordingDevice : public TDevice {
public:
  TRecordingDevice(TDevice &measure, int shadowOffset) : FMeasure(measure), FShadowOffset(shadowOffset) {}

  TFontMetrics Metrics(const TFont &font) override { return FMeasure.Metrics(font); }
  int TextWidth(const TFont &font, std::string_view text) override { return FMeasure.TextWidth(font, text); }
  TRgb ResolveColor(TColor color) override { return FMeasure.ResolveColor(color); }

  void DrawText(const TTextRun &run) override {
    // A shadowed word is drawn twice: the shadow first, moved down and right
    // by the shadow offset, then the word. The word replaces its shadow.
    if (!Drawn.Ops.empty()) {
      const TDisplayOp &last = Drawn.Ops.back();
      if (last.R.Left - run.Cell.Left == FShadowOffset && last.R.Top - run.Cell.Top == FShadowOffset &&
          Drawn.TextOf(last) == run.Text)
        Drawn.Ops.pop_back();
    }
    Drawn.AddText(run);
  }
  void FillRect(const TRect &, TColor) override {}
  void Rectangle(const TRect &, std::optional<TColor>, int, std::optional<TColor>) override {}
  void Line(TPoint, TPoint, TColor, int) override {}
  void InvertFocusRect(const TRect &r) override {
    if (Every)
      Every->AddSegment(r);
    else
      Frames.push_back(r);
  }
  void DrawPixmap(const TRect &, const TPixmap &, std::string_view) override {}
  void DrawTiled(const TRect &, const TPixmap &, TSize, TPoint, std::string_view) override {}
  void SetClip(const std::optional<TRect> &) override {}
  bool MayShow(const TRect &) override { return false; } // nothing is shown

  std::vector<TRect> Frames;
  TDisplayList Drawn;            // Text operations only
  TEveryAnchor *Every = nullptr; // framing every anchor: the frames go there

private:
  TDevice &FMeasure;
  int FShadowOffset;
};

// The options the label paints with, on a layout rectangle without a bottom.
TRenderOptions PaintOptions(TVesket &label) {
  TRenderOptions o;
  o.Images = label.Images();
  o.ShadowOffset = label.ShadowOffset();
  // Blinking words are part of the text, shown or not.
  o.BlinkVisible = true;
  o.HoverOnly = label.Hover();
  o.URLColor = label.URLColor();
  o.HoverColor = label.HoverColor();
  o.HoverFontColor = label.HoverFontColor();
  o.ShadowColor = label.ShadowColor();
  o.Pictures = &label.PictureCache();
  return o;
}

TRect OpenLayoutRect(TVesket &label) {
  // The vertical alignment measures on the label's canvas, in its font, as
  // the hit test does.
  label.Canvas().Font().Assign(label.Font());
  const std::string text = label.GetMarkupText();
  TRect bounds = LabelContentRect(label, label.Canvas(), text, label.AlignedLayoutRect(text, {-1, -1}));
  bounds.Bottom = INT_MAX / 2; // every line is laid out
  return bounds;
}

// One layout of the label's text on a recording canvas; focused is the
// engine's anchor number to frame, or -1.
TRenderResult RecordLayout(TVesket &label, TRecordingDevice &device, const TRect &bounds, int focused) {
  TCanvas canvas(device);
  canvas.Font().Assign(label.Font());
  canvas.Brush().SetColor(label.Color());
  TRenderOptions o = PaintOptions(label);
  o.FocusedIndex = focused;
  // The focused anchor takes the hover look, as it is painted.
  o.HoverIndex = focused + 1;
  return Render(canvas, label.GetMarkupText(), bounds, o);
}

// Where the runs of one layout stand, for finding those inside a frame: the
// runs by the middle height of their cells, those of one height by their left
// edge.
class TRunIndex {
public:
  explicit TRunIndex(const TDisplayList &runs) : FRuns(runs) {
    FByMiddle.reserve(runs.Ops.size());
    for (std::size_t i = 0; i < runs.Ops.size(); ++i)
      FByMiddle.push_back({MidY(runs.Ops[i].R), runs.Ops[i].R.Left, i});
    std::sort(FByMiddle.begin(), FByMiddle.end());
  }

  // The words of runs whose cells start inside one of the segments, in the
  // order drawn. A segment is a pixel wider on each side than the text it
  // surrounds, and the word after the anchor starts where the anchor's text
  // ends. Runs of blanks become one space.
  std::string TextInside(const std::vector<TRect> &segments) const {
    std::vector<std::size_t> inside;
    for (const TRect &s : segments) {
      auto row = std::lower_bound(FByMiddle.begin(), FByMiddle.end(), TPlace{s.Top, INT_MIN, 0});
      while (row != FByMiddle.end() && row->Middle <= s.Bottom) {
        const int middle = row->Middle;
        auto it = std::lower_bound(row, FByMiddle.end(), TPlace{middle, s.Left, 0});
        for (; it != FByMiddle.end() && it->Middle == middle && it->Left < s.Right - 1; ++it)
          inside.push_back(it->Run);
        row = std::upper_bound(it, FByMiddle.end(), middle, [](int m, const TPlace &p) { return m < p.Middle; });
      }
    }
    std::sort(inside.begin(), inside.end());
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    std::string collapsed;
    for (std::size_t i : inside)
      for (char c : FRuns.TextOf(FRuns.Ops[i])) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank)
          collapsed += c;
        else if (!collapsed.empty() && collapsed.back() != ' ')
          collapsed += ' ';
      }
    if (!collapsed.empty() && collapsed.back() == ' ')
      collapsed.pop_back();
    return collapsed;
  }

private:
  static int MidY(const TRect &cell) {
    return cell.Bottom > cell.Top ? cell.Top + (cell.Bottom - cell.Top) / 2 : cell.Top;
  }

  struct TPlace {
    int Middle = 0, Left = 0;
    std::size_t Run = 0;
    friend auto operator<=>(const TPlace &, const TPlace &) = default;
  };

  const TDisplayList &FRuns;
  std::vector<TPlace> FByMiddle; // by middle height, then left edge, then drawing order
};

} // namespace

TRect TAnchorPlace::Bounds() const {
  if (Segments.empty())
    return {};
  TRect r = Segments.front();
  for (const TRect &s : Segments) {
    r.Left = std::min(r.Left, s.Left);
    r.Top = std::min(r.Top, s.Top);
    r.Right = std::max(r.Right, s.Right);
    r.Bottom = std::max(r.Bottom, s.Bottom);
  }
  return r;
}

int CountAnchors(TVesket &label) {
  TRecordingDevice device(label.Canvas().Device(), label.ShadowOffset());
  return RecordLayout(label, device, OpenLayoutRect(label), -1).LinkCount;
}

TAnchorPlace LayOutAnchor(TVesket &label, int index) {
  TAnchorPlace place;
  place.Index = index;
  TRecordingDevice device(label.Canvas().Device(), label.ShadowOffset());
  TRenderResult r = RecordLayout(label, device, OpenLayoutRect(label), index);
  if (r.FocusedHref.empty())
    return place;
  place.Href = std::move(r.FocusedHref);
  place.Segments = std::move(device.Frames);
  place.Text = TRunIndex(device.Drawn).TextInside(place.Segments);
  return place;
}

TLabelLayout LayOutLabel(TVesket &label, bool words) {
  TLabelLayout layout;
  LayOutLabelAnchors(label, layout);
  if (words)
    LayOutLabelWords(label, layout);
  return layout;
}

namespace {
std::string PlainTextOf(const TRenderResult &r) {
  std::string text = r.PlainText;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}
} // namespace

void LayOutLabelAnchors(TVesket &label, TLabelLayout &layout) {
  TRecordingDevice device(label.Canvas().Device(), label.ShadowOffset());
  TEveryAnchor every;
  device.Every = &every;
  TCanvas canvas(device);
  canvas.Font().Assign(label.Font());
  canvas.Brush().SetColor(label.Color());
  TRenderOptions o = PaintOptions(label);
  o.EveryAnchor = &every;
  const TRenderResult r = Render(canvas, label.GetMarkupText(), OpenLayoutRect(label), o);
  const TRunIndex runs(device.Drawn);
  layout.Anchors.assign(static_cast<std::size_t>(std::max(r.LinkCount, 0)), TAnchorPlace());
  for (std::size_t i = 0; i < layout.Anchors.size(); ++i) {
    TAnchorPlace &place = layout.Anchors[i];
    place.Index = static_cast<int>(i);
    if (i >= every.Frames.size() || !every.Frames[i].Drawn || every.Frames[i].Href.empty())
      continue;
    place.Href = std::move(every.Frames[i].Href);
    place.Segments = std::move(every.Frames[i].Segments);
    place.Text = runs.TextInside(place.Segments);
  }
  layout.PlainText = PlainTextOf(r);
  layout.HasAnchors = true;
}

void LayOutLabelWords(TVesket &label, TLabelLayout &layout) {
  TRecordingDevice device(label.Canvas().Device(), label.ShadowOffset());
  TCanvas canvas(device);
  canvas.Font().Assign(label.Font());
  canvas.Brush().SetColor(label.Color());
  const TRenderResult r =
      Render(canvas, label.GetMarkupText(), OpenLayoutRect(label), PaintOptions(label)); // no anchor hovered
  layout.Drawn = std::move(device.Drawn);
  layout.Drawn.ShrinkToFit(); // kept as long as the text
  layout.PlainText = PlainTextOf(r);
  layout.HasWords = true;
}

std::vector<TAnchorPlace> LayOutEveryAnchor(TVesket &label) { return LayOutLabel(label, false).Anchors; }

int AnchorAt(TVesket &label, TPoint p) {
  // The label's own hit test: the one its mouse events make, answered again
  // at the same point.
  std::string href;
  TRect rect{};
  int number = -1;
  if (!label.AnchorHitAt(p.X, p.Y, rect, href, number) || href.empty())
    return -1;
  if (number >= 1)
    return number - 1;
  // An anchor that is never closed is hit without a number: it is the one
  // whose segments hold the point.
  for (const TAnchorPlace &place : LayOutEveryAnchor(label)) {
    const int i = place.Index;
    const bool inside = std::any_of(place.Segments.begin(), place.Segments.end(), [&](const TRect &s) {
      return s.Left <= p.X && p.X < s.Right && s.Top <= p.Y && p.Y < s.Bottom;
    });
    if (inside && place.Href == href)
      return i;
  }
  return -1;
}

std::string LabelPlainText(TVesket &label) {
  TCanvas canvas(label.Canvas().Device());
  canvas.Font().Assign(label.Font());
  TRenderOptions o = PaintOptions(label);
  o.SizeOnly = true;
  const std::string markup = label.GetMarkupText();
  std::string text = Render(canvas, markup, LabelContentRect(label, canvas, markup, label.LayoutRect()), o).PlainText;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

} // namespace vesket
