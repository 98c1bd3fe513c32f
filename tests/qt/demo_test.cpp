// The demonstration window: its pictures, the place and properties of every
// control, the texts, the five handlers, the mouse driving them through the
// window system, the pictures of the "image" text on screen, and the tour run
// as the program runs it.

#include "demo/Uvesketdemo.h"
#include "demo/tour.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/links.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/trace.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vesket {
namespace {

// The texts as the window must show them, written out here on their own.
const std::string HoverText =
    R"(TVesket supports hovering by <U>underlining</U> or even changing <FONT bgcolor="clLime">background</FONT> )"
    R"(and font <FONT color="clred"><B>color</B></FONT>)";
// Kept apart from ExpectedTexts because the anchor tests compare the sublabel against it directly;
// its four hrefs, in this order, are the ones FindAnchors must report for the sublabel.
const std::string AnchorText =
    R"(Anchors to <A href="http://www.example.com/">websites</A>,<A href="mailto:info@example.com">email</A>,)"
    R"(<A href="ftp://ftp.example.com">ftp</A>,<A href="file:///">folders</A> or custom actions are provided)";
// Keyed by the href of each menu anchor, which is the key the menu's enter handler receives.
// std::map iterates alphabetically, so loops over it do not follow the menu; MenuOrder gives that
// order.
const std::map<std::string, std::string> ExpectedTexts = {
    {"hover", HoverText},
    {"blink", R"(Text in TVesket can have a <B><SHAD>shadow</SHAD></B> with programmable shadow offset and color)"},
    {"list", R"(Support for HTML lists makes building lists easy<BR><UL><LI>Item 1<LI>Item 2<UL><LI>Subitem 1)"
             R"(<LI>Subitem 2</UL><LI>Item 3</UL>)"},
    {"anchor", AnchorText},
    {"image", R"(Images and imagelist elements <IMG src="idx:1"> can be mixed <IMG src="idx:2"> with HTML formatted )"
              R"(text.<BR>Images can be :<BR>BMP <IMG src="res://BMPIMG" align="top"> JPEG <IMG )"
              R"(src="res://JPEGIMG" align="top"> GIF <IMG src="res://GIFIMG" align="top">)"},
    {"paragraph", R"(<BR>Paragraphs provide :<BR> <P align="left" bgcolor="clWhite"><B>left</B> alignment </P><P )"
                  R"(align="right" bgcolor="clYellow"><B>right</B> alignment</P><P align="center" )"
                  R"(bgcolor="clLime"> and <B>centered</B> alignment with background color</P>)"},
};
// Left-to-right order of the anchors in the mainlabel markup; the tour test also builds its step
// names from these keys as "menu-<key>".
const char *const MenuOrder[] = {"hover", "blink", "list", "anchor", "image", "paragraph"};

// Stands in the opener slot through TLinkOpenerScope and records every URL handed to it, in call
// order. Tests compare the whole vector, so an extra or repeated open fails them. It always
// reports success.
class TRecordingOpener : public TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return true;
  }
};

// Copies the named resource's bytes; a resource that cannot be found gives an empty vector, so
// each caller's size assertion fails before any byte is indexed.
std::vector<std::uint8_t> ResourceBytes(const char *name) {
  auto block = FindResource(name);
  if (!block)
    return {};
  return {block->Bytes.begin(), block->Bytes.end()};
}

