#pragma once
// The HTML that QTextDocument lays out for a piece of Vesket markup, so that
// both engines work on the same text: the same words, fonts, colours,
// anchors, paragraphs, breaks, lists and pictures. Tags without an equivalent
// in QTextDocument's HTML (SHAD, BLINK, IND, R, BODY) are left out; "<#x>"
// becomes "#x" as the engine rewrites it.
//
// Pixel sizes are written out ("font-size:13px"), never points, so that the
// size does not depend on the paint device's resolution; a FONT size in
// points becomes the pixel height the engine gives it (MulDiv(points, 96, 72)).

#include <string>

namespace vesket::bench {

std::string HtmlEquivalent(const std::string &markup);

} // namespace vesket::bench
