/*
 * Implements TControl's setters, which compare with the stored value, store it, and repaint
 * through the host; for a docked control they also make the parent align its controls again. The
 * direct setters clear the Parent* flags, while the Parent*Changed methods copy the parent's value
 * for as long as the flag is set. Invalidation, cursor changes, coordinates and the canvas all go
 * through FHost. Without a host, nothing is invalidated, coordinates pass through unchanged, and
 * the control gets a fixed-metrics canvas of its own. HostPaint installs the host's canvas and
 * paint area for the length of one Paint call.
 */
#include "vesket/platform/control.h"

#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/wincontrol.h"

namespace vesket {

TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // Marks csDestroying before the host and the parent hear of the removal, so notifications they
  // raise can see that the control is going.
  Destroying();
  if (FHost)
    FHost->ControlDestroyed();
  FHost = nullptr;
  if (FParent)
    FParent->RemoveControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
    return;
  // Invalidate covers ClientRect at the current size, so calling it before and after the
  // assignments covers both extents: shrinking from 100 to 50 wide still repaints the 100 pixels
  // left behind.
  Invalidate(); // the old place
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHost)
    FHost->BoundsChanged();
  Invalidate(); // the new place
  // A docked control that changes its size makes the parent dock again.
  if (FParent && FAlign != alNone)
    FParent->AlignControls();
}

void TControl::SetParent(TWinControl *AParent) {
  // FParent is not assigned here; the parent's RemoveControl and InsertControl do that.
  if (AParent == FParent)
    return;
  if (FParent)
    FParent->RemoveControl(this);
  if (AParent)
    AParent->InsertControl(this);
}

void TControl::SetHost(THost *AHost) {
  FHost = AHost;
  if (FHost) {
    FHost->BoundsChanged();
    FHost->CursorChanged(FCursor);
  }
}

void TControl::SetCaption(const std::string &value) {
  if (value == FCaption)
    return;
  FCaption = value;
  TextChanged();
}

void TControl::TextChanged() { Invalidate(); }

void TControl::SetColor(TColor value) {
  // The flag is cleared even when value equals the current colour, so setting the same colour
  // still stops it following the parent.
  FParentColor = false;
  if (value == FColor)
    return;
  FColor = value;
  ColorChanged();
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetParentColor(bool value) {
  FParentColor = value;
  if (value)
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
  // Copies only while following a parent and only on a real difference, so ColorChanged, and with
  // it a repaint, fires only for an actual change.
  if (!FParentColor || !FParent || FParent->Color() == FColor)
    return;
  FColor = FParent->Color();
  ColorChanged();
}

void TControl::SetFont(const TFont &value) {
  FParentFont = false;
  AssignFont(value);
}

void TControl::AssignFont(const TFont &value) {
  // AssignFont leaves FParentFont alone, which lets ParentFontChanged follow the parent without
  // clearing the flag.
  if (FFont.SameAs(value))
    return;
  FFont.Assign(value);
  FontChanged();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::SetParentFont(bool value) {
  FParentFont = value;
  if (value)
    ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (FParentFont && FParent)
    AssignFont(FParent->Font());
}

void TControl::SetEnabled(bool value) {
  if (value == FEnabled)
    return;
  FEnabled = value;
  Invalidate();
}

void TControl::SetVisible(bool value) {
  if (value == FVisible)
    return;
  // This comes before FVisible turns false because InvalidateClientRect does nothing while the
  // control is invisible; showing invalidates only after the flag is true.
  if (!value)
    Invalidate(); // the place it leaves
  FVisible = value;
  if (FHost)
    FHost->VisibleChanged();
  if (value)
    Invalidate();
  if (FParent && FAlign != alNone)
    FParent->AlignControls();
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign)
    return;
  FAlign = value;
  if (FParent)
    FParent->AlignControls();
}

void TControl::SetCursor(TCursor value) {
  if (value == FCursor)
    return;
  FCursor = value;
  if (FHost)
    FHost->CursorChanged(value);
}

void TControl::SetShowHint(bool value) {
  FParentShowHint = false;
  if (value == FShowHint)
    return;
  FShowHint = value;
  ShowHintChanged();
}

void TControl::SetParentShowHint(bool value) {
  FParentShowHint = value;
  if (value)
    ParentShowHintChanged();
}

void TControl::ParentShowHintChanged() {
  if (!FParentShowHint || !FParent || FParent->ShowHint() == FShowHint)
    return;
  FShowHint = FParent->ShowHint();
  ShowHintChanged();
}

void TControl::SetPopupMenu(TComponent *value) {
  if (value == FPopupMenu)
    return;
  // The free-notification pair with the old component is dropped before linking the new one, so
  // only the referenced component's destruction reaches this control.
  if (FPopupMenu)
    FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = value;
  if (value)
    value->FreeNotification(this);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation) {
  // The reference is cleared before the base drops the pair and forwards the notification to owned
  // components.
  if (Operation == opRemove && AComponent == FPopupMenu)
    FPopupMenu = nullptr;
  TComponent::Notification(AComponent, Operation);
}

void TControl::Invalidate() { InvalidateClientRect(ClientRect(), true); }

void TControl::InvalidateClientRect(const TRect &r, bool erase) {
  if (!FVisible || !FParent || !FHost)
    return;
  FHost->InvalidateRect(r, erase);
}

TCanvas &TControl::Canvas() {
  // While painting, this returns the paint canvas; otherwise the host's measuring canvas. The
  // fixed canvas is created on first use and kept for the control's lifetime.
  if (FPaintCanvas)
    return *FPaintCanvas;
  if (FHost)
    return FHost->MeasureCanvas();
  if (!FOwnCanvas) {
    FOwnDevice = std::make_unique<TFixedDevice>();
    FOwnCanvas = std::make_unique<TCanvas>(*FOwnDevice);
  }
  return *FOwnCanvas;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  if (!FHost)
    return p;
  const TPoint origin = FHost->ClientOrigin();
  return {WrapAdd(p.X, origin.X), WrapAdd(p.Y, origin.Y)};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  if (!FHost)
    return p;
  const TPoint origin = FHost->ClientOrigin();
  return {WrapSub(p.X, origin.X), WrapSub(p.Y, origin.Y)};
}

TPoint TControl::CursorPos() const { return FHost ? FHost->CursorPos() : TPoint{}; }

void TControl::HostPaint(TCanvas &canvas, std::vector<TRect> area) {
  // Restores the previous canvas and area also when Paint throws.
  struct TRestore {
    TControl &C;
    TCanvas *Canvas;
    std::vector<TRect> Area;
    ~TRestore() {
      C.FPaintCanvas = Canvas;
      C.FPaintArea = Area;
    }
  } restore{*this, FPaintCanvas, std::move(FPaintArea)};
  // The previous canvas and area are already moved into restore, so a nested HostPaint or an
  // exception from Paint leaves them as they were.
  FPaintCanvas = &canvas;
  FPaintArea = std::move(area);
  Paint();
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
}

void TControl::MouseEnter() {
  if (FParent)
    FParent->ControlMouseEnter(this);
}

void TControl::MouseLeave() {
  if (FParent)
    FParent->ControlMouseLeave(this);
}

int TControl::HintShow(THintInfo &) { return 0; }

} // namespace vesket
