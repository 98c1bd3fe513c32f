#pragma once
// Tag handlers, one file per family. Each is called while Remaining (L.Remaining)
// still begins with the tag's "<"; the line procedure consumes the tag after it.
// L.Remaining.View() is exact up to 8 characters past the tag's first ">" (the
// "<#" rewrites further on may still be owed; see vesket/engine/markup.h): handlers
// read no further than that.

#include "vesket/engine/state.h"

namespace vesket {

// The tag's attribute text (AttributeText of L.Remaining from position start).
// It runs a few characters past the tag's ">", so the measuring pass notes a
// double quote read there: when it lies past the piece the line consumes, the
// second pass, which replays only that piece, may read another value, and the
// line is irregular (ProbeShortcutOptionsTest.AttributesReadPastTheLineEnd).
std::string_view TagAttributes(TLine &L, std::size_t start);

// formatting.cpp: B I U S FONT SUB SUP SHAD BLINK R and their closing tags.
void OpenBold(TLine &L);
void OpenBlink(TLine &L);
void OpenItalic(TLine &L);
void OpenUnderline(TLine &L);
void OpenStrikeOut(TLine &L);
void OpenSub(TLine &L);
void OpenSup(TLine &L);
void OpenShadow(TLine &L);
void OpenFont(TLine &L);
void OpenRotation(TLine &L);
void CloseBlink(TLine &L);
void CloseBold(TLine &L);
void CloseItalic(TLine &L);
void CloseUnderline(TLine &L);
void CloseSubSup(TLine &L);
void CloseShadow(TLine &L);
void CloseStrikeOut(TLine &L);
void CloseFont(TLine &L);
void CloseRotation(TLine &L);
// At the start and the end of every call of the line procedure: a rotation
// still open at the end of a line goes on at the start of the next line of the
// same pass; the fonts themselves never outlive their line.
void BeginLineRotations(TLine &L);
void EndLineRotations(TLine &L);
// Called when the engine call ends, normally or by an exception.
void ReleaseRotations(TEngine &E);

// blocks.cpp: P BR H* UL LI IND and the paragraph band.
void LineBreak(TLine &L);
void Rule(TLine &L);
void OpenParagraph(TLine &L);
void CloseParagraph(TLine &L);
void OpenList(TLine &L);
void CloseList(TLine &L);
void ListItem(TLine &L);
void Indent(TLine &L);
void ParagraphBandAtLineStart(TLine &L);

// anchors.cpp: A and the focus rectangle.
void OpenAnchor(TLine &L);
void CloseAnchor(TLine &L);
void FocusRectAtLineEnd(TLine &L);
// The frame of anchor number n while every anchor is framed (E.EveryAnchor).
TAnchorFrame &FrameOf(TEngine &E, int n);

// images.cpp: IMG.
void InlineImage(TLine &L);

// background.cpp: BODY.
void PageBackground(TLine &L);

} // namespace vesket
