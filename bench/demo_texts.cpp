/*
 * Builds the six demonstration texts once and hands them out by reference. Five markups are raw
 * string literals; the anchor text is assembled by AnchorText. The vector is a function-local
 * static, so it is made on the first call, and every later call returns the same vector.
 */
#include "demo_texts.h"

namespace vesket::bench {

namespace {

// The "anchor" text: four anchors, one for each kind of link.
std::string AnchorText() {
  std::string text = "Anchors to ";
  text += "<A href=\"http://www.example.com/\">websites</A>";
  text += ",";
  text += "<A href=\"mailto:info@example.com\">email</A>";
  text += ",";
  text += "<A href=\"ftp://ftp.example.com\">ftp</A>";
  text += ",";
  // Inside the ordinary string literal, the escaped backslash and quote leave one backslash before
  // the closing quote, so the href ends in "c:\".
  text += "<A href=\"file://c:\\\">folders</A>";
  text += " or custom actions are provided";
  return text;
}

} // namespace

const std::vector<TDemoText> &DemoTexts() {
  static const std::vector<TDemoText> texts = {
      {"hover",
       R"(TVesket supports hovering by <U>underlining</U> or even changing <FONT bgcolor="clLime">background</FONT> and font <FONT color="clred"><B>color</B></FONT>)"},
      {"blink", R"(Text in TVesket can have a <B><SHAD>shadow</SHAD></B> with programmable shadow offset and color)"},
      {"list",
       R"(Support for HTML lists makes building lists easy<BR><UL><LI>Item 1<LI>Item 2<UL><LI>Subitem 1<LI>Subitem 2</UL><LI>Item 3</UL>)"},
      {"anchor", AnchorText()},
      {"image",
       R"(Images and imagelist elements <IMG src="idx:1"> can be mixed <IMG src="idx:2"> with HTML formatted text.<BR>Images can be :<BR>BMP <IMG src="res://BMPIMG" align="top"> JPEG <IMG src="res://JPEGIMG" align="top"> GIF <IMG src="res://GIFIMG" align="top">)"},
      {"paragraph",
       R"(<BR>Paragraphs provide :<BR> <P align="left" bgcolor="clWhite"><B>left</B> alignment </P><P align="right" bgcolor="clYellow"><B>right</B> alignment</P><P align="center" bgcolor="clLime"> and <B>centered</B> alignment with background color</P>)"},
  };
  return texts;
}

} // namespace vesket::bench
