/*
 * Turns drawing calls into calls on the device FDevice. It keeps the brush, pen, font, clip and
 * pen position, and applies the brush to the background mode and colour only after the brush
 * changes. It caches the metrics of its own font, manages handles of rotated copies of that font,
 * and lays text out into lines, tab stops and alignment before sending each run to the device.
 * Revision counters on the brush and font decide when state must be applied or measured again.
 */
#include "vesket/platform/canvas.h"

#include <algorithm>

namespace vesket {

namespace {

// Splits text into lines at CR, LF and CR LF.
template <typename F> void ForEachLine(std::string_view text, F f) {
  // "a\r\nb\n" yields "a", "b" and a final empty line. Empty text yields one empty line, so
  // measuring it counts one line.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      f(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      start = i + 1;
    }
  }
  f(text.substr(start));
}

// One line without tabs: a word as the engine measures it.
bool PlainLine(std::string_view text) {
  // The <= '\r' test settles most characters with one comparison; only CR, LF and tab make a line
  // non-plain.
  return std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n' || c == '\t');
  });
}

// The extent saturates at the largest coordinate instead of wrapping, so
// Right - Left stays the text's width for any text at any place.
void SetExtent(TRect &r, int width, int height) {
  // With Left 2147483000 and width 1000, Right saturates at 2147483647.
  r.Right = static_cast<int>(std::min<long long>(static_cast<long long>(r.Left) + width, 2147483647LL));
  r.Bottom = static_cast<int>(std::min<long long>(static_cast<long long>(r.Top) + height, 2147483647LL));
}

} // namespace

void TCanvas::ApplyBrush() {
  // Unchanged brush revision: nothing is applied. That way a mode set by SetBkMode stands until
  // the brush itself changes.
  if (FBrush.Revision() == FBrushRevisionApplied)
    return;
  FBrushRevisionApplied = FBrush.Revision();
  // A clear brush makes the background transparent and keeps the last background colour.
  if (FBrush.Style() == bsClear) {
    FBkMode = TRANSPARENT;
  } else {
    FBkMode = OPAQUE;
    FBkColor = FBrush.Color();
  }
}

void TCanvas::SetBkMode(TBkMode mode) {
  // The brush is applied first, so a later ApplyBrush with the same revision cannot overwrite the
  // mode set here.
  ApplyBrush();
  FBkMode = mode;
}

void TCanvas::SyncFontSelection() {
  if (FSelected != 0 && FFont.Revision() != FSelectedFontRevision)
    FSelected = 0; // the canvas selects its own, changed font again
}

TFontHandle TCanvas::SelectedFont() {
  SyncFontSelection();
  return FSelected;
}

TCanvas::TRotated *TCanvas::FindRotated(TFontHandle handle) {
  // Handle 0 stands for the canvas's own font, and no rotated font has a handle of 0 or below.
  if (handle <= 0)
    return nullptr;
  for (TRotated &r : FRotated)
    if (r.Handle == handle)
      return &r;
  return nullptr;
}

const TFont &TCanvas::DrawingFont(int &escapement) {
  SyncFontSelection();
  if (const TRotated *r = FindRotated(FSelected)) {
    escapement = r->Escapement;
    return r->Font;
  }
  escapement = 0;
  return FFont;
}

TFontHandle TCanvas::CreateRotatedFont(int escapement) {
  int dummy = 0;
  // The copy is taken from the font drawn now, which may itself be a rotated copy. The new
  // escapement replaces that copy's escapement; it is not added to it.
  TRotated r{0, DrawingFont(dummy), escapement};
  // Handles count up; after the largest one they start again at 1, skipping
  // any still alive.
  do {
    r.Handle = FNextHandle;
    // After 2147483647 the next handle is 1. The loop skips handles still in FRotated, so a live
    // handle is never handed out twice.
    FNextHandle = FNextHandle == 2147483647 ? 1 : FNextHandle + 1;
  } while (FindRotated(r.Handle) != nullptr);
  FRotated.push_back(std::move(r));
  ++FCreated;
  return FRotated.back().Handle;
}

TFontHandle TCanvas::SelectFont(TFontHandle handle) {
  SyncFontSelection();
  const TFontHandle previous = FSelected;
  if (handle == 0 || FindRotated(handle) != nullptr) {
    FSelected = handle;
    // The font revision at selection time lets SyncFontSelection fall back to the canvas's font
    // once FFont changes.
    FSelectedFontRevision = FFont.Revision();
    return previous;
  }
  ++FRefused;
  return 0; // selecting a bad handle fails and changes nothing
}

bool TCanvas::DeleteFont(TFontHandle handle) {
  SyncFontSelection();
  TRotated *r = FindRotated(handle);
  // The selected font and unknown handles cannot be deleted; both are counted in FRefused.
  if (r == nullptr || handle == FSelected) {
    ++FRefused;
    return false;
  }
  FRotated.erase(FRotated.begin() + (r - FRotated.data()));
  ++FDestroyed;
  return true;
}

