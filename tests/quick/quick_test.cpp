// The QML module Vesket as a QML application meets it: scenes loaded by a QML
// engine from the module in the build tree (VESKET_QML_DIR), shown in a
// window on the offscreen platform with the software scene graph, driven by
// real mouse and key events through the window, and read back from the
// window's pixels. Nothing of Vesket is linked here: the item is reached
// through its properties, signals and methods, as QML reaches it.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The scene's item is named "label"; anything else the scene needs stands
// around it. The font is fixed so that sizes do not move with the machine's
// default font (DejaVu Sans: fonts-dejavu-core).
class Scene {
public:
  explicit Scene(const QByteArray &body, QSize size = {400, 200}, bool show = true) {
    engine.addImportPath(QStringLiteral(VESKET_QML_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vesket\nItem {\n id: root\n" + body + "\n}\n", QUrl("qrc:/scene.qml"));
    root.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
      ADD_FAILURE() << component.errorString().toStdString();
      return;
    }
    root->setSize(size);
    root->setParentItem(window.contentItem());
    window.resize(size);
    if (show) {
      window.show();
      if (!QTest::qWaitForWindowExposed(&window))
        ADD_FAILURE() << "the window was not exposed";
    }
    label = root->findChild<QQuickItem *>("label");
    if (!label)
      ADD_FAILURE() << "the scene has no item named label";
  }

  QImage Grab() { return window.grabWindow().convertToFormat(QImage::Format_RGB32); }

  // The window point of a point of an item.
  QPoint At(QQuickItem *item, QPointF p) const { return item->mapToScene(p).toPoint(); }

  QVariant Get(const char *name) const { return label->property(name); }
  void Set(const char *name, const QVariant &value) { ASSERT_TRUE(label->setProperty(name, value)) << name; }

  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> root;
  QQuickItem *label = nullptr;
};

using Pixel = std::function<bool(QColor)>;

bool Blue(QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }
bool Green(QColor c) { return c.green() > 120 && c.red() < 80 && c.blue() < 80; }
bool Red(QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// The first pixel, row by row, inside area, that is of the kind.
std::optional<QPoint> Find(const QImage &image, const Pixel &kind, QRect area = {}) {
  if (area.isNull())
    area = image.rect();
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (kind(image.pixelColor(x, y)))
        return QPoint(x, y);
  return std::nullopt;
}

int Count(const QImage &image, const Pixel &kind, QRect area = {}) {
  if (area.isNull())
    area = image.rect();
  area &= image.rect();
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += kind(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

const QByteArray OneLink = R"(
  VesketText {
    objectName: "label"
    x: 10; y: 20
    font.family: "DejaVu Sans"; font.pixelSize: 16
    text: 'Plain <B>bold</B> text and <A href="app:one">a link</A> here'
  })";

// A point inside the link's text, in window coordinates, found by its colour.
QPoint LinkPoint(Scene &scene, const Pixel &kind = Blue) {
  const std::optional<QPoint> p = Find(scene.Grab(), kind);
  EXPECT_TRUE(p.has_value()) << "no link-coloured pixel";
  return p.value_or(QPoint(-1, -1));
}

// Drawing ------------------------------------------------------------------------

// The text in the palette's window text and the link in its link colour, or
// in color and linkColor where the scene sets them, or in the item's own
// palette; all inside the item's rectangle.
TEST(QuickItem, DrawsTextAndLinksInTheirColours) {
  struct Case {
    const char *Name;
    QByteArray Extra;
    Pixel Text, Link;
  } cases[] = {
      {"palette of the application", "", Dark, Blue},
      {"color and linkColor", "color: '#e00000'; linkColor: '#00b000'", Red, Green},
      {"the item's palette", "palette.windowText: '#00b000'; palette.link: '#e00000'", Green, Red},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray body = OneLink;
    body.replace("objectName: \"label\"", "objectName: \"label\"; " + c.Extra);
    Scene scene(body);
    ASSERT_TRUE(scene.label);
    const QImage image = scene.Grab();
    const QRect item = QRectF(scene.label->mapToScene(QPointF(0, 0)), scene.label->size()).toAlignedRect();
    ASSERT_GT(item.width(), 50);
    const std::optional<QPoint> text = Find(image, c.Text);
    const std::optional<QPoint> link = Find(image, c.Link);
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(item.contains(*text)) << text->x() << "," << text->y();
    EXPECT_TRUE(item.contains(*link)) << link->x() << "," << link->y();
    // The plain words come first, the link last.
    EXPECT_LT(text->x(), item.left() + item.width() / 4);
    EXPECT_GT(link->x(), item.left() + item.width() / 2);
    // Nothing is drawn outside the item (no background of its own either).
    EXPECT_EQ(Count(image, c.Text, QRect(0, 0, image.width(), item.top())), 0);
    EXPECT_EQ(Count(image, c.Link, QRect(0, item.bottom() + 1, image.width(), image.height())), 0);
    EXPECT_EQ(image.pixelColor(item.right() - 1, item.bottom() - 1), image.pixelColor(image.width() - 1, 0));
  }
}

// A window grabbed before it is shown (or never shown) draws the item too.
TEST(QuickItem, DrawsInAWindowNotShown) {
  Scene scene(OneLink, {400, 200}, false);
  ASSERT_TRUE(scene.label);
  ASSERT_FALSE(scene.window.isExposed());
  const QImage image = scene.Grab();
  EXPECT_GT(Count(image, Blue), 10);
  EXPECT_GT(Count(image, Dark), 20);
  // Shown, grabbed at once, before any frame.
  Scene shown(OneLink, {400, 200}, false);
  shown.window.show();
  const QImage early = shown.Grab();
  EXPECT_GT(Count(early, Blue), 10);
  EXPECT_GT(Count(early, Dark), 20);
}

TEST(QuickItem, ColorChangesRedrawTheText) {
  Scene scene(OneLink);
  ASSERT_TRUE(scene.label);
  EXPECT_EQ(Count(scene.Grab(), Red), 0);
  scene.Set("color", QColor("#e00000"));
  EXPECT_GT(Count(scene.Grab(), Red), 20);
  scene.Set("linkColor", QColor("#00b000"));
  EXPECT_GT(Count(scene.Grab(), Green), 10);
  EXPECT_EQ(Count(scene.Grab(), Blue), 0);
  // The palette an item above sets reaches the item, and a link colour it was
  // given stays.
  QObject *rootPalette = qvariant_cast<QObject *>(scene.root->property("palette"));
  ASSERT_TRUE(rootPalette);
  ASSERT_TRUE(rootPalette->setProperty("windowText", QColor("#0000e0")));
  EXPECT_GT(Count(scene.Grab(), Green), 10);
  // Reset: the palette's colours again.
  QMetaProperty color = scene.label->metaObject()->property(scene.label->metaObject()->indexOfProperty("color"));
  ASSERT_TRUE(color.reset(scene.label));
  EXPECT_EQ(Count(scene.Grab(), Red), 0);
  EXPECT_GT(Count(scene.Grab(), Blue), 40) << "the text is not drawn in the inherited window text colour";
  EXPECT_EQ(scene.Get("color").value<QColor>(), QColor("#0000e0"));
}

TEST(QuickItem, PicturesFromQtResources) {
  Scene scene(R"(
    VesketText { objectName: "label"; text: '<IMG src="qrc:/quicktest/pattern.bmp"><IMG src=":/quicktest/pattern.bmp">' })");
  ASSERT_TRUE(scene.label);
  const QImage image = scene.Grab();
  // Each picture: red left half, blue right half, from the pen one pixel inside.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int left = 1 + 16 * i;
    EXPECT_EQ(image.pixelColor(left + 3, 8), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(left + 12, 8), QColor(Qt::blue));
  }
}

// The label's timers run on the item: blinking text comes and goes.
TEST(QuickItem, BlinkingTextBlinks) {
  Scene scene(R"(
    VesketText { objectName: "label"; text: 'Still <FONT color="clRed"><BLINK>blinking</BLINK></FONT>' })");
  ASSERT_TRUE(scene.label);
  ASSERT_GT(Count(scene.Grab(), Red), 10);
  bool gone = false, back = false;
  QElapsedTimer waited;
  waited.start();
  while (!back && waited.elapsed() < 5000) {
    QTest::qWait(50);
    const int red = Count(scene.Grab(), Red);
    gone = gone || red == 0;
    back = gone && red > 10;
  }
  EXPECT_TRUE(gone) << "the blinking text never disappeared";
  EXPECT_TRUE(back) << "the blinking text never came back";
  EXPECT_GT(Count(scene.Grab(), Dark), 10) << "the text that does not blink stays";
}

// Size ---------------------------------------------------------------------------

TEST(QuickItem, ImplicitSizeFollowsTheWidthWhenWrapping) {
  Scene scene(R"(
    VesketText {
      objectName: "label"
      font.family: "DejaVu Sans"; font.pixelSize: 14
      text: 'one two three four five six seven eight nine ten eleven twelve'
    })");
  ASSERT_TRUE(scene.label);
  const qreal natural = scene.label->implicitWidth();
  const qreal oneLine = scene.label->implicitHeight();
  ASSERT_GT(natural, 100);
  ASSERT_GT(oneLine, 10);
  // Without a width of its own the item takes its implicit size.
  EXPECT_EQ(scene.label->width(), natural);
  EXPECT_EQ(scene.label->height(), oneLine);

  // NoWrap (the default): a narrow width changes nothing.
  scene.label->setWidth(natural / 3);
  EXPECT_EQ(scene.label->implicitHeight(), oneLine);
  EXPECT_EQ(scene.label->implicitWidth(), natural);

  scene.Set("wrapMode", 4); // Text.Wrap: wraps at words
  EXPECT_EQ(scene.Get("wrapMode").toInt(), 1);
  const qreal third = scene.label->implicitHeight();
  EXPECT_GE(third, 3 * oneLine - 2);
  EXPECT_EQ(scene.label->implicitWidth(), natural) << "implicitWidth is the unwrapped width whatever the width";
  scene.label->setWidth(natural / 2 + 10);
  const qreal half = scene.label->implicitHeight();
  EXPECT_LT(half, third);
  EXPECT_GE(half, 2 * oneLine - 2);
  scene.label->setWidth(natural);
  EXPECT_EQ(scene.label->implicitHeight(), oneLine);
  scene.label->setWidth(2 * natural);
  EXPECT_EQ(scene.label->implicitHeight(), oneLine);

  // A bigger font, a bigger text; a new text, a new size.
  scene.label->setWidth(natural / 2 + 10);
  QFont font = scene.Get("font").value<QFont>();
  font.setPixelSize(28);
  scene.Set("font", font);
  EXPECT_GT(scene.label->implicitWidth(), 1.6 * natural);
  EXPECT_GT(scene.label->implicitHeight(), 2 * half);
  scene.Set("text", "short");
  EXPECT_LT(scene.label->implicitWidth(), natural / 2);
}

TEST(QuickItem, WrappedTextIsDrawnOnMoreLines) {
  Scene scene(R"(
    VesketText {
      objectName: "label"; width: 120; wrapMode: VesketText.WordWrap
      font.family: "DejaVu Sans"; font.pixelSize: 14
      text: 'one two three four five six seven eight nine ten eleven twelve'
    })");
  ASSERT_TRUE(scene.label);
  const QImage image = scene.Grab();
  // Ink on the lowest line and none right of the width.
  const int h = static_cast<int>(scene.label->height());
  EXPECT_GT(h, 40);
  EXPECT_GT(Count(image, Dark, QRect(0, h - h / 4, 120, h / 4)), 5);
  EXPECT_EQ(Count(image, Dark, QRect(121, 0, 200, 200)), 0);
}

// The mouse ----------------------------------------------------------------------

TEST(QuickItem, HoverShowsTheLinkAndTheHand) {
  Scene scene(OneLink);
  ASSERT_TRUE(scene.label);
  QSignalSpy hovered(scene.label, SIGNAL(linkHovered(QString)));
  const QPoint link = LinkPoint(scene);
  const std::optional<QPoint> plain = Find(scene.Grab(), Dark);
  ASSERT_TRUE(plain.has_value());

  QTest::mouseMove(&scene.window, *plain);
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "");
  EXPECT_NE(scene.label->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&scene.window, link);
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "app:one");
  EXPECT_EQ(scene.label->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&scene.window, link + QPoint(1, 0));
  QTest::mouseMove(&scene.window, *plain);
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "");
  EXPECT_NE(scene.label->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&scene.window, link);
  QTest::mouseMove(&scene.window, QPoint(395, 195)); // off the item
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "");
  // Each change once: onto the link, off it, onto it, off the item.
  ASSERT_EQ(hovered.count(), 4);
  EXPECT_EQ(hovered[0][0].toString(), "app:one");
  EXPECT_EQ(hovered[1][0].toString(), "");
  EXPECT_EQ(hovered[2][0].toString(), "app:one");
  EXPECT_EQ(hovered[3][0].toString(), "");
}