// No bounds check: callers assert the buffer size before reading. Example: bytes 0x2E,0x00 give
// 46.
unsigned U16le(const std::vector<std::uint8_t> &b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
// Built from two little-endian halves, low half first; for example, bytes 0x28,0,0,0 give 40.
unsigned U32le(const std::vector<std::uint8_t> &b, std::size_t at) { return U16le(b, at) | (U16le(b, at + 2) << 16); }
// Big-endian, as JPEG segment fields are stored: 0xFF,0xD8 gives 0xFFD8.
unsigned U16be(const std::vector<std::uint8_t> &b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

// Reads from memory through a QBuffer. With no file name to go on, the reader can only take the
// format from the content, so the reported format shows what the bytes really are. The format is
// taken before read() is called.
QImage Decode(const std::vector<std::uint8_t> &bytes, QByteArray *format = nullptr) {
  QByteArray data(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  if (format)
    *format = reader.format();
  return reader.read();
}

// Resources ---------------------------------------------------------------------

TEST(DemoResources, BmpIsAnEightBitWindowsBitmapOf39By35) {
  const auto b = ResourceBytes("BMPIMG");
  ASSERT_EQ(b.size(), 2478u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32le(b, 2), 2478u);            // file size
  // 14 + 40 + 1024 = 1078: the file header, the info header and 256 four-byte palette entries come
  // before the pixels.
  EXPECT_EQ(U32le(b, 10), 14u + 40 + 1024); // pixels after the 256-entry palette
  EXPECT_EQ(U32le(b, 14), 40u);             // BITMAPINFOHEADER
  EXPECT_EQ(U32le(b, 18), 39u);
  EXPECT_EQ(U32le(b, 22), 35u);
  EXPECT_EQ(U16le(b, 28), 8u); // bits per pixel
  EXPECT_EQ(U32le(b, 30), 0u); // uncompressed
  // In the BMP info header, a used-colour count of 0 stands for the full 2^8 = 256 palette, so
  // both values describe the same bitmap.
  const unsigned used = U32le(b, 46);
  EXPECT_TRUE(used == 256u || used == 0u) << used;
  QByteArray format;
  const QImage image = Decode(b, &format);
  EXPECT_EQ(format, "bmp");
  EXPECT_EQ(image.size(), QSize(39, 35));
}

TEST(DemoResources, JpegIsBaselineWithThreeComponentsOf100By100) {
  const auto b = ResourceBytes("JPEGIMG");
  ASSERT_EQ(b.size(), 5631u);
  ASSERT_EQ(U16be(b, 0), 0xFFD8u);
  // Walk the segments up to the start of the scan; the frame must be SOF0.
  std::vector<unsigned> frames;
  // Starts after the two-byte start-of-image marker.
  std::size_t at = 2;
  unsigned width = 0, height = 0, components = 0, precision = 0;
  // Stops at the start-of-scan marker, at any byte that is not a marker prefix, or when fewer than
  // four bytes remain for a marker and its length.
  while (at + 4 <= b.size() && b[at] == 0xFF && b[at + 1] != 0xDA) {
    const unsigned marker = b[at + 1];
    const unsigned length = U16be(b, at + 2);
    // Under the JPEG standard, markers C0 to CF are frame headers, except C4, C8 and CC, which are
    // not.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      frames.push_back(marker);
      // Frame header layout after the marker and the two-byte length: precision at +4, height at
      // +5, width at +7, component count at +9.
      precision = b[at + 4];
      height = U16be(b, at + 5);
      width = U16be(b, at + 7);
      components = b[at + 9];
    }
    // The length field counts itself but not the two marker bytes, so the next marker sits 2 +
    // length bytes further on.
    at += 2 + length;
  }
  // Guards the read below: the walk must have stopped inside the buffer, at a marker.
  ASSERT_LT(at + 1, b.size());
  EXPECT_EQ(b[at + 1], 0xDA) << "no start of scan";
  // Exactly one frame header, and it is baseline; a progressive or second frame would show up in
  // the vector.
  EXPECT_EQ(frames, std::vector<unsigned>{0xC0});
  EXPECT_EQ(precision, 8u);
  EXPECT_EQ(width, 100u);
  EXPECT_EQ(height, 100u);
  EXPECT_EQ(components, 3u);
  // The last two bytes must be the end-of-image marker.
  EXPECT_EQ(U16be(b, b.size() - 2), 0xFFD9u);
  QByteArray format;
  const QImage image = Decode(b, &format);
  EXPECT_EQ(format, "jpeg");
  EXPECT_EQ(image.size(), QSize(100, 100));
}

TEST(DemoResources, GifIsGif89aOf49By37) {
  const auto b = ResourceBytes("GIFIMG");
  ASSERT_EQ(b.size(), 1411u);
  // GIF header layout: six signature bytes, then the logical screen width and height as
  // little-endian 16-bit values.
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
  EXPECT_EQ(U16le(b, 6), 49u);
  EXPECT_EQ(U16le(b, 8), 37u);
  // 0x3B is the GIF trailer byte.
  EXPECT_EQ(b.back(), 0x3B);
  QByteArray format;
  const QImage image = Decode(b, &format);
  EXPECT_EQ(format, "gif");
  EXPECT_EQ(image.size(), QSize(49, 37));
}

TEST(DemoResources, ApplicationIconIs32By32In16Colours) {
  const auto b = ResourceBytes("MAINICON");
  // Minimum size: the 6-byte icon directory, one 16-byte entry and a 40-byte bitmap header.
  ASSERT_GE(b.size(), 6u + 16 + 40);
  // Offset 2 holds the directory type; 1 marks an icon.
  EXPECT_EQ(U16le(b, 2), 1u); // an icon
  EXPECT_EQ(b[6], 32);        // width
  EXPECT_EQ(b[7], 32);        // height
  EXPECT_EQ(b[8], 16);        // colours
  EXPECT_EQ(ApplicationIcon().size(), QSize(32, 32));
}

TEST(DemoResources, ImageListHoldsThreeMaskedImagesOf16By16) {
  TImageList list;
  LoadImageList2(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Width(), 16);
  EXPECT_EQ(list.Height(), 16);
  // Counts opaque pixels whose RGB matches exactly; the top byte is masked off so alpha does not
  // matter. A true mask entry means transparent.
  auto count = [&](int index, std::uint32_t rgb) {
    const TPixmap image = list.Image(index);
    const std::vector<bool> mask = list.Mask(index);
    int n = 0;
    for (int i = 0; i < 16 * 16; ++i)
      n += !mask[i] && (image.Pixels[i] & 0xFFFFFF) == rgb;
    return n;
  };
  // Of each image's 256 pixels, more than 16 and fewer than 200 must be transparent: neither a
  // full square nor almost nothing.
  for (int index = 0; index < 3; ++index) {
    const std::vector<bool> mask = list.Mask(index);
    const auto transparent = std::count(mask.begin(), mask.end(), true);
    EXPECT_GT(transparent, 16) << "image " << index << " has no transparent surround";
    EXPECT_LT(transparent, 200) << "image " << index << " is nearly empty";
  }
  EXPECT_GT(count(0, 0xFFE000), 30); // the bell's yellow body
  EXPECT_GT(count(1, 0xFFFFFF), 50); // the white hand
  EXPECT_GT(count(1, 0x000080), 8);  // its dark blue cuff
  EXPECT_GT(count(2, 0x00FFFF), 8);  // the paper's cyan emblem...
  const TPixmap paper = list.Image(2);
  const std::vector<bool> paperMask = list.Mask(2);
  // Only the four leftmost columns of the paper image are searched.
  int cyanAtLeft = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 4; ++x)
      cyanAtLeft += !paperMask[y * 16 + x] && (paper.At(x, y) & 0xFFFFFF) == 0x00FFFF;
  EXPECT_GT(cyanAtLeft, 4); // ...at its left edge
}

// The window ---------------------------------------------------------------------

// Installs the Qt picture decoder for its lifetime, as the program does at start.
class TDecoderScope {
public:
  // Keeps the decoder that InstallPictureDecoder returns and puts it back on destruction, so each
  // test starts and ends with the same decoder.
  TDecoderScope() : FPrevious(InstallPictureDecoder(std::make_shared<TQtPictureDecoder>())) {}
  ~TDecoderScope() { InstallPictureDecoder(FPrevious); }

private:
  std::shared_ptr<TPictureDecoder> FPrevious;
};

// Members are built in declaration order and destroyed in reverse. The decoder and the opener
// scope are therefore in place before TForm1 is constructed and outlive it. OpenerScope also needs
// Opener, which is declared above it.
class DemoForm : public ::testing::Test {
protected:
  TDecoderScope Decoder;
  TRecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  TForm1 Form;

  // Waits until the window is exposed, so grabs and mouse events reach a mapped window.
  void Show() {
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form.Window()));
  }
  // r is in the control's own coordinates; adding the control's Left and Top gives window
  // coordinates. Example: a control at (8,32) with r {10,0,50,20} gives (38,42).
  QPoint Centre(const TControl &control, const TRect &r) const {
    return {control.Left() + (r.Left + r.Right) / 2, control.Top() + (r.Top + r.Bottom) / 2};
  }
  // Returns the first anchor with a matching href. When none matches, it records a non-fatal
  // failure and returns a default place, so the test goes on.
  TAnchorPlace Anchor(TVesket &control, const std::string &href) {
    for (const TAnchorPlace &a : FindAnchors(control))
      if (a.Href == href)
        return a;
    ADD_FAILURE() << "no anchor " << href << " in " << control.Name();
    return {};
  }
  std::string SublabelText() const { return Form.sublabel.GetMarkupText(); }
};

