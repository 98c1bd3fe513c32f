#include "vesket/control/vesket.h"

#include "vesket/control/kept_text.h"
#include "vesket/engine/attributes.h"
#include "vesket/engine/engine.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/application.h"
#include "vesket/platform/frame3d.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/links.h"
#include "vesket/platform/wincontrol.h"

namespace vesket {

namespace {

// The 3-D colours of a bevel: top-left edges first.
TColor BevelTop(TPanelBevel bevel) { return bevel == bvLowered ? clBtnShadow : clBtnHighlight; }
TColor BevelBottom(TPanelBevel bevel) { return bevel == bvLowered ? clBtnHighlight : clBtnShadow; }

} // namespace

TVesket::TVesket(TComponent *AOwner) : TCustomLabel(AOwner) {
  FAutoSizing = false;
  FPictureCache = std::make_unique<TWebPictureCache>();
  FText = std::make_unique<TKeptText>();
  FHTMLText = std::make_unique<TStringList>();
  FHTMLText->OnChange = [this](TObject *Sender) { HTMLTextChanged(Sender); };
  SetCaption("");
  SetAutoSize(false); // the control never sizes itself to a caption
  FURLColor = clBlue;
  FShadowColor = clGray;
  FShadowOffset = 2;
  SetBevelWidth(1);
  FBorderStyle = bsNone;
  FHover = false;
  FHoverAnchorIndex = -1;
  FHoverColor = clNone;
  FHoverFontColor = clNone;
}

TVesket::~TVesket() {
  Destroying();
  StopBlinkTimer();
  if (FImages)
    FImages->RemoveObserver(FImagesObserver);
  FPictureCache->FreePictures();
  FPictureCache.reset();
  FHTMLText.reset();
}

// Properties ---------------------------------------------------------------

void TVesket::SetAnchorHint(bool value) { FAnchorHint = value; }

void TVesket::SetAutoSizing(bool value) {
  FAutoSizing = value;
  if (value) {
    if (Align() == alLeft || Align() == alRight)
      SetWidth(6);
    if (Align() == alTop || Align() == alBottom)
      SetHeight(6);
  }
  Invalidate();
}

void TVesket::SetBevelInner(TPanelBevel value) {
  FBevelInner = value;
  Invalidate();
}

void TVesket::SetBevelOuter(TPanelBevel value) {
  FBevelOuter = value;
  Invalidate();
}

void TVesket::SetBevelWidth(TBevelWidth value) {
  FBevelWidth = value < 1 ? 1 : value;
  Invalidate();
}

void TVesket::SetBorderWidth(TBorderWidth value) {
  FBorderWidth = value < 0 ? 0 : value;
  Invalidate();
}

void TVesket::SetBorderStyle(TBorderStyle value) {
  FBorderStyle = value;
  Invalidate();
}

void TVesket::SetHover(bool value) {
  FHover = value;
  Invalidate();
}

void TVesket::SetHoverColor(TColor value) {
  FHoverColor = value;
  Invalidate();
}

void TVesket::SetHoverFontColor(TColor value) {
  FHoverFontColor = value;
  Invalidate();
}

void TVesket::SetHTMLText(const TStringList *value) {
  if (value)
    FHTMLText->Assign(*value);
  ForgetMarkupText();
  HTMLTextAssigned();
}

void TVesket::SetImages(TImageList *value) {
  if (value != FImages) {
    if (FImages)
      FImages->RemoveObserver(FImagesObserver);
    FImagesObserver = 0;
    FImages = value;
    if (value)
      FImagesObserver = value->AddObserver([this](TImageList &list, TImageListEvent event) {
        if (event == TImageListEvent::Destroying)
          ImagesDestroying(list);
      });
  }
  Invalidate();
}

void TVesket::SetShadowColor(TColor value) {
  FShadowColor = value;
  Invalidate();
}

void TVesket::SetShadowOffset(int value) {
  FShadowOffset = value;
  Invalidate();
}

void TVesket::SetKeyboardAnchor(int index) {
  if (index < -1)
    index = -1;
  if (index == FKeyboardAnchor)
    return;
  FKeyboardAnchor = index;
  Invalidate();
}

void TVesket::SetURLColor(TColor value) {
  if (value == FURLColor)
    return;
  FURLColor = value;
  Invalidate();
}

void TVesket::SetVAlignment(TVAlignment value) {
  if (value == FVAlignment)
    return;
  FVAlignment = value;
  Invalidate();
}

// The image list is not a component: it tells its observers that it is going,
// and the control then does what its component notification does for it.
void TVesket::ImagesDestroying(TImageList &list) {
  if (&list != FImages)
    return;
  FImages = nullptr; // no repaint
  FImagesObserver = 0;
}

void TVesket::Notification(TComponent *AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
}

// Text -----------------------------------------------------------------------

std::string TVesket::GetMarkupText() const {
  std::string text;
  for (const std::string &line : FHTMLText->Lines())
    text += line;
  return text;
}

void TVesket::ForgetMarkupText() {
  FMarkupKept = false;
  FMarkup.clear();
  FMarkup.shrink_to_fit();
  FText->Clear();
}

std::string TVesket::LendMarkupText() {
  // Inside BeginUpdate and EndUpdate the lines may have changed unannounced.
  if (!FMarkupKept || FMarkupLent || FHTMLText->UpdateCount() > 0) {
    FMarkup = GetMarkupText();
    FMarkupKept = FHTMLText->UpdateCount() == 0;
    static std::uint64_t revisions = 0;
    FMarkupRevision = ++revisions;
  }
  FMarkupLent = true;
  std::string text = std::move(FMarkup);
  FLentData = text.data();
  FLentSize = text.size();
  return text;
}

void TVesket::HTMLTextAssigned() { Invalidate(); }

void TVesket::HTMLTextChanged(TObject *) {
  ForgetMarkupText();
  FPictureCache->FreePictures();
  Invalidate();
  UpdateBlinkTimer();
}

void TVesket::Loaded() {
  TCustomLabel::Loaded();
  SetCaption("");
}

bool TVesket::RenderLabelText(TCanvas &Canvas, std::string Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                              int /*FocusedIndex*/, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly,
                              bool ScaleImages, bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale,
                              TColor URLColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                              std::string &HitHref, std::string &PlainText, std::string &FocusedHref, int &ExtentX,
                              int &ExtentY, int &LinkCount, int &HitIndex, TRect &HitRect) {
  // The joined markup lent by LendMarkupText goes back after the call.
  const bool lent = FMarkupLent && Text.data() == FLentData && Text.size() == FLentSize;
  struct TGiveBack {
    TVesket &V;
    std::string &Text;
    bool Lent;
    ~TGiveBack() {
      if (Lent) {
        V.FMarkup = std::move(Text);
        V.FMarkupLent = false;
      }
    }
  } giveBack{*this, Text, lent};

  // Sizing, and drawing outside a paint, lay the whole text out. A label never
  // draws a focus rectangle, whatever it is asked.
  const bool painting = !ProbeOnly && !SizeOnly && Painting();
  if (!painting && (!ProbeOnly || SizeOnly))
    return RenderMarkup(Canvas, Text, Bounds, Images, HitX, HitY, -1, HoverIndex, ShadowOffset, ProbeOnly, SizeOnly,
                        ScaleImages, KeepColors, BlinkVisible, HoverOnly, ImageScale, URLColor, HoverColor,
                        HoverFontColor, ShadowColor, HitHref, PlainText, FocusedHref, ExtentX, ExtentY, LinkCount,
                        HitIndex, HitRect, FPictureCache.get());

  TRenderOptions o;
  o.Images = Images;
  o.HitX = HitX;
  o.HitY = HitY;
  o.HoverIndex = HoverIndex;
  o.ShadowOffset = ShadowOffset;
  o.ProbeOnly = ProbeOnly;
  o.ScaleImages = ScaleImages;
  o.KeepColors = KeepColors;
  o.BlinkVisible = BlinkVisible;
  o.HoverOnly = HoverOnly;
  o.ImageScale = ImageScale;
  o.URLColor = URLColor;
  o.HoverColor = HoverColor;
  o.HoverFontColor = HoverFontColor;
  o.ShadowColor = ShadowColor;
  o.Pictures = FPictureCache.get();
  o.HitHref = std::move(HitHref);
  o.HitRect = HitRect;
  // The label's own paints and hit tests leave the plain text in a buffer
  // nobody reads: a kept layout need not copy it there.
  o.PlainTextWanted = &PlainText != &FDiscardedPlainText;
  const std::uint64_t revision = lent ? FMarkupRevision : 0;
  TRenderResult r;
  r.PlainText.swap(PlainText); // its buffer takes the plain text again
  // Paints and probes go through the text's kept layouts (kept_text.h), as
  // a VesketPainter's do: a paint draws only the lines the host asks for; a
  // probe is answered from the layout kept for these bounds.
  if (painting)
    FText->Paint(Canvas, Text, revision, Bounds, o, PaintArea(), r);
  else
    FText->Probe(Canvas, Text, revision, Bounds, o, r);
  HitHref = std::move(r.HitHref);
  PlainText = std::move(r.PlainText);
  FocusedHref = std::move(r.FocusedHref);
  ExtentX = r.ExtentX;
  ExtentY = r.ExtentY;
  LinkCount = r.LinkCount;
  HitIndex = r.HitIndex;
  HitRect = r.HitRect;
  return r.Result;
}

// Blinking -------------------------------------------------------------------

void TVesket::SetHost(THost *AHost) {
  if (AHost == Host())
    return;
  StopBlinkTimer();
  TCustomLabel::SetHost(AHost);
  UpdateBlinkTimer();
}

void TVesket::UpdateBlinkTimer() {
  const bool wanted = Host() && !(ComponentState() & csDestroying) && FindNoCase("<BLINK", GetMarkupText()) != 0;
  if (wanted && !FBlinkTimer) {
    FBlinkVisible = true;
    FBlinkTimer = Host()->StartTimer(BlinkInterval, [this] { BlinkTick(); });
  } else if (!wanted) {
    StopBlinkTimer();
  }
}

void TVesket::StopBlinkTimer() {
  if (FBlinkTimer && Host())
    Host()->StopTimer(FBlinkTimer);
  FBlinkTimer = 0;
  FBlinkVisible = true;
}

void TVesket::BlinkTick() {
  FBlinkVisible = !FBlinkVisible;
  // Once both phases were painted, only the blinking lines are repainted.
  std::vector<TRect> area;
  if (!FText->BlinkArea(area)) {
    Invalidate();
    return;
  }
  for (const TRect &r : area)
    InvalidateArea(r);
}

// Layout ---------------------------------------------------------------------

int TVesket::FrameInset() const {
  // As Paint shrinks the client rectangle: each bevel, the border band, once
  // more a bevel width when any bevel is drawn, and the outline of bsSingle.
  TRect r = Rect(0, 0, 0, 0);
  if (FBevelOuter != bvNone)
    InflateRect(r, -FBevelWidth, 0);
  InflateRect(r, -FBorderWidth, 0);
  if (FBevelInner != bvNone)
    InflateRect(r, -FBevelWidth, 0);
  if (FBevelInner != bvNone || FBevelOuter != bvNone)
    InflateRect(r, -FBevelWidth, 0);
  if (FBorderStyle == bsSingle)
    InflateRect(r, -FBorderWidth, 0);
  return r.Left;
}

TRect TVesket::EnlargeForAutoSizing(TRect R) const {
  if (!FAutoSizing)
    return R;
  const TAlign align = Align();
  if (align == alNone || align == alLeft || align == alRight)
    R.Right = WrapAdd(R.Right, 0xFFFF);
  if (align == alNone || align == alTop || align == alBottom)
    R.Bottom = WrapAdd(R.Bottom, 250);
  return R;
}

TRect TVesket::LayoutRect() const {
  TRect r = ClientRect();
  const int inset = FrameInset();
  InflateRect(r, -inset, -inset);
  return EnlargeForAutoSizing(r);
}

void TVesket::ApplyVAlignment(TRect &R, const TRect &unshifted, const std::string *text, TPoint probe) {
  if (FVAlignment != tvaCenter && FVAlignment != tvaBottom)
    return;
  std::string hitHref, focusedHref;
  std::string &plainText = FDiscardedPlainText;
  int extentX = 0, extentY = 0, linkCount = 0, hitIndex = -1;
  TRect hitRect{};
  RenderLabelText(Canvas(), text ? *text : LendMarkupText(), R, FImages, probe.X, probe.Y, -1, FHoverAnchorIndex,
                  FShadowOffset, true, false, false, false, FBlinkVisible, FHover, 1.0, FURLColor, FHoverColor,
                  FHoverFontColor, FShadowColor, hitHref, plainText, focusedHref, extentX, extentY, linkCount, hitIndex,
                  hitRect);
  if (extentY >= Height())
    return;
  // The offset is taken in the rectangle before the AutoSizing enlargement, so
  // a self-sizing control keeps its text inside.
  if (FVAlignment == tvaCenter)
    R.Top = WrapAdd(unshifted.Top, WrapSub(WrapSub(unshifted.Bottom, unshifted.Top), extentY) >> 1);
  else
    R.Top = WrapSub(unshifted.Bottom, extentY);
}

TRect TVesket::AlignedLayoutRect(const std::string &text, TPoint probe) { return AlignedLayoutRect(&text, probe); }

TRect TVesket::AlignedLayoutRect(const std::string *text, TPoint probe) {
  TRect unshifted = ClientRect();
  const int inset = FrameInset();
  InflateRect(unshifted, -inset, -inset);
  TRect r = EnlargeForAutoSizing(unshifted);
  ApplyVAlignment(r, unshifted, text, probe);
  return r;
}

TSize TVesket::TextExtent(int width) {
  TCanvas &canvas = Canvas();
  if (!Painting())
    canvas.Font().Assign(Font());
  TRect r = Rect(0, 0, width, 0);
  const int inset = FrameInset();
  InflateRect(r, -inset, 0);
  std::string hitHref, plainText, focusedHref;
  int extentX = 0, extentY = 0, linkCount = 0, hitIndex = -1;
  TRect hitRect{};
  RenderLabelText(canvas, LendMarkupText(), r, FImages, -1, -1, -1, -1, FShadowOffset, false, true, false, false,
                  FBlinkVisible, FHover, 1.0, FURLColor, FHoverColor, FHoverFontColor, FShadowColor, hitHref, plainText,
                  focusedHref, extentX, extentY, linkCount, hitIndex, hitRect);
  return {extentX, extentY};
}

// Painting -------------------------------------------------------------------

void TVesket::Paint() {
  SetCaption(""); // the base label then has no caption of its own to draw
  TCustomLabel::Paint();
  TCanvas &canvas = Canvas();
  // The frames from the outside in: outer bevel, border band, inner bevel and
  // the single line; the text goes inside them all.
  TRect R = ClientRect();
  if (FBevelOuter != bvNone)
    Frame3D(canvas, R, BevelTop(FBevelOuter), BevelBottom(FBevelOuter), FBevelWidth);
  Frame3D(canvas, R, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone)
    Frame3D(canvas, R, BevelTop(FBevelInner), BevelBottom(FBevelInner), FBevelWidth);
  if (FBorderStyle == bsSingle && FBorderWidth > 0) {
    canvas.Pen().SetWidth(FBorderWidth);
    canvas.Pen().SetColor(clBlack);
    canvas.Rectangle(R);
  }
  if (FBevelInner != bvNone || FBevelOuter != bvNone)
    InflateRect(R, -FBevelWidth, -FBevelWidth);
  if (FBorderStyle == bsSingle)
    InflateRect(R, -FBorderWidth, -FBorderWidth);
  // The text on the control's colour, in the layout rectangle moved for
  // auto-sizing and the vertical alignment; the mouse position is the probe.
  canvas.Brush().SetColor(Color());
  const TRect unshifted = R;
  R = EnlargeForAutoSizing(R);
  const TPoint P = ScreenToClient(CursorPos());
  ApplyVAlignment(R, unshifted, nullptr, P);

  // The anchor the mouse hovers takes the hover look, else the one a host's
  // keyboard focus is on (anchor numbers count from 1 here).
  const int hoverIndex = HoverLookIndex();
  std::string hitHref, focusedHref;
  std::string &plainText = FDiscardedPlainText;
  int extentX = 0, extentY = 0, linkCount = 0, hitIndex = -1;
  TRect hitRect{};
  RenderLabelText(canvas, LendMarkupText(), R, FImages, P.X, P.Y, -1, hoverIndex, FShadowOffset, false, false, false,
                  false, FBlinkVisible, FHover, 1.0, FURLColor, FHoverColor, FHoverFontColor, FShadowColor, hitHref,
                  plainText, focusedHref, extentX, extentY, linkCount, hitIndex, hitRect);

  if (FAutoSizing) { // the control takes the text's extent, plus 6
    const TAlign align = Align();
    const int height = WrapAdd(extentY, 6), width = WrapAdd(extentX, 6);
    if ((align == alNone || align == alTop || align == alBottom) && height != Height())
      SetHeight(height);
    if ((align == alNone || align == alLeft || align == alRight) && width != Width())
      SetWidth(width);
  }
}

int TVesket::HoverLookIndex() const {
  return FHoverAnchorIndex != -1 ? FHoverAnchorIndex : FKeyboardAnchor >= 0 ? FKeyboardAnchor + 1 : -1;
}

const std::vector<TRect> &TVesket::UnpaintedArea() const { return FText->Unpainted(); }

TRect TVesket::InkMargin() const { return FText->InkMargin(); }

// Link interaction -----------------------------------------------------------

void TVesket::GetAnchorAt(int X, int Y, TRect &AnchorRect, std::string &Anchor) {
  AnchorHitAt(X, Y, AnchorRect, Anchor, FHoverAnchorIndex);
}

bool TVesket::AnchorHitAt(int X, int Y, TRect &AnchorRect, std::string &Anchor, int &Index) {
  TCanvas &canvas = Canvas();
  // Outside painting the canvas font is the control's font, as Paint leaves it.
  if (!Painting())
    canvas.Font().Assign(Font());
  const TRect bounds = AlignedLayoutRect(nullptr, {X, Y});
  std::string href;
  std::string focusedHref;
  std::string &plainText = FDiscardedPlainText;
  int extentX = 0, extentY = 0, linkCount = 0;
  if (!RenderLabelText(canvas, LendMarkupText(), bounds, FImages, X, Y, -1, -1, FShadowOffset, true, false, false,
                       false, false, FHover, 1.0, clWhite, clNone, clNone, clNone, href, plainText, focusedHref,
                       extentX, extentY, linkCount, Index, AnchorRect))
    return false;
  Anchor = href;
  return true;
}

void TVesket::InvalidateArea(const TRect &R) {
  if (!Parent())
    return;
  // The host shows this control at Left, Top of its parent's window, so its
  // client rectangle R is that rectangle moved by Left and Top there.
  InvalidateClientRect(R, true);
}

void TVesket::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomLabel::MouseMove(Shift, X, Y);
  std::string Anchor;
  TRect AnchorRect{};
  GetAnchorAt(X, Y, AnchorRect, Anchor);
  if (!Anchor.empty()) { // on an anchor: its hover look, the hand, OnAnchorEnter
    if (Anchor != FLastAnchor || AnchorRect != FLastAnchorRect || FHoverAnchorIndex == -1) {
      if (FHover)
        InvalidateArea(AnchorRect);
    }
    if (Cursor() == crDefault || Anchor != FLastAnchor || FLastAnchorIndex != FHoverAnchorIndex) {
      if (FAnchorHint)
        Application().CancelHint();
      SetCursor(crHandPoint);
      if (OnAnchorEnter)
        OnAnchorEnter(this, Anchor);
      if (FHover)
        InvalidateArea(FLastAnchorRect);
    }
    FLastAnchor = Anchor;
    FLastAnchorIndex = FHoverAnchorIndex;
    FLastAnchorRect = AnchorRect;
  } else if (Cursor() == crHandPoint) { // off anchors again: the cursor, OnAnchorExit
    SetCursor(crDefault);
    if (OnAnchorExit)
      OnAnchorExit(this, std::string());
    if (FHover)
      InvalidateArea(FLastAnchorRect);
  }
}