TEST(QuickItem, HoverLookRecoloursTheHoveredLink) {
  QByteArray body = OneLink;
  body.replace("objectName: \"label\"",
               "objectName: \"label\"; hover: true; hoverFontColor: '#e00000'; hoverColor: '#00b000'");
  Scene scene(body);
  ASSERT_TRUE(scene.label);
  const QPoint link = LinkPoint(scene);
  EXPECT_EQ(Count(scene.Grab(), Red), 0);
  EXPECT_EQ(Count(scene.Grab(), Green), 0);
  QTest::mouseMove(&scene.window, link);
  const QImage hovered = scene.Grab();
  EXPECT_GT(Count(hovered, Red), 10);
  EXPECT_EQ(Count(hovered, Blue), 0);
  // The hovered link's background, and only around the link.
  const std::optional<QPoint> background = Find(hovered, Green);
  ASSERT_TRUE(background.has_value());
  EXPECT_GT(background->x(), link.x() - 60);
  EXPECT_LT(std::abs(background->y() - link.y()), 30);
  QTest::mouseMove(&scene.window, QPoint(395, 195));
  EXPECT_EQ(Count(scene.Grab(), Red), 0);
  EXPECT_EQ(Count(scene.Grab(), Green), 0);
}

TEST(QuickItem, ClickActivatesTheLinkPressedAndReleasedOn) {
  Scene scene(R"(
    property int below: 0
    MouseArea { anchors.fill: parent; onClicked: root.below++ }
    )" + OneLink);
  ASSERT_TRUE(scene.label);
  QSignalSpy activated(scene.label, SIGNAL(linkActivated(QString)));
  const QPoint link = LinkPoint(scene);

  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, link);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toString(), "app:one");
  EXPECT_EQ(scene.root->property("below").toInt(), 0) << "the click on the link reached the item below";

  // Pressed on the link, released off it: nothing.
  QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, link);
  QTest::mouseMove(&scene.window, QPoint(5, 5));
  QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(activated.count(), 1);
  // The right button: nothing.
  QTest::mouseClick(&scene.window, Qt::RightButton, Qt::NoModifier, link);
  EXPECT_EQ(activated.count(), 1);

  // Off the links the click belongs to the items below.
  const std::optional<QPoint> plain = Find(scene.Grab(), Dark);
  ASSERT_TRUE(plain.has_value());
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, *plain);
  EXPECT_EQ(activated.count(), 1);
  EXPECT_EQ(scene.root->property("below").toInt(), 1);
}

