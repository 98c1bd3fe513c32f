// Keyboard access to a label's links, its accessible interface and copying,
// on VesketWidget under the offscreen platform.

#include "tests/kept_fixture.h"
#include "vesket/widgets/anchor_layout.h"
#include "vesket/widgets/text_map.h"
#include "vesket/widgets/vesket_widget.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesket;

namespace {

// Three anchors; the middle one is broken over two lines at the width the
// fixture gives the label.
constexpr const char *ThreeAnchors = R"(Go <A href="one">first</A> then <A href="two">second link that wraps</A> )"
                                     R"(and <A href="three">third</A> &amp; more)";

// A window with a line edit on each side of a label.
class LabelWindow : public ::testing::Test {
protected:
  void SetUp() override {
    auto *layout = new QHBoxLayout(&Window);
    layout->addWidget(Before);
    layout->addWidget(Label);
    layout->addWidget(After);
    Label->setFixedSize(150, 80);
    // The widget activates a link as a left click does: linkActivated.
    QObject::connect(Label, &VesketWidget::linkActivated,
                     [this](const QString &href) { Clicked.push_back(href.toStdString()); });
    Window.show();
    QApplication::setActiveWindow(&Window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
  }
  void SetText(const std::string &markup) {
    Label->Vesket().HTMLText().Clear();
    Label->Vesket().HTMLText().Add(markup);
  }
  QWidget *Focused() const { return QApplication::focusWidget(); }

  QWidget Window;
  QLineEdit *Before = new QLineEdit(&Window);
  VesketWidget *Label = new VesketWidget(&Window);
  QLineEdit *After = new QLineEdit(&Window);
  std::vector<std::string> Clicked;
};

// The anchors come from the engine's layout: hrefs, texts, one segment per line.
TEST_F(LabelWindow, AnchorsAreTheEnginesSegments) {
  SetText(ThreeAnchors);
  const auto &anchors = Label->anchors();
  ASSERT_EQ(anchors.size(), 3u);
  const char *hrefs[] = {"one", "two", "three"};
  const char *texts[] = {"first", "second link that wraps", "third"};
  const std::size_t segments[] = {1, 2, 1};
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(anchors[i].Href, hrefs[i]);
    EXPECT_EQ(anchors[i].Text, texts[i]);
    EXPECT_EQ(anchors[i].Segments.size(), segments[i]);
  }
  // The second segment of the wrapped anchor starts the next line, below the first.
  const TRect &first = anchors[1].Segments[0], &second = anchors[1].Segments[1];
  EXPECT_GE(second.Top, first.Bottom);
  EXPECT_LT(second.Left, first.Left);
  // A press on a segment finds its anchor, as the label's own hit test does.
  for (std::size_t i = 0; i < anchors.size(); ++i)
    for (const TRect &s : anchors[i].Segments) {
      const QPoint centre((s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2);
      EXPECT_EQ(Label->anchorAt(centre), anchors[i].Index);
      TRect hit{};
      std::string href;
      Label->Vesket().GetAnchorAt(centre.x(), centre.y(), hit, href);
      EXPECT_EQ(href, anchors[i].Href);
    }
  EXPECT_EQ(Label->plainText(), "Go first then second link that wraps and third & more");
}

// The anchors, the text map and the words drawn are one layout value's: the
// words are drawn once each (a shadow is not a word), the map's runs are the
// value's words found in its plain text, and each link's text is the words
// inside its segments. Blinking words are part of the text in either phase.
TEST_F(LabelWindow, OneLayoutServesAnchorsAndText) {
  SetText(R"(Go <SHAD>shaded</SHAD> <A href="one">see <BLINK>now</BLINK></A> and )"
          R"(<A href="two">second link that wraps</A>)");
  const auto shared = std::make_shared<const TLabelLayout>(LayOutLabel(Label->Vesket()));
  const TLabelLayout &layout = *shared;
  EXPECT_EQ(layout.PlainText, "Go shaded see now and second link that wraps");
  std::string words;
  for (const TDisplayOp &op : layout.Drawn.Ops)
    words += std::string(layout.Drawn.TextOf(op)) + "|";
  EXPECT_EQ(words, "Go |shaded| |see |now| |and |second |link |that |wraps|");
  ASSERT_EQ(layout.Anchors.size(), 2u);
  EXPECT_EQ(layout.Anchors[0].Text, "see now");
  EXPECT_EQ(layout.Anchors[1].Text, "second link that wraps");
  EXPECT_EQ(layout.Anchors[1].Segments.size(), 2u);
  const TTextMap map(shared, Label->Vesket().Canvas().Device());
  EXPECT_EQ(map.Text().toStdString(), layout.PlainText);
  ASSERT_EQ(map.Runs().size(), layout.Drawn.Ops.size()); // every word is text here
  for (const TTextMap::TRun &run : map.Runs()) {
    // Each run of the map is one of the layout's words, where the layout drew it.
    ASSERT_LT(run.Op, layout.Drawn.Ops.size());
    EXPECT_EQ(layout.Drawn.Ops[run.Op].R, run.Cell);
    EXPECT_EQ(map.RunText(run), layout.Drawn.TextOf(layout.Drawn.Ops[run.Op]));
    EXPECT_EQ(map.Text().mid(run.Start, run.End - run.Start).toStdString(), map.RunText(run)) << run.Start;
  }
  // The widget reads the same value.
  EXPECT_EQ(Label->textMap().Text(), map.Text());
  ASSERT_EQ(Label->anchors().size(), 2u);
  EXPECT_EQ(Label->anchors()[1].Segments, layout.Anchors[1].Segments);
}

// One layout that frames every anchor gives each anchor as its own layout,
// focused and hovered, gives it: on the render fuzz seeds and random markup,
// with the hover look on every anchor or on the hovered one only, with hover
// colours and without.
TEST_F(LabelWindow, EveryAnchorInOneLayout) {
  std::vector<std::string> markups = test::RenderSeedMarkups();
  markups.push_back(ThreeAnchors);
  std::mt19937 random(20261217);
  const auto &pieces = test::Pieces();
  for (int n = 0; n < 150; ++n) {
    std::string markup;
    for (int k = static_cast<int>(random() % 40); k > 0; --k)
      markup += pieces[random() % pieces.size()];
    markups.push_back(markup);
  }
  for (int look = 0; look < 4; ++look) {
    Label->Vesket().SetHover(look & 1);
    Label->Vesket().SetHoverColor(look & 2 ? clYellow : clNone);
    Label->Vesket().SetHoverFontColor(look & 2 ? clRed : clNone);
    for (const std::string &markup : markups) {
      SCOPED_TRACE(::testing::Message() << "look " << look << ": " << markup);
      SetText(markup);
      const std::vector<TAnchorPlace> every = LayOutEveryAnchor(Label->Vesket());
      ASSERT_EQ(static_cast<int>(every.size()), CountAnchors(Label->Vesket()));
      for (std::size_t i = 0; i < every.size(); ++i) {
        const TAnchorPlace one = LayOutAnchor(Label->Vesket(), static_cast<int>(i));
        EXPECT_EQ(every[i].Index, one.Index);
        EXPECT_EQ(every[i].Href, one.Href) << i;
        EXPECT_EQ(every[i].Text, one.Text) << i;
        EXPECT_EQ(every[i].Segments, one.Segments) << i;
      }
    }
  }
}

TEST_F(LabelWindow, TabAndShiftTabWalkTheAnchorsAndLeave) {
  SetText(ThreeAnchors);
  EXPECT_EQ(Label->focusPolicy(), Qt::StrongFocus);
  Before->setFocus();
  struct TStep {
    Qt::Key Key;
    QWidget *Widget;
    int Anchor; // when the label has the focus
  };
  const TStep steps[] = {
      {Qt::Key_Tab, Label, 0},     {Qt::Key_Tab, Label, 1},       {Qt::Key_Tab, Label, 2},
      {Qt::Key_Tab, After, -1},    {Qt::Key_Backtab, Label, 2},   {Qt::Key_Backtab, Label, 1},
      {Qt::Key_Backtab, Label, 0}, {Qt::Key_Backtab, Before, -1}, {Qt::Key_Tab, Label, 0},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    QTest::keyClick(Focused(), steps[i].Key);
    ASSERT_EQ(Focused(), steps[i].Widget);
    if (steps[i].Widget == Label) {
      EXPECT_EQ(Label->focusedAnchor(), steps[i].Anchor);
      // The focused anchor takes the label's hover look.
      EXPECT_EQ(Label->Vesket().KeyboardAnchor(), steps[i].Anchor);
    } else {
      EXPECT_EQ(Label->Vesket().KeyboardAnchor(), -1);
    }
  }
}

// An anchor without href is plain text to the keyboard and to screen readers,
// as it is to the mouse; the others keep the engine's numbers.
TEST_F(LabelWindow, AnAnchorWithoutHrefIsSkipped) {
  SetText(R"(<A href="a">first</A> <A>bare</A> <A href="c">third</A>)");
  Before->setFocus();
  QTest::keyClick(Before, Qt::Key_Tab);
  EXPECT_EQ(Label->focusedAnchor(), 0);
  QTest::keyClick(Label, Qt::Key_Tab);
  EXPECT_EQ(Label->focusedAnchor(), 2);
  QTest::keyClick(Label, Qt::Key_Tab);
  EXPECT_EQ(Focused(), After);
  QAccessibleInterface *label = QAccessible::queryAccessibleInterface(Label);
  ASSERT_EQ(label->childCount(), 2);
  EXPECT_EQ(label->child(1)->text(QAccessible::Name), "third");
  label->child(1)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(Label->focusedAnchor(), 2);
  EXPECT_EQ(label->focusChild(), label->child(1));
  label->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Clicked, std::vector<std::string>{"c"});
}

TEST_F(LabelWindow, TextInteractionFlagsDecideTheFocus) {
  struct TCase {
    const char *Markup;
    Qt::TextInteractionFlags Flags;
    Qt::FocusPolicy Policy;
  };
  const TCase cases[] = {
      {ThreeAnchors, Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, Qt::StrongFocus},
      {ThreeAnchors, Qt::LinksAccessibleByMouse, Qt::ClickFocus},
      {ThreeAnchors, Qt::NoTextInteraction, Qt::NoFocus},
      {"no links here", Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard, Qt::NoFocus},
      {"<A>a bare anchor has no href</A>", Qt::LinksAccessibleByKeyboard, Qt::NoFocus},
  };
  EXPECT_EQ(Label->textInteractionFlags(), Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    Label->setTextInteractionFlags(c.Flags);
    SetText(c.Markup);
    EXPECT_EQ(Label->focusPolicy(), c.Policy);
    Before->setFocus();
    QTest::keyClick(Before, Qt::Key_Tab);
    EXPECT_EQ(Focused() == Label, c.Policy == Qt::StrongFocus);
  }
}

TEST_F(LabelWindow, ActivationKeysActivateTheFocusedAnchor) {
  SetText(ThreeAnchors);
  Label->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Label, Qt::Key_Tab); // the second anchor
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool Activates;
  };
  const TCase cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true},       {Qt::Key_Enter, Qt::KeypadModifier, true},
      {Qt::Key_Space, Qt::NoModifier, true},        {Qt::Key_A, Qt::NoModifier, false},
      {Qt::Key_Return, Qt::ControlModifier, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Key);
    Clicked.clear();
    QTest::keyClick(Label, c.Key, c.Modifiers);
    EXPECT_EQ(Clicked, c.Activates ? std::vector<std::string>{"two"} : std::vector<std::string>{});
  }
  // Without keyboard access to links the keys do nothing.
  Label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  Clicked.clear();
  QTest::keyClick(Label, Qt::Key_Return);
  EXPECT_TRUE(Clicked.empty());
}

