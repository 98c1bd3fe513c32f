/*
 * Implements the label's setters, the free-notification link to its focus control, auto-sizing and
 * painting. Each setter returns at once when the value is unchanged. Transparent and Alignment
 * then repaint, and AutoSize resizes. AdjustBounds runs after loading and on every font or caption
 * change, and does nothing while the component is loading or being destroyed.
 */
#include "vesket/platform/customlabel.h"

#include "vesket/platform/wincontrol.h"

namespace vesket {

TCustomLabel::TCustomLabel(TComponent *AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 17); }

TCustomLabel::~TCustomLabel() {
  Destroying();
  if (FFocusControl)
    FFocusControl->RemoveFreeNotification(this);
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == FTransparent)
    return;
  FTransparent = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (value == FAutoSize)
    return;
  FAutoSize = value;
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment)
    return;
  FAlignment = value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl *value) {
  if (value == FFocusControl)
    return;
  // The free notification on the old control is removed before switching, so a previous control
  // freed later no longer calls back into this label.
  if (FFocusControl)
    FFocusControl->RemoveFreeNotification(this);
  FFocusControl = value;
  if (value)
    value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent *AComponent, TOperation Operation) {
  // Clearing the pointer when the focus control is freed keeps the destructor from calling
  // RemoveFreeNotification on a freed object.
  if (Operation == opRemove && AComponent == FFocusControl)
    FFocusControl = nullptr;
  TGraphicControl::Notification(AComponent, Operation);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // Sizing waits for Loaded because AdjustBounds returns while csLoading is set.
  AdjustBounds();
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || (ComponentState() & (csLoading | csDestroying)))
    return;
  TCanvas &canvas = Canvas();
  canvas.Font().Assign(Font());
  // An empty caption still measures one line.
  TRect r = Rect(0, 0, 0, 0);
  canvas.DrawText(Caption().empty() ? std::string_view(" ") : std::string_view(Caption()), r,
                  DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  int left = Left();
  // A right-justified label keeps its right edge fixed. For example, Left 10, Width 65 and a
  // measured width of 40 give left 35, so the right edge stays at 75.
  if (FAlignment == taRightJustify)
    left += Width() - r.Right;
  SetBounds(left, Top(), r.Right, r.Bottom);
}

void TCustomLabel::Paint() {
  TCanvas &canvas = Canvas();
  if (!FTransparent) {
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(ClientRect());
  }
  canvas.Brush().SetStyle(bsClear);
  canvas.Font().Assign(Font());
  unsigned flags = DT_EXPANDTABS | DT_NOPREFIX;
  if (FAlignment == taRightJustify)
    flags |= DT_RIGHT;
  else if (FAlignment == taCenter)
    flags |= DT_CENTER;
  TRect r = ClientRect();
  if (!Enabled()) {
    // The highlight copy, drawn one pixel right and down, gives the disabled look. The shadow
    // colour below is set even when there is no caption.
    if (!Caption().empty()) {
      canvas.Font().SetColor(clBtnHighlight);
      TRect shifted = r;
      OffsetRect(shifted, 1, 1);
      canvas.DrawText(Caption(), shifted, flags);
    }
    canvas.Font().SetColor(clBtnShadow);
  }
  if (!Caption().empty())
    canvas.DrawText(Caption(), r, flags);
}

} // namespace vesket