// Deletes the item that sent the signal once the event is over, as QML's
// destroy() does (Qt Quick delivers the rest of the event to the item).
class ItemDestroyer : public QObject {
  Q_OBJECT
public slots:
  void destroy() { sender()->deleteLater(); }
};

// A handler of linkActivated may replace the text or destroy the item.
TEST(QuickItem, LinkActivatedMayChangeTheTextOrDestroyTheItem) {
  Scene scene(R"(
    VesketText {
      objectName: "label"; font.family: "DejaVu Sans"; font.pixelSize: 16
      text: 'Go <A href="app:next">next</A>'
      onLinkActivated: (link) => text = 'Now <A href="app:last">the last</A>, a longer text than before'
    })");
  ASSERT_TRUE(scene.label);
  const qreal before = scene.label->implicitWidth();
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, LinkPoint(scene));
  EXPECT_EQ(scene.Get("plainText").toString(), "Now the last, a longer text than before");
  EXPECT_GT(scene.label->implicitWidth(), before);
  EXPECT_GT(Count(scene.Grab(), Blue), 10);

  // Destroyed by its handler, as QML destroys items: after the signal.
  QPointer<QQuickItem> label = scene.label;
  scene.Set("text", R"(Bye <A href="app:bye">bye</A>)");
  ItemDestroyer destroyer;
  ASSERT_TRUE(QObject::connect(scene.label, SIGNAL(linkActivated(QString)), &destroyer, SLOT(destroy())));
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, LinkPoint(scene));
  QTest::qWait(20);
  EXPECT_TRUE(label.isNull());
  scene.label = nullptr;
  QTest::mouseMove(&scene.window, QPoint(5, 5));
  EXPECT_EQ(Count(scene.Grab(), Blue), 0);
}

