#pragma once
// TGraphicControl: a control without a window of its own. It paints on the
// canvas its host hands it, inside its parent's window.

#include "vesket/platform/control.h"

namespace vesket {

class TGraphicControl : public TControl {
public:
  using TControl::TControl;
};

} // namespace vesket
