// VesketWidget beside QLabel: sizes that never clip the text (at several
// font sizes, and at a device pixel ratio of 2 when the run sets
// QT_SCALE_FACTOR), and QLabel's properties (alignment, a right-to-left
// paragraph under the default alignment, margin, indent, word wrap, plain
// text, buddy and mnemonic, the colours), each compared with what a QLabel
// draws for the same text where the two should agree.

#include "vesket/widgets/vesket_widget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vesket;

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

QFont Tahoma(int pixels) {
  QFont font("Tahoma");
  font.setPixelSize(pixels);
  return font;
}

// The bounding box, in logical pixels, of every pixel of a grab that differs
// from the colour of its top-left corner (the background).
QRect Ink(const QWidget &widget) {
  QImage image = const_cast<QWidget &>(widget).grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = image.devicePixelRatio();
  const QRgb background = image.pixel(0, 0);
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] != background)
        ink |= QRect(x, y, 1, 1);
  }
  if (ink.isNull())
    return ink;
  return QRect(QPoint(int(ink.left() / ratio), int(ink.top() / ratio)),
               QPoint(int(ink.right() / ratio), int(ink.bottom() / ratio)));
}

// A label and a QLabel of the same font, size and palette, side by side.
struct Pair {
  QWidget window;
  VesketWidget *ours;
  QLabel *theirs;
  Pair(const QString &text, QSize size, int pixels = 16) {
    window.resize(2 * size.width() + 30, size.height() + 20);
    ours = new VesketWidget(&window);
    theirs = new QLabel(&window);
    theirs->setTextFormat(Qt::RichText);
    for (QWidget *w : {static_cast<QWidget *>(ours), static_cast<QWidget *>(theirs)}) {
      w->setFont(Tahoma(pixels));
      w->resize(size);
    }
    ours->move(10, 10);
    theirs->move(20 + size.width(), 10);
    ours->setText(text);
    theirs->setText(text);
    ours->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    theirs->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window.show();
    Settle();
  }
  void Align(Qt::Alignment a) {
    ours->setAlignment(a);
    theirs->setAlignment(a);
    Settle();
  }
};

// The example of docs/qt.md.
const char *const DocExample = R"(<B>Vesket</B> shows <FONT color="clRed">rich</FONT> text, )"
                               R"(<A href="https://example.com">web links</A> and <A href="app:about">your own</A>.)";

class SizeAtFontTest : public ::testing::TestWithParam<int> {};