TEST_F(DemoForm, WindowIsFixedCentredAndCaptionedDemo) {
  // The global accessor must return this fixture's form.
  EXPECT_EQ(Form1(), &Form);
  EXPECT_EQ(Form.Window().windowTitle(), "Demo");
  // Equal minimum and maximum sizes pin the window to 380 by 263.
  EXPECT_EQ(Form.Window().size(), QSize(380, 263));
  EXPECT_EQ(Form.Window().minimumSize(), QSize(380, 263));
  EXPECT_EQ(Form.Window().maximumSize(), QSize(380, 263));
  EXPECT_EQ(Form.Font().Name(), "MS Sans Serif");
  EXPECT_EQ(Form.Font().Height(), -11);
  EXPECT_EQ(Form.Font().Color(), clWindowText);
  Show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = Form.Window().frameGeometry();
  // Centred on the available screen area to within a pixel on each axis.
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

TEST_F(DemoForm, ControlsSitAtTheirPlacesWithTheirFonts) {
  struct TCase {
    const TControl *Control;
    const char *Name;
    TRect Bounds;
    const char *Font;
    int Height;
    TFontStyles Style;
    TColor Color;
  };
  // Bounds are Left, Top, Right, Bottom; Label1's {8,16,216,29}, for example, is 208 by 13.
  const TCase cases[] = {
      {&Form.Label1, "Label1", {8, 16, 216, 29}, "MS Sans Serif", -11, 0, clWindowText},
      {&Form.mainlabel, "mainlabel", {8, 32, 369, 81}, "Tahoma", -13, fsBold, clWindowText},
      {&Form.sublabel, "sublabel", {8, 80, 369, 217}, "Tahoma", -12, 0, clWindowText},
      {&Form.Label2, "Label2", {8, 224, 145, 237}, "MS Sans Serif", -11, fsUnderline, clBlue},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Control->Name(), c.Name);
    EXPECT_EQ(c.Control->BoundsRect(), c.Bounds);
    EXPECT_EQ(c.Control->Parent(), &Form);
    EXPECT_EQ(c.Control->Font().Name(), c.Font);
    EXPECT_EQ(c.Control->Font().Height(), c.Height);
    EXPECT_EQ(c.Control->Font().Style(), c.Style);
    EXPECT_EQ(c.Control->Font().Color(), c.Color);
    const QWidget *host = Form.HostOf(*c.Control);
    ASSERT_NE(host, nullptr);
    // Converted to the QRect width and height form, which the host widget must match exactly.
    EXPECT_EQ(host->geometry(),
              QRect(c.Bounds.Left, c.Bounds.Top, c.Bounds.Right - c.Bounds.Left, c.Bounds.Bottom - c.Bounds.Top));
  }
  ASSERT_NE(Form.StatusBar1, nullptr);
  // The status bar spans the full width, and 244 + 19 reaches the window's bottom at 263.
  EXPECT_EQ(Form.StatusBar1->geometry(), QRect(0, 244, 380, 19));
  EXPECT_TRUE(Form.StatusBar1->SimplePanel());
  EXPECT_EQ(Form.StatusBar1->SimpleText(), "");
  EXPECT_FALSE(Form.Label1.Caption().empty());
  EXPECT_EQ(Form.Label2.Caption(), "http://www.example.com/");
  EXPECT_EQ(Form.Label2.Cursor(), crHandPoint);
  EXPECT_EQ(Form.ImageList2.Count(), 3);
}

