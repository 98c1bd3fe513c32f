#include "vesket/widgets/anchor_layout.h"

#include "vesket/control/vesket.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/device.h"

#include <algorithm>
#include <climits>

namespace vesket {

namespace {

// A device that measures through another and draws nothing; it keeps the
// focus frames and the text runs the engine hands it.
class TRecordingDevice : public TDevice {
public:
  struct TRun {
    TRect Cell;
    std::string Text;
  };

  TRecordingDevice(TDevice &measure, int shadowOffset) : FMeasure(measure), FShadowOffset(shadowOffset) {}

  TFontMetrics Metrics(const TFont &font) override { return FMeasure.Metrics(font); }
  int TextWidth(const TFont &font, std::string_view text) override { return FMeasure.TextWidth(font, text); }
  TRgb ResolveColor(TColor color) override { return FMeasure.ResolveColor(color); }

  void DrawText(const TTextRun &run) override {
    // A shadowed word is drawn twice: the shadow first, moved down and right
    // by the shadow offset, then the word. The word replaces its shadow.
    if (!Runs.empty()) {
      const TRun &last = Runs.back();
      if (last.Text == run.Text && last.Cell.Left - run.Cell.Left == FShadowOffset &&
          last.Cell.Top - run.Cell.Top == FShadowOffset)
        Runs.pop_back();
    }
    Runs.push_back({run.Cell, std::string(run.Text)});
  }
  void FillRect(const TRect &, TColor) override {}
  void Rectangle(const TRect &, std::optional<TColor>, int, std::optional<TColor>) override {}
  void Line(TPoint, TPoint, TColor, int) override {}
  void InvertFocusRect(const TRect &r) override { Frames.push_back(r); }
  void DrawPixmap(const TRect &, const TPixmap &, std::string_view) override {}
  void DrawTiled(const TRect &, const TPixmap &, TSize, TPoint, std::string_view) override {}
  void SetClip(const std::optional<TRect> &) override {}

  std::vector<TRect> Frames;
  std::vector<TRun> Runs;

private:
  TDevice &FMeasure;
  int FShadowOffset;
};

// The options the label paints with, on a layout rectangle without a bottom.
TRenderOptions PaintOptions(TVesket &label) {
  TRenderOptions o;
  o.Images = label.Images();
  o.ShadowOffset = label.ShadowOffset();
  o.BlinkVisible = label.BlinkVisible();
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
  TRect bounds = label.AlignedLayoutRect(label.GetMarkupText(), {-1, -1});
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

// The words of runs whose cells start inside one of the segments. A segment
// is a pixel wider on each side than the text it surrounds, and the word after
// the anchor starts where the anchor's text ends.
std::string TextInside(const std::vector<TRecordingDevice::TRun> &runs, const std::vector<TRect> &segments) {
  std::string text;
  for (const auto &run : runs) {
    const int midY =
        run.Cell.Bottom > run.Cell.Top ? run.Cell.Top + (run.Cell.Bottom - run.Cell.Top) / 2 : run.Cell.Top;
    const bool inside = std::any_of(segments.begin(), segments.end(), [&](const TRect &s) {
      return s.Left <= run.Cell.Left && run.Cell.Left < s.Right - 1 && s.Top <= midY && midY <= s.Bottom;
    });
    if (inside)
      text += run.Text;
  }
  std::string collapsed;
  for (char c : text) {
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
  place.Text = TextInside(device.Runs, place.Segments);
  return place;
}

int AnchorAt(TVesket &label, TPoint p) {
  label.Canvas().Font().Assign(label.Font());
  const std::string text = label.GetMarkupText();
  TCanvas canvas(label.Canvas().Device());
  canvas.Font().Assign(label.Font());
  TRenderOptions o = PaintOptions(label);
  o.ProbeOnly = true;
  o.HitX = p.X;
  o.HitY = p.Y;
  const TRenderResult r = Render(canvas, text, label.AlignedLayoutRect(text, p), o);
  if (!r.Result || r.HitHref.empty())
    return -1;
  if (r.HitIndex >= 1)
    return r.HitIndex - 1;
  // An anchor that is never closed is hit without a number: it is the one
  // whose segments hold the point.
  const int count = CountAnchors(label);
  for (int i = 0; i < count; ++i) {
    const TAnchorPlace place = LayOutAnchor(label, i);
    const bool inside = std::any_of(place.Segments.begin(), place.Segments.end(), [&](const TRect &s) {
      return s.Left <= p.X && p.X < s.Right && s.Top <= p.Y && p.Y < s.Bottom;
    });
    if (inside && place.Href == r.HitHref)
      return i;
  }
  return -1;
}

std::string LabelPlainText(TVesket &label) {
  TCanvas canvas(label.Canvas().Device());
  canvas.Font().Assign(label.Font());
  TRenderOptions o = PaintOptions(label);
  o.SizeOnly = true;
  std::string text = Render(canvas, label.GetMarkupText(), label.LayoutRect(), o).PlainText;
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

} // namespace vesket
