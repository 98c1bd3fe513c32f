// Selecting a label's text as a QLabel's is selected: dragging across lines
// and links, a double click on a word, Shift+click, the keyboard, the
// highlight in the palette's colours, copying the selection as text and
// HTML, the selection API and its signal, and what a screen reader reads of
// the selection, the characters' places and the lines. Real events go
// through QTest on the window under the offscreen platform.

#include "vesket/widgets/vesket_widget.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vesket;

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

// A label of two lines, the first with a link in it, in Tahoma at 16 pixels.
class SelectionTest : public ::testing::Test {
protected:
  QWidget Window;
  VesketWidget *Label = nullptr;
  QFont Font{"Tahoma"};
  std::vector<QString> Activated;

  void SetUp() override {
    Font.setPixelSize(16);
    Window.resize(420, 120);
    Label = new VesketWidget(&Window);
    Label->setGeometry(10, 10, 400, 100);
    Label->setFont(Font);
    Label->setText(R"(alpha beta <A href="x">gamma delta</A> epsilon<BR>zeta eta theta)");
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                   Qt::LinksAccessibleByMouse);
    QObject::connect(Label, &VesketWidget::linkActivated, [this](const QString &l) { Activated.push_back(l); });
    Window.show();
    QApplication::setActiveWindow(&Window);
    Settle();
  }

  int LineHeight() const { return QFontMetrics(Font).height(); }
  // The edge after prefix on a line (0 or 1): the engine starts lines one
  // pixel in.
  QPoint Edge(const QString &prefix, int line = 0) const {
    return {1 + QFontMetrics(Font).horizontalAdvance(prefix), line * LineHeight() + LineHeight() / 2};
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(Label, Qt::LeftButton, modifiers, from);
    const QPoint middle = (from + to) / 2;
    for (QPoint p : {middle, to}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(Label->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                       modifiers);
      QApplication::sendEvent(Label, &move);
    }
    QTest::mouseRelease(Label, Qt::LeftButton, modifiers, to);
    Settle();
  }
};

TEST_F(SelectionTest, ADragSelectsAcrossTheLinkAndTheLineAndCopiesIt) {
  QSignalSpy changed(Label, &VesketWidget::selectionChanged);
  EXPECT_EQ(Label->focusPolicy(), Qt::StrongFocus);
  Drag(Edge("alpha b"), Edge("zeta e", 1));
  EXPECT_EQ(Label->selectedText(), "eta gamma delta epsilon\nzeta e");
  EXPECT_TRUE(Label->hasSelectedText());
  EXPECT_EQ(Label->selectionStart(), 7);
  EXPECT_GE(changed.count(), 1);
  EXPECT_TRUE(Activated.empty()); // the drag crossed the link without activating it
  EXPECT_TRUE(Label->hasFocus());

  // Ctrl+C: the selection as text, and as HTML with its link.
  QApplication::clipboard()->clear();
  QTest::keyClick(Label, Qt::Key_C, Qt::ControlModifier);
  const QMimeData *data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "eta gamma delta epsilon\nzeta e");
  EXPECT_TRUE(data->hasHtml());
  EXPECT_NE(data->html().indexOf(R"(<a href="x">)"), -1) << data->html().toStdString();
  EXPECT_NE(data->html().indexOf("gamma"), -1);
  EXPECT_NE(data->html().indexOf("<br>"), -1);
  EXPECT_EQ(data->html().indexOf("alpha"), -1);

  // The context menu's Copy copies the same.
  QApplication::clipboard()->clear();
  std::unique_ptr<QMenu> menu(Label->createStandardContextMenu(Edge("alpha")));
  ASSERT_FALSE(menu->actions().isEmpty());
  menu->actions().front()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "eta gamma delta epsilon\nzeta e");

  // A click elsewhere clears it; a new text has none.
  QTest::mouseClick(Label, Qt::LeftButton, {}, Edge("alp"));
  Settle();
  EXPECT_FALSE(Label->hasSelectedText());
  EXPECT_EQ(Label->selectionStart(), -1);
  Label->setSelection(2, 4);
  EXPECT_EQ(Label->selectedText(), "pha ");
  Label->setText("other");
  EXPECT_FALSE(Label->hasSelectedText());
}

