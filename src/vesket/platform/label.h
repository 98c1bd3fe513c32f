#pragma once
// TLabel: the plain caption label.

#include "vesket/platform/customlabel.h"

namespace vesket {

class TLabel : public TCustomLabel {
public:
  using TCustomLabel::TCustomLabel;
};

} // namespace vesket