void TVesket::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomLabel::MouseDown(Button, Shift, X, Y);
  std::string Anchor;
  TRect scratch{};
  GetAnchorAt(X, Y, scratch, Anchor);
  if (Anchor.empty())
    return;
  AnchorClick(Anchor);
}

void TVesket::AnchorClick(const std::string &Anchor) {
  if (IsLinkHref(Anchor)) {
    if (FLinkHandler)
      FLinkHandler(Anchor);
    else
      OpenLink(Anchor); // a link of a scheme we do not open is ignored
  } else if (OnAnchorClick)
    OnAnchorClick(this, Anchor);
}

int TVesket::HintShow(THintInfo &HintInfo) {
  if (FAnchorHint) {
    std::string Anchor;
    TRect scratch{};
    GetAnchorAt(HintInfo.CursorPos.X, HintInfo.CursorPos.Y, scratch, Anchor);
    if (!Anchor.empty()) {
      const TPoint p = ClientToScreen(HintInfo.CursorPos);
      HintInfo.HintPos = {WrapAdd(p.X, 10), WrapSub(p.Y, 10)};
      HintInfo.HintStr = Anchor;
    }
  }
  return 0;
}

void TVesket::MouseEnter() {
  TCustomLabel::MouseEnter();
  if (OnMouseEnter)
    OnMouseEnter(this);
}

void TVesket::MouseLeave() {
  if (FHover && FHoverAnchorIndex != -1) // the hover look goes
    InvalidateArea(FLastAnchorRect);
  FHoverAnchorIndex = -1;
  TCustomLabel::MouseLeave();
  // The remembered anchor is forgotten, so that coming back onto it counts as
  // entering it again (OnAnchorEnter, hover look). The rectangle stays: a move
  // off anchors still repaints it.
  FLastAnchor.clear();
  FLastAnchorIndex = -1;
  if (OnMouseLeave)
    OnMouseLeave(this);
}

} // namespace vesket
