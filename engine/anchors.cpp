// Anchors: A, the hover look, hits and the focus rectangle.
// Not built yet: the tags are consumed without effect.

#include "engine/tags.h"

namespace vesket {

void OpenAnchor(TLine &) {}
void CloseAnchor(TLine &) {}
void FocusRectAtLineEnd(TLine &) {}

} // namespace vesket