TEST_F(SelectionTest, AClickOnALinkActivatesItAndADragFromItSelects) {
  const QPoint onLink = Edge("alpha beta ga");
  QTest::mouseClick(Label, Qt::LeftButton, {}, onLink);
  Settle();
  ASSERT_EQ(Activated.size(), 1u);
  EXPECT_EQ(Activated[0], "x");
  EXPECT_FALSE(Label->hasSelectedText());

  Drag(onLink, Edge("alpha beta gamma de"));
  EXPECT_EQ(Label->selectedText(), "mma de");
  EXPECT_EQ(Activated.size(), 1u);

  // Shift+click extends the selection from where it started.
  QTest::mouseClick(Label, Qt::LeftButton, Qt::ShiftModifier, Edge("alpha beta gamma delta eps"));
  Settle();
  EXPECT_EQ(Label->selectedText(), "mma delta eps");
  EXPECT_EQ(Activated.size(), 1u);
}

TEST_F(SelectionTest, ADoubleClickSelectsAWordAsQLabelDoes) {
  QLabel theirs(&Window);
  theirs.setGeometry(10, 10, 400, 100);
  theirs.setFont(Font);
  theirs.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  theirs.setTextInteractionFlags(Qt::TextSelectableByMouse);
  theirs.setText("alpha beta gamma delta epsilon");
  Label->setText("alpha beta gamma delta epsilon");
  theirs.show();
  Settle();
  for (const QString &before : {QString("alpha beta ga"), QString("al"), QString("alpha beta gamma delta epsil")}) {
    SCOPED_TRACE(before.toStdString());
    const QPoint p = Edge(before) + QPoint(2, 0);
    QTest::mouseDClick(Label, Qt::LeftButton, {}, p);
    QTest::mouseDClick(&theirs, Qt::LeftButton, {}, p - QPoint(1, 0));
    Settle();
    EXPECT_FALSE(Label->selectedText().isEmpty());
    EXPECT_EQ(Label->selectedText(), theirs.selectedText());
  }
}

// Where the alignment, the margin and the indent put the words, a double
// click finds them, as on a QLabel laid out the same way.
TEST_F(SelectionTest, ADoubleClickFindsWordsWhereverTheyArePlaced) {
  QLabel theirs(&Window);
  theirs.setGeometry(10, 10, 400, 100);
  theirs.setFont(Font);
  theirs.setTextInteractionFlags(Qt::TextSelectableByMouse);
  theirs.setText("alpha beta gamma");
  Label->setText("alpha beta gamma");
  theirs.show();
  struct Case {
    Qt::Alignment align;
    int margin, indent;
  } cases[] = {{Qt::AlignRight | Qt::AlignTop, 12, -1},
               {Qt::AlignHCenter | Qt::AlignVCenter, 0, -1},
               {Qt::AlignLeft | Qt::AlignBottom, 9, 30}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << " " << c.margin << " " << c.indent);
    Label->setAlignment(c.align);
    Label->setMargin(c.margin);
    Label->setIndent(c.indent);
    theirs.setAlignment(c.align);
    theirs.setMargin(c.margin);
    theirs.setIndent(c.indent);
    Settle();
    for (QWidget *w : {static_cast<QWidget *>(Label), static_cast<QWidget *>(&theirs)}) {
      SCOPED_TRACE(w == Label ? "ours" : "QLabel");
      // The ink's box: the first word at its left, the last at its right.
      const QImage image = w->grab().toImage();
      QRect ink;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) != image.pixel(0, 0))
            ink |= QRect(x, y, 1, 1);
      ASSERT_FALSE(ink.isNull());
      const qreal ratio = image.devicePixelRatio(); // the ink in logical pixels
      ink = QRect(QPoint(int(ink.left() / ratio), int(ink.top() / ratio)),
                  QPoint(int(ink.right() / ratio), int(ink.bottom() / ratio)));
      auto selected = [&] { return w == Label ? Label->selectedText() : theirs.selectedText(); };
      QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(ink.left() + 4, ink.center().y()));
      EXPECT_EQ(selected(), "alpha");
      QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(ink.right() - 4, ink.center().y()));
      EXPECT_EQ(selected(), "gamma");
    }
  }
}

