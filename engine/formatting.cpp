// Character formatting tags: B I U S FONT SUB SUP SHAD BLINK R.
// Not built yet: the tags are consumed without effect.

#include "engine/tags.h"

namespace vesket {

void OpenBold(TLine &) {}
void OpenBlink(TLine &) {}
void OpenItalic(TLine &) {}
void OpenUnderline(TLine &) {}
void OpenStrikeOut(TLine &) {}
void OpenSub(TLine &) {}
void OpenSup(TLine &) {}
void OpenShadow(TLine &) {}
void OpenFont(TLine &) {}
void OpenRotation(TLine &) {}
void CloseBlink(TLine &) {}
void CloseBold(TLine &) {}
void CloseItalic(TLine &) {}
void CloseUnderline(TLine &) {}
void CloseSubSup(TLine &) {}
void CloseShadow(TLine &) {}
void CloseStrikeOut(TLine &) {}
void CloseFont(TLine &) {}
void CloseRotation(TLine &) {}
void ReleaseRotations(TEngine &) {}

} // namespace vesket
