#include "demo/Uvesketdemo.h"

#include "vesket/platform/links.h"
#include "vesket/platform/qt/qt_host.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/sysutils.h"
#include "vesket/widgets/vesket_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

namespace vesket {

namespace {

TForm1 *TheForm1 = nullptr;

// The "anchor" text: four anchors, one for each kind of link the control
// opens on the desktop. The root folder is written "file:///" here.
std::string AnchorText() {
  std::string text = "Anchors to ";
  text += "<A href=\"" + std::string(MakerWebAddress) + "\">websites</A>";
  text += ",";
  text += "<A href=\"mailto:" + std::string(MakerMailAddress) + "\">email</A>";
  text += ",";
  text += "<A href=\"ftp://" + std::string(MakerFtpHost) + "\">ftp</A>";
  text += ",";
  text += "<A href=\"" + std::string(RootFolderLink) + "\">folders</A>";
  text += " or custom actions are provided";
  return text;
}

TFont MakeFont(const char *name, int height, TFontStyles style, TColor color) {
  TFont font;
  font.SetName(name);
  font.SetHeight(height);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

// The form's window is a window to assistive technology; a plain QWidget
// would be an anonymous filler.
QAccessibleInterface *FormWindowAccessible(const QString &, QObject *object) {
  if (TheForm1 && object == &TheForm1->Window())
    return new QAccessibleWidget(&TheForm1->Window(), QAccessible::Window);
  return nullptr;
}

QImage DecodeResource(const char *name) {
  auto block = FindResource(name);
  if (!block)
    return {};
  QByteArray bytes(reinterpret_cast<const char *>(block->Bytes.data()), static_cast<qsizetype>(block->Bytes.size()));
  return QImage::fromData(bytes);
}

} // namespace

const std::array<std::string_view, 3> MenuMarkup = {
    R"(<P align="center" bgcolor="clBlue"><BR><A href="hover">Hovering</A> <A href="blink">Shadow</A> <A )",
    R"(href="list">Lists</A> )",
    R"(<A href="anchor">Anchors</A> <A href="image">Images</A> <A href="paragraph">Paragraphs</A><BR></P>)",
};

const std::array<TDemoText, 6> &DemoTexts() {
  static const std::array<TDemoText, 6> texts = {{
      {"hover", R"(TVesket supports hovering by <U>underlining</U> or even changing <FONT bgcolor="clLime">)"
                R"(background</FONT> and font <FONT color="clred"><B>color</B></FONT>)"},
      {"blink", R"(Text in TVesket can have a <B><SHAD>shadow</SHAD></B> with programmable shadow offset and color)"},
      {"list", R"(Support for HTML lists makes building lists easy<BR><UL><LI>Item 1<LI>Item 2<UL><LI>Subitem 1)"
               R"(<LI>Subitem 2</UL><LI>Item 3</UL>)"},
      {"anchor", AnchorText()},
      {"image", R"(Images and imagelist elements <IMG src="idx:1"> can be mixed <IMG src="idx:2"> with HTML )"
                R"(formatted text.<BR>Images can be :<BR>BMP <IMG src="res://BMPIMG" align="top"> JPEG )"
                R"(<IMG src="res://JPEGIMG" align="top"> GIF <IMG src="res://GIFIMG" align="top">)"},
      {"paragraph", R"(<BR>Paragraphs provide :<BR> <P align="left" bgcolor="clWhite"><B>left</B> alignment </P>)"
                    R"(<P align="right" bgcolor="clYellow"><B>right</B> alignment</P><P align="center" )"
                    R"(bgcolor="clLime"> and <B>centered</B> alignment with background color</P>)"},
  }};
  return texts;
}

void LoadImageList2(TImageList &list) {
  const QImage colours = DecodeResource("IMAGELIST2");
  const QImage mask = DecodeResource("IMAGELIST2_MASK");
  const int w = list.Width(), h = list.Height();
  if (colours.isNull() || mask.isNull())
    throw Exception("The pictures of ImageList2 are missing from the program's resources");
  if (colours.size() != mask.size() || colours.height() < h || colours.width() < w)
    throw Exception("The pictures of ImageList2 do not have the image list's size");
  list.Clear();
  for (int left = 0; left + w <= colours.width(); left += w) {
    TPixmap image(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // A white mask pixel is transparent, a black one shows the colour.
        const bool transparent = qGray(mask.pixel(left + x, y)) >= 128;
        const QRgb rgb = colours.pixel(left + x, y);
        image.At(x, y) = transparent ? 0u : (0xFF000000u | (rgb & 0x00FFFFFFu));
      }
    }
    list.Add(image);
  }
}

QImage ApplicationIcon() { return DecodeResource("MAINICON"); }

// TStatusBar ------------------------------------------------------------------

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

std::string TStatusBar::SimpleText() const { return currentMessage().toStdString(); }

void TStatusBar::SetSimpleText(const std::string &value) {
  if (value.empty())
    clearMessage();
  else
    showMessage(QString::fromStdString(value));
  // A screen reader reads the message as the bar's name.
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

// TForm1 ----------------------------------------------------------------------

TForm1::TForm1()
    : ImageList2(16, 16, this), Label1(this), mainlabel(this), sublabel(this), Label2(this),
      FWindow(std::make_unique<QWidget>()) {
  CreateControls();
  TheForm1 = this;
  static const bool accessible = [] {
    QAccessible::installFactory(FormWindowAccessible);
    return true;
  }();
  (void)accessible;
  FormCreate(this);
}

TForm1::~TForm1() {
  Destroying();
  // The host widgets go first, while the controls they show still exist.
  FWindow.reset();
  if (TheForm1 == this)
    TheForm1 = nullptr;
}

TForm1 *Form1() { return TheForm1; }

void TForm1::CreateControls() {
  // What the stored description of the form sets, in its order: the form,
  // then each control with its place, size and properties.
  BeginLoading();
  SetName("Form1");
  SetBounds(0, 0, 380, 263);
  SetCaption("Demo");
  SetColor(clBtnFace);
  SetFont(MakeFont("MS Sans Serif", -11, 0, clWindowText));

  Label1.BeginLoading();
  Label1.SetName("Label1");
  Label1.SetParent(this);
  Label1.SetAutoSize(false);
  Label1.SetBounds(8, 16, 208, 13);
  Label1.SetCaption("TVesket: labels with HTML formatting");

  mainlabel.BeginLoading();
  mainlabel.SetName("mainlabel");
  mainlabel.SetParent(this);
  mainlabel.SetBounds(8, 32, 361, 49);
  mainlabel.SetFont(MakeFont("Tahoma", -13, fsBold, clWindowText));
  mainlabel.SetAnchorHint(false);
  mainlabel.SetAutoSizing(false);
  mainlabel.SetHover(true);
  mainlabel.SetHoverColor(clYellow);
  mainlabel.SetHoverFontColor(clRed);
  mainlabel.SetShadowColor(clGray);
  mainlabel.SetShadowOffset(2);
  mainlabel.SetURLColor(clWhite);
  mainlabel.SetVAlignment(tvaTop);
  for (std::string_view line : MenuMarkup)
    mainlabel.HTMLText().Add(std::string(line));
  mainlabel.OnAnchorEnter = [this](TObject *Sender, const std::string &Anchor) {
    mainlabelAnchorEnter(Sender, Anchor);
  };
  // Activating a menu anchor (a click, Return on the focused anchor, a screen
  // reader's Press) picks its feature as hovering it does.
  mainlabel.OnAnchorClick = [this](TObject *Sender, const std::string &Anchor) {
    mainlabelAnchorEnter(Sender, Anchor);
  };

  sublabel.BeginLoading();
  sublabel.SetName("sublabel");
  sublabel.SetParent(this);
  sublabel.SetBounds(8, 80, 361, 137);
  sublabel.SetFont(MakeFont("Tahoma", -12, 0, clWindowText));
  sublabel.SetAnchorHint(false);
  sublabel.SetAutoSizing(false);
  sublabel.SetHover(false);
  sublabel.SetHoverColor(clNone);
  sublabel.SetHoverFontColor(clNone);
  sublabel.SetShadowColor(clGray);
  sublabel.SetShadowOffset(1);
  sublabel.SetURLColor(clBlue);
  sublabel.SetVAlignment(tvaTop);
  sublabel.SetImages(&ImageList2);
  sublabel.OnAnchorEnter = [this](TObject *Sender, const std::string &Anchor) { sublabelAnchorEnter(Sender, Anchor); };
  sublabel.OnAnchorExit = [this](TObject *Sender, const std::string &Anchor) { sublabelAnchorExit(Sender, Anchor); };

  Label2.BeginLoading();
  Label2.SetName("Label2");
  Label2.SetParent(this);
  Label2.SetAutoSize(false);
  Label2.SetBounds(8, 224, 137, 13);
  Label2.SetCaption(std::string(MakerWebAddress));
  Label2.SetCursor(crHandPoint);
  Label2.SetFont(MakeFont("MS Sans Serif", -11, fsUnderline, clBlue));
  Label2.OnClick = [this](TObject *Sender) { Label2Click(Sender); };

  ImageList2.BeginLoading();
  ImageList2.SetName("ImageList2");
  LoadImageList2(ImageList2);

  // The screen side: the window and a host widget for each control.
  FWindow->setWindowTitle(QString::fromStdString(Caption()));
  FWindow->setFixedSize(Width(), Height());
  QPalette palette = FWindow->palette();
  const TRgb face = ColorToRgb(Color());
  palette.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(face)));
  FWindow->setPalette(palette);
  FWindow->setAutoFillBackground(true);
  const QImage icon = ApplicationIcon();
  if (!icon.isNull())
    FWindow->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  // The labels with markup get hosts that give their links to the keyboard
  // and to screen readers. All are owned by the window.
  FHosts = {new TQtHost(Label1, FWindow.get()), new VesketHost(mainlabel, FWindow.get()),
            new VesketHost(sublabel, FWindow.get()), new TQtHost(Label2, FWindow.get())};
  StatusBar1 = new TStatusBar(FWindow.get()); // owned by the window
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setGeometry(0, 244, 380, 19);
  QFont statusFont(QString::fromStdString(Font().Name()));
  statusFont.setPixelSize(Font().PixelHeight());
  statusFont.setStyleStrategy(QFont::PreferNoShaping);
  StatusBar1->setFont(statusFont); // the form's font

