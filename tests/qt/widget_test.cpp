// VesketWidget as a Qt programmer uses it, under the offscreen platform: the
// text property, the link signals for mouse sequences and opening links only
// when asked, the application's font, palette, enabled state, cursor and tool
// tip, QLabel's size hints in a layout, and pictures from Qt resources.

#include "vesket/engine/engine.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/fixed/recording_host.h"
#include "vesket/platform/links.h"
#include "vesket/platform/picturedecoder.h"
#include "vesket/widgets/vesket_widget.h"

#include <QApplication>
#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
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

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

// A window with a label of two links (a web link and an href of the
// application's own) between plain words, in Tahoma at 16 pixels.
class WidgetTest : public ::testing::Test {
protected:
  TRecordingServices Services;
  RecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  QWidget Window;
  VesketWidget *Label = nullptr;
  std::vector<std::string> Activated, Hovered;

  void SetUp() override {
    Window.setGeometry(100, 100, 400, 200);
    Label = new VesketWidget(&Window);
    Label->setGeometry(10, 10, 380, 100);
    QFont font("Tahoma");
    font.setPixelSize(16);
    Label->setFont(font);
    Label->setText(R"(plain <A href="http://example.com/one">one</A> words <A href="two">two</A> end)");
    QObject::connect(Label, &VesketWidget::linkActivated,
                     [this](const QString &link) { Activated.push_back(link.toStdString()); });
    QObject::connect(Label, &VesketWidget::linkHovered,
                     [this](const QString &link) { Hovered.push_back(link.toStdString()); });
    Window.show();
    Settle();
  }
  void TearDown() override { QToolTip::hideText(); }

  // A point on the anchor with href, found with the label's own hit test.
  QPoint On(const std::string &href) {
    const int y = Label->MeasureCanvas().TextHeight("gh") / 2;
    for (int x = 0; x < Label->width(); ++x) {
      std::string anchor;
      TRect r{};
      Label->Vesket().GetAnchorAt(x + 2, y, r, anchor);
      if (anchor == href)
        return {x + 2, y};
    }
    ADD_FAILURE() << "no anchor " << href;
    return {};
  }
  QPoint Off() { return {2, Label->MeasureCanvas().TextHeight("gh") / 2}; } // on "plain"
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::NoButton,
            Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(type, QPointF(p), QPointF(Label->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Label, &e);
  }
  void Click(QPoint press, QPoint release, Qt::MouseButton button) {
    Send(QEvent::MouseMove, press);
    Send(QEvent::MouseButtonPress, press, button, button);
    Send(QEvent::MouseMove, release, Qt::NoButton, button);
    Send(QEvent::MouseButtonRelease, release, button, Qt::NoButton);
  }
};

TEST_F(WidgetTest, TheTextPropertyIsTheMarkup) {
  int changes = 0;
  QObject::connect(Label, &VesketWidget::textChanged, [&] { ++changes; });
  Label->setText("a &amp; b<BR>c");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Label->text(), "a &amp; b<BR>c");
  EXPECT_EQ(Label->property("text").toString(), "a &amp; b<BR>c");
  EXPECT_EQ(Label->Vesket().HTMLText().Count(), 1);
  EXPECT_EQ(Label->plainText(), "a & b\nc");
  Label->setText("a &amp; b<BR>c"); // the same text changes nothing
  EXPECT_EQ(changes, 1);
  Label->Vesket().HTMLText().Add(" more"); // through the label's own API
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Label->text(), "a &amp; b<BR>c more");
  Label->setText(QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(Label->Vesket().GetMarkupText(), "caf\xC3\xA9");
  EXPECT_FALSE(Label->openExternalLinks());
  EXPECT_EQ(Label->textInteractionFlags(), Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

TEST_F(WidgetTest, MouseSequencesActivateOnlyALeftClickOnOneAnchor) {
  enum TWhere { One, Two, Plain };
  struct Case {
    const char *Name;
    TWhere Press, Release;
    Qt::MouseButton Button;
    bool OpenExternal;
    std::vector<std::string> Activated, Opened;
  };
  const std::string web = "http://example.com/one";
  const Case cases[] = {
      {"left click, signal only", One, One, Qt::LeftButton, false, {web}, {}},
      {"left click, opened", One, One, Qt::LeftButton, true, {web}, {web}},
      {"the application's href is never opened", Two, Two, Qt::LeftButton, true, {"two"}, {}},
      {"right click", One, One, Qt::RightButton, true, {}, {}},
      {"middle click", One, One, Qt::MiddleButton, true, {}, {}},
      {"pressed and dragged off", One, Plain, Qt::LeftButton, true, {}, {}},
      {"pressed on one, released on the other", One, Two, Qt::LeftButton, true, {}, {}},
      {"pressed off, released on one", Plain, One, Qt::LeftButton, true, {}, {}},
  };
  auto at = [&](TWhere w) { return w == One ? On(web) : w == Two ? On("two") : Off(); };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Activated.clear();
    Opener.Opened.clear();
    Label->setOpenExternalLinks(c.OpenExternal);
    Click(at(c.Press), at(c.Release), c.Button);
    EXPECT_EQ(Activated, c.Activated);
    EXPECT_EQ(Opener.Opened, c.Opened);
  }

  // Without links to the mouse nothing activates and no hand shows.
  Activated.clear();
  Label->setTextInteractionFlags(Qt::NoTextInteraction);
  Click(On(web), On(web), Qt::LeftButton);
  EXPECT_TRUE(Activated.empty());
  EXPECT_NE(Label->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WidgetTest, TheLabelsOwnEventsStayAsTheyAre) {
  // The control's API keeps its press-time anchor event for hrefs of its own.
  std::vector<std::string> clicks;
  Label->Vesket().OnAnchorClick = [&](TObject *, const std::string &a) { clicks.push_back(a); };
  Click(On("two"), On("two"), Qt::RightButton);
  EXPECT_EQ(clicks, std::vector<std::string>{"two"});
  EXPECT_TRUE(Activated.empty());
  // A TVesket used on its own still opens web links on a press.
  TWinControl form;
  TVesket bare;
  bare.SetParent(&form);
  bare.SetBounds(0, 0, 300, 40);
  TRecordingHost host(bare);
  bare.HTMLText().Add(R"(<A href="http://example.com/bare">bare</A>)");
  bare.MouseDown(mbRight, 0, 3, 5);
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"http://example.com/bare"});
}

// Every consumer of a mouse event (the widget's link activation, the
// keyboard focus a press moves, the label's own anchor events) reads one hit
// test: each event at a new point makes exactly one, whatever the flags.
TEST_F(WidgetTest, EachMouseEventMakesOneHitTest) {
  const QPoint one = On("http://example.com/one"), two = On("two"), off = Off();
  struct Case {
    const char *Name;
    Qt::TextInteractionFlags Flags;
    Qt::MouseButton Button;
  };
  const Case cases[] = {
      {"links by mouse, left", Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, Qt::LeftButton},
      {"links by mouse, right", Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, Qt::RightButton},
      {"selectable", Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse, Qt::LeftButton},
      {"links by keyboard only", Qt::LinksAccessibleByKeyboard | Qt::TextSelectableByMouse, Qt::LeftButton},
  };
  int shift = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Label->setTextInteractionFlags(c.Flags);
    for (const QPoint &target : {one, two, off}) {
      // Each event at a point no hit test has seen yet.
      const QPoint p = target + QPoint(++shift % 3, 0);
      const QPoint elsewhere = target == off ? one : off;
      auto count = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const unsigned long long before = HitTestCount();
        Send(type, at, button, buttons);
        return HitTestCount() - before;
      };
      EXPECT_EQ(count(QEvent::MouseMove, elsewhere + QPoint(3 + shift % 3, 0), Qt::NoButton, Qt::NoButton), 1u)
          << "move";
      EXPECT_EQ(count(QEvent::MouseButtonPress, p, c.Button, c.Button), 1u) << "press";
      EXPECT_EQ(count(QEvent::MouseButtonRelease, p, c.Button, Qt::NoButton), 0u) << "release where pressed";
      EXPECT_EQ(count(QEvent::MouseButtonPress, p, c.Button, c.Button), 0u) << "press again where the last was";
      EXPECT_LE(count(QEvent::MouseButtonRelease, elsewhere, c.Button, Qt::NoButton), 1u) << "release elsewhere";
    }
  }
  EXPECT_TRUE(Activated.size() >= 2u); // the left clicks on the links still activate them
}