TEST_F(SelectionTest, TheKeyboardMovesAndExtendsTheSelection) {
  Label->setFocus();
  Settle();
  ASSERT_TRUE(Label->hasFocus());
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Label->selectedText(), "alp");
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Label->selectedText(), "alpha");
  QTest::keyClick(Label, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Label->selectedText(), "alpha beta gamma delta epsilon");
  QTest::keyClick(Label, Qt::Key_Right); // to the selection's end
  EXPECT_FALSE(Label->hasSelectedText());
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Label->selectedText(), "\n");
  QTest::keyClick(Label, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Label->selectedText(), "\nzeta eta theta");
  QTest::keyClick(Label, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(Label->selectedText(), "\n");
  // Ctrl+A selects everything even where the window has it as a shortcut.
  QAction selectAll;
  selectAll.setShortcut(QKeySequence::SelectAll);
  Window.addAction(&selectAll);
  QSignalSpy stolen(&selectAll, &QAction::triggered);
  QTest::keyClick(Label, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Label->selectedText(), Label->plainText());
  EXPECT_EQ(stolen.count(), 0);
  Window.removeAction(&selectAll);

  // Without TextSelectableByKeyboard the arrows select nothing.
  Label->setSelection(0, 0);
  Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QTest::keyClick(Label, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_FALSE(Label->hasSelectedText());
}

// With TextSelectableByKeyboard a focused label shows its text cursor where
// the keys move it: a line a pixel wide over the whole text cell, in the
// text's colour, which no glyph draws.
TEST_F(SelectionTest, TheTextCursorShowsWhereTheKeysMoveIt) {
  QPalette palette = Label->palette();
  const QColor ink(0x20, 0x30, 0x90);
  palette.setColor(QPalette::WindowText, ink);
  Label->setPalette(palette);
  const int top = Label->textMap().Lines()[0].Top, bottom = Label->textMap().Lines()[0].Bottom;
  // A column of the caret's colour at x or a pixel beside it (the words'
  // widths, measured one by one, may add up a pixel apart from the line's).
  auto caretAt = [&](int x) {
    const QImage image = Label->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    for (int at : {x - 1, x, x + 1}) {
      bool column = true;
      for (int y = qRound(top * ratio); y < qRound(bottom * ratio) && column; ++y)
        column = image.pixelColor(qRound(at * ratio), y) == ink;
      if (column)
        return true;
    }
    return false;
  };
  const int start = Edge("").x(), end = Edge("alpha beta gamma delta epsilon").x();
  Label->clearFocus();
  Settle();
  EXPECT_FALSE(caretAt(start)); // not focused
  Label->setFocus();
  Settle();
  EXPECT_TRUE(caretAt(start));
  QTest::keyClick(Label, Qt::Key_End);
  Settle();
  EXPECT_EQ(Label->cursorPosition(), 30);
  EXPECT_TRUE(caretAt(end));
  EXPECT_FALSE(caretAt(start));
  QTest::keyClick(Label, Qt::Key_Left, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(caretAt(Edge("alpha beta gamma delta ").x()));
  // Without TextSelectableByKeyboard there is none.
  Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Settle();
  EXPECT_FALSE(caretAt(Edge("alpha beta gamma delta ").x()));
}

// The selected words are drawn in the palette's HighlightedText on its
// Highlight, and nothing else is; as a QLabel draws its selection.
TEST_F(SelectionTest, TheHighlightTakesThePalettesColoursInADarkPalette) {
  QPalette dark;
  const QColor window(0x20, 0x20, 0x28), text(0xF0, 0xE0, 0x40), highlight(0xC0, 0x20, 0x20),
      highlighted(0x10, 0xF0, 0x10);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(g, QPalette::Highlight, highlight);
    dark.setColor(g, QPalette::HighlightedText, highlighted);
  }
  Window.setAutoFillBackground(true);
  Window.setPalette(dark);
  QLabel theirs(&Window);
  theirs.setGeometry(10, 10, 400, 100);
  theirs.setFont(Font);
  theirs.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  theirs.setTextInteractionFlags(Qt::TextSelectableByMouse);
  theirs.setText("alpha beta gamma");
  Label->setText("alpha beta gamma");
  Label->setSelection(6, 4); // "beta"
  theirs.setSelection(6, 4);
  Settle();
  // The pixels of a colour in an area given in logical pixels, counted in
  // logical pixels (the grab has the screen's device pixel ratio).
  auto count = [](const QImage &image, const QRect &area, const QColor &c) {
    const qreal ratio = image.devicePixelRatio();
    const QRect device(QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
                       QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)));
    int n = 0;
    for (int y = device.top(); y <= device.bottom(); ++y)
      for (int x = device.left(); x <= device.right(); ++x)
        n += image.pixelColor(x, y) == c;
    return static_cast<int>(n / (ratio * ratio));
  };
  const QImage ours = Label->grab().toImage(), qlabel = theirs.grab().toImage();
  const QRect selected = Label->textMap().Rects(6, 10).front();
  const QRect before(0, 0, selected.left() - 1, selected.bottom()),
      after(selected.right() + 2, 0, 100, selected.bottom());
  for (const QImage *image : {&ours, &qlabel}) {
    SCOPED_TRACE(image == &ours ? "ours" : "QLabel");
    EXPECT_GT(count(*image, selected, highlight), selected.width() * selected.height() / 3);
    EXPECT_GT(count(*image, selected, highlighted), 5);
    EXPECT_EQ(count(*image, before, highlight) + count(*image, after, highlight), 0);
    EXPECT_GT(count(*image, before, text), 5);
  }
  // No text colour is left inside the selection.
  EXPECT_EQ(count(ours, selected, text), 0);
}

