// Inline images: IMG. Not built yet: the tag is consumed without effect.

#include "engine/tags.h"

namespace vesket {

void InlineImage(TLine &) {}

} // namespace vesket