TEST_F(WidgetTest, HoveringAcrossTwoLinksAndOff) {
  Send(QEvent::MouseMove, Off());
  Send(QEvent::MouseMove, On("http://example.com/one"));
  Send(QEvent::MouseMove, On("http://example.com/one") + QPoint(1, 0)); // within the same anchor
  Send(QEvent::MouseMove, On("two"));
  Send(QEvent::MouseMove, Off());
  EXPECT_EQ(Hovered, (std::vector<std::string>{"http://example.com/one", "two", ""}));
  // Leaving the widget from a link also reports leaving it.
  Send(QEvent::MouseMove, On("two"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Label, &leave);
  EXPECT_EQ(Hovered, (std::vector<std::string>{"http://example.com/one", "two", "", "two", ""}));
}

// The label repaints only the segment of a link it found under the mouse;
// the widget repaints every segment of the links whose hover look changed, so
// that a hover change onto and off a link broken over lines is one paint, and
// nothing else (the cursor change that comes with it repaints nothing).
TEST_F(WidgetTest, AHoverChangeOfALinkBrokenOverLinesIsOnePaint) {
  struct PaintSpy : QObject {
    int Paints = 0;
    QRegion Painted;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) {
        ++Paints;
        Painted += static_cast<QPaintEvent *>(e)->region();
      }
      return false;
    }
  } spy;
  Label->setText(R"(plain words <A href="long">a link long enough to break over two lines</A> after)");
  Label->setGeometry(10, 10, 200, 100);
  Label->Vesket().SetHover(true);
  Label->Vesket().SetHoverColor(clYellow);
  Settle();
  const std::vector<TRect> &segments = Label->anchors().at(0).Segments;
  ASSERT_GE(segments.size(), 2u);
  const TRect &end = segments.back();
  const QPoint last((end.Left + end.Right) / 2, (end.Top + end.Bottom) / 2);
  Label->installEventFilter(&spy);
  // The first time the lines are drawn under each look; from then on each
  // change is one paint that covers every segment.
  for (int round = 0; round < 3; ++round)
    for (const QPoint p : {last, Off()}) {
      spy.Paints = 0;
      spy.Painted = QRegion();
      Send(QEvent::MouseMove, p);
      Settle();
      if (round == 0)
        continue;
      EXPECT_EQ(spy.Paints, 1) << "round " << round;
      EXPECT_FALSE(spy.Painted.contains(Off())) << "the words before the link stay as they are";
      for (const TRect &segment : segments)
        EXPECT_TRUE(QRegion(QRect(QPoint(segment.Left, segment.Top), QPoint(segment.Right - 1, segment.Bottom - 1)))
                        .subtracted(spy.Painted)
                        .isEmpty());
    }
  Label->removeEventFilter(&spy);
}