TEST(QuickItem, LinkAtNamesTheLinkUnderAPoint) {
  Scene scene(OneLink);
  ASSERT_TRUE(scene.label);
  const QPointF link = scene.label->mapFromScene(LinkPoint(scene));
  QString href;
  ASSERT_TRUE(QMetaObject::invokeMethod(scene.label, "linkAt", Q_RETURN_ARG(QString, href), Q_ARG(qreal, link.x()),
                                        Q_ARG(qreal, link.y())));
  EXPECT_EQ(href, "app:one");
  ASSERT_TRUE(QMetaObject::invokeMethod(scene.label, "linkAt", Q_RETURN_ARG(QString, href), Q_ARG(qreal, 2.0),
                                        Q_ARG(qreal, 2.0)));
  EXPECT_EQ(href, "");
}

TEST(QuickItem, DisabledItemTakesNoMouseAndUsesTheDisabledColours) {
  QByteArray body = OneLink;
  body.replace("objectName: \"label\"",
               "objectName: \"label\"; enabled: false; palette.disabled.link: '#00b000'; palette.link: '#e00000'");
  Scene scene(body);
  ASSERT_TRUE(scene.label);
  QSignalSpy activated(scene.label, SIGNAL(linkActivated(QString)));
  const QPoint link = LinkPoint(scene, Green);
  EXPECT_EQ(Count(scene.Grab(), Red), 0);
  QTest::mouseMove(&scene.window, link);
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, link);
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "");
  EXPECT_EQ(activated.count(), 0);
  // Enabled again: the active colour, and the link works.
  scene.label->setEnabled(true);
  EXPECT_GT(Count(scene.Grab(), Red), 10);
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, link);
  EXPECT_EQ(activated.count(), 1);
  // Disabled under the mouse: the link is no longer hovered.
  QTest::mouseMove(&scene.window, link + QPoint(1, 0));
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "app:one");
  scene.label->setEnabled(false);
  EXPECT_EQ(scene.Get("hoveredLink").toString(), "");
  EXPECT_NE(scene.label->cursor().shape(), Qt::PointingHandCursor);
}