TEST_F(SelectionTest, AScreenReaderReadsTheSelectionThePlacesAndTheLines) {
  Label->setText("alpha beta gamma delta epsilon zeta eta theta iota kappa");
  Label->resize(150, 100); // wraps
  Settle();
  QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(Label);
  ASSERT_NE(iface, nullptr);
  QAccessibleTextInterface *text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  const int count = text->characterCount();
  ASSERT_EQ(count, Label->plainText().size());
  // Every character's rectangle leads back to it, left to right, line by line.
  int lines = 1;
  QRect previous;
  for (int i = 0; i < count; ++i) {
    const QRect r = text->characterRect(i);
    if (r.isEmpty())
      continue; // a blank where a line wraps
    EXPECT_EQ(text->offsetAtPoint(r.center()), i) << i;
    if (!previous.isNull() && r.top() > previous.top()) {
      ++lines;
      // A new line starts here: the line boundary says so.
      int start = -1, end = -1;
      text->textAtOffset(i, QAccessible::LineBoundary, &start, &end);
      EXPECT_EQ(start, i);
    } else if (!previous.isNull()) {
      EXPECT_GE(r.left(), previous.right());
    }
    previous = r;
  }
  EXPECT_GE(lines, 3);
  int start = -1, end = -1;
  const QString first = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_TRUE(first.startsWith("alpha"));
  const QString second = text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end);
  EXPECT_EQ(start, first.size());
  EXPECT_EQ(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end), first);
  EXPECT_EQ(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), "alpha");
  EXPECT_EQ(text->offsetAtPoint(Label->mapToGlobal(QPoint(140, 95))), -1);

  // The selection, both ways.
  EXPECT_EQ(text->selectionCount(), 0);
  Label->setSelection(6, 4);
  EXPECT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 10);
  text->setSelection(0, 0, 5);
  EXPECT_EQ(Label->selectedText(), "alpha");
  text->removeSelection(0);
  EXPECT_FALSE(Label->hasSelectedText());
}

// A slot on selectionChanged may delete the label, at every step of a drag
// and of a double click.
TEST_F(SelectionTest, ASlotMayDeleteTheLabel) {
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    QPointer<VesketWidget> label = new VesketWidget(&Window);
    label->setGeometry(10, 10, 400, 100);
    label->setFont(Font);
    label->setText("alpha beta gamma");
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->show();
    int seen = 0;
    QObject::connect(label, &VesketWidget::selectionChanged, [&] {
      if (++seen == step)
        delete label.data();
    });
    const QPoint from = Edge("a"), to = Edge("alpha be");
    QTest::mousePress(label, Qt::LeftButton, {}, from);
    for (QPoint p : {Edge("alpha"), to}) {
      if (!label)
        break;
      QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(label->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(label, &move);
    }
    if (label)
      QTest::mouseRelease(label, Qt::LeftButton, {}, to);
    if (label)
      QTest::mouseDClick(label, Qt::LeftButton, {}, to);
    Settle();
    EXPECT_TRUE(label.isNull());
  }
}

// What the selection redraws in the highlight colours, and what it copies as
// HTML, has the fonts the label paints with while nothing is hovered: with
// hover on, only the hovered link is underlined, so the copied link is not;
// with hover off, every link takes the hover look and is underlined.
TEST_F(SelectionTest, TheSelectionHasTheFontsTheLabelPaints) {
  for (const bool hover : {true, false}) {
    SCOPED_TRACE(hover ? "hover on" : "hover off");
    Label->setHover(hover);
    Label->setSelection(0, static_cast<int>(Label->plainText().size()));
    Settle();
    const TTextMap &map = Label->textMap();
    int linkRuns = 0;
    for (const TTextMap::TRun &run : map.Runs()) {
      const bool inLink = map.RunText(run).starts_with("gamma") || map.RunText(run).starts_with("delta");
      if (!inLink)
        continue;
      ++linkRuns;
      EXPECT_EQ((map.RunFont(run).Style() & fsUnderline) != 0, !hover) << map.RunText(run);
    }
    EXPECT_EQ(linkRuns, 2);
    QApplication::clipboard()->clear();
    QTest::keyClick(Label, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->html().contains("underline"), !hover) << data->html().toStdString();
  }
}

