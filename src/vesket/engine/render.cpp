// The engine entry: lays the markup out line by line, a measuring pass and a
// drawing (or probing) pass per line, aligned by the paragraph alignment.

#include "vesket/engine/engine.h"
#include "vesket/engine/layout.h"
#include "vesket/engine/state.h"
#include "vesket/engine/tags.h"

#include <atomic>
#include <climits>

namespace vesket {

namespace {
std::atomic<unsigned long long> HitTests{0};
} // namespace

unsigned long long HitTestCount() { return HitTests.load(std::memory_order_relaxed); }

void CountHitTest() { HitTests.fetch_add(1, std::memory_order_relaxed); }

TEngine::~TEngine() { ReleaseRotations(*this); }

namespace {

// Coordinates and widths below this size cannot saturate when added in pairs,
// so both passes of a line compute the same sums.
constexpr long long OrdinaryLimit = 1LL << 28;

bool Ordinary(long long v) { return -OrdinaryLimit < v && v < OrdinaryLimit; }

// Whether the probing pass of the line just measured can be left out: it
// would change nothing but hit results, and the probe point lies where none
// can come from. The probing pass replays the measured piece in measuring
// mode, so it leaves the engine state as the measuring pass left it, unless
// the measuring pass marked the line irregular (a "<#" rewrite, a rotation,
// a picture, an indentation, a tag cut off or forced through, a huge width)
// or the coordinates are large enough for sums to saturate differently.
// Its word hits need HitY strictly inside a word's measured rectangle, and its
// result needs HitY strictly inside the reference height above the line's
// bottom; a hit still pending needs the closing tag of a later line. The
// passes also start from the same font only when the second pass of an
// earlier irregular line left the font the measuring pass did (fontsAgree).
bool ProbePassNeeded(TEngine &E, int LineWidth, bool fontsAgree) {
  if (E.LineIrregular || E.HitPending || !fontsAgree || !E.MeasureRotations.empty() || !E.DrawRotations.empty())
    return true;
  if (!Ordinary(E.MeasureRect.Left) || !Ordinary(E.DrawRect.Left) || LineWidth < 0 || !Ordinary(LineWidth))
    return true;
  if (E.DrawRect.Top < E.HitY && E.HitY < E.LineTextBottom)
    return true; // a word's hit test: below the line's top, above the word's measured bottom
  const long long bottom = E.DrawRect.Bottom; // no picture, so no lift
  const int h = E.Canvas.TextHeight("gh");
  return bottom - h < E.HitY && E.HitY < bottom;
}

bool RenderMarkupWith(bool ProbeShortcut, TLineHooks *Kept, TEveryAnchor *EveryAnchor, TCanvas &Canvas,
                      const std::string &Text, TRect Bounds, TImageList *Images, int HitX, int HitY, int FocusedIndex,
                      int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly, bool ScaleImages,
                      bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale, TColor URLColor,
                      TColor HoverColor, TColor HoverFontColor, TColor ShadowColor, std::string &HitHref,
                      std::string &PlainText, std::string &FocusedHref, int &ExtentX, int &ExtentY, int &LinkCount,
                      int &HitIndex, TRect &HitRect, TWebPictureCache *Pictures) {
  TEngine E(Canvas, HitHref, PlainText, FocusedHref, ExtentX, ExtentY, LinkCount, HitIndex, HitRect);
  if (ProbeOnly && !SizeOnly && !Kept)
    CountHitTest();
  E.ProbeShortcut = ProbeShortcut && ProbeOnly && !SizeOnly;
  E.Bounds = Bounds;
  E.Images = Images;
  E.HitX = HitX;
  E.HitY = HitY;
  E.FocusedIndex = FocusedIndex;
  E.HoverIndex = HoverIndex;
  E.ShadowOffset = ShadowOffset;
  E.ProbeOnly = ProbeOnly;
  E.SizeOnly = SizeOnly;
  E.ScaleImages = ScaleImages;
  E.KeepColors = KeepColors;
  E.BlinkVisible = BlinkVisible;
  E.HoverOnly = HoverOnly;
  E.ImageScale = ImageScale;
  E.URLColor = URLColor;
  E.HoverColor = HoverColor;
  E.HoverFontColor = HoverFontColor;
  E.ShadowColor = ShadowColor;
  E.Pictures = Pictures;
  E.EveryAnchor = ProbeOnly || SizeOnly ? nullptr : EveryAnchor;
  if (E.EveryAnchor) {
    E.EveryAnchor->Frames.clear();
    E.EveryAnchor->Current = 0;
  }

  // Entry. A replay of a kept layout reads its copy of the text instead.
  if (!Kept || Kept->Recording())
    E.Remaining.Assign(Text);
  // Right-to-left lines (bidi.h); a kept layout knows whether the text may
  // lead to them.
  const int rightToLeft = Kept ? Kept->RightToLeft() : -1;
  E.Placement.Enable(!SizeOnly && (rightToLeft >= 0 ? rightToLeft == 1 : MayLeadToRightToLeft(Text)));
  E.InAnchor = false;
  E.AnchorHref.clear();
  E.BaseFont.Assign(Canvas.Font());
  E.MeasureFont.Assign(Canvas.Font());
  E.DrawFont.Assign(Canvas.Font());
  E.OriginalBrushColor = Canvas.Brush().Color();
  Canvas.Brush().SetColor(clNone);
  E.SavedFontBrush = clNone;
  E.SavedParagraphBrush = clNone;
  E.SavedAnchorBrush = clNone;
  E.SavedAnchorFontColor = Canvas.Font().Color();
  E.ParagraphFill = false;
  E.ShadowActive = false;
  E.RotatedOldFont = 0;
  E.Result = false;
  E.MeasureRect = Bounds;
  E.MeasureRect.Left = WrapAdd(Bounds.Left, 1);
  E.Alignment = 0;
  E.ListDepth = 0;
  ExtentX = 0;
  ExtentY = 0;
  LinkCount = 0;
  PlainText.clear();
  FocusedHref.clear();
  HitIndex = -1;
  E.HitPending = false;
  Canvas.SetBkMode(TRANSPARENT);
  if (Kept)
    Kept->Begin(E);

  int LineWidth = 0, LineHeight = 0, SubDrop = 0, SupLift = 0, ImageLift = 0;
  bool LineHit = false;
  std::string Consumed;
  std::string anchorHref;
  TMarkup LineMarkup;

  while (!E.Remaining.Empty()) {
    if (Kept && !Kept->LineStart(E))
      break;
    Canvas.Font().Assign(E.MeasureFont);
    const bool fontsAgree = !E.ProbeShortcut || E.DrawFont.SameAs(E.MeasureFont);
    const bool inAnchor = E.InAnchor;
    anchorHref = E.AnchorHref; // keeps its storage from line to line
    const bool shadowActive = E.ShadowActive;
    const int linkCount = LinkCount;
    const int listDepth = E.ListDepth;
    SubDrop = 0;
    SupLift = 0;
    ImageLift = 0;
    E.SubActive = false;
    E.SupActive = false;
    LineHeight = Canvas.TextHeight("gh");

    E.MeasuringPass = true;
    E.Placement.BeginLine();
    E.LineIrregular = false;
    E.QuoteReadPastTag = 0;
    E.AnchorOpenedOnLine = false;
    E.LineTextBottom = INT_MIN;
    RenderMarkupLine(E, E.Remaining, E.MeasureRect, true, LineWidth, LineHeight, SubDrop, SupLift, ImageLift,
                     E.Alignment, HitX, HitY, LineHit, Consumed);
    E.MeasuringPass = false;
    if (Consumed.empty() && !E.Remaining.Empty()) {
      E.LineIrregular = true;
      // Every line consumes at least one word or tag; should extreme values
      // ever defeat the fit test, the first word is placed and overflows, so
      // layout always moves on.
      std::size_t take;
      do { // the piece taken is settled as the scanner settles what it reads
        const std::string_view word = ExtractWord(E.Remaining.View());
        const std::size_t gt = E.Remaining.Find('>');
        take = !word.empty() ? word.size() : gt != std::string_view::npos ? gt + 1 : E.Remaining.View().size();
      } while (E.Remaining.SettleBefore(take));
      Consumed.assign(E.Remaining.View().substr(0, take));
      E.Remaining.Consume(take);
    }
    E.MeasureFont.Assign(Canvas.Font());

    E.DrawRect = E.MeasureRect;
    if (E.Alignment == 1) {
      E.DrawRect.Left = WrapSub(E.MeasureRect.Right, LineWidth);
    } else if (E.Alignment == 2) {
      const long long d = static_cast<long long>(E.MeasureRect.Right) - E.MeasureRect.Left - LineWidth;
      const long long half = d >= 0 ? d / 2 : -((-d + 1) / 2); // rounded toward minus infinity
      E.DrawRect.Left = static_cast<int>(static_cast<long long>(E.MeasureRect.Left) + half);
    }
    const int lineTotal = SatAdd(SatAdd(LineHeight, SubDrop), SupLift);
    E.DrawRect.Bottom = WrapAdd(E.DrawRect.Top, lineTotal);

    if (E.ProbeShortcut && !ProbePassNeeded(E, LineWidth, fontsAgree)) {
      // The state stays as the measuring pass left it; the anchor start the
      // probing pass would have noted is placed on the aligned line.
      E.DrawFont.Assign(Canvas.Font());
      if (E.AnchorOpenedOnLine) {
        E.AnchorRect.Left = SatAdd(E.DrawRect.Left, E.AnchorOpenOffset);
        E.AnchorRect.Top = E.DrawRect.Top;
      }
    } else if (!SizeOnly) {
      LineMarkup.Assign(std::string_view(Consumed));
      E.InAnchor = inAnchor;
      E.AnchorHref = anchorHref;
      Canvas.Font().Assign(E.DrawFont);
      E.ShadowActive = shadowActive;
      LinkCount = linkCount;
      E.ListDepth = listDepth;
      E.SubActive = false;
      E.SupActive = false;
      E.Placement.Place(Consumed, LineWidth, Canvas.Device());
      const TPlacedLinePass placed(E, E.DrawRect.Left, HitX); // right-to-left text moves (bidi.h)
      RenderMarkupLine(E, LineMarkup, E.DrawRect, ProbeOnly, LineWidth, LineHeight, SubDrop, SupLift, ImageLift,
                       E.Alignment, placed.HitX(), HitY, LineHit, Consumed);
      if (LineHit) {
        const int h = Canvas.TextHeight("gh");
        const long long bottom = static_cast<long long>(E.DrawRect.Bottom) - ImageLift;
        if (bottom - h < HitY && HitY < bottom)
          E.Result = true;
      }
      E.DrawFont.Assign(Canvas.Font());
    } else {
      E.InAnchor = inAnchor;
      E.AnchorHref = anchorHref;
    }

    if (Kept)
      Kept->LineEnd(E, lineTotal, ImageLift);
    E.MeasureRect.Top = WrapAdd(E.MeasureRect.Top, lineTotal);
    ExtentY = SatAdd(ExtentY, lineTotal);
    if (E.MeasureRect.Top > E.MeasureRect.Bottom && !SizeOnly)
      E.Remaining.Clear();
  }

  if (ExtentY == 0)
    ExtentY = Canvas.TextHeight("gh");
  Canvas.Brush().SetColor(E.OriginalBrushColor);
  ReleaseRotations(E);
  Canvas.Font().Assign(E.BaseFont);
  if (Kept)
    Kept->Finish(E);
  return E.Result;
}

TRenderResult RenderWith(bool probeShortcut, TCanvas &canvas, const std::string &text, const TRect &bounds,
                         const TRenderOptions &o) {
  TRenderResult r;
  r.HitHref = o.HitHref;
  r.HitRect = o.HitRect;
  r.Result = RenderMarkupWith(probeShortcut, nullptr, o.EveryAnchor, canvas, text, bounds, o.Images, o.HitX, o.HitY,
                              o.FocusedIndex, o.HoverIndex, o.ShadowOffset, o.ProbeOnly, o.SizeOnly, o.ScaleImages,
                              o.KeepColors, o.BlinkVisible, o.HoverOnly, o.ImageScale, o.URLColor, o.HoverColor,
                              o.HoverFontColor, o.ShadowColor, r.HitHref, r.PlainText, r.FocusedHref, r.ExtentX,
                              r.ExtentY, r.LinkCount, r.HitIndex, r.HitRect, o.Pictures);
  return r;
}

} // namespace

bool RenderMarkup(TCanvas &Canvas, const std::string &Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                  int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly, bool ScaleImages,
                  bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale, TColor URLColor,
                  TColor HoverColor, TColor HoverFontColor, TColor ShadowColor, std::string &HitHref,
                  std::string &PlainText, std::string &FocusedHref, int &ExtentX, int &ExtentY, int &LinkCount,
                  int &HitIndex, TRect &HitRect, TWebPictureCache *Pictures) {
  return RenderMarkupWith(true, nullptr, nullptr, Canvas, Text, Bounds, Images, HitX, HitY, FocusedIndex, HoverIndex,
                          ShadowOffset, ProbeOnly, SizeOnly, ScaleImages, KeepColors, BlinkVisible, HoverOnly,
                          ImageScale, URLColor, HoverColor, HoverFontColor, ShadowColor, HitHref, PlainText,
                          FocusedHref, ExtentX, ExtentY, LinkCount, HitIndex, HitRect, Pictures);
}

TRenderResult Render(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &o) {
  return RenderWith(true, canvas, text, bounds, o);
}

TRenderResult RenderEveryLine(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &o) {
  return RenderWith(false, canvas, text, bounds, o);
}

void RenderWithRun(TLineHooks &run, bool probe, TCanvas &canvas, const std::string &text, const TRect &bounds,
                   const TRenderOptions &o, TRenderResult &r) {
  r.HitHref = o.HitHref;
  r.HitRect = o.HitRect;
  r.Result = RenderMarkupWith(false, &run, nullptr, canvas, text, bounds, o.Images, o.HitX, o.HitY, o.FocusedIndex,
                              o.HoverIndex, o.ShadowOffset, probe, false, o.ScaleImages, o.KeepColors, o.BlinkVisible,
                              o.HoverOnly, o.ImageScale, o.URLColor, o.HoverColor, o.HoverFontColor, o.ShadowColor,
                              r.HitHref, r.PlainText, r.FocusedHref, r.ExtentX, r.ExtentY, r.LinkCount, r.HitIndex,
                              r.HitRect, o.Pictures);
}

} // namespace vesket