TEST_F(DemoForm, TitleAndAddressAreDrawnInTheirColours) {
  Show();
  const QImage shot = Form.Window().grab().toImage();
  auto pixelsOf = [&](const TControl &control, QRgb rgb) {
    int n = 0;
    // Counts exact RGB matches inside the control's rectangle of the grabbed window image,
    // ignoring alpha.
    for (int y = control.Top(); y < control.Top() + control.Height(); ++y)
      for (int x = control.Left(); x < control.Left() + control.Width(); ++x)
        n += (shot.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
  };
  EXPECT_GT(pixelsOf(Form.Label1, 0x000000), 40);
  EXPECT_GT(pixelsOf(Form.Label2, 0x0000FF), 40);
}

TEST_F(DemoForm, TheWindowFontFillsTheLabelsHeightOfOneLine) {
  // Label1 and Label2 are 13 pixels high: one line of MS Sans Serif at 8
  // points, as the fonts-wine face measures it on screen.
  TCanvas &canvas = Form.Label1.Canvas();
  // The canvas measures with its own font, so the form's font is copied in before measuring.
  canvas.Font().Assign(Form.Font());
  EXPECT_EQ(canvas.TextHeight("Demo"), 13);
  // Glyph by glyph, as the title "... HTML ..." needs: the face would join "TM".
  EXPECT_EQ(canvas.TextWidth("HTML"), canvas.TextWidth("HT") + canvas.TextWidth("ML"));
}

TEST_F(DemoForm, LabelPropertiesAreThoseOfTheForm) {
  struct TCase {
    TVesket *Control;
    bool Hover;
    TColor HoverColor, HoverFontColor, ShadowColor;
    int ShadowOffset;
    TColor URLColor;
    TImageList *Images;
    bool HasExit;
    bool HasClick; // the menu picks a feature on activation too (keyboard, screen reader)
  };
  // Only mainlabel picks features on click and has no exit handler. Only sublabel has images and
  // an exit handler, the one that clears the status bar.
  const TCase cases[] = {
      {&Form.mainlabel, true, clYellow, clRed, clGray, 2, clWhite, nullptr, false, true},
      {&Form.sublabel, false, clNone, clNone, clGray, 1, clBlue, &Form.ImageList2, true, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Control->Name());
    EXPECT_FALSE(c.Control->AnchorHint());
    EXPECT_FALSE(c.Control->AutoSizing());
    EXPECT_EQ(c.Control->Hover(), c.Hover);
    EXPECT_EQ(c.Control->HoverColor(), c.HoverColor);
    EXPECT_EQ(c.Control->HoverFontColor(), c.HoverFontColor);
    EXPECT_EQ(c.Control->ShadowColor(), c.ShadowColor);
    EXPECT_EQ(c.Control->ShadowOffset(), c.ShadowOffset);
    EXPECT_EQ(c.Control->URLColor(), c.URLColor);
    EXPECT_EQ(c.Control->VAlignment(), tvaTop);
    EXPECT_EQ(c.Control->Images(), c.Images);
    EXPECT_TRUE(static_cast<bool>(c.Control->OnAnchorEnter));
    EXPECT_EQ(static_cast<bool>(c.Control->OnAnchorExit), c.HasExit);
    EXPECT_EQ(static_cast<bool>(c.Control->OnAnchorClick), c.HasClick);
    EXPECT_EQ(c.Control->Caption(), "");
  }
  const std::vector<std::string> menu = {
      R"(<P align="center" bgcolor="clBlue"><BR><A href="hover">Hovering</A> <A href="blink">Shadow</A> <A )",
      R"(href="list">Lists</A> )",
      R"(<A href="anchor">Anchors</A> <A href="image">Images</A> <A href="paragraph">Paragraphs</A><BR></P>)"};
  // HTMLText keeps the menu markup as three separate lines, so the comparison is line by line.
  EXPECT_EQ(Form.mainlabel.HTMLText().Lines(), menu);
}

TEST_F(DemoForm, StartsWithTheHoverText) {
  // The hover text is in place from construction, before any anchor is entered.
  EXPECT_EQ(Form.sublabel.HTMLText().Lines(), std::vector<std::string>{HoverText});
}

TEST_F(DemoForm, EachKeyLeavesExactlyItsTextAndAnUnknownKeyNone) {
  // Each key, in alphabetical order, replaces the whole text with exactly one line.
  for (const auto &[key, text] : ExpectedTexts) {
    Form.mainlabelAnchorEnter(&Form.mainlabel, key);
    EXPECT_EQ(Form.sublabel.HTMLText().Lines(), std::vector<std::string>{text}) << key;
  }
  // Matching is exact: a different case, an empty key, a trailing space or an unknown word each
  // leave the sublabel with no lines at all, not the previous text.
  for (const char *unknown : {"Hover", "", "hover ", "links"}) {
    Form.mainlabelAnchorEnter(&Form.mainlabel, unknown);
    EXPECT_EQ(Form.sublabel.HTMLText().Count(), 0) << '"' << unknown << '"';
  }
}

TEST_F(DemoForm, StatusBarFollowsTheAnchorHandlers) {
  // The enter handler copies the href into the status bar; the exit handler clears it whatever
  // href it receives.
  Form.sublabelAnchorEnter(&Form.sublabel, "mailto:info@example.com");
  EXPECT_EQ(Form.StatusBar1->SimpleText(), "mailto:info@example.com");
  Form.sublabelAnchorExit(&Form.sublabel, "");
  EXPECT_EQ(Form.StatusBar1->SimpleText(), "");
}

TEST_F(DemoForm, Label2ClickOpensItsCaptionAsOneUrl) {
  // The caption goes out as one URL, opened exactly once.
  Form.Label2Click(&Form.Label2);
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"http://www.example.com/"});
}