// The size hint is a width and the height the text needs there; a window
// that holds only the label, or the label alone, opens with all its ink
// inside, as the same label given much more room shows it.
TEST_P(SizeAtFontTest, TheDefaultSizeShowsAllTheText) {
  if (const char *scale = std::getenv("QT_SCALE_FACTOR")) {
    EXPECT_EQ(VesketWidget().devicePixelRatioF(), std::atof(scale));
  }
  const int pixels = GetParam();
  for (const QString &text :
       {QString(DocExample), QString("one two three four five six seven eight nine ten eleven twelve thirteen"),
        QString("Incomprehensibilities")}) {
    SCOPED_TRACE(text.toStdString());
    VesketWidget label;
    label.setFont(Tahoma(pixels));
    label.setText(text);
    EXPECT_TRUE(label.sizePolicy().hasHeightForWidth());
    const QSize hint = label.sizeHint();
    EXPECT_EQ(label.heightForWidth(hint.width()), hint.height());
    // Narrower by a pixel, the text needs more lines or a line overflows:
    // the hint is the narrowest width of that height.
    const TSize narrower = label.Vesket().TextExtent(hint.width() - 1);
    EXPECT_TRUE(label.heightForWidth(hint.width() - 1) > hint.height() || narrower.cx + 2 > hint.width() - 1);
    EXPECT_LE(label.minimumSizeHint().width(), hint.width());

    label.show();
    Settle();
    EXPECT_EQ(label.size(), hint);
    const QRect ink = Ink(label);
    VesketWidget roomy;
    roomy.setFont(Tahoma(pixels));
    roomy.setText(text);
    roomy.resize(hint.width(), hint.height() + 3 * pixels);
    roomy.show();
    Settle();
    EXPECT_EQ(Ink(roomy), ink); // nothing below or beside the default size

    // A window of the label alone in a layout.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *inside = new VesketWidget;
    inside->setFont(Tahoma(pixels));
    inside->setText(text);
    layout->addWidget(inside);
    window.show();
    Settle();
    EXPECT_GE(inside->height(), inside->heightForWidth(inside->width()));
    EXPECT_EQ(Ink(*inside).size(), ink.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Pixels, SizeAtFontTest, ::testing::Values(12, 16, 24));

// With word wrap, QLabel's least size is its widest word on one line's
// height. The engine fits a word on a line only with the blank after it, and
// starts lines a pixel in: the least width may be that much wider, never
// narrower, and the label at its least size shows every word whole.
TEST(LabelPropertiesTest, TheMinimumSizeIsQLabels) {
  for (int pixels : {12, 16, 24}) {
    SCOPED_TRACE(pixels);
    Pair pair("a few words and Incomprehensibilities in between", QSize(300, 100), pixels);
    pair.theirs->setWordWrap(true);
    const QSize ours = pair.ours->minimumSizeHint(), theirs = pair.theirs->minimumSizeHint();
    EXPECT_GE(ours.width(), theirs.width());
    EXPECT_LE(ours.width(), theirs.width() + QFontMetrics(Tahoma(pixels)).horizontalAdvance(' ') + 3);
    EXPECT_EQ(ours.height(), pair.ours->heightForWidth(1 << 20)); // one line
    EXPECT_GE(ours.height(), theirs.height());
    pair.ours->resize(ours.width(), pair.ours->heightForWidth(ours.width()));
    Settle();
    EXPECT_LT(Ink(*pair.ours).right(), ours.width() - 1);
  }
}

TEST(LabelPropertiesTest, WithoutWordWrapTheTextKeepsItsLines) {
  Pair pair("one two three four five six seven", QSize(80, 200));
  const int oneLine = pair.ours->heightForWidth(1 << 20);
  EXPECT_TRUE(pair.ours->wordWrap());
  EXPECT_GT(Ink(*pair.ours).height(), oneLine); // wrapped by default
  QSignalSpy spy(pair.ours, &VesketWidget::wordWrapChanged);
  pair.ours->setWordWrap(false);
  pair.theirs->setWordWrap(false);
  Settle();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(pair.ours->sizePolicy().hasHeightForWidth());
  EXPECT_FALSE(pair.ours->hasHeightForWidth());
  EXPECT_LE(Ink(*pair.ours).height(), oneLine);
  EXPECT_EQ(pair.ours->minimumSizeHint(), pair.ours->sizeHint());
  EXPECT_EQ(pair.ours->sizeHint().height(), oneLine);
  // As wide as QLabel asks for the line, within a few pixels of metrics.
  EXPECT_NEAR(pair.ours->sizeHint().width(), pair.theirs->sizeHint().width(), 8);
}

// Under the default alignment the whole text goes to the side its first
// strong character starts from, every paragraph and line of it, as in QLabel.
TEST(LabelPropertiesTest, TheTextGoesToTheSideItStartsFrom) {
  const QString hebrew = QString::fromUtf8("שלום עולם");
  struct Case {
    QString text;
    Qt::TextFormat format;
    const char *what;
  } cases[] = {
      {"Hello world\n" + hebrew, Qt::PlainText, "plain lines"},
      {hebrew + "\nHello world", Qt::PlainText, "plain lines, right to left first"},
      {"Hello world<BR>" + hebrew, Qt::RichText, "two lines"},
      {hebrew + "<BR>Hello world", Qt::RichText, "two lines, right to left first"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Pair pair(c.text, QSize(300, 80));
    pair.ours->setTextFormat(c.format);
    pair.theirs->setTextFormat(c.format);
    Settle();
    // The middle of each line's ink.
    const auto &lines = pair.ours->textMap().Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      auto inkOfLine = [&](QWidget &w, int top, int height) {
        const QImage image = w.grab().toImage().copy(0, top, w.width(), height);
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) {
              left = std::min(left, x);
              right = std::max(right, x);
            }
        return (left + right) / 2;
      };
      const int theirLine = QFontMetrics(Tahoma(16)).lineSpacing();
      const auto &ours = lines[static_cast<std::size_t>(i)];
      EXPECT_NEAR(inkOfLine(*pair.ours, ours.Top, ours.Bottom - ours.Top),
                  inkOfLine(*pair.theirs, i * theirLine, theirLine), 8);
    }
  }
}

// Where each alignment puts one short line, against QLabel.
TEST(LabelPropertiesTest, AlignmentPlacesTheLinesAsQLabelDoes) {
  const QString hebrew = QString::fromUtf8("שלום עולם");
  struct Case {
    QString text;
    Qt::Alignment align;
    const char *what;
  } cases[] = {
      {"Hello world", Qt::AlignLeft | Qt::AlignTop, "left"},
      {"Hello world", Qt::AlignRight | Qt::AlignTop, "right"},
      {"Hello world", Qt::AlignHCenter | Qt::AlignTop, "centre"},
      {"Hello world", Qt::AlignLeft | Qt::AlignBottom, "bottom"},
      {"Hello world", Qt::AlignLeft | Qt::AlignVCenter, "middle"},
      {hebrew, Qt::AlignLeft | Qt::AlignTop, "right-to-left, leading"},
      {hebrew, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop, "right-to-left, absolute left"},
      {hebrew, Qt::AlignRight | Qt::AlignTop, "right-to-left, trailing"},
      {R"(<P align="left">Hello world</P>)", Qt::AlignRight | Qt::AlignTop, "the markup's own alignment"},
      {R"(<P align="center">Hello world</P>)", Qt::AlignLeft | Qt::AlignTop, "the markup's own centre"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Pair pair(c.text, QSize(300, 80));
    pair.Align(c.align);
    EXPECT_EQ(pair.ours->alignment(), c.align);
    const QRect ours = Ink(*pair.ours), theirs = Ink(*pair.theirs);
    // The same sides within the difference of the two layouts' metrics.
    EXPECT_NEAR(ours.center().x(), theirs.center().x(), 6)
        << "ink " << ours.left() << ".." << ours.right() << " vs " << theirs.left() << ".." << theirs.right();
    EXPECT_NEAR(ours.center().y(), theirs.center().y(), 4);
  }
}

TEST(LabelPropertiesTest, MarginAndIndentMoveTheTextAsQLabels) {
  struct Case {
    int margin, indent;
    Qt::Alignment align;
  } cases[] = {{10, -1, Qt::AlignLeft | Qt::AlignTop},
               {0, 25, Qt::AlignLeft | Qt::AlignTop},
               {6, 20, Qt::AlignRight | Qt::AlignTop},
               {8, 12, Qt::AlignLeft | Qt::AlignBottom}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.margin << " " << c.indent);
    Pair pair("Hello world", QSize(300, 80));
    pair.ours->setMargin(c.margin);
    pair.ours->setIndent(c.indent);
    pair.theirs->setMargin(c.margin);
    pair.theirs->setIndent(c.indent);
    pair.Align(c.align);
    const QRect ours = Ink(*pair.ours), theirs = Ink(*pair.theirs);
    EXPECT_NEAR(ours.left(), theirs.left(), 3);
    EXPECT_NEAR(ours.right(), theirs.right(), 6);
    EXPECT_NEAR(ours.center().y(), theirs.center().y(), 4);
    // The hint makes room for both, as QLabel's does.
    EXPECT_NEAR(pair.ours->sizeHint().width(), pair.theirs->sizeHint().width(), 6);
  }
}

TEST(LabelPropertiesTest, PlainTextShowsTheTextAsItIs) {
  VesketWidget label;
  label.setFont(Tahoma(16));
  const QString text = "a <b>b</b> & \"c\"\nnext <A href=\"x\">line</A>";
  label.setText(text);
  QSignalSpy spy(&label, &VesketWidget::textFormatChanged);
  label.setTextFormat(Qt::PlainText);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(label.text(), text); // the text property stays what was set
  EXPECT_EQ(label.plainText(), text);
  EXPECT_TRUE(label.anchors().empty());
  label.setTextFormat(Qt::AutoText);
  EXPECT_EQ(label.plainText(), QString("a b & \"c\"\nnext line"));
  EXPECT_EQ(label.anchors().size(), 1u);

  // Drawn as QLabel draws the same plain text: as wide, on as many lines.
  Pair pair(text, QSize(400, 80));
  pair.ours->setTextFormat(Qt::PlainText);
  pair.theirs->setTextFormat(Qt::PlainText);
  Settle();
  const QRect ours = Ink(*pair.ours), theirs = Ink(*pair.theirs);
  EXPECT_NEAR(ours.width(), theirs.width(), 6);
  EXPECT_NEAR(ours.height(), theirs.height(), 6);
}

TEST(LabelPropertiesTest, ClearAndSetNum) {
  VesketWidget label;
  QSignalSpy spy(&label, &VesketWidget::textChanged);
  label.setNum(42);
  EXPECT_EQ(label.text(), "42");
  label.setNum(2.5);
  EXPECT_EQ(label.text(), "2.5");
  label.clear();
  EXPECT_EQ(label.text(), "");
  EXPECT_EQ(spy.count(), 3);
}

TEST(LabelPropertiesTest, ABuddyTakesTheFocusByTheMnemonic) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *label = new VesketWidget;
  label->setFont(Tahoma(16));
  label->setText("<B>&amp;</B> &File name && more");
  auto *edit = new QLineEdit;
  auto *other = new QLineEdit;
  layout->addWidget(label);
  layout->addWidget(other);
  layout->addWidget(edit);
  window.show();
  QApplication::setActiveWindow(&window);
  other->setFocus();
  Settle();
  EXPECT_EQ(label->plainText(), "& &File name && more"); // no buddy: no mnemonic
  label->setBuddy(edit);
  EXPECT_EQ(label->buddy(), edit);
  EXPECT_EQ(label->plainText(), "& File name & more");
  QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
  Settle();
  EXPECT_TRUE(edit->hasFocus());
  // The letter is underlined: the label draws more ink under the F than
  // without the mnemonic.
  const QRect withMnemonic = Ink(*label);
  label->setBuddy(nullptr);
  Settle();
  EXPECT_EQ(label->plainText(), "& &File name && more");
  EXPECT_NE(Ink(*label), withMnemonic);
  // A buddy that is deleted takes the mnemonic with it.
  label->setBuddy(other);
  EXPECT_EQ(label->plainText(), "& File name & more");
  delete other;
  EXPECT_EQ(label->buddy(), nullptr);
  EXPECT_EQ(label->plainText(), "& &File name && more");
}