TEST_F(WidgetTest, CursorAndToolTipAreTheWidgets) {
  Label->setCursor(Qt::CrossCursor);
  Send(QEvent::MouseMove, On("two"));
  EXPECT_EQ(Label->cursor().shape(), Qt::PointingHandCursor);
  Send(QEvent::MouseMove, Off());
  EXPECT_EQ(Label->cursor().shape(), Qt::CrossCursor);
  Label->unsetCursor();
  Send(QEvent::MouseMove, On("two"));
  Send(QEvent::MouseMove, Off());
  EXPECT_FALSE(Label->testAttribute(Qt::WA_SetCursor));

  Label->setToolTip("the tip");
  Label->Vesket().SetAnchorHint(true);
  auto tipAt = [&](QPoint p) {
    QHelpEvent help(QEvent::ToolTip, p, Label->mapToGlobal(p));
    QApplication::sendEvent(Label, &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(none)");
  };
  EXPECT_EQ(tipAt(Off()), "the tip");
  EXPECT_EQ(tipAt(On("two")), "two");
  Label->Vesket().SetAnchorHint(false);
  EXPECT_EQ(tipAt(On("two")), "the tip");
  Label->setToolTip(QString());
  tipAt(Off());
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit); // Qt hides a tool tip after a short delay
  loop.exec();
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(WidgetTest, TheFontIsTheWidgetsUnlessTheLabelWasGivenOne) {
  const TFont &font = Label->Vesket().Font();
  EXPECT_EQ(font.Name(), "Tahoma");
  EXPECT_EQ(font.Height(), -16);
  EXPECT_EQ(font.Style(), 0);

  // A widget without a font of its own takes the application's, and a change
  // of it asks the layout again.
  auto *layout = new QVBoxLayout(&Window);
  layout->addWidget(Label);
  Label->setFont(QFont());
  const QFont application = QApplication::font();
  QFont big("Tahoma");
  big.setPixelSize(30);
  big.setBold(true);
  Settle();
  const QSize before = layout->sizeHint();
  QApplication::setFont(big);
  Settle();
  EXPECT_EQ(font.Height(), -30);
  EXPECT_EQ(font.Style(), fsBold);
  EXPECT_GT(layout->sizeHint().height(), before.height());

  // A font set through the label's API stays.
  TFont own;
  own.SetName("Courier");
  own.SetHeight(-12);
  Label->Vesket().SetFont(own);
  QFont other("Tahoma");
  other.setPixelSize(20);
  Label->setFont(other);
  EXPECT_EQ(font.Name(), "Courier");
  EXPECT_EQ(font.Height(), -12);
  QApplication::setFont(application);
}

// Whether an image has a pixel close to colour, and the share of pixels that are exactly colour.
bool HasPixelNear(const QImage &image, const QRect &area, QColor colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) <
          60)
        return true;
    }
  return false;
}