// Links open only when asked to, and only those a desktop opens.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> Opened;
public slots:
  void open(const QUrl &url) { Opened.push_back(url); }
};

TEST(QuickItem, OpenExternalLinks) {
  UrlRecorder recorder;
  for (const char *scheme : {"https", "file"})
    QDesktopServices::setUrlHandler(scheme, &recorder, "open");
  Scene scene(R"(
    VesketText {
      objectName: "label"; font.family: "DejaVu Sans"; font.pixelSize: 16
      text: '<A href="https://example.com/page">web</A> <A href="app:x">app</A>'
    })");
  ASSERT_TRUE(scene.label);
  QSignalSpy activated(scene.label, SIGNAL(linkActivated(QString)));
  const QImage image = scene.Grab();
  const std::optional<QPoint> web = Find(image, Blue);
  const std::optional<QPoint> app = Find(image, Blue, QRect(web->x() + 40, 0, 400, 200));
  ASSERT_TRUE(web && app);
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, *web);
  EXPECT_EQ(activated.count(), 1);
  EXPECT_TRUE(recorder.Opened.empty()) << "opened without openExternalLinks";
  scene.Set("openExternalLinks", true);
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, *web);
  QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, *app);
  EXPECT_EQ(activated.count(), 3);
  ASSERT_EQ(recorder.Opened.size(), 1);
  EXPECT_EQ(recorder.Opened[0], QUrl("https://example.com/page"));
  for (const char *scheme : {"https", "file"})
    QDesktopServices::unsetUrlHandler(scheme);
}

