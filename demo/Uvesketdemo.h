#pragma once
// Unit Uvesketdemo: the demonstration window, Form1 of class TForm1.
//
// The window is built in code. Its platform side is the form itself (a
// TWinControl that parents and owns the controls and the image list); its
// screen side is a fixed-size Qt window of client size 380 x 263 in which each
// control has a host widget at its place. What the window does happens in its
// five handlers:
//
//   FormCreate            sublabel starts with the "hover" text;
//   mainlabelAnchorEnter  sublabel shows the text of the feature under the mouse;
//   sublabelAnchorEnter   the status bar shows the target of the anchor entered;
//   sublabelAnchorExit    the status bar is emptied;
//   Label2Click           the web address of Label2 is opened on the desktop.

#include "vesket/control/vesket.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/label.h"
#include "vesket/platform/wincontrol.h"

#include <QImage>
#include <QStatusBar>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace vesket {

class TQtHost;

// The addresses the window names. The project has no web site of its own, so
// they lie under the domain reserved for examples.
inline constexpr std::string_view MakerWebAddress = "http://www.example.com/";
inline constexpr std::string_view MakerMailAddress = "info@example.com";
inline constexpr std::string_view MakerFtpHost = "ftp.example.com";
// The root folder, as a file URL of this platform.
inline constexpr std::string_view RootFolderLink = "file:///";

// The three lines of mainlabel's markup, joined by the control without separator.
extern const std::array<std::string_view, 3> MenuMarkup;

// A feature of the menu: its key (the href of its menu anchor) and the text
// sublabel shows for it.
struct TDemoText {
  std::string_view Key;
  std::string Text;
};
// The six features in menu order: hover, blink, list, anchor, image, paragraph.
const std::array<TDemoText, 6> &DemoTexts();

// Loads the three 16 x 16 images of ImageList2 from the resources IMAGELIST2
// (colours, the three images side by side) and IMAGELIST2_MASK (one bit per
// pixel, set for transparent). Raises Exception when they are missing or do
// not decode.
void LoadImageList2(TImageList &list);
// The application icon from the resource MAINICON; a null image when it is
// missing or does not decode.
QImage ApplicationIcon();

// The status bar: one simple panel whose text the program sets.
class TStatusBar : public QStatusBar {
public:
  explicit TStatusBar(QWidget *parent = nullptr);
  bool SimplePanel() const { return true; }
  std::string SimpleText() const;
  void SetSimpleText(const std::string &value);
};

class TForm1 : public TWinControl {
public:
  // Creates the window, its controls and its image list, then runs FormCreate.
  // The window is not shown yet.
  TForm1();
  ~TForm1() override;

  // The Qt window of the form: fixed size, caption "Demo". Show() centres it on
  // the screen and shows it.
  QWidget &Window() { return *FWindow; }
  void Show();

  // The image list is declared first, so that it is destroyed after the
  // controls that refer to it.
  TImageList ImageList2;
  TLabel Label1;
  TVesket mainlabel;
  TVesket sublabel;
  TLabel Label2;
  TStatusBar *StatusBar1 = nullptr; // owned by the window

  // The host widget that shows a control of the form, or nullptr.
  QWidget *HostOf(const TControl &control) const;

  void FormCreate(TObject *Sender);
  void mainlabelAnchorEnter(TObject *Sender, const std::string &Anchor);
  void sublabelAnchorEnter(TObject *Sender, const std::string &Anchor);
  void sublabelAnchorExit(TObject *Sender, const std::string &Anchor);
  void Label2Click(TObject *Sender);

private:
  void CreateControls();

  std::unique_ptr<QWidget> FWindow;
  std::array<TQtHost *, 4> FHosts{}; // children of FWindow
};

// The program's main window once created (nullptr before and after).
TForm1 *Form1();

} // namespace vesket