double ShareOf(const QImage &image, const QRect &area, QColor colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += image.pixelColor(x, y).rgb() == colour.rgb();
  return double(n) / (area.width() * area.height());
}

TEST_F(WidgetTest, ColoursComeFromThePaletteAndNoBackgroundIsFilled) {
  const QColor window(0x20, 0x20, 0x28), text(0xF0, 0xE0, 0x40), link(0x40, 0xD0, 0xF0);
  const QColor grayText(0x90, 0x30, 0x90), grayLink(0x30, 0x90, 0x30);
  QPalette dark;
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
  dark.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0xFF));
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Link, link);
  dark.setColor(QPalette::Disabled, QPalette::WindowText, grayText);
  dark.setColor(QPalette::Disabled, QPalette::Link, grayLink);
  Window.setAutoFillBackground(true);
  Window.setPalette(dark);
  Settle();

  const int lineHeight = Label->MeasureCanvas().TextHeight("gh");
  const QPoint one = On("http://example.com/one");
  const QRect plainWord(0, 0, one.x() - 4, lineHeight);
  const QRect linkWord(one.x(), 0, 20, lineHeight);
  auto shot = [&] { return Label->grab().toImage(); };
  QImage image = shot();
  EXPECT_TRUE(HasPixelNear(image, plainWord, text));
  EXPECT_FALSE(HasPixelNear(image, plainWord, Qt::black));
  EXPECT_TRUE(HasPixelNear(image, linkWord, link));
  EXPECT_FALSE(HasPixelNear(image, linkWord, Qt::blue));
  // Below the text the window shows through.
  EXPECT_EQ(ShareOf(image, QRect(0, 2 * lineHeight, Label->width(), 20), window), 1.0);

  // Disabled: the Disabled group's colours; a change repaints.
  int paints = 0;
  struct Spy : QObject {
    int *Count;
    bool eventFilter(QObject *, QEvent *e) override {
      *Count += e->type() == QEvent::Paint;
      return false;
    }
  } spy;
  spy.Count = &paints;
  Label->installEventFilter(&spy);
  Label->setEnabled(false);
  Settle();
  EXPECT_GE(paints, 1);
  image = shot();
  EXPECT_TRUE(HasPixelNear(image, plainWord, grayText));
  EXPECT_FALSE(HasPixelNear(image, plainWord, text));
  EXPECT_TRUE(HasPixelNear(image, linkWord, grayLink));
  Label->setEnabled(true);
  paints = 0;
  QPalette other = dark;
  other.setColor(QPalette::WindowText, QColor(0xFF, 0x40, 0x40));
  Label->setPalette(other);
  Settle();
  EXPECT_GE(paints, 1);
  EXPECT_TRUE(HasPixelNear(shot(), plainWord, QColor(0xFF, 0x40, 0x40)));
  paints = 0;
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  ASSERT_NE(fusion, nullptr);
  Label->setStyle(fusion.get());
  Settle();
  EXPECT_GE(paints, 1);
  Label->setStyle(nullptr);
  Label->removeEventFilter(&spy);

  // A link colour and a filled background set through the label's API stay.
  Label->Vesket().SetURLColor(clRed);
  Label->Vesket().SetTransparent(false);
  Label->setPalette(dark);
  EXPECT_EQ(Label->Vesket().URLColor(), clRed);
  image = shot();
  EXPECT_TRUE(HasPixelNear(image, linkWord, Qt::red));
  EXPECT_EQ(ShareOf(image, QRect(0, 2 * lineHeight, Label->width(), 20), window), 0.0);
}