// Every kind of markup maps its whole plain text: selecting everything
// selects plainText(), every drawn character leads back to itself, and the
// copied HTML holds the words, whatever the tags around them.
TEST_F(SelectionTest, EveryMarkupMapsItsWholeText) {
  const std::string longWord(3000, 'w');
  const std::string cases[] = {
      "",
      "<B>bold</B> <I>italic</I> <U>under</U> <S>struck</S> <FONT size=\"20\">big</FONT> small",
      "<UL><LI>one<LI>two</UL>after the list",
      "<SHAD>shadowed words</SHAD> plain",
      "&lt;tag&gt; &amp; &quot;quoted&quot; &nbsp;",
      "<A href=\"x\">never closed link and more",
      "<P align=\"center\">centred</P><P align=\"right\">right</P>",
      "tab\there<BR><BR>two breaks",
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", // Hebrew around Latin
      "<BLINK>blinking</BLINK> steady",
      longWord + " end",
      "<B>unclosed <I>tags <FONT color=\"clRed\">everywhere",
      "< broken <A href=\"",
      "one <R a=\"90\">two three</R> four",
  };
  Label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Label->setFocus();
  for (const std::string &markup : cases) {
    SCOPED_TRACE(markup.substr(0, 80));
    Label->setText(QString::fromStdString(markup));
    Settle();
    QTest::keyClick(Label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Label->selectedText(), Label->plainText());
    const TTextMap &map = Label->textMap();
    EXPECT_EQ(map.Text(), Label->plainText());
    EXPECT_EQ(markup.find("<R ") != std::string::npos,
              std::any_of(map.Runs().begin(), map.Runs().end(), [](const TTextMap::TRun &run) { return run.Turned; }));
    // Every character but blanks and line breaks is drawn somewhere.
    for (int i = 0; i < map.Text().size(); ++i) {
      const QChar c = map.Text()[i];
      const QRect r = map.CharacterRect(i);
      const bool turned = std::any_of(map.Runs().begin(), map.Runs().end(), [&](const TTextMap::TRun &run) {
        return run.Turned && run.Start <= i && i < run.End;
      });
      if (c.isSpace() || turned) {
        EXPECT_TRUE(!turned || r.isEmpty());
        continue;
      }
      ASSERT_FALSE(r.isEmpty()) << i;
      if (r.width() > 1) {
        EXPECT_EQ(map.CharacterAt(r.center()), i) << i;
      }
    }
    if (!Label->plainText().trimmed().isEmpty()) {
      EXPECT_FALSE(map.Rects(0, static_cast<int>(map.Text().size())).empty());
      QTest::keyClick(Label, Qt::Key_C, Qt::ControlModifier);
      const QMimeData *data = QApplication::clipboard()->mimeData();
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->text(), Label->plainText());
      // The HTML without its tags is the text.
      QString words = data->html();
      words.replace("<br>", "\n").remove(QRegularExpression("<[^>]*>"));
      words.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
      EXPECT_EQ(words, Label->plainText()) << data->html().left(300).toStdString();
      (void)Label->grab(); // the highlight is drawn without fault
    }
  }
}

// Run by OnX11ASelectionGoesToThePrimarySelection in a process of its own on
// a virtual X display: disabled in the offscreen run, which has no primary
// selection.
TEST_F(SelectionTest, DISABLED_OnX11ADragFillsThePrimarySelection) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  QApplication::clipboard()->setText("before", QClipboard::Selection);
  Drag(Edge("alpha b"), Edge("alpha beta gam"));
  EXPECT_EQ(Label->selectedText(), "eta gam");
  EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "eta gam");
  // Ctrl+C still fills the clipboard, not only the selection.
  QTest::keyClick(Label, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Clipboard), "eta gam");
}

TEST(PrimarySelectionTest, OnX11ASelectionGoesToThePrimarySelection) {
  QProcess xvfb;
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb (package xvfb) cannot be started";
  QByteArray number;
  while (!number.endsWith('\n') && xvfb.waitForReadyRead(10000))
    number += xvfb.readAllStandardOutput();
  ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb told no display number";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("WAYLAND_DISPLAY");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=SelectionTest.DISABLED_OnX11*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  xvfb.terminate();
  xvfb.waitForFinished(5000);
}

} // namespace
