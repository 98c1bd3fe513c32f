// The control in its Qt host under the offscreen platform, driven by real Qt
// events: the hand cursor, the href tooltip, repainting just the hovered
// anchor, clicks and link opening, exceptions stopped at the event boundary,
// the blink timer, and the typed widget in a layout.

#include "vesket/control/vesket.h"
#include "vesket/platform/application.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/links.h"
#include "vesket/platform/qt/qt_host.h"
#include "vesket/platform/qt/qt_links.h"
#include "vesket/platform/sysutils.h"
#include "vesket/platform/wincontrol.h"
#include "vesket/widgets/vesket_widget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesket;

namespace {

class RecordingOpener : public TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return true;
  }
};

// Records the regions of the paint events a widget receives.
class PaintSpy : public QObject {
public:
  QRegion Painted;
  int Paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) {
      Painted += static_cast<QPaintEvent *>(e)->region();
      ++Paints;
    }
    return false;
  }
};

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QRect ToQRect(const TRect &r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// A window 400 x 300 with a label at (10, 20), 200 x 60, whose first word is
// an anchor.
class ControlQtTest : public ::testing::Test {
protected:
  TRecordingServices Services;
  RecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  QWidget Window;
  TWinControl Form;
  TVesket V;
  TQtHost *Host = nullptr;
  std::vector<std::string> Log;

  void SetUp() override {
    Window.setGeometry(100, 100, 400, 300);
    Form.SetBounds(0, 0, 400, 300);
    V.SetParent(&Form);
    V.SetBounds(10, 20, 200, 60);
    V.HTMLText().Add(R"(<A href="http://example.com/a b">link</A> and <A href="local">local</A>)");
    V.OnAnchorEnter = [this](TObject *, const std::string &a) { Log.push_back("enter " + a); };
    V.OnAnchorExit = [this](TObject *, const std::string &a) { Log.push_back("exit " + a); };
    V.OnAnchorClick = [this](TObject *, const std::string &a) { Log.push_back("click " + a); };
    V.OnClick = [this](TObject *) { Log.push_back("click"); };
    Host = new TQtHost(V, &Window);
    Window.show();
    Settle();
  }
  void TearDown() override { QToolTip::hideText(); }

  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::NoButton,
            Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(type, QPointF(p), QPointF(Host->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Host, &e);
  }
  // A point inside the first anchor's text, from the hit test itself.
  QPoint OnLink() {
    const int h = Host->MeasureCanvas().TextHeight("gh");
    return QPoint(3, h / 2);
  }
  QPoint OffLinks() { return QPoint(190, 55); }
};

} // namespace

TEST_F(ControlQtTest, TheHostFollowsTheControlsBounds) {
  EXPECT_EQ(Host->geometry(), QRect(10, 20, 200, 60));
  V.SetBounds(30, 40, 100, 50);
  EXPECT_EQ(Host->geometry(), QRect(30, 40, 100, 50));
  Host->setGeometry(5, 6, 70, 80); // the other way round
  EXPECT_EQ(V.BoundsRect(), Rect(5, 6, 75, 86));
  V.SetVisible(false);
  EXPECT_FALSE(Host->isVisible());
  V.SetVisible(true);
  EXPECT_TRUE(Host->isVisible());
}

TEST_F(ControlQtTest, HandCursorOverAnchorsOnly) {
  EXPECT_TRUE(Host->hasMouseTracking());
  Send(QEvent::MouseMove, OnLink());
  EXPECT_EQ(Log, std::vector<std::string>{"enter http://example.com/a b"});
  EXPECT_TRUE(Host->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(Host->cursor().shape(), Qt::PointingHandCursor);
  Send(QEvent::MouseMove, OffLinks());
  EXPECT_EQ(Log.back(), "exit ");
  EXPECT_FALSE(Host->testAttribute(Qt::WA_SetCursor)); // back to the window's cursor
}

TEST_F(ControlQtTest, TooltipShowsTheHrefTenPixelsRightOfAndAboveTheCursor) {
  V.SetAnchorHint(true);
  V.SetShowHint(true);
  V.SetHint("the label");
  const QPoint p = OnLink();
  const QPoint global = Host->mapToGlobal(p);
  QHelpEvent over(QEvent::ToolTip, p, global);
  QApplication::sendEvent(Host, &over);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "http://example.com/a b");
  QWidget *tip = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible())
      tip = w;
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->pos(), global + QPoint(10, -10));

  // Off anchors the label's own hint shows, where Qt puts tooltips.
  QHelpEvent off(QEvent::ToolTip, OffLinks(), Host->mapToGlobal(OffLinks()));
  QApplication::sendEvent(Host, &off);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "the label");

  // The hint stays while the mouse moves over the label; entering an anchor
  // cancels it through the application (Qt hides it after a short delay).
  Send(QEvent::MouseMove, OffLinks() + QPoint(-5, 0));
  Wait(500);
  EXPECT_TRUE(QToolTip::isVisible());
  InstallQtServices();
  Send(QEvent::MouseMove, p);
  Application().SetServices(&Services);
  SetLinkOpener(&Opener);
  Wait(500);
  EXPECT_FALSE(QToolTip::isVisible());

  // With ShowHint off nothing shows.
  V.SetShowHint(false);
  QApplication::sendEvent(Host, &over);
  Wait(500);
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(ControlQtTest, OnlyTheHoveredAnchorIsRepaintedInItsHoverLook) {
  V.SetHover(true);
  V.SetHoverColor(clYellow);
  V.SetHoverFontColor(clRed);
  Settle();
  PaintSpy spy;
  Host->installEventFilter(&spy);
  Send(QEvent::MouseMove, OnLink());
  Settle();
  const QRect anchor = ToQRect(V.LastAnchorRect());
  ASSERT_FALSE(anchor.isEmpty());
  EXPECT_GE(spy.Paints, 1);
  EXPECT_EQ(spy.Painted.boundingRect(), anchor);

  auto yellowShare = [&] {
    const QImage image = Host->grab().toImage();
    int yellow = 0;
    for (int y = anchor.top(); y <= anchor.bottom(); ++y)
      for (int x = anchor.left(); x <= anchor.right(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFF00)
          ++yellow;
    return double(yellow) / (anchor.width() * anchor.height());
  };
  EXPECT_GT(yellowShare(), 0.5);

  spy.Painted = QRegion();
  Send(QEvent::MouseMove, OffLinks());
  Settle();
  EXPECT_EQ(spy.Painted.boundingRect(), anchor);
  EXPECT_EQ(yellowShare(), 0.0);
  Host->removeEventFilter(&spy);
}

// A hover repaint draws only the lines its area meets, from the layout the
// full paint kept: the pixels it leaves in the area are a full paint's.
TEST_F(ControlQtTest, AHoverRepaintLeavesTheFullPaintsPixels) {
  V.SetBounds(10, 20, 200, 240);
  V.HTMLText().Clear();
  for (int i = 0; i < 12; ++i)
    V.HTMLText().Add("<I>w" + std::to_string(i) + "</I> <A href=\"l" + std::to_string(i) + "\">link " +
                     std::to_string(i) + "</A> <B>more</B> words ");
  V.SetHover(true);
  V.SetHoverColor(clYellow);
  V.SetHoverFontColor(clRed);
  Settle();
  const QImage before = Host->grab().toImage();

  // Onto an anchor in the middle, found by its hand cursor.
  QPoint on;
  for (int y = 40; y < 90 && on.isNull(); y += 2)
    for (int x = 0; x < 200 && on.isNull(); x += 3) {
      Send(QEvent::MouseMove, QPoint(x, y));
      if (Host->cursor().shape() == Qt::PointingHandCursor)
        on = QPoint(x, y);
    }
  ASSERT_FALSE(on.isNull());
  Send(QEvent::MouseMove, OffLinks());
  Settle();
  PaintSpy spy;
  Host->installEventFilter(&spy);
  Send(QEvent::MouseMove, on);
  Host->removeEventFilter(&spy);
  const QRect area = ToQRect(V.LastAnchorRect());
  ASSERT_FALSE(area.isEmpty());

  QImage partial = before.copy();
  {
    QPainter painter(&partial);
    Host->render(&painter, area.topLeft(), QRegion(area));
  }
  const QImage full = Host->grab().toImage();
  ASSERT_EQ(partial.size(), full.size());
  int differing = 0, yellow = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      differing += partial.pixel(x, y) != full.pixel(x, y);
      yellow += (full.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(yellow, 0) << "the area shows the hover look";
}

TEST_F(ControlQtTest, PressesOpenWebLinksAndClickTheOthers) {
  Send(QEvent::MouseButtonPress, OnLink(), Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, OnLink(), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"http://example.com/a b"});
  EXPECT_EQ(Log, std::vector<std::string>{"click"}); // the control's OnClick, on release

  // "local" lies to the right of "link and ": find it with the hit test.
  QPoint local;
  for (int x = 0; x < 200 && local.isNull(); ++x) {
    std::string anchor;
    TRect r{};
    V.GetAnchorAt(x, OnLink().y(), r, anchor);
    if (anchor == "local")
      local = QPoint(x, OnLink().y());
  }
  ASSERT_FALSE(local.isNull());
  Log.clear();
  Send(QEvent::MouseButtonPress, local, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(Log, std::vector<std::string>{"click local"});
  EXPECT_EQ(Opener.Opened.size(), 1u);

  // A disabled control takes no mouse input.
  V.SetEnabled(false);
  Log.clear();
  Send(QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, OnLink());
  EXPECT_TRUE(Log.empty());
}

namespace {
class FailingVesket : public TVesket {
public:
  using TVesket::TVesket;
  bool RenderLabelText(TCanvas &, std::string, TRect, TImageList *, int, int, int, int, int, bool, bool, bool, bool,
                       bool, bool, double, TColor, TColor, TColor, TColor, std::string &, std::string &, std::string &,
                       int &, int &, int &, int &, TRect &) override {
    throw Exception("Could not load image");
  }
};
} // namespace

TEST_F(ControlQtTest, ExceptionsStopAtTheEventBoundaryAndAreShownOnce) {
  FailingVesket failing;
  failing.SetParent(&Form);
  failing.SetBounds(10, 100, 100, 40);
  auto *host = new TQtHost(failing, &Window);
  host->show();
  Settle();
  ASSERT_EQ(Services.Messages, std::vector<std::string>{"Could not load image"});
  host->repaint(); // another paint, another failure: shown again, once
  EXPECT_EQ(Services.Messages.size(), 2u);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(host->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(host, &move);
  EXPECT_EQ(Services.Messages.size(), 3u);
  delete host;
}

TEST_F(ControlQtTest, TheApplicationServicesOfQtWriteToStandardErrorWhenHeadless) {
  InstallQtServices(); // replaces the recording services until the fixture puts them back
  testing::internal::CaptureStderr();
  try {
    throw Exception("Could not load image");
  } catch (...) {
    Application().HandleException(nullptr);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not load image\n"), std::string::npos) << err;
  Application().SetServices(&Services);
  SetLinkOpener(&Opener);
}

TEST_F(ControlQtTest, BlinkingTextTogglesOnAHostTimer) {
  EXPECT_TRUE(Host->findChildren<QTimer *>().isEmpty());
  V.HTMLText().Add("<BLINK>blink</BLINK>");
  const auto timers = Host->findChildren<QTimer *>();
  ASSERT_EQ(timers.size(), 1);
  EXPECT_TRUE(timers[0]->isActive());
  EXPECT_EQ(timers[0]->interval(), TVesket::BlinkInterval);
  const bool before = V.BlinkVisible();
  Wait(TVesket::BlinkInterval + 200);
  EXPECT_NE(V.BlinkVisible(), before);
  V.HTMLText().Clear();
  EXPECT_FALSE(timers[0]->isActive());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the stopped timer is deleted later
  EXPECT_TRUE(Host->findChildren<QTimer *>().isEmpty());
}

namespace {
class UrlSink : public QObject {
  Q_OBJECT
public:
  std::vector<QUrl> Urls;
  Q_INVOKABLE void open(const QUrl &url) { Urls.push_back(url); }
};
} // namespace

TEST(QtLinkOpenerTest, HandsTheLinkToTheDesktopAsOneUrl) {
  UrlSink sink;
  for (const char *scheme : {"http", "mailto", "ftp"})
    QDesktopServices::setUrlHandler(scheme, &sink, "open");
  TQtLinkOpener opener;
  EXPECT_TRUE(opener.Open("http://example.com/$(touch /tmp/x);`id` a"));
  EXPECT_TRUE(opener.Open("mailto:someone@example.com"));
  EXPECT_TRUE(opener.Open("FTP://ftp.example.com/pub"));
  EXPECT_FALSE(opener.Open("javascript:alert(1)"));
  EXPECT_FALSE(opener.Open("smb://host/share"));
  for (const char *scheme : {"http", "mailto", "ftp"})
    QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(sink.Urls.size(), 3u);
  EXPECT_EQ(sink.Urls[0].host(), "example.com");
  EXPECT_EQ(sink.Urls[0].path(), "/$(touch /tmp/x);`id` a");
  EXPECT_EQ(sink.Urls[1].scheme(), "mailto");
  EXPECT_EQ(sink.Urls[2].scheme(), "ftp");
}

TEST(VesketWidgetTest, SizeHintAndHeightForWidthComeFromTheText) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *label = new VesketWidget(&window);
  layout->addWidget(label);
  label->Vesket().SetBorderWidth(2);
  label->Vesket().HTMLText().Add("one two three four five six seven eight nine ten");
  const QSize hint = label->sizeHint();
  const int lineHeight = label->MeasureCanvas().TextHeight("gh");
  EXPECT_EQ(label->heightForWidth(hint.width()), hint.height()); // the hint is a width and its exact height
  EXPECT_GT(label->heightForWidth(hint.width() / 3), hint.height());
  EXPECT_GT(label->heightForWidth(hint.width() / 3), 2 * lineHeight);
  EXPECT_TRUE(label->hasHeightForWidth());

  // More text, a larger font or wider frames ask for more room, and the layout hears of it.
  label->Vesket().HTMLText().Add(" eleven twelve");
  const QSize more = label->sizeHint();
  EXPECT_GT(more.width() * more.height(), hint.width() * hint.height());
  window.show();
  Settle();
  // The layout caches what it asked; only a notice from the label makes it ask again.
  const QSize before = layout->sizeHint();
  TFont big = label->Vesket().Font();
  big.SetHeight(2 * big.Height());
  label->Vesket().SetFont(big);
  Settle();
  const QSize withBigFont = layout->sizeHint();
  EXPECT_GT(withBigFont.height(), before.height());
  EXPECT_GT(withBigFont.width(), before.width());
  label->Vesket().SetBorderWidth(10);
  Settle();
  EXPECT_EQ(layout->sizeHint(), withBigFont + QSize(16, 16));

  // The layout gives the label its place, and the control follows the widget.
  window.resize(300, 200);
  Settle();
  EXPECT_EQ(label->Vesket().Width(), label->width());
  EXPECT_EQ(label->Vesket().Height(), label->height());
}

TEST(VesketWidgetTest, AFreeWidgetFollowsTheLabelsAutoSizing) {
  VesketWidget label;
  label.resize(50, 50);
  label.Vesket().HTMLText().Add("sized to the text");
  label.Vesket().SetAutoSizing(true);
  label.show();
  Settle();
  const TSize extent = label.Vesket().TextExtent(100000);
  EXPECT_EQ(label.size(), QSize(extent.cx + 6, extent.cy + 6));
}

#include "control_qt_test.moc"