TFontMetrics TCanvas::MetricsOf(const TFont &font) {
  // Only the canvas's own font is cached, keyed by its shape revision; any other font is measured
  // on every call.
  if (&font != &FFont)
    return FDevice->Metrics(font);
  if (FFontMetricsRevision != FFont.ShapeRevision()) {
    FFontMetrics = FDevice->Metrics(FFont);
    FFontMetricsRevision = FFont.ShapeRevision();
  }
  return FFontMetrics;
}

// One line's height does not depend on its text, so it is not measured.
int TCanvas::TextHeight(std::string_view) { return MetricsOf(FFont).Height(); }

int TCanvas::TextWidth(std::string_view text) { return TextExtent(text).cx; }

TSize TCanvas::TextExtent(std::string_view text) {
  const TFontMetrics m = MetricsOf(FFont);
  return {FDevice->TextWidth(FFont, text), m.Height()};
}

int TCanvas::LineWidthExpanded(const TFont &font, std::string_view line, bool expandTabs, int aveCharWidth) {
  if (!expandTabs || line.find('\t') == std::string_view::npos)
    return FDevice->TextWidth(font, line);
  // Tab stops lie every 8 average character widths. With AveCharWidth 7, tab is 56: after "ab" (14
  // wide), a tab moves x to (14 / 56 + 1) * 56 = 56, and the width of "c" is added to that. A tab
  // at exactly 56 moves on to 112.
  const long long tab = std::max(1, aveCharWidth) * 8LL;
  long long x = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      x += FDevice->TextWidth(font, line.substr(start, i - start));
      if (i < line.size())
        x = (x / tab + 1) * tab;
      start = i + 1;
    }
  }
  return static_cast<int>(std::min<long long>(x, 2147483647LL));
}

void TCanvas::DrawLine(const TFont &font, int escapement, int x, int y, std::string_view line, bool expandTabs,
                       const TFontMetrics &m) {
  std::optional<TColor> bg;
  // A background is painted only in opaque mode with a real colour.
  if (FBkMode == OPAQUE && FBkColor != clNone)
    bg = FBkColor;
  const long long tab = std::max(1, m.AveCharWidth) * 8LL;
  long long pen = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const bool isTab = i < line.size() && line[i] == '\t';
    // Without expandTabs the whole line, tabs included, is one run.
    if (i == line.size() || (expandTabs && isTab)) {
      std::string_view piece = line.substr(start, i - start);
      const int w = FDevice->TextWidth(font, piece);
      long long end = pen + w;
      if (isTab)
        end = (end / tab + 1) * tab;
      // A run for an empty piece is made only for a tab with a background, so the gap up to the
      // tab stop is filled in. Consecutive tabs without a background draw nothing.
      if (!piece.empty() || (isTab && bg)) {
        TTextRun run;
        run.Font = &font;
        run.Escapement = escapement;
        run.Cell =
            Rect(WrapAdd(x, static_cast<int>(pen)), y, WrapAdd(x, static_cast<int>(end)), WrapAdd(y, m.Height()));
        run.Text = piece;
        run.Background = bg;
        FDevice->DrawText(run);
      }
      pen = end;
      start = i + 1;
    }
  }
}

int TCanvas::DrawText(std::string_view text, TRect &r, unsigned flags) {
  // The common measurement, a word on one line in the canvas's own font, is
  // answered here; the brush is applied before anything is drawn anyway.
  if ((flags & DT_CALCRECT) && FSelected == 0 && FFontMetricsRevision == FFont.ShapeRevision() && PlainLine(text)) {
    const int h = FFontMetrics.Height() + ((flags & DT_EXTERNALLEADING) ? FFontMetrics.ExternalLeading : 0);
    SetExtent(r, FDevice->TextWidth(FFont, text), h);
    return h;
  }
  return DrawTextInFull(text, r, flags);
}