// The keyboard -------------------------------------------------------------------

TEST(QuickItem, TabMovesThroughTheLinksAndReturnActivates) {
  Scene scene(R"(
    Item { objectName: "before"; activeFocusOnTab: true; focus: true; width: 10; height: 10 }
    VesketText {
      objectName: "label"; y: 20
      text: 'Go <A href="app:one">one</A>, <A href="app:two">two</A> or nowhere.'
    }
    Item { objectName: "after"; activeFocusOnTab: true; width: 10; height: 10; y: 100 })");
  ASSERT_TRUE(scene.label);
  auto *before = scene.root->findChild<QQuickItem *>("before");
  auto *after = scene.root->findChild<QQuickItem *>("after");
  ASSERT_TRUE(before && after);
  before->forceActiveFocus();
  ASSERT_TRUE(before->hasActiveFocus());
  QSignalSpy activated(scene.label, SIGNAL(linkActivated(QString)));
  const QImage unfocused = scene.Grab();

  QTest::keyClick(&scene.window, Qt::Key_Tab);
  ASSERT_TRUE(scene.label->hasActiveFocus());
  EXPECT_NE(scene.Grab(), unfocused) << "the focused link is not framed";
  QTest::keyClick(&scene.window, Qt::Key_Return);
  QTest::keyClick(&scene.window, Qt::Key_Tab);
  EXPECT_TRUE(scene.label->hasActiveFocus());
  QTest::keyClick(&scene.window, Qt::Key_Space);
  QTest::keyClick(&scene.window, Qt::Key_Tab);
  EXPECT_TRUE(after->hasActiveFocus()) << "Tab after the last link leaves the item";
  QTest::keyClick(&scene.window, Qt::Key_Backtab);
  EXPECT_TRUE(scene.label->hasActiveFocus());
  QTest::keyClick(&scene.window, Qt::Key_Enter);
  ASSERT_EQ(activated.count(), 3);
  EXPECT_EQ(activated[0][0].toString(), "app:one");
  EXPECT_EQ(activated[1][0].toString(), "app:two");
  EXPECT_EQ(activated[2][0].toString(), "app:two") << "Shift+Tab from after the item comes to its last link";
  QTest::keyClick(&scene.window, Qt::Key_Backtab);
  QTest::keyClick(&scene.window, Qt::Key_Backtab);
  EXPECT_TRUE(before->hasActiveFocus());
  EXPECT_EQ(scene.Grab(), unfocused);
}

TEST(QuickItem, TextWithoutLinksTakesNoTabFocus) {
  Scene scene(R"(
    Item { objectName: "before"; activeFocusOnTab: true; width: 10; height: 10 }
    VesketText { objectName: "label"; y: 20; text: 'No <B>links</B> here.' }
    Item { objectName: "after"; activeFocusOnTab: true; width: 10; height: 10; y: 100 })");
  ASSERT_TRUE(scene.label);
  scene.root->findChild<QQuickItem *>("before")->forceActiveFocus();
  QTest::keyClick(&scene.window, Qt::Key_Tab);
  EXPECT_TRUE(scene.root->findChild<QQuickItem *>("after")->hasActiveFocus());
  // A link added later makes it a stop.
  scene.Set("text", R"(Now <A href="app:x">a link</A>.)");
  EXPECT_EQ(scene.Get("linkCount").toInt(), 1);
  EXPECT_TRUE(scene.label->activeFocusOnTab());
  scene.root->findChild<QQuickItem *>("before")->forceActiveFocus();
  QTest::keyClick(&scene.window, Qt::Key_Tab);
  EXPECT_TRUE(scene.label->hasActiveFocus());
}