TEST(WidgetSizeTest, ALongLabelInALayoutShowsAllItsText) {
  std::string markup;
  for (int i = 0; i < 40; ++i)
    markup += "A <B>long</B> paragraph with <A href=\"x\">links</A> and words. ";
  markup += "Incomprehensibilities";
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *label = new VesketWidget(&window);
  QFont font("Tahoma");
  font.setPixelSize(13);
  label->setFont(font);
  label->setText(QString::fromStdString(markup));
  layout->addWidget(label);

  const QSize hint = label->sizeHint();
  const int x = label->MeasureCanvas().TextWidth("x");
  EXPECT_LE(hint.width(), 80 * x + 2);
  EXPECT_LT(hint.width(), label->Vesket().TextExtent(1 << 20).cx); // it wraps
  EXPECT_GT(hint.width(), hint.height());                          // into a wide shape
  EXPECT_EQ(label->heightForWidth(hint.width()), hint.height());

  // The minimum is the widest word, on one line's height.
  TCanvas &canvas = label->MeasureCanvas();
  canvas.Font().Assign(label->Vesket().Font());
  const QSize least = label->minimumSizeHint();
  EXPECT_EQ(least.width(), 2 + canvas.TextWidth("Incomprehensibilities"));
  EXPECT_EQ(least.height(), label->heightForWidth(1 << 20));

  window.show();
  Settle();
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_LE(label->width(), window.width());
  EXPECT_GE(label->width(), least.width());
}

TEST(WidgetPictureTest, QtResourcesAreDrawnWithoutSetup) {
  VesketWidget label;
  ASSERT_NE(PictureDecoder(), nullptr);
  label.resize(200, 60);
  label.setText(R"(<IMG src="qrc:/widget/pattern.bmp"><IMG src=":/widget/pattern.bmp">)"
                R"(<IMG src=":/widget/missing.bmp"><IMG src="qrc:///widget/notpicture.bmp">)");
  const QImage image = label.grab().toImage();
  TWebPictureCache &cache = label.Vesket().PictureCache();
  ASSERT_EQ(cache.Count(), 4);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(cache.GetPicture(i).GetEmpty());
    EXPECT_EQ(cache.GetPicture(i).GetWidth(), 16);
    // Red left half, blue right half, from the pen one pixel inside.
    const int left = 1 + 16 * i;
    EXPECT_EQ(image.pixelColor(left + 3, 8), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(left + 12, 8), QColor(Qt::blue));
  }
  // A missing resource and one that cannot be decoded take no room, as files do.
  EXPECT_TRUE(cache.GetPicture(2).GetEmpty());
  EXPECT_TRUE(cache.GetPicture(3).GetEmpty());
  EXPECT_EQ(label.Vesket().TextExtent(1000).cx, 32);
}

} // namespace
