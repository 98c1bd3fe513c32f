// Paragraph, break, rule, list and indentation tags: P BR H* UL LI IND.
// Not built yet: the tags are consumed without effect.

#include "engine/tags.h"

namespace vesket {

void LineBreak(TLine &) {}
void Rule(TLine &) {}
void OpenParagraph(TLine &) {}
void CloseParagraph(TLine &) {}
void OpenList(TLine &) {}
void CloseList(TLine &) {}
void ListItem(TLine &) {}
void Indent(TLine &) {}
void ParagraphBandAtLineStart(TLine &) {}

} // namespace vesket