  for (TComponent *component :
       {static_cast<TComponent *>(&Label1), static_cast<TComponent *>(&mainlabel), static_cast<TComponent *>(&sublabel),
        static_cast<TComponent *>(&Label2), static_cast<TComponent *>(&ImageList2)})
    component->EndLoading();
  EndLoading();
}

QWidget *TForm1::HostOf(const TControl &control) const {
  for (TQtHost *host : FHosts)
    if (host && &host->Control() == &control)
      return host;
  return nullptr;
}

void TForm1::Show() {
  // Centred on the screen, frame included. The frame's size is known only
  // once the window is shown, so the window is placed again then.
  auto centre = [this] {
    QScreen *screen = FWindow->screen() ? FWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
      return;
    QRect frame = FWindow->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    FWindow->move(frame.topLeft()); // a window's position is that of its frame
  };
  centre();
  FWindow->show();
  centre();
}

// Handlers --------------------------------------------------------------------

void TForm1::FormCreate(TObject * /*Sender*/) { sublabel.HTMLText().Add(DemoTexts()[0].Text); }

void TForm1::mainlabelAnchorEnter(TObject * /*Sender*/, const std::string &Anchor) {
  sublabel.HTMLText().Clear();
  for (const TDemoText &text : DemoTexts())
    if (Anchor == text.Key)
      sublabel.HTMLText().Add(text.Text);
}

void TForm1::sublabelAnchorEnter(TObject * /*Sender*/, const std::string &Anchor) { StatusBar1->SetSimpleText(Anchor); }

void TForm1::sublabelAnchorExit(TObject * /*Sender*/, const std::string & /*Anchor*/) { StatusBar1->SetSimpleText(""); }

void TForm1::Label2Click(TObject * /*Sender*/) {
  // The address goes to the desktop's URL handler as one URL; the result is
  // not examined.
  OpenLink(Label2.Caption());
}

} // namespace vesket
