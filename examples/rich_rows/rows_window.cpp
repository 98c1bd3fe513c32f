/*
 * Builds the example's window: a list of the generated rows over a table of 200 tasks in a
 * vertical splitter, each view drawn by its own VesketItemDelegate, and a status label below. Both
 * models have the window as parent, and the views and label become its children through the
 * splitter and layout. Both delegates' link signals write to the same label.
 */
#include "rows_window.h"

#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

namespace rich_rows {

RowsWindow::RowsWindow(int rows, QWidget *parent) : QWidget(parent) {
  setWindowTitle(tr("Rich rows"));
  FRows = new RowsModel(rows, this);

  // The list: one rich row per item, wrapped to the view's width. Rows differ
  // in height, so the view asks every row's size, in batches.
  FList = new QListView;
  FList->setModel(FRows);
  FList->setModelColumn(0);
  FList->setLayoutMode(QListView::Batched);
  FList->setBatchSize(2000);
  FList->setResizeMode(QListView::Adjust);
  FList->setAlternatingRowColors(true);
  FListDelegate = new vesket::VesketItemDelegate(FList);
  FList->setItemDelegate(FListDelegate);

  // The table: a plain column and a column of markup.
  FTasks = new QStandardItemModel(0, 2, this);
  FTasks->setHorizontalHeaderLabels({tr("Task"), tr("Notes")});
  for (int row = 0; row < 200; ++row)
    FTasks->appendRow(
        {new QStandardItem(tr("Task %1").arg(row + 1)),
         new QStandardItem(
             QStringLiteral("due <B>%1 May</B>, see <A href=\"task:%2\">task %2</A>").arg(1 + row % 28).arg(row + 1))});
  FTable = new QTableView;
  FTable->setModel(FTasks);
  FTableDelegate = new vesket::VesketItemDelegate(FTable);
  // Only the Notes column gets the delegate, so the Task column's plain text is drawn the default
  // way.
  FTable->setItemDelegateForColumn(1, FTableDelegate);
  FTable->horizontalHeader()->setStretchLastSection(true);

  FStatus = new QLabel(tr("Point at a link"));

  auto *splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(FList);
  splitter->addWidget(FTable);
  // The list takes three parts of the spare height, the table one.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  layout->addWidget(FStatus);

  for (vesket::VesketItemDelegate *delegate : {FListDelegate, FTableDelegate}) {
    connect(delegate, &vesket::VesketItemDelegate::linkHovered, this,
            [this](const QModelIndex &index, const QString &href) {
              // An empty href is ignored, so the last hovered link stays in the status line.
              if (!href.isEmpty())
                FStatus->setText(tr("Row %1: %2").arg(index.row() + 1).arg(href));
            });
    connect(delegate, &vesket::VesketItemDelegate::linkActivated, this,
            [this](const QModelIndex &index, const QString &href) {
              FStatus->setText(tr("Clicked %1 in row %2").arg(href).arg(index.row() + 1));
            });
  }
  resize(720, 640);
}

} // namespace rich_rows