TEST_F(LabelWindow, AMouseClickMovesTheFocusToTheAnchor) {
  SetText(ThreeAnchors);
  Before->setFocus();
  const TRect &s = Label->anchor(2).Segments[0];
  QTest::mouseClick(Label, Qt::LeftButton, {}, QPoint((s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2));
  EXPECT_EQ(Focused(), Label);
  EXPECT_EQ(Label->focusedAnchor(), 2);
  EXPECT_EQ(Clicked, std::vector<std::string>{"three"});
  QTest::keyClick(Label, Qt::Key_Backtab);
  EXPECT_EQ(Label->focusedAnchor(), 1);
}

// As styles show focus frames: the focused anchor shows once the keyboard moved the focus.
TEST_F(LabelWindow, TheFocusedAnchorShowsAfterAKeyboardMove) {
  SetText(ThreeAnchors);
  Label->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(Label->focusedAnchor(), 0);
  EXPECT_EQ(Label->Vesket().KeyboardAnchor(), -1);
  const QImage quiet = Label->grab().toImage();
  QTest::keyClick(Label, Qt::Key_Tab);
  EXPECT_EQ(Label->focusedAnchor(), 1);
  EXPECT_EQ(Label->Vesket().KeyboardAnchor(), 1);
  EXPECT_NE(Label->grab().toImage(), quiet);
  QTest::keyClick(Label, Qt::Key_Backtab);
  EXPECT_EQ(Label->Vesket().KeyboardAnchor(), 0);
}

// The focus frame is drawn on each segment of the focused anchor and nowhere else.
TEST_F(LabelWindow, TheFocusFrameSurroundsEachSegment) {
  SetText(ThreeAnchors);
  Before->setFocus();
  const QImage unfocused = Label->grab().toImage();
  QTest::keyClick(Before, Qt::Key_Tab);
  QTest::keyClick(Label, Qt::Key_Tab); // the wrapped anchor
  ASSERT_EQ(Label->focusedAnchor(), 1);
  const QImage focused = Label->grab().toImage();
  ASSERT_EQ(focused.size(), unfocused.size());
  const auto &segments = Label->anchor(1).Segments;
  ASSERT_EQ(segments.size(), 2u);
  std::vector<int> changedOnOutline(segments.size(), 0);
  int changedElsewhere = 0;
  for (int y = 0; y < focused.height(); ++y)
    for (int x = 0; x < focused.width(); ++x) {
      if (focused.pixel(x, y) == unfocused.pixel(x, y))
        continue;
      bool near = false;
      for (std::size_t i = 0; i < segments.size(); ++i) {
        const TRect &s = segments[i];
        const bool inside = s.Left - 1 <= x && x <= s.Right && s.Top - 1 <= y && y <= s.Bottom;
        const bool onOutline = inside && (x <= s.Left + 1 || x >= s.Right - 2 || y <= s.Top + 1 || y >= s.Bottom - 2);
        near = near || inside;
        if (onOutline)
          ++changedOnOutline[i];
      }
      if (!near)
        ++changedElsewhere;
    }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(i);
    const TRect &s = segments[i];
    // Most of the outline's pixels are drawn (the style may round the corners).
    EXPECT_GT(changedOnOutline[i], (s.Right - s.Left + s.Bottom - s.Top));
  }
  EXPECT_EQ(changedElsewhere, 0);
}

