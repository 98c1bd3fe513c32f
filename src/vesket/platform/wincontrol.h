#pragma once
// TWinControl: a control that parents other controls, as a window does. It
// passes its Color, Font and ShowHint on to the children whose Parent*
// properties are true, and docks the children whose Align is not alNone: in the
// order of the children, alTop ones along the top edge at full width, alBottom
// ones along the bottom, then alLeft and alRight ones in the height that is
// left, and alClient ones fill what remains. A docked child keeps its own height
// (alTop, alBottom) or width (alLeft, alRight).

#include "vesket/platform/control.h"

#include <vector>

namespace vesket {

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent *AOwner = nullptr);
  ~TWinControl() override;

  const std::vector<TControl *> &Controls() const { return FControls; }
  int ControlCount() const { return static_cast<int>(FControls.size()); }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Docks the children by their Align (see above).
  void AlignControls();

  // A child reports that the mouse entered or left it.
  virtual void ControlMouseEnter(TControl *) {}
  virtual void ControlMouseLeave(TControl *) {}

protected:
  void FontChanged() override;
  void ColorChanged() override;
  void ShowHintChanged() override;

private:
  friend class TControl;
  void InsertControl(TControl *AControl);
  void RemoveControl(TControl *AControl);

  std::vector<TControl *> FControls;
  bool FAligning = false;
};

} // namespace vesket
