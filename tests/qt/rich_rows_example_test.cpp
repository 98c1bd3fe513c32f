// The rich-rows example's window (examples/rich_rows), with 2,000 rows in
// place of 100,000, driven by mouse events on its views' viewports.

#ifdef VESKET_RICH_ROWS_EXAMPLE

#include "rows_window.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Five rounds of event processing let posted work, such as layouts, repaints and queued signals,
// finish before the window is checked.
void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

// Mouse events are built and delivered synchronously to the viewport. A move carries no button,
// and a press or release names the left one. Left counts as held only during the press, so a
// release reports no buttons still down.
void Send(QWidget *viewport, QEvent::Type type, QPoint pos) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// Moves the mouse along the item's middle until a link of it is hovered.
QPoint FirstLink(QAbstractItemView *view, vesket::VesketItemDelegate *delegate, const QModelIndex &index) {
  // Sends one move for each pixel across the item at its vertical centre and returns the first
  // point where the delegate reports this index with an anchor of at least 0. {-1, -1} means no
  // link was found, which callers assert against.
  const QRect item = view->visualRect(index);
  for (int x = item.left(); x <= item.right(); ++x) {
    Send(view->viewport(), QEvent::MouseMove, {x, item.center().y()});
    if (delegate->hoveredIndex() == index && delegate->hoveredAnchor() >= 0)
      return {x, item.center().y()};
  }
  return {-1, -1};
}

// Each test gets a fresh window of 2,000 rows that is shown and settled before the test body runs.
class RichRowsExampleTest : public ::testing::Test {
protected:
  rich_rows::RowsWindow Window{2000};
  void SetUp() override {
    Window.show();
    Settle();
  }
};

// Checks the first 500 rows for one to three links. Calling RowMarkup twice for one row must give
// the same markup.
TEST_F(RichRowsExampleTest, RowsHaveOneToThreeLinks) {
  for (int row = 0; row < 500; ++row) {
    const QString markup = rich_rows::RowMarkup(row);
    const auto links = markup.count("<A href=");
    ASSERT_GE(links, 1) << row;
    ASSERT_LE(links, 3) << row;
  }
  EXPECT_EQ(rich_rows::RowMarkup(7), rich_rows::RowMarkup(7)); // the same rows every run
  EXPECT_EQ(Window.rows()->rowCount(), 2000);
}

TEST_F(RichRowsExampleTest, HoverAndClickInTheListAndTheTable) {
  QListView *list = Window.list();
  // Row 4 is shown as "Row 5", and its links lead under /4/. Pressing and releasing at the same
  // point clicks the link and also makes that row current.
  const QModelIndex row = Window.rows()->index(4, 0);
  const QPoint link = FirstLink(list, Window.listDelegate(), row);
  ASSERT_GE(link.x(), 0);
  Settle();
  EXPECT_TRUE(Window.status()->text().startsWith("Row 5: https://example.com/4/"))
      << Window.status()->text().toStdString();
  Send(list->viewport(), QEvent::MouseButtonPress, link);
  Send(list->viewport(), QEvent::MouseButtonRelease, link);
  Settle();
  EXPECT_TRUE(Window.status()->text().startsWith("Clicked https://example.com/4/"))
      << Window.status()->text().toStdString();
  EXPECT_EQ(list->currentIndex(), row);

  QTableView *table = Window.table();
  const QModelIndex cell = Window.tasks()->index(2, 1);
  // Cell (2, 1) of the table holds links; clicking the first reports task:3 in row 3.
  const QPoint taskLink = FirstLink(table, Window.tableDelegate(), cell);
  ASSERT_GE(taskLink.x(), 0);
  Send(table->viewport(), QEvent::MouseButtonPress, taskLink);
  Send(table->viewport(), QEvent::MouseButtonRelease, taskLink);
  Settle();
  EXPECT_EQ(Window.status()->text(), "Clicked task:3 in row 3");
}

TEST_F(RichRowsExampleTest, ScrollingAndChangingRowsKeepsTheCacheInBudget) {
  QListView *list = Window.list();
  vesket::VesketItemDelegate *delegate = Window.listDelegate();
  // With a 64 KiB budget, scrolling in steps of 200 rows must never leave the cache above the
  // budget once the view has settled.
  delegate->setCacheBudget(64 * 1024);
  for (int row = 0; row < 2000; row += 200) {
    list->scrollTo(Window.rows()->index(row, 0), QAbstractItemView::PositionAtTop);
    Settle();
    ASSERT_LE(delegate->cacheUsage(), delegate->cacheBudget());
  }
  // With room again, the rows shown are in the cache; a change of one drops
  // its entry.
  delegate->setCacheBudget(vesket::VesketItemDelegate::DefaultCacheBudget);
  list->scrollTo(Window.rows()->index(1000, 0), QAbstractItemView::PositionAtTop);
  Settle();
  const int entries = delegate->cacheEntries();
  const int shown = list->indexAt(list->viewport()->rect().topLeft() + QPoint(4, 4)).row();
  ASSERT_GE(shown, 0);
  // The count is taken without settling in between, so no repaint can cache the changed row again;
  // only that row's entry may go, leaving one fewer.
  Window.rows()->setRowMarkup(shown, "changed <A href=\"x\">x</A>");
  EXPECT_EQ(delegate->cacheEntries(), entries - 1);
}

} // namespace

#endif
