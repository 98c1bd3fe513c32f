#pragma once
// Drives a VesketWidget in a window with real Qt events chosen by bytes (mouse
// moves, presses and releases of every button, leaving, Tab and Shift+Tab,
// blink ticks, context menus, repaints of a region, activations whose slot
// deletes the label, which is then made anew) and checks after each that
// what the window shows (QScreen::grabWindow: the backing store, painted
// region by region) is what a full repaint of the window draws (QWidget::grab).
// The markup is put together from pieces that have found such differences:
// marks piled on letters, fallback faces, big and rotated text, links broken
// over lines, shadows, underlines the hover look ends, page colours set inside
// links, indentation. Used by tests/qt/repaint_test.cpp and
// fuzz/repaint_fuzz.cpp; needs a QApplication.

#include "vesket/control/vesket.h"
#include "vesket/widgets/vesket_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesket::repaint {

// The input, read from the front; zeros once it runs out.
class TBytes {
public:
  TBytes(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
  bool Done() const { return FSize == 0; }
  std::uint8_t Byte() {
    if (FSize == 0)
      return 0;
    --FSize;
    return *FData++;
  }
  int Below(int n) { return n <= 0 ? 0 : (Byte() | Byte() << 8) % n; }

private:
  const std::uint8_t *FData;
  std::size_t FSize;
};

inline const std::vector<std::string> &Pieces() {
  static const std::vector<std::string> pieces = {
      "one ", "two three ", "word", " ", "<A href=\"x\">", "<A href=\"y\">one two three four five six seven</A> ",
      "</A>", "<A>", "<A>plain</A> ", "<U>", "</U>", "<B>", "</B>", "<I>", "</I>", "<SHAD>", "</SHAD>", "<BLINK>",
      "</BLINK>", "<BR>", "<P align=\"right\">", "<P align=\"center\" bgcolor=\"clYellow\">", "</P>",
      "<FONT size=\"36\">", "<FONT size=\"54\">", "<FONT color=\"clRed\" bgcolor=\"clLime\">", "</FONT>",
      "<R a=\"90\">", "</R>", "<IND x=\"147\">", "<BODY bgcolor=\"clAqua\">", "<BODY bgcolor=\"none\">",
      "<UL><LI>item</UL>", "<HR>",
      // Marks piled on letters, a Devanagari and an Arabic letter after them.
      "a\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96"
      "\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xE0\xA4\x95 ",
      "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81 ",
      "\xE1\xBA\xAA",                          // a capital with marks above
      "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ",     // Arabic
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ",     // Hebrew
      "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 ", // a Devanagari conjunct
  };
  return pieces;
}

// A window with one label; the label takes the first bytes' markup and look.
class TScene {
public:
  explicit TScene(TBytes &in) {
    Window.setGeometry(40, 40, 320, 220);
    FPixelSize = 12 + in.Below(3) * 4;
    for (int n = 4 + in.Below(24); n > 0; --n)
      FMarkup += Pieces()[static_cast<std::size_t>(in.Below(static_cast<int>(Pieces().size())))];
    FLook = in.Byte();
    MakeLabel();
    Window.show();
    QApplication::setActiveWindow(&Window);
    (void)QTest::qWaitForWindowExposed(&Window);
    Settle();
    // Painted once more before any event: Qt blends a few glyphs (a large
    // synthetic bold, for one) a level apart the first time it draws them, so
    // the first paint is not what any later full repaint shows.
    Window.repaint();
  }

  QString Markup() const { return QString::fromStdString(FMarkup); }

  // The label, made anew after a slot deleted it.
  void MakeLabel() {
    Label = new VesketWidget(&Window);
    Label->setGeometry(8, 6, 300, 200);
    QFont font("Tahoma");
    font.setPixelSize(FPixelSize);
    Label->setFont(font);
    Label->setText(QString::fromStdString(FMarkup));
    TVesket &v = Label->Vesket();
    v.SetHover(FLook & 1);
    v.SetHoverColor(FLook & 2 ? clYellow : clNone);
    v.SetHoverFontColor(FLook & 4 ? clRed : clNone);
    v.SetShadowOffset(FLook & 8 ? 4 : 2);
    v.SetVAlignment(static_cast<TVAlignment>((FLook >> 4) % 3));
    Label->show();
  }