// The accessible tree for a table of markups.
TEST_F(LabelWindow, AccessibleTree) {
  struct TLink {
    const char *Name, *Href;
    std::size_t Segments;
  };
  struct TCase {
    const char *Markup;
    const char *Text;
    std::vector<TLink> Links;
  };
  const TCase cases[] = {
      {"Plain &lt;text&gt; only", "Plain <text> only", {}},
      {R"(See <A href="https://example.com/a">the site</A>.)",
       "See the site.",
       {{"the site", "https://example.com/a", 1}}},
      {R"(Words before <A href="over">a link that runs over two lines</A> end)",
       "Words before a link that runs over two lines end",
       {{"a link that runs over two lines", "over", 2}}},
      {R"(An <A href="open">unclosed anchor that runs to the end)",
       "An unclosed anchor that runs to the end",
       {{"unclosed anchor that runs to the end", "open", 2}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Markup);
    SetText(c.Markup);
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(Label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), c.Text);
    QAccessibleTextInterface *text = label->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), QString(c.Text).size());
    EXPECT_EQ(text->text(0, text->characterCount()), c.Text);
    ASSERT_EQ(label->childCount(), static_cast<int>(c.Links.size()));
    for (int i = 0; i < label->childCount(); ++i) {
      const TLink &expected = c.Links[static_cast<std::size_t>(i)];
      QAccessibleInterface *link = label->child(i);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->role(), QAccessible::Link);
      EXPECT_EQ(link->text(QAccessible::Name), expected.Name);
      EXPECT_EQ(link->text(QAccessible::Description), expected.Href);
      EXPECT_EQ(link->parent(), label);
      EXPECT_EQ(label->indexOfChild(link), i);
      EXPECT_TRUE(link->state().focusable);
      EXPECT_FALSE(link->state().focused);
      // The rectangle on the screen holds every segment; the label finds the link there.
      const auto &segments = Label->anchors()[static_cast<std::size_t>(i)].Segments;
      EXPECT_EQ(segments.size(), expected.Segments);
      const QRect rect = link->rect();
      for (const TRect &s : segments)
        EXPECT_TRUE(
            rect.contains(QRect(Label->mapToGlobal(QPoint(s.Left, s.Top)), QSize(s.Right - s.Left, s.Bottom - s.Top))));
      const TRect &s0 = segments.front();
      const QPoint inside = Label->mapToGlobal(QPoint((s0.Left + s0.Right) / 2, (s0.Top + s0.Bottom) / 2));
      EXPECT_EQ(label->childAt(inside.x(), inside.y()), link);
      // Press activates the link as Return does; SetFocus gives it the keyboard focus.
      QAccessibleActionInterface *actions = link->actionInterface();
      ASSERT_NE(actions, nullptr);
      EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
      Clicked.clear();
      actions->doAction(QAccessibleActionInterface::setFocusAction());
      EXPECT_TRUE(link->state().focused);
      EXPECT_EQ(label->focusChild(), link);
      if (std::string(expected.Href).find("://") == std::string::npos) {
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(Clicked, std::vector<std::string>{expected.Href});
      }
    }
    Before->setFocus();
  }
}

TEST_F(LabelWindow, CopyThePlainTextOrALinksAddress) {
  SetText(ThreeAnchors);
  const QString plain = "Go first then second link that wraps and third & more";
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  Label->setFocus(Qt::TabFocusReason);
  QTest::keySequence(Label, QKeySequence::Copy);
  EXPECT_EQ(clipboard->text(), plain);

  // The context menu: Copy everywhere, Copy Link Address over a link.
  const TRect &s = Label->anchor(1).Segments[1];
  struct TCase {
    QPoint Pos;
    QString Second; // what the second action copies, if there is one
  };
  const TCase cases[] = {{QPoint(140, 70), {}}, {QPoint((s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2), "two"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Second.toStdString());
    std::unique_ptr<QMenu> menu(Label->createStandardContextMenu(c.Pos));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), c.Second.isEmpty() ? 1 : 2);
    clipboard->clear();
    actions[0]->trigger();
    EXPECT_EQ(clipboard->text(), plain);
    if (!c.Second.isEmpty()) {
      actions[1]->trigger();
      EXPECT_EQ(clipboard->text(), c.Second);
    }
  }
}

} // namespace
