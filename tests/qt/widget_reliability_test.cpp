// What a Qt program may do with the widget and what it may not get: a slot on
// linkActivated that deletes the widget, whatever activated the link; the
// accessible Press action where the label takes no interaction; which hrefs
// open.

#include "vesket/platform/links.h"
#include "vesket/widgets/vesket_widget.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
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

// A shown window with one label of one link, opening links when activated.
class ReliabilityWindow : public ::testing::Test {
public:
  void SetUp() override {
    Window.resize(300, 100);
    Label->setGeometry(0, 0, 300, 100);
    Label->setOpenExternalLinks(true);
    SetHref("http://example.com/x");
    Window.show();
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
  }
  void SetHref(const std::string &href) {
    Label->setText(QString::fromStdString(R"(<A href=")" + href + R"(">link</A>)"));
  }
  // A point on the link, found with the widget's own hit test.
  QPoint OnLink() const {
    for (int x = 0; x < Label->width(); ++x)
      for (int y = 0; y < Label->height(); y += 2)
        if (Label->anchorAt({x, y}) >= 0)
          return {x + 2, y + 2};
    ADD_FAILURE() << "no link on the label";
    return {};
  }
  QAccessibleActionInterface *LinkActions() const {
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(Label.data());
    QAccessibleInterface *link = label ? label->child(0) : nullptr;
    return link ? link->actionInterface() : nullptr;
  }

  RecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  QWidget Window;
  QPointer<VesketWidget> Label = new VesketWidget(&Window);
};

// Each way of activating a link, with a slot that deletes the label: the
// signal arrives once and nothing reads the label afterwards (the sanitizer
// build reports any read).
TEST_F(ReliabilityWindow, ASlotOnLinkActivatedMayDeleteTheWidget) {
  const std::vector<std::pair<const char *, std::function<void(ReliabilityWindow &)>>> ways = {
      {"Return", [](ReliabilityWindow &w) { QTest::keyClick(w.Label.data(), Qt::Key_Return); }},
      {"Space", [](ReliabilityWindow &w) { QTest::keyClick(w.Label.data(), Qt::Key_Space); }},
      {"Press action",
       [](ReliabilityWindow &w) {
         QAccessibleActionInterface *actions = w.LinkActions();
         ASSERT_NE(actions, nullptr);
         actions->doAction(QAccessibleActionInterface::pressAction());
       }},
      {"left click", [](ReliabilityWindow &w) { QTest::mouseClick(w.Label.data(), Qt::LeftButton, {}, w.OnLink()); }},
  };
  for (const auto &[name, activate] : ways) {
    SCOPED_TRACE(name);
    if (!Label) {
      Label = new VesketWidget(&Window);
      Label->setGeometry(0, 0, 300, 100);
      Label->setOpenExternalLinks(true);
      SetHref("http://example.com/x");
      Label->show();
    }
    Label->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Label->hasFocus());
    int activated = 0;
    QObject::connect(Label.data(), &VesketWidget::linkActivated, [&](const QString &) {
      ++activated;
      delete Label.data();
    });
    activate(*this);
    QApplication::processEvents();
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(Label.isNull());
  }
  // The links were never opened: the widget was gone before it could.
  EXPECT_TRUE(Opener.Opened.empty());
}

// The Press action does what a click does only where a click would: not on a
// disabled label, nor on one whose links take no interaction.
TEST_F(ReliabilityWindow, ThePressActionIsIgnoredWhereTheLabelTakesNoInteraction) {
  struct Case {
    const char *Name;
    bool Enabled;
    Qt::TextInteractionFlags Flags;
    int Activations;
  };
  const Case cases[] = {
      {"enabled", true, Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, 1},
      {"keyboard links only", true, Qt::LinksAccessibleByKeyboard, 1},
      {"disabled", false, Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, 0},
      {"no text interaction", true, Qt::NoTextInteraction, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Label->setEnabled(c.Enabled);
    Label->setTextInteractionFlags(c.Flags);
    Opener.Opened.clear();
    int activated = 0;
    const auto connection = QObject::connect(Label.data(), &VesketWidget::linkActivated, [&] { ++activated; });
    QAccessibleActionInterface *actions = LinkActions();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QObject::disconnect(connection);
    EXPECT_EQ(activated, c.Activations);
    EXPECT_EQ(Opener.Opened.size(), static_cast<std::size_t>(c.Activations));
  }
}

// The widget opens what the label itself treats as a link: an href with "://"
// or "mailto:" of an opened scheme. Others are the program's own: activated,
// never opened.
TEST_F(ReliabilityWindow, TheWidgetOpensWhatTheLabelTreatsAsALink) {
  struct Case {
    const char *Href;
    bool Opened;
  };
  const Case cases[] = {
      {"file:///bin/sh", true},
      {"file:/bin/sh", false},
      {"FILE:/etc/passwd", false},
      {"mailto:a@example.com", true},
      {"https://example.com", true},
      {"javascript://x", false},
      {"page2", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Href);
    SetHref(c.Href);
    Opener.Opened.clear();
    std::vector<std::string> activated;
    const auto connection = QObject::connect(Label.data(), &VesketWidget::linkActivated,
                                             [&](const QString &href) { activated.push_back(href.toStdString()); });
    Label->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Label.data(), Qt::Key_Return);
    QObject::disconnect(connection);
    EXPECT_EQ(activated, std::vector<std::string>{c.Href});
    EXPECT_EQ(Opener.Opened, c.Opened ? std::vector<std::string>{c.Href} : std::vector<std::string>{});
    // The label's own rule agrees.
    EXPECT_EQ(IsLinkHref(c.Href) && IsOpenableLink(c.Href), c.Opened);
  }
}

} // namespace
