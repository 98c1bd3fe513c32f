#pragma once
// The rows of the rich-rows example: made-up words drawn by a Zipf-like law
// (a few very often, most rarely, as in real text), one to three links a row,
// some words bold or italic. The same rows for every run.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace rich_rows {

// Row number row of the example (any row number, computed on demand).
QString RowMarkup(int row);

// A read-only model of count rows in two columns: the row's markup, and a
// short markup cell (a status and one link).
class RowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit RowsModel(int count, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Replaces a row's first cell (dataChanged).
  void setRowMarkup(int row, const QString &markup);

private:
  std::vector<QString> FRows;
};

} // namespace rich_rows
