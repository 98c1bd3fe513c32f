#!/usr/bin/env python3
"""Writes the fuzz seeds: markup from the test tables and the demonstration
texts, each behind the 16-byte header the render target reads (bounds 300 x 200,
probe point 40,8, focused 0, hover 1, no flags, shadow 2)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

MARKUP = [
    "aaa bbb",
    "a bbbbbbbbbb c",
    "x   y",
    "a&lt;b &amp;lt; R&D &quot;",
    "x <#1> y a<#b>c <#",
    "a < b",
    "<B>bold <I>both</B> italic</I>",
    "</BODY></BR></IMG></STRONG><UL x><U>u</UL><STRIKE>",
    "<FONT color=\"clRed\">a<FONT color=\"clBlue\">b</FONT>c</FONT>",
    "<FONT face=\"Courier New\" size=\"14\">x</FONT><FONT size=12>y</FONT>",
    "<FONT bgcolor=\"clYellow\" color=\"clNavy\">a<FONT bgcolor=\"clLime\">b</FONT>c</FONT>d",
    "H<SUB>2</SUB>O and x<SUP>2</SUP> <SHAD>shadow</SHAD> <BLINK>blink</BLINK>",
    "<R a=\"90\">Up</R> <RED>x <R a=\"-30\">a<R a=\"45\">b</R></R></R>",
    "<A href=\"one\">first</A> <A href=\"two\">second anchor</A> <A href=\"a>b\">x</A> <ABBR>y",
    "<P align=\"right\" bgcolor=\"clYellow\">right aligned paragraph with several words</P>after",
    "<P align=\"center\">centred</P><HR><H1>x<HEAD>",
    "<UL><LI>Item 1<LI>Item 2<UL><LI>Subitem 1<LI>Subitem 2</UL><LI>Item 3</UL>",
    "abcdefgh<IND x=\"40\">ij<IND x=\"abc\"> <BR/> <BR clear=all> <BR>",
    "<IMG src=\"idx:1\"> <IMG src=\"ssys:c:\\\" width=\"20\" height=\"20\" align=\"top\"> "
    "<IMG src=\"res://BMPIMG\" align=\"middle\"> <IMG src=\"file:///nonexistent.bmp\">",
    "<BODY background=\"res://GIFIMG\" bgcolor=\"clSilver\">text</FONT>",
    "TVesket supports hovering by <U>underlining</U> or even changing <FONT bgcolor=\"clLime\">"
    "background</FONT> and font <FONT color=\"clred\"><B>color</B></FONT>",
    "<P align=\"center\" bgcolor=\"clBlue\"><BR><A href=\"hover\">Hovering</A> <A href=\"blink\">Shadow</A> "
    "<A href=\"list\">Lists</A> <A href=\"anchor\">Anchors</A> <A href=\"image\">Images</A> "
    "<A href=\"paragraph\">Paragraphs</A><BR></P>",    "ab <A href=\"x\">cd אב</A> גד <IMG src=\"idx:0\">12 مرحبا (הו) "
    "<SHAD>שלום עולם</SHAD> ‏x",
]

HEADER = struct.pack("<8h", 300, 200, 40, 8, 0, 1, 0, 2)


def main():
    out = os.path.join(HERE, "seeds", "render")
    os.makedirs(out, exist_ok=True)
    for i, markup in enumerate(MARKUP):
        with open(os.path.join(out, "seed%02d" % i), "wb") as f:
            f.write(HEADER + markup.encode("utf-8"))
    out = os.path.join(HERE, "seeds", "attributes")
    os.makedirs(out, exist_ok=True)
    for i, markup in enumerate(MARKUP):
        with open(os.path.join(out, "seed%02d" % i), "wb") as f:
            f.write(markup.encode("utf-8"))


if __name__ == "__main__":
    main()