// Accessibility ------------------------------------------------------------------

QAccessibleInterface *FindIn(QAccessibleInterface *node, QObject *object, int depth = 0) {
  if (!node || depth > 20)
    return nullptr;
  if (node->object() == object)
    return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (QAccessibleInterface *found = FindIn(node->child(i), object, depth + 1))
      return found;
  return nullptr;
}

TEST(QuickItem, ScreenReadersReadTheTextAndPressTheLinks) {
  Scene scene(R"(
    VesketText {
      objectName: "label"; font.family: "DejaVu Sans"; font.pixelSize: 16
      text: 'Read <A href="app:one">the first</A> and <A href="app:two">the second</A> &amp; stop.'
    })");
  ASSERT_TRUE(scene.label);
  // The item is part of its window's tree.
  QAccessibleInterface *label = FindIn(QAccessible::queryAccessibleInterface(&scene.window), scene.label);
  ASSERT_TRUE(label) << "the item is not in the window's accessibility tree";
  EXPECT_EQ(label->role(), QAccessible::StaticText);
  EXPECT_EQ(label->text(QAccessible::Name), "Read the first and the second & stop.");
  ASSERT_TRUE(label->textInterface());
  EXPECT_EQ(label->textInterface()->characterCount(), label->text(QAccessible::Name).size());
  ASSERT_EQ(label->childCount(), 2);
  QAccessibleInterface *second = label->child(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), QAccessible::Link);
  EXPECT_EQ(second->text(QAccessible::Name), "the second");
  EXPECT_EQ(second->text(QAccessible::Description), "app:two");
  EXPECT_EQ(second->parent(), label);
  EXPECT_EQ(label->indexOfChild(second), 1);
  // Its rectangle holds the link's pixels.
  const QRect onScreen = second->rect();
  const QPoint origin = scene.window.mapToGlobal(QPoint(0, 0));
  const QRect inWindow = onScreen.translated(-origin);
  EXPECT_GT(Count(scene.Grab(), Blue, inWindow), 10);
  EXPECT_EQ(label->childAt(onScreen.center().x(), onScreen.center().y()), second);

  QSignalSpy activated(scene.label, SIGNAL(linkActivated(QString)));
  ASSERT_TRUE(second->actionInterface());
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toString(), "app:two");

  scene.Set("text", "Nothing <B>else</B>.");
  EXPECT_EQ(label->text(QAccessible::Name), "Nothing else.");
  EXPECT_EQ(label->childCount(), 0);

  // A name given in QML wins over the text.
  Scene named(R"(VesketText { objectName: "label"; text: "<B>Hi</B>"; Accessible.name: "Greeting" })");
  ASSERT_TRUE(named.label);
  QAccessibleInterface *greeting = QAccessible::queryAccessibleInterface(named.label);
  ASSERT_TRUE(greeting);
  EXPECT_EQ(greeting->text(QAccessible::Name), "Greeting");
}

