#!/usr/bin/env python3
"""Writes the fuzz seeds: markup from the test tables and the demonstration
texts, each behind the 16-byte header the render target reads (bounds 300 x 200,
probe point 40,8, focused 0, hover 1, no flags, shadow 2); for the control
target, event sequences that set each text and then paint, move, press, tick,
leave, change properties, swap image lists and remake the control."""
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

# The control target's events (fuzz/control_fuzz.cpp): one byte each, then its values.
SET_TEXT, ADD_LINE, DELETE_LINE, PROPERTY, RESIZE, MOVE, PRESS, ENTER, LEAVE, TICK, HINT, IMAGES, \
    NO_IMAGES, DESTROY, EXTENT, PAINT = range(16)


def events_for(markup):
    text = markup.encode("utf-8")[:255]
    out = bytes([SET_TEXT, len(text)]) + text + bytes([PAINT])
    for x, y in ((5, 5), (20, 3), (40, 8), (150, 60)):
        out += bytes([MOVE]) + struct.pack("<hh", x, y) + bytes([0, PAINT])
    out += bytes([PRESS, 0]) + struct.pack("<hh", 5, 5)
    out += bytes([HINT]) + struct.pack("<hh", 5, 5)
    out += bytes([PROPERTY, 7, 1, PROPERTY, 8, 6, TICK, PAINT, LEAVE, TICK, PAINT])
    out += bytes([PROPERTY, 1, 1, PROPERTY, 13, 1, PROPERTY, 2, 1, PROPERTY, 4, 3, 0, PAINT])
    out += bytes([RESIZE]) + struct.pack("<hhhh", 0, 0, 60, 30) + bytes([PAINT])
    out += bytes([IMAGES, 16, 2, PAINT, NO_IMAGES, PAINT, DESTROY, SET_TEXT, len(text)]) + text
    out += bytes([ADD_LINE, 3]) + b"<B>" + bytes([EXTENT]) + struct.pack("<h", 100) + bytes([PAINT])
    return out


CONTROL_MARKUP = MARKUP + [
    "<BLINK>blink</BLINK> <A href=\"http://x\">link</A>",
    "<IMG src=\"res://A\"> <IMG src=\"res://WIDE\" width=\"20\"> <IMG src=\"res://BAD\"> <IMG src=\"idx:1\">",
    "<BODY background=\"res://A\" bgcolor=\"clYellow\">x",
]


def main():
    out = os.path.join(HERE, "seeds", "render")
    os.makedirs(out, exist_ok=True)
    for i, markup in enumerate(MARKUP):
        with open(os.path.join(out, "seed%02d" % i), "wb") as f:
            f.write(HEADER + markup.encode("utf-8"))
    out = os.path.join(HERE, "seeds", "control")
    os.makedirs(out, exist_ok=True)
    for i, markup in enumerate(CONTROL_MARKUP):
        with open(os.path.join(out, "seed%02d" % i), "wb") as f:
            f.write(events_for(markup))
    out = os.path.join(HERE, "seeds", "attributes")
    os.makedirs(out, exist_ok=True)
    for i, markup in enumerate(MARKUP):
        with open(os.path.join(out, "seed%02d" % i), "wb") as f:
            f.write(markup.encode("utf-8"))


if __name__ == "__main__":
    main()