TEST_F(DemoForm, ClickingLabel2OnScreenOpensTheAddress) {
  Show();
  QWidget *host = Form.HostOf(Form.Label2);
  ASSERT_NE(host, nullptr);
  // The click goes through the window handle at the host's centre in window coordinates, so it
  // travels the window system's route, not a direct handler call.
  QTest::mouseClick(Form.Window().windowHandle(), Qt::LeftButton, {}, host->geometry().center());
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"http://www.example.com/"});
}

TEST_F(DemoForm, MovingOverTheMenuSwitchesTheTextAndLeavingKeepsIt) {
  Show();
  const std::vector<TAnchorPlace> menu = FindAnchors(Form.mainlabel);
  // Six anchors, one per menu key.
  ASSERT_EQ(menu.size(), 6u);
  for (std::size_t i = 0; i < menu.size(); ++i) {
    SCOPED_TRACE(MenuOrder[i]);
    EXPECT_EQ(menu[i].Href, MenuOrder[i]);
    // All six on one line of the blue band, left to right.
    EXPECT_EQ(menu[i].Rect.Top, menu[0].Rect.Top);
    if (i > 0) {
      // Each anchor starts at or after the previous one's right edge: no overlap, left to right.
      EXPECT_GT(menu[i].Rect.Left, menu[i - 1].Rect.Right - 1);
    }
    // Hovering alone switches the text; no click is involved.
    MoveMouse(Form, Centre(Form.mainlabel, menu[i].Rect));
    EXPECT_EQ(Form.mainlabel.HoverAnchorIndex(), menu[i].Index);
    EXPECT_EQ(Form.mainlabel.Cursor(), crHandPoint);
    EXPECT_EQ(Form.sublabel.HTMLText().Lines(), std::vector<std::string>{ExpectedTexts.at(MenuOrder[i])});
  }
  // Off the anchors inside the band, then off the menu altogether.
  MoveMouse(Form, {Form.mainlabel.Left() + 2, Form.mainlabel.Top() + 2});
  EXPECT_EQ(Form.mainlabel.Cursor(), crDefault);
  // (300,20) lies above mainlabel and right of Label1, on the bare form.
  MoveMouse(Form, {300, 20});
  // Leaving keeps the last hovered feature's text, which after the loop is the paragraph text.
  EXPECT_EQ(SublabelText(), ExpectedTexts.at("paragraph"));
  // Menu hovering never sets the status bar; only the sublabel's handlers do.
  EXPECT_EQ(Form.StatusBar1->SimpleText(), "");
}