TEST(LabelPropertiesTest, ColoursAreQColorProperties) {
  VesketWidget label;
  label.setFont(Tahoma(16));
  label.setText(R"(<A href="x">link</A>)");
  label.resize(100, 30);
  // The palette's Link colour by default, followed while not set.
  EXPECT_EQ(label.linkColor(), label.palette().color(QPalette::Link));
  QPalette palette = label.palette();
  palette.setColor(QPalette::Link, QColor(0, 160, 0));
  label.setPalette(palette);
  EXPECT_EQ(label.linkColor(), QColor(0, 160, 0));
  QSignalSpy spy(&label, &VesketWidget::colorsChanged);
  // Set as a designer or a binding would, through the meta-object.
  EXPECT_TRUE(label.setProperty("linkColor", QColor(200, 0, 0)));
  EXPECT_EQ(label.linkColor(), QColor(200, 0, 0));
  const QImage image = label.grab().toImage();
  bool red = false;
  for (int y = 0; y < image.height() && !red; ++y)
    for (int x = 0; x < image.width() && !red; ++x)
      red = image.pixelColor(x, y) == QColor(200, 0, 0);
  EXPECT_TRUE(red);
  palette.setColor(QPalette::Link, QColor(0, 0, 160));
  label.setPalette(palette);
  EXPECT_EQ(label.linkColor(), QColor(200, 0, 0)); // the caller's colour stays
  label.resetLinkColor();
  EXPECT_EQ(label.linkColor(), QColor(0, 0, 160));

  EXPECT_FALSE(label.hoverColor().isValid()); // none
  EXPECT_TRUE(label.setProperty("hover", true));
  EXPECT_TRUE(label.setProperty("hoverColor", QColor(1, 2, 3)));
  EXPECT_TRUE(label.setProperty("hoverFontColor", QColor(4, 5, 6)));
  EXPECT_TRUE(label.setProperty("shadowColor", QColor(7, 8, 9)));
  EXPECT_TRUE(label.Vesket().Hover());
  EXPECT_EQ(label.Vesket().HoverColor(), TColor(0x030201));
  EXPECT_EQ(label.Vesket().HoverFontColor(), TColor(0x060504));
  EXPECT_EQ(label.Vesket().ShadowColor(), TColor(0x090807));
  EXPECT_EQ(label.property("shadowColor").value<QColor>(), QColor(7, 8, 9));
  label.setHoverColor(QColor());
  EXPECT_EQ(label.Vesket().HoverColor(), clNone);
  EXPECT_GE(spy.count(), 6);
}

