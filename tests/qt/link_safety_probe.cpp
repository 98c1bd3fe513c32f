// The demonstration window with the desktop's own link opener, clicked on
// hostile links; run by link_safety_test.cpp under a real window system, with
// a stand-in xdg-open first on PATH.
//
//   link_safety_probe FILE
//
// FILE holds the links, one a line, each byte as two hexadecimal digits (so
// that a link may hold any byte). For each link, the mouse
// clicks Label2 with the link as its caption (Label2Click), and, when markup
// can hold the link (no double quote, "<", ">", NUL, CR or LF), the first anchor of the
// "Anchors" text with the link as its href. The probe prints one line a click,
// "label N" or "anchor N" (N counts the links from 0), and exits 0; 1 when
// something it needs is missing.

#include "demo/Uvesketdemo.h"
#include "demo/tour.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/qt/qt_links.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

using namespace vesket;

namespace {

int Fail(const std::string &message) {
  std::fprintf(stderr, "link_safety_probe: %s\n", message.c_str());
  return 1;
}

QPoint Centre(const TControl &control, const TRect &r) {
  return {control.Left() + (r.Left + r.Right) / 2, control.Top() + (r.Top + r.Bottom) / 2};
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if (argc != 2)
    return Fail("usage: link_safety_probe FILE");
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly))
    return Fail("cannot read " + std::string(argv[1]));
  std::vector<std::string> links;
  for (const QByteArray &line : in.readAll().split('\n'))
    if (!line.isEmpty())
      links.push_back(QByteArray::fromHex(line).toStdString());

  RegisterStandardFonts();
  InstallQtPictureDecoder();
  InstallQtLinkOpener(); // the desktop's opener, as the program installs it

  TForm1 form;
  form.Show();
  if (!QTest::qWaitForWindowExposed(&form.Window()))
    return Fail("the window was not shown");
  QWindow *window = form.Window().windowHandle();
  QWidget *label2 = form.HostOf(form.Label2);
  if (!label2)
    return Fail("Label2 has no widget");

  // The "Anchors" text, shown the way a user gets it: the mouse on its menu key.
  for (const TAnchorPlace &key : FindAnchors(form.mainlabel))
    if (key.Href == "anchor")
      MoveMouse(form, Centre(form.mainlabel, key.Rect));
  const std::string anchorText = form.sublabel.GetMarkupText();
  const std::string firstHref = "http://www.example.com/";
  const std::size_t at = anchorText.find(firstHref);
  if (at == std::string::npos)
    return Fail("the Anchors text is not shown");

  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::string &link = links[i];
    form.Label2.SetCaption(link);
    QTest::mouseClick(window, Qt::LeftButton, {}, label2->geometry().center());
    std::printf("label %zu\n", i);

    if (link.find_first_of(std::string("\"<>\r\n\0", 6)) == std::string::npos) {
      std::string text = anchorText;
      text.replace(at, firstHref.size(), link);
      form.sublabel.HTMLText().SetText(text);
      const std::vector<TAnchorPlace> anchors = FindAnchors(form.sublabel);
      if (anchors.empty() || anchors.front().Href != link)
        return Fail("link " + std::to_string(i) + " is not the first anchor");
      QTest::mouseClick(window, Qt::LeftButton, {}, Centre(form.sublabel, anchors.front().Rect));
      std::printf("anchor %zu\n", i);
    }
    std::fflush(stdout);
  }
  return 0;
}