TEST_F(DemoForm, AnchorsOfTheAnchorTextShowTheirTargetsInTheStatusBar) {
  Show();
  // Hovering the "anchor" menu key loads the text whose links are checked below.
  MoveMouse(Form, Centre(Form.mainlabel, Anchor(Form.mainlabel, "anchor").Rect));
  ASSERT_EQ(SublabelText(), AnchorText);
  const std::vector<TAnchorPlace> links = FindAnchors(Form.sublabel);
  std::vector<std::string> hrefs;
  for (const TAnchorPlace &a : links)
    hrefs.push_back(a.Href);
  EXPECT_EQ(hrefs, (std::vector<std::string>{"http://www.example.com/", "mailto:info@example.com",
                                             "ftp://ftp.example.com", "file:///"}));
  // Three pixels inside the sublabel's bottom-left corner, a point the short anchor text does not
  // reach.
  const QPoint bare{Form.sublabel.Left() + 3, Form.sublabel.Top() + Form.sublabel.Height() - 3};
  for (const TAnchorPlace &link : links) {
    SCOPED_TRACE(link.Href);
    // Moving on and then off each link checks that the enter handler sets its href and the exit
    // handler clears it.
    MoveMouse(Form, Centre(Form.sublabel, link.Rect));
    EXPECT_EQ(Form.StatusBar1->SimpleText(), link.Href);
    EXPECT_EQ(Form.sublabel.Cursor(), crHandPoint);
    MoveMouse(Form, bare);
    EXPECT_EQ(Form.StatusBar1->SimpleText(), "");
  }
  // Moving off the menu onto the demonstration text kept it.
  EXPECT_EQ(SublabelText(), AnchorText);
}

