#pragma once
// TCustomLabel: a windowless control that shows its caption.
//
// Painting: unless Transparent, the client rectangle is filled with Color with a
// solid brush; the brush is then left clear and the canvas font set to Font.
// The caption, if any, is drawn in the client rectangle with its Alignment, tabs
// expanded. A disabled label draws its caption once in clBtnHighlight one pixel
// right and down and then in clBtnShadow, and leaves the canvas font colour at
// clBtnShadow, also when the caption is empty.
//
// AutoSize (on by default) sizes the label to its caption whenever the caption
// or the font changes; a new label is 65 x 17 pixels.

#include "vesket/platform/graphiccontrol.h"

namespace vesket {

class TWinControl;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TCustomLabel : public TGraphicControl {
public:
  explicit TCustomLabel(TComponent *AOwner = nullptr);
  ~TCustomLabel() override;

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  // Stored only: this library has no keyboard focus or accelerator keys.
  TWinControl *FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl *value);

  void Notification(TComponent *AComponent, TOperation Operation) override;
  void Loaded() override;

protected:
  void Paint() override;
  void FontChanged() override;
  void TextChanged() override;
  // Sizes the label to its caption when AutoSize is on.
  void AdjustBounds();

private:
  bool FTransparent = false;
  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  TWinControl *FFocusControl = nullptr;
};

} // namespace vesket
