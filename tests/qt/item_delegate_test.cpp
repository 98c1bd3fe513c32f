// VesketItemDelegate in a QListView and a QTableView, driven by mouse events
// sent to their viewports under the offscreen platform: hover repaints only
// the hovered item, clicks reach linkActivated with the item's index, selected
// items draw in HighlightedText, and model, font and width changes drop the
// cache entries they touch.

#include "vesket/platform/links.h"
#include "vesket/widgets/vesket_item_delegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vesket;

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

class RecordingOpener : public TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return true;
  }
};

// Notes every item it paints.
class CountingDelegate : public VesketItemDelegate {
public:
  using VesketItemDelegate::VesketItemDelegate;
  mutable std::vector<std::pair<int, int>> Painted; // row, column
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    Painted.emplace_back(index.row(), index.column());
    VesketItemDelegate::paint(painter, option, index);
  }
};

QString RowMarkup(int row) {
  return QString(R"(row %1 <A href="http://example.com/%1">web</A> and <A href="local%1">local</A> end)").arg(row);
}

void Send(QWidget *viewport, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

class DelegateFixture : public ::testing::Test {
protected:
  RecordingOpener Opener;
  TLinkOpenerScope OpenerScope{Opener};
  QStandardItemModel Model;
  CountingDelegate *Delegate = nullptr;
  std::vector<std::pair<QModelIndex, QString>> Activated, Hovered;

  void TearDown() override { QToolTip::hideText(); }

  void Connect() {
    QObject::connect(Delegate, &VesketItemDelegate::linkActivated,
                     [this](const QModelIndex &index, const QString &href) { Activated.emplace_back(index, href); });
    QObject::connect(Delegate, &VesketItemDelegate::linkHovered,
                     [this](const QModelIndex &index, const QString &href) { Hovered.emplace_back(index, href); });
  }

  // The first point of the item's rectangle, along its middle, where moving
  // the mouse hovers the link with href.
  QPoint LinkPoint(QAbstractItemView &view, const QModelIndex &index, const QString &href) {
    const QRect item = view.visualRect(index);
    for (int x = item.left(); x <= item.right(); ++x) {
      Send(view.viewport(), QEvent::MouseMove, {x, item.center().y()});
      if (Delegate->hoveredIndex() == index && Delegate->hoveredLink() == href) {
        Settle();
        return {x, item.center().y()};
      }
    }
    return {-1, -1};
  }
};

class ListDelegateTest : public DelegateFixture {
protected:
  QListView View;

  void SetUp() override {
    for (int row = 0; row < 12; ++row)
      Model.appendRow(new QStandardItem(RowMarkup(row)));
    Delegate = new CountingDelegate(&View);
    Connect();
    QFont font("Tahoma");
    font.setPixelSize(14);
    View.setFont(font);
    View.setModel(&Model);
    View.setItemDelegate(Delegate);
    View.setGeometry(50, 50, 360, 260);
    View.show();
    Settle();
  }
};

TEST_F(ListDelegateTest, HoverRepaintsOnlyTheHoveredRow) {
  ASSERT_FALSE(Delegate->Painted.empty()); // the view painted through the delegate
  const QModelIndex two = Model.index(2, 0), three = Model.index(3, 0);
  const QPoint web = LinkPoint(View, two, "http://example.com/2");
  ASSERT_GE(web.x(), 0);
  EXPECT_EQ(Delegate->hoveredAnchor(), 0);
  EXPECT_EQ(Hovered.back(), std::make_pair(QModelIndex(two), QString("http://example.com/2")));
  EXPECT_EQ(View.viewport()->cursor().shape(), Qt::PointingHandCursor);
  Settle();

  // Along the row onto its other link: that row alone.
  Delegate->Painted.clear();
  const QPoint local = LinkPoint(View, two, "local2");
  ASSERT_GT(local.x(), web.x());
  EXPECT_EQ(Delegate->hoveredAnchor(), 1);
  Settle();
  EXPECT_EQ(std::set(Delegate->Painted.begin(), Delegate->Painted.end()), (std::set<std::pair<int, int>>{{2, 0}}));

  // From a link of row 2 straight onto one of row 3: the two rows.
  Delegate->Painted.clear();
  Send(View.viewport(), QEvent::MouseMove, {local.x(), View.visualRect(three).center().y()});
  EXPECT_EQ(Delegate->hoveredIndex(), three);
  Settle();
  EXPECT_EQ(Hovered.back().second, "local3");
  EXPECT_EQ(std::set(Delegate->Painted.begin(), Delegate->Painted.end()),
            (std::set<std::pair<int, int>>{{2, 0}, {3, 0}}));

  // Moves within the link repaint nothing.
  Delegate->Painted.clear();
  Send(View.viewport(), QEvent::MouseMove, {local.x() + 1, View.visualRect(three).center().y()});
  Settle();
  EXPECT_TRUE(Delegate->Painted.empty());

  // Off the links: the hover is over, the hand gone, linkHovered("").
  Send(View.viewport(), QEvent::MouseMove, {View.visualRect(three).left() + 2, View.visualRect(three).center().y()});
  EXPECT_FALSE(Delegate->hoveredIndex().isValid());
  Settle();
  EXPECT_EQ(Hovered.back(), std::make_pair(QModelIndex(), QString()));
  EXPECT_NE(View.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ListDelegateTest, HoverLookIsTheUnderlinedLink) {
  const QModelIndex two = Model.index(2, 0);
  const QRect item = View.visualRect(two);
  const QImage before = View.viewport()->grab(item).toImage();
  ASSERT_GE(LinkPoint(View, two, "local2").x(), 0);
  Settle();
  const QImage hovered = View.viewport()->grab(item).toImage();
  EXPECT_NE(before, hovered);
  Send(View.viewport(), QEvent::MouseMove, {item.left() + 1, item.center().y()});
  Settle();
  EXPECT_EQ(View.viewport()->grab(item).toImage(), before);
}

TEST_F(ListDelegateTest, TextStartsAfterTheCheckBoxAndIcon) {
  QPixmap red(16, 16);
  red.fill(Qt::red);
  Model.item(1)->setText(RowMarkup(0)); // the markup of row 0, after a check box and an icon
  Model.item(1)->setCheckable(true);
  Model.item(1)->setIcon(QIcon(red));
  Settle();
  const QPoint plain = LinkPoint(View, Model.index(0, 0), "http://example.com/0");
  const QPoint decorated = LinkPoint(View, Model.index(1, 0), "http://example.com/0");
  ASSERT_GE(plain.x(), 0);
  ASSERT_GE(decorated.x(), 0);
  EXPECT_GE(decorated.x() - plain.x(), 16 + 10); // the icon and a check box at least
  // No text is drawn over the icon: its pixels stay red.
  const QImage item = View.viewport()->grab(View.visualRect(Model.index(1, 0))).toImage();
  int redPixels = 0;
  for (int y = 0; y < item.height(); ++y)
    for (int x = 0; x < item.width(); ++x)
      redPixels += item.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_EQ(redPixels, 16 * std::min(16, item.height()));
}

TEST_F(ListDelegateTest, ClicksActivateTheLinkOfTheItem) {
  const QModelIndex five = Model.index(5, 0);
  const QPoint local = LinkPoint(View, five, "local5");
  const QPoint web = LinkPoint(View, five, "http://example.com/5");
  ASSERT_GE(local.x(), 0);
  ASSERT_GE(web.x(), 0);

  Send(View.viewport(), QEvent::MouseButtonPress, local, Qt::LeftButton);
  Send(View.viewport(), QEvent::MouseButtonRelease, local, Qt::LeftButton);
  EXPECT_TRUE(Activated.empty()); // once the view has handled the release
  Settle();
  ASSERT_EQ(Activated.size(), 1u);
  EXPECT_EQ(Activated[0], std::make_pair(five, QString("local5")));
  // The press reached the view: the item is current.
  EXPECT_EQ(View.currentIndex(), five);

  // Pressed on one link, released on the other; the right button: nothing.
  Send(View.viewport(), QEvent::MouseButtonPress, local, Qt::LeftButton);
  Send(View.viewport(), QEvent::MouseButtonRelease, web, Qt::LeftButton);
  Send(View.viewport(), QEvent::MouseButtonPress, web, Qt::RightButton);
  Send(View.viewport(), QEvent::MouseButtonRelease, web, Qt::RightButton);
  Settle();
  EXPECT_EQ(Activated.size(), 1u);
  EXPECT_TRUE(Opener.Opened.empty());

  // openExternalLinks opens what is a link, and only that.
  Delegate->setOpenExternalLinks(true);
  for (const QPoint p : {web, local}) {
    Send(View.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
    Send(View.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton);
  }
  Settle();
  EXPECT_EQ(Activated.size(), 3u);
  EXPECT_EQ(Opener.Opened, std::vector<std::string>{"http://example.com/5"});
}

TEST_F(ListDelegateTest, ToolTipIsTheHref) {
  const QPoint web = LinkPoint(View, Model.index(1, 0), "http://example.com/1");
  ASSERT_GE(web.x(), 0);
  QHelpEvent help(QEvent::ToolTip, web, View.viewport()->mapToGlobal(web));
  QApplication::sendEvent(View.viewport(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "http://example.com/1");
}

TEST_F(ListDelegateTest, SelectedRowsDrawInHighlightedText) {
  QPalette palette = View.palette();
  palette.setColor(QPalette::Highlight, QColor(0, 0, 120));
  palette.setColor(QPalette::HighlightedText, QColor(250, 0, 0));
  palette.setColor(QPalette::Text, QColor(0, 0, 0));
  palette.setColor(QPalette::Link, QColor(0, 160, 0));
  View.setPalette(palette);
  View.selectionModel()->select(Model.index(1, 0), QItemSelectionModel::Select);
  Settle();
  const auto count = [&](int row, QColor colour) {
    const QImage image = View.viewport()->grab(View.visualRect(Model.index(row, 0))).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixelColor(x, y) == colour;
    return n;
  };
  EXPECT_GT(count(1, QColor(250, 0, 0)), 20);
  EXPECT_EQ(count(1, QColor(0, 160, 0)), 0);
  EXPECT_EQ(count(0, QColor(250, 0, 0)), 0);
  EXPECT_GT(count(0, QColor(0, 160, 0)), 5);
}

TEST_F(ListDelegateTest, LongRowsWrapToTheViewport) {
  View.setResizeMode(QListView::Adjust); // sizes asked again when the viewport's width changes
  Model.item(0)->setText(QString("many words ").repeated(20) + R"(<A href="end">end</A>)");
  Settle();
  const int one = View.visualRect(Model.index(1, 0)).height();
  const QRect wrapped = View.visualRect(Model.index(0, 0));
  EXPECT_GT(wrapped.height(), 2 * one);
  QStyleOptionViewItem option;
  option.widget = &View;
  option.font = View.font();
  const QSize hint = Delegate->sizeHint(option, Model.index(0, 0));
  EXPECT_EQ(hint.height(), wrapped.height());
  EXPECT_LE(hint.width(), View.viewport()->width());
}

TEST_F(ListDelegateTest, ModelChangesDropTheEntriesTheyTouch) {
  const int painted = Delegate->cacheEntries();
  ASSERT_GE(painted, 12);
  // A changed row: its old text's entry goes (the view lays the new one out).
  const qint64 made = Delegate->layoutsMade();
  Model.item(3)->setText("changed <A href=\"c\">c</A>");
  EXPECT_EQ(Delegate->cacheEntries(), painted - 1);
  Settle();
  EXPECT_GT(Delegate->layoutsMade(), made);
  const int now = Delegate->cacheEntries();

  // Other roles leave the cache alone.
  Model.item(4)->setToolTip("tip");
  EXPECT_EQ(Delegate->cacheEntries(), now);

  // Two rows removed: their entries go; the rows after them move up, and
  // their entries with them.
  Model.removeRows(5, 2);
  EXPECT_EQ(Delegate->cacheEntries(), now - 2);
  Model.item(5)->setText("row that was 7"); // the old row 7's entry
  EXPECT_EQ(Delegate->cacheEntries(), now - 3);
  Model.insertRow(0, new QStandardItem("new first"));
  Model.item(9)->setText("row that was 10"); // rows after the insertion moved down
  EXPECT_EQ(Delegate->cacheEntries(), now - 4);
  Settle();

  // A reset drops the model's entries.
  Model.clear();
  EXPECT_EQ(Delegate->cacheEntries(), 0);
}

TEST_F(ListDelegateTest, FontAndWidthChangesDropTheOldLayouts) {
  const qint64 made = Delegate->layoutsMade();
  ASSERT_GT(Delegate->cacheEntries(), 0);
  QFont larger = View.font();
  larger.setPixelSize(20);
  View.setFont(larger);
  EXPECT_EQ(Delegate->cacheEntries(), 0);
  Settle();
  EXPECT_GT(Delegate->layoutsMade(), made);
  const int entries = Delegate->cacheEntries();
  ASSERT_GT(entries, 0);
  View.resize(View.width() - 60, View.height());
  Settle();
  // The old width's entries went; the new width's were made.
  EXPECT_LE(Delegate->cacheEntries(), entries);
  EXPECT_GT(Delegate->layoutsMade(), made + entries);
}

TEST_F(ListDelegateTest, BudgetKeepsTheRowsUsedLast) {
  QStyleOptionViewItem option;
  option.widget = &View;
  option.font = View.font();
  Delegate->clearCache();
  // One entry measured alone, to size a budget of about three.
  Delegate->sizeHint(option, Model.index(0, 0));
  const qint64 one = Delegate->cacheUsage();
  ASSERT_GT(one, 0);
  Delegate->setCacheBudget(3 * one + one / 2);
  for (int row = 0; row < 10; ++row)
    Delegate->sizeHint(option, Model.index(row, 0));
  EXPECT_LE(Delegate->cacheUsage(), Delegate->cacheBudget());
  EXPECT_EQ(Delegate->cacheEntries(), 3);
  const qint64 made = Delegate->layoutsMade();
  Delegate->sizeHint(option, Model.index(9, 0)); // kept
  Delegate->sizeHint(option, Model.index(7, 0)); // kept
  EXPECT_EQ(Delegate->layoutsMade(), made);
  Delegate->sizeHint(option, Model.index(0, 0)); // dropped long ago
  EXPECT_EQ(Delegate->layoutsMade(), made + 1);
  // Row 8, used least recently, made room for it.
  Delegate->sizeHint(option, Model.index(8, 0));
  EXPECT_EQ(Delegate->layoutsMade(), made + 2);
  // No budget: nothing kept past the entry in use.
  Delegate->setCacheBudget(0);
  EXPECT_EQ(Delegate->cacheEntries(), 0);
  Delegate->sizeHint(option, Model.index(1, 0));
  EXPECT_EQ(Delegate->cacheEntries(), 1);
}

TEST_F(DelegateFixture, TableColumnOfMarkup) {
  QTableView view;
  for (int row = 0; row < 6; ++row)
    Model.appendRow({new QStandardItem(QString("plain %1").arg(row)), new QStandardItem(RowMarkup(row))});
  Delegate = new CountingDelegate(&view);
  Connect();
  view.setModel(&Model);
  view.setItemDelegateForColumn(1, Delegate);
  view.setColumnWidth(1, 300);
  view.setGeometry(50, 50, 520, 260);
  view.show();
  Settle();
  // Only column 1 is the delegate's.
  for (const auto &[row, column] : Delegate->Painted)
    EXPECT_EQ(column, 1);

  const QModelIndex cell = Model.index(2, 1);
  const QPoint local = LinkPoint(view, cell, "local2");
  ASSERT_GE(local.x(), 0);
  Settle();
  Delegate->Painted.clear();
  const QPoint web = LinkPoint(view, cell, "http://example.com/2");
  ASSERT_GE(web.x(), 0);
  Settle();
  EXPECT_EQ(std::set(Delegate->Painted.begin(), Delegate->Painted.end()), (std::set<std::pair<int, int>>{{2, 1}}));

  Send(view.viewport(), QEvent::MouseButtonPress, web, Qt::LeftButton);
  Send(view.viewport(), QEvent::MouseButtonRelease, web, Qt::LeftButton);
  Settle();
  ASSERT_EQ(Activated.size(), 1u);
  EXPECT_EQ(Activated[0].first, cell);
  EXPECT_EQ(Activated[0].second, "http://example.com/2");

  // A narrower column lays its cells out again in the new width.
  const int entries = Delegate->cacheEntries();
  ASSERT_GT(entries, 0);
  view.setColumnWidth(1, 200);
  EXPECT_LT(Delegate->cacheEntries(), entries);
  // Plain column's cells: no hover, no activation.
  Send(view.viewport(), QEvent::MouseMove, view.visualRect(Model.index(2, 0)).center());
  EXPECT_FALSE(Delegate->hoveredIndex().isValid());
}

TEST_F(DelegateFixture, TreeChangesTouchOnlyTheirParent) {
  QTreeView view;
  auto *a = new QStandardItem("parent a");
  auto *b = new QStandardItem("parent b");
  for (int row = 0; row < 3; ++row) {
    a->appendRow(new QStandardItem(QString("a child %1 <A href=\"a%1\">a</A>").arg(row)));
    b->appendRow(new QStandardItem(QString("b child %1 <A href=\"b%1\">b</A>").arg(row)));
  }
  Model.appendRow(a);
  Model.appendRow(b);
  Delegate = new CountingDelegate(&view);
  Connect();
  view.setModel(&Model);
  view.setItemDelegate(Delegate);
  view.expandAll();
  view.setGeometry(50, 50, 400, 300);
  view.show();
  Settle();
  const int entries = Delegate->cacheEntries();
  ASSERT_GE(entries, 8);
  // Row 0 under a: its entry alone goes, not b's row 0, nor the parents'.
  a->removeRow(0);
  EXPECT_EQ(Delegate->cacheEntries(), entries - 1);
  // a's rows moved up: the old row 2 is row 1 now.
  a->child(1)->setText("changed");
  EXPECT_EQ(Delegate->cacheEntries(), entries - 2);
  b->child(2)->setText("changed too");
  EXPECT_EQ(Delegate->cacheEntries(), entries - 3);
  Settle();
  // A link in a child row works.
  const QModelIndex child = b->child(1)->index();
  ASSERT_GE(LinkPoint(view, child, "b1").x(), 0);
}

TEST_F(DelegateFixture, DeletingTheViewInTheSlot) {
  auto *view = new QListView;
  Model.appendRow(new QStandardItem(RowMarkup(0)));
  Delegate = new CountingDelegate(view);
  Connect();
  view->setModel(&Model);
  view->setItemDelegate(Delegate);
  view->setGeometry(50, 50, 360, 100);
  view->show();
  Settle();
  const QPoint local = LinkPoint(*view, Model.index(0, 0), "local0");
  ASSERT_GE(local.x(), 0);
  QObject::connect(Delegate, &VesketItemDelegate::linkActivated, view, [view] { delete view; });
  QPointer<QListView> alive(view);
  Send(view->viewport(), QEvent::MouseButtonPress, local, Qt::LeftButton);
  Send(view->viewport(), QEvent::MouseButtonRelease, local, Qt::LeftButton);
  Settle();
  EXPECT_FALSE(alive);
  EXPECT_EQ(Activated.size(), 1u);
}

} // namespace