TEST_F(DemoForm, ClicksOpenTheAnchorTextsLinksAndNotTheMenuKeys) {
  Show();
  QWindow *window = Form.Window().windowHandle();
  const QPoint onImage = Centre(Form.mainlabel, Anchor(Form.mainlabel, "image").Rect);
  // A menu key reacts to a click by picking its feature, not by opening its href.
  QTest::mouseClick(window, Qt::LeftButton, {}, onImage);
  EXPECT_TRUE(Opener.Opened.empty());
  // Hovering loads the anchor text, so the email link exists in the sublabel.
  MoveMouse(Form, Centre(Form.mainlabel, Anchor(Form.mainlabel, "anchor").Rect));
  const QPoint onEmail = Centre(Form.sublabel, Anchor(Form.sublabel, "mailto:info@example.com").Rect);
  QTest::mouseClick(window, Qt::LeftButton, {}, onEmail);
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"mailto:info@example.com"});
}

TEST_F(DemoForm, TheImageTextShowsItsPicturesOnScreen) {
  Show();
  MoveMouse(Form, Centre(Form.mainlabel, Anchor(Form.mainlabel, "image").Rect));
  ASSERT_EQ(SublabelText(), ExpectedTexts.at("image"));
  // Converted to RGB32 so pixel values compare directly with the decoded pictures.
  const QImage shot = Form.Window().grab().toImage().convertToFormat(QImage::Format_RGB32);

  // Where the control draws its pictures: its own painting, traced.
  QImage scratch(Form.sublabel.Width(), Form.sublabel.Height(), QImage::Format_RGB32);
  std::vector<TTraceOp> images;
  {
    TQtDevice qt(scratch);
    TTraceDevice traced(qt);
    TCanvas canvas(traced);
    // The control paints with the same code the window uses, so the traced rectangles match the
    // screen.
    Form.sublabel.HostPaint(canvas);
    for (const TTraceOp &op : traced.Trace.Ops())
      if (op.Kind == TTraceOp::Image)
        images.push_back(op);
  }
  // Rectangles are in the control's own coordinates; the first image op whose string contains the
  // source wins.
  auto place = [&](const std::string &source) -> TRect {
    for (const TTraceOp &op : images)
      if (op.Str.find(source) != std::string::npos)
        return op.R;
    ADD_FAILURE() << "no picture " << source << " was drawn";
    return {};
  };

  // Each picture's pixels are on screen at its place, as far as the control
  // shows it; transparent pixels of the image list are left out.
  auto expectPicture = [&](const std::string &source, const QImage &picture, const std::vector<bool> *mask) {
    SCOPED_TRACE(source);
    const TRect r = place(source);
    // The drawn rectangle must equal the picture's size, so the picture is not scaled.
    ASSERT_EQ(r.Right - r.Left, picture.width());
    ASSERT_EQ(r.Bottom - r.Top, picture.height());
    int compared = 0, wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const int cx = r.Left + x, cy = r.Top + y;
        // Pixels outside the control are clipped on screen, so they are skipped.
        if (cx < 0 || cy < 0 || cx >= Form.sublabel.Width() || cy >= Form.sublabel.Height())
          continue;
        if (mask && (*mask)[y * picture.width() + x])
          continue;
        ++compared;
        const QRgb want = picture.pixel(x, y) & 0xFFFFFF;
        // Screen position = control origin + control-relative point.
        const QRgb got = shot.pixel(Form.sublabel.Left() + cx, Form.sublabel.Top() + cy) & 0xFFFFFF;
        wrong += want != got;
      }
    }
    // At least half of width × min(height, 20) pixels must have been compared; for the 100 by 100
    // JPEG that is more than 1000. The cap lets a picture cut off at the bottom still pass.
    EXPECT_GT(compared, picture.width() * std::min(picture.height(), 20) / 2);
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";
  };
  // Indices 1 and 2 match the markup's idx:1 and idx:2.
  for (int index : {1, 2}) {
    const TPixmap pixels = Form.ImageList2.Image(index);
    QImage image(pixels.Width, pixels.Height, QImage::Format_RGB32);
    for (int y = 0; y < pixels.Height; ++y)
      for (int x = 0; x < pixels.Width; ++x)
        image.setPixel(x, y, pixels.At(x, y));
    const std::vector<bool> mask = Form.ImageList2.Mask(index);
    expectPicture("idx:" + std::to_string(index), image, &mask);
  }
  expectPicture("BMPIMG", Decode(ResourceBytes("BMPIMG")), nullptr);
  expectPicture("JPEGIMG", Decode(ResourceBytes("JPEGIMG")), nullptr);
  expectPicture("GIFIMG", Decode(ResourceBytes("GIFIMG")), nullptr);
  // align="top": the three pictures start at the top of their line.
  EXPECT_EQ(place("BMPIMG").Top, place("JPEGIMG").Top);
  EXPECT_EQ(place("JPEGIMG").Top, place("GIFIMG").Top);
}