int TCanvas::DrawTextInFull(std::string_view text, TRect &r, unsigned flags) {
  ApplyBrush();
  int escapement = 0;
  const TFont &font = DrawingFont(escapement);
  const TFontMetrics m = MetricsOf(font);
  const bool expandTabs = (flags & DT_EXPANDTABS) != 0;
  const int lineHeight = m.Height() + ((flags & DT_EXTERNALLEADING) ? m.ExternalLeading : 0);

  // Nothing is drawn here. Three lines of height 16 with external leading 2 measure 54, clamped to
  // the largest int.
  if (flags & DT_CALCRECT) {
    int width = 0, lines = 0;
    // With DT_SINGLELINE the CR and LF characters are removed and the rest is measured as one
    // line.
    if (flags & DT_SINGLELINE) {
      std::string joined;
      for (char c : text)
        if (c != '\r' && c != '\n')
          joined += c;
      width = LineWidthExpanded(font, joined, expandTabs, m.AveCharWidth);
      lines = 1;
    } else {
      ForEachLine(text, [&](std::string_view line) {
        width = std::max(width, LineWidthExpanded(font, line, expandTabs, m.AveCharWidth));
        ++lines;
      });
    }
    const long long height = static_cast<long long>(lineHeight) * lines;
    const int h = static_cast<int>(std::min<long long>(height, 2147483647LL));
    SetExtent(r, width, h);
    return h;
  }

  if (flags & DT_SINGLELINE) {
    std::string_view line = text;
    std::string joined;
    if (text.find_first_of("\r\n") != std::string_view::npos) {
      for (char c : text)
        if (c != '\r' && c != '\n')
          joined += c;
      line = joined;
    }
    int y = r.Top;
    // DT_BOTTOM wins over DT_VCENTER, and DT_RIGHT wins over DT_CENTER. The single-line height
    // returned leaves out external leading.
    if (flags & DT_BOTTOM)
      y = WrapSub(r.Bottom, m.Height());
    else if (flags & DT_VCENTER)
      y = r.Top + (r.Height() - m.Height()) / 2;
    int x = r.Left;
    if (flags & (DT_RIGHT | DT_CENTER)) {
      const int w = LineWidthExpanded(font, line, expandTabs, m.AveCharWidth);
      x = (flags & DT_RIGHT) ? r.Right - w : r.Left + (r.Width() - w) / 2;
    }
    DrawLine(font, escapement, x, y, line, expandTabs, m);
    return m.Height();
  }

  int y = r.Top;
  int lines = 0;
  ForEachLine(text, [&](std::string_view line) {
    // Each line is aligned on its own width. y advances by the line height including any external
    // leading.
    int x = r.Left;
    if (flags & (DT_RIGHT | DT_CENTER)) {
      const int w = LineWidthExpanded(font, line, expandTabs, m.AveCharWidth);
      x = (flags & DT_RIGHT) ? r.Right - w : r.Left + (r.Width() - w) / 2;
    }
    DrawLine(font, escapement, x, y, line, expandTabs, m);
    y = WrapAdd(y, lineHeight);
    ++lines;
  });
  return lineHeight * lines;
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  ApplyBrush();
  int escapement = 0;
  const TFont &font = DrawingFont(escapement);
  // TextOut never expands tabs, so a tab stays inside the one run.
  DrawLine(font, escapement, x, y, text, false, MetricsOf(font));
}

void TCanvas::FillRect(const TRect &r) {
  // The brush colour is used directly, without ApplyBrush. A clear brush or clNone fills nothing.
  if (FBrush.Style() == bsClear || FBrush.Color() == clNone)
    return;
  FDevice->FillRect(r, FBrush.Color());
}

void TCanvas::Rectangle(const TRect &r) {
  std::optional<TColor> pen, brush;
  if (FPen.Style() != psClear && FPen.Color() != clNone)
    pen = FPen.Color();
  if (FBrush.Style() != bsClear && FBrush.Color() != clNone)
    brush = FBrush.Color();
  FDevice->Rectangle(r, pen, FPen.Width(), brush);
}

void TCanvas::FrameRect(const TRect &r) {
  if (FBrush.Style() == bsClear || FBrush.Color() == clNone)
    return;
  // The outline is one pixel wide and drawn in the brush colour, not the pen colour.
  FDevice->Rectangle(r, FBrush.Color(), 1, std::nullopt);
}

void TCanvas::LineTo(int x, int y) {
  if (FPen.Style() != psClear && FPen.Color() != clNone)
    FDevice->Line(FPenPos, {x, y}, FPen.Color(), FPen.Width());
  // The pen position moves even when a clear pen draws nothing.
  FPenPos = {x, y};
}

void TCanvas::DrawFocusRect(const TRect &r) { FDevice->InvertFocusRect(r); }

void TCanvas::StretchDraw(const TRect &r, const TPixmap &pixmap, std::string_view source) {
  FDevice->DrawPixmap(r, pixmap, source);
}

void TCanvas::TileDraw(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) {
  // Tiling needs a positive tile size; a zero or negative size draws nothing.
  if (tile.cx > 0 && tile.cy > 0)
    FDevice->DrawTiled(r, pixmap, tile, origin, source);
}

bool TCanvas::MayShow(const TRect &r) const {
  if (r.Right <= r.Left || r.Bottom <= r.Top)
    return false;
  // Rectangles that only touch the clip edge do not overlap it: with clip (0,0,100,100), r
  // (100,0,150,10) gives false. Otherwise the device has the final say.
  if (FClip && (r.Right <= FClip->Left || FClip->Right <= r.Left || r.Bottom <= FClip->Top || FClip->Bottom <= r.Top))
    return false;
  return FDevice->MayShow(r);
}

void TCanvas::SetClipRect(const std::optional<TRect> &r) {
  // The clip is kept here for MayShow and also handed to the device, which clips the drawing
  // itself.
  FClip = r;
  FDevice->SetClip(r);
}

} // namespace vesket
