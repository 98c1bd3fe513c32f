// Page background: BODY. Not built yet: the tag is consumed without effect.

#include "engine/tags.h"

namespace vesket {

void PageBackground(TLine &) {}

} // namespace vesket