// The program ------------------------------------------------------------------

TEST(DemoProgram, TourWritesItsScreenshotsAndLog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess demo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the program run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  demo.setProcessEnvironment(env);
  demo.start(VESKET_DEMO_EXE, {"--tour", dir.path()});
  // The tour gets up to two minutes.
  ASSERT_TRUE(demo.waitForFinished(120000)) << "the tour did not finish";
  ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

  // Standard output holds one screenshot path per step and then the log's path as the last line.
  const QStringList printed = QString::fromUtf8(demo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_TRUE(printed.last().endsWith("tour.json"));
  QFile log(printed.last());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << printed.last().toStdString();
  const QJsonArray steps = QJsonDocument::fromJson(log.readAll()).object()["steps"].toArray();
  // One step per screenshot line, and the loop below checks that they come in the same order.
  ASSERT_EQ(steps.size(), printed.size() - 1);

  std::map<QString, QJsonObject> byName;
  for (int i = 0; i < steps.size(); ++i) {
    const QJsonObject step = steps[i].toObject();
    // Steps are looked up by name later; a repeated name keeps its last step.
    byName[step["name"].toString()] = step;
    EXPECT_EQ(step["png"].toString(), printed[i]);
    const QImage shot(printed[i]);
    // Every screenshot has the window's fixed size.
    EXPECT_EQ(shot.size(), QSize(380, 263)) << printed[i].toStdString();
  }
  // Uses at(), which throws on an unknown name, so callers assert the name exists first.
  auto lines = [&](const QString &name) {
    std::vector<std::string> out;
    for (const QJsonValue &v : byName.at(name)["demo_lines"].toArray())
      out.push_back(v.toString().toStdString());
    return out;
  };
  ASSERT_TRUE(byName.count("start"));
  EXPECT_EQ(lines("start"), std::vector<std::string>{HoverText});
  for (const char *key : MenuOrder) {
    SCOPED_TRACE(key);
    const QString name = QString("menu-") + key;
    ASSERT_TRUE(byName.count(name));
    EXPECT_EQ(lines(name), std::vector<std::string>{ExpectedTexts.at(key)});
    EXPECT_EQ(byName[name]["hovered"].toObject()["href"].toString(), key);
  }
  // Leaving the menu keeps the last feature's text, as in the interactive test, and no anchor is
  // hovered.
  EXPECT_EQ(lines("off-menu"), std::vector<std::string>{ExpectedTexts.at("paragraph")});
  EXPECT_TRUE(byName["off-menu"]["hovered"].isNull());
  // Each link kind has an "on-" step with its href in the status bar and as the hovered anchor,
  // and an "off-" step with an empty status bar.
  for (const auto &[kind, href] : std::map<QString, QString>{{"http", "http://www.example.com/"},
                                                             {"mailto", "mailto:info@example.com"},
                                                             {"ftp", "ftp://ftp.example.com"},
                                                             {"file", "file:///"}}) {
    SCOPED_TRACE(kind.toStdString());
    ASSERT_TRUE(byName.count("on-" + kind));
    EXPECT_EQ(byName["on-" + kind]["status"].toString(), href);
    EXPECT_EQ(byName["on-" + kind]["hovered"].toObject()["href"].toString(), href);
    EXPECT_EQ(byName["off-" + kind]["status"].toString(), "");
  }
}

TEST(DemoProgram, RefusesUnknownOptions) {
  QProcess demo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  demo.setProcessEnvironment(env);
  demo.start(VESKET_DEMO_EXE, {"--bogus"});
  ASSERT_TRUE(demo.waitForFinished(30000));
  // Exit code 2 and a message on standard error mark an unrecognised option.
  EXPECT_EQ(demo.exitCode(), 2);
  EXPECT_TRUE(demo.readAllStandardError().contains("unknown or incomplete option"));
}

} // namespace
} // namespace vesket
