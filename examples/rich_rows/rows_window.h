#pragma once
// The rich-rows example's window: a QListView of rich rows and a QTableView
// with a column of markup, both drawn by vesket::VesketItemDelegate; the link
// under the mouse and the last link clicked show in the status line.

#include "rows_model.h"

#include <vesket/widgets/vesket_item_delegate.h>

#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

namespace rich_rows {

class RowsWindow : public QWidget {
  Q_OBJECT
public:
  explicit RowsWindow(int rows, QWidget *parent = nullptr);

  QListView *list() const { return FList; }
  QTableView *table() const { return FTable; }
  RowsModel *rows() const { return FRows; }
  QStandardItemModel *tasks() const { return FTasks; }
  vesket::VesketItemDelegate *listDelegate() const { return FListDelegate; }
  vesket::VesketItemDelegate *tableDelegate() const { return FTableDelegate; }
  QLabel *status() const { return FStatus; }

private:
  RowsModel *FRows;
  QStandardItemModel *FTasks;
  QListView *FList;
  QTableView *FTable;
  vesket::VesketItemDelegate *FListDelegate;
  vesket::VesketItemDelegate *FTableDelegate;
  QLabel *FStatus;
};

} // namespace rich_rows