  // One event chosen by the input; its name.
  std::string Step(TBytes &in) {
    const QPoint p(in.Below(Label->width() + 20) - 10, in.Below(Label->height() + 20) - 10);
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    const Qt::MouseButton button = buttons[in.Below(3)];
    const std::string at = " at " + std::to_string(p.x()) + "," + std::to_string(p.y());
    switch (in.Below(11)) {
    case 0:
    case 1:
      QTest::mouseMove(Label, p);
      return "move" + at;
    case 2:
      QTest::mousePress(Label, button, {}, p);
      return "press " + std::to_string(button) + at;
    case 3:
      QTest::mouseRelease(Label, button, {}, p);
      return "release " + std::to_string(button) + at;
    case 4:
      QTest::mouseMove(&Window, QPoint(2, 2)); // off the label: it is left
      return "leave";
    case 5:
      QTest::keyClick(&Window, Qt::Key_Tab, in.Byte() & 1 ? Qt::ShiftModifier : Qt::NoModifier);
      return "tab";
    case 6: {
      // The blink timer's tick, as its timer event.
      for (QTimer *timer : Label->findChildren<QTimer *>())
        if (timer->isActive()) {
          QTimerEvent tick(timer->timerId());
          QCoreApplication::sendEvent(timer, &tick);
        }
      return "blink tick";
    }
    case 7: {
      QContextMenuEvent menu(QContextMenuEvent::Mouse, p, Label->mapToGlobal(p));
      QCoreApplication::sendEvent(Label, &menu);
      return "context menu" + at;
    }
    case 8: {
      const QRect r(p, QSize(1 + in.Below(120), 1 + in.Below(60)));
      Label->update(r);
      return "update " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + at;
    }
    case 9: {
      // A slot that deletes the label, as Qt allows, on an activation by a
      // click, Return or Space; the label is made anew afterwards.
      QPointer<VesketWidget> label = Label;
      QObject::connect(Label, &VesketWidget::linkActivated, Label, [label] { delete label.data(); });
      const int how = in.Below(3);
      if (how == 0)
        QTest::mouseClick(Label, Qt::LeftButton, {}, p);
      else
        QTest::keyClick(Label, how == 1 ? Qt::Key_Return : Qt::Key_Space);
      if (!label)
        MakeLabel();
      return "activation by a deleting slot" + at;
    }
    default:
      QTest::mouseClick(&Window, Qt::LeftButton, {}, QPoint(315, 215)); // elsewhere in the window
      return "click elsewhere";
    }
  }

  // Lets every repaint the step asked for, and those they ask for, happen;
  // closes a context menu the step opened.
  void Settle() {
    for (int i = 0; i < 6; ++i) {
      if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
      QApplication::processEvents();
    }
  }

  // The number of pixels in which the window's backing store differs from a
  // full repaint of the window.
  int Differences(QImage *screen = nullptr, QImage *full = nullptr, QRect *where = nullptr) {
    const QImage shown = Window.screen()->grabWindow(Window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen)
      *screen = shown;
    if (full)
      *full = drawn;
    if (shown.size() != drawn.size())
      return shown.width() * shown.height() + 1;
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y) {
      const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
      const auto *b = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
      for (int x = 0; x < shown.width(); ++x)
        if (a[x] != b[x]) {
          ++differ;
          if (where)
            *where |= QRect(x, y, 1, 1);
        }
    }
    return differ;
  }

  QWidget Window;
  VesketWidget *Label = nullptr;

private:
  std::string FMarkup;
  int FPixelSize = 12;
  std::uint8_t FLook = 0;
};

// Runs the input: a scene, then events until the input runs out or at most
// maxSteps. Returns a description of the first step after which the window
// differs from a full repaint, or nothing.
inline std::optional<std::string> Run(const std::uint8_t *data, std::size_t size, int maxSteps = 24,
                                      QImage *screen = nullptr, QImage *full = nullptr) {
  TBytes in(data, size);
  TScene scene(in);
  std::string steps;
  for (int n = 0; n < maxSteps && !in.Done(); ++n) {
    steps += scene.Step(in) + "; ";
    scene.Settle();
    QRect where;
    if (const int differ = scene.Differences(screen, full, &where))
      return std::to_string(differ) + " pixels differ, within " + std::to_string(where.width()) + "x" +
             std::to_string(where.height()) + " at " + std::to_string(where.x()) + "," + std::to_string(where.y()) +
             " of the window, after: " + steps + "\nmarkup: " + scene.Markup().toStdString();
  }
  return std::nullopt;
}

} // namespace vesket::repaint