// A screen reader finds where each character stands, and the lines, from the
// layout the links come from: a character's rectangle leads back to it, lies
// where its pixels are drawn (inside its link's rectangle, for the link's),
// and the lines are the item's wrapped lines.
TEST(QuickItem, ScreenReadersFindTheCharactersAndTheLines) {
  Scene scene(R"(
    VesketText {
      objectName: "label"; x: 30; y: 40; width: 160; wrapMode: VesketText.WordWrap
      font.family: "DejaVu Sans"; font.pixelSize: 16
      text: 'alpha beta <A href="app:one">gamma delta</A> epsilon zeta eta theta'
    })");
  ASSERT_TRUE(scene.label);
  QAccessibleInterface *label = FindIn(QAccessible::queryAccessibleInterface(&scene.window), scene.label);
  ASSERT_TRUE(label);
  QAccessibleTextInterface *text = label->textInterface();
  ASSERT_TRUE(text);
  const QString plain = label->text(QAccessible::Name);
  ASSERT_EQ(plain, "alpha beta gamma delta epsilon zeta eta theta");
  ASSERT_EQ(label->childCount(), 1);
  const QRect link = label->child(0)->rect();
  const QPoint origin = scene.window.mapToGlobal(QPoint(0, 0));
  const QImage image = scene.Grab();
  const int linkStart = static_cast<int>(plain.indexOf("gamma")), linkEnd = linkStart + 11;
  int lines = 1;
  QRect previous;
  for (int i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect r = text->characterRect(i);
    if (plain[i].isSpace())
      continue;
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(label->rect().contains(r)) << "outside the item";
    EXPECT_EQ(text->offsetAtPoint(r.center()), i);
    if (i >= linkStart && i < linkEnd) {
      EXPECT_TRUE(link.adjusted(-1, -1, 1, 1).contains(r)) << "outside its link";
      EXPECT_GT(Count(image, Blue, r.translated(-origin)), 0) << "no link pixels where the character is";
    }
    if (!previous.isNull() && r.top() > previous.top()) {
      ++lines;
      int start = -1, end = -1;
      text->textAtOffset(i, QAccessible::LineBoundary, &start, &end);
      EXPECT_EQ(start, i); // a line starts here
    }
    previous = r;
  }
  EXPECT_GE(lines, 3);
  int start = -1, end = -1;
  const QString first = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  EXPECT_TRUE(first.startsWith("alpha"));
  const QString second = text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end);
  EXPECT_EQ(start, first.size());
  EXPECT_EQ(second, plain.mid(start, end - start));
  // Off the text: no character.
  EXPECT_EQ(text->offsetAtPoint(label->rect().bottomRight() + QPoint(40, 40)), -1);

  // A new text is found where it is drawn.
  scene.Set("text", "<B>bold</B> words");
  EXPECT_EQ(label->text(QAccessible::Name), "bold words");
  const QRect b = text->characterRect(0);
  ASSERT_FALSE(b.isEmpty());
  EXPECT_EQ(text->offsetAtPoint(b.center()), 0);
  EXPECT_EQ(text->offsetAtPoint(text->characterRect(5).center()), 5);
}

// Device pixel ratio -------------------------------------------------------------

// The text is drawn for the device's pixels, not scaled up from an image of
// the logical size, where every 2x2 block of pixels would be one colour. The
// ratio is chosen when the application starts (QT_SCALE_FACTOR), so the test
// runs itself again with a ratio of 2.
TEST(QuickItem, DrawsAtTheDevicePixelRatio) {
  if (!qEnvironmentVariableIsSet("VESKET_QUICK_DPR_RUN")) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VESKET_QUICK_DPR_RUN", "1");
    env.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QuickItem.DrawsAtTheDevicePixelRatio"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return;
  }
  Scene scene(OneLink);
  ASSERT_TRUE(scene.label);
  const qreal dpr = scene.window.effectiveDevicePixelRatio();
  ASSERT_EQ(dpr, 2.0);
  const QImage image = scene.Grab();
  EXPECT_EQ(image.width(), 800);
  const std::optional<QPoint> link = Find(image, Blue);
  ASSERT_TRUE(link.has_value());
  int mixed = 0;
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb a = image.pixel(x, y);
      if (a != image.pixel(x + 1, y) || a != image.pixel(x, y + 1) || a != image.pixel(x + 1, y + 1))
        ++mixed;
    }
  EXPECT_GT(mixed, 50) << "the drawing is scaled up, not drawn for the device's pixels";
}

} // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // An application without widgets, as QML applications are; offscreen with
  // the software scene graph unless the caller chose otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

#include "quick_test.moc"