TEST(LabelPropertiesTest, AStyleSheetSetsTheProperties) {
  QWidget window;
  window.setStyleSheet("vesket--VesketWidget { qproperty-margin: 7; qproperty-wordWrap: false;"
                       " qproperty-alignment: 'AlignRight | AlignBottom'; qproperty-linkColor: #c80000; }");
  auto *label = new VesketWidget(&window);
  label->setText(R"(<A href="x">link</A>)");
  window.show();
  Settle();
  EXPECT_EQ(label->margin(), 7);
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignBottom);
  EXPECT_EQ(label->Vesket().VAlignment(), tvaBottom);
  EXPECT_EQ(label->linkColor(), QColor(200, 0, 0));
}

TEST(LabelPropertiesTest, EveryPropertyIsThereForDesignersAndBindings) {
  VesketWidget label;
  const QMetaObject *meta = label.metaObject();
  for (const char *name :
       {"text", "textFormat", "alignment", "wordWrap", "margin", "indent", "openExternalLinks", "textInteractionFlags",
        "linkColor", "hover", "hoverColor", "hoverFontColor", "shadowColor"}) {
    SCOPED_TRACE(name);
    const int index = meta->indexOfProperty(name);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(meta->property(index).isWritable());
  }
  for (const char *name : {"alignment", "wordWrap", "margin", "indent", "textFormat"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(meta->property(meta->indexOfProperty(name)).hasNotifySignal());
  }
  QSignalSpy margins(&label, &VesketWidget::marginChanged), indents(&label, &VesketWidget::indentChanged),
      aligns(&label, &VesketWidget::alignmentChanged);
  label.setProperty("margin", 4);
  label.setProperty("margin", 4);
  label.setProperty("indent", 3);
  label.setProperty("alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight)));
  EXPECT_EQ(margins.count(), 1);
  EXPECT_EQ(indents.count(), 1);
  EXPECT_EQ(aligns.count(), 1);
  EXPECT_EQ(label.margin(), 4);
  EXPECT_EQ(label.alignment(), Qt::AlignRight);
}

} // namespace
