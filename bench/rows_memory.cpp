// Memory of 100,000 rich rows (the rich-rows example's) through
// vesket::VesketItemDelegate with its cache at its budget: every row's size
// asked and every row painted, a page of 40 at a time. Prints the heap in use
// (malloc's, from mallinfo2) and the resident set before and after the model,
// after the delegate's pass, and the same pass through the caching
// QTextDocument delegate (rows_delegates.h) for comparison.

#include "rows_delegates.h"
#include "rows_model.h"

#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/widgets/vesket_item_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int Rows = 100000;

long long HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
}

long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

void Report(const char *what, long long heap, long long rss) {
  std::printf("%-58s heap %8.2f MB   rss %8.2f MB\n", what, heap / 1048576.0, rss / 1048576.0);
}

// Every row's size, then every row painted, 40 to a page.
void Pass(QStyledItemDelegate &delegate, QAbstractItemModel &model, QWidget &host, const QFont &font) {
  QStyleOptionViewItem option;
  option.initFrom(&host);
  option.widget = &host;
  option.font = font;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.rect = QRect(0, 0, 600, 22);
  for (int row = 0; row < Rows; ++row)
    delegate.sizeHint(option, model.index(row, 0));
  QImage page(600, 40 * 22, QImage::Format_ARGB32_Premultiplied);
  for (int first = 0; first < Rows; first += 40) {
    QPainter painter(&page);
    for (int i = 0; i < 40 && first + i < Rows; ++i) {
      option.rect = QRect(0, i * 22, 600, 22);
      delegate.paint(&painter, option, model.index(first + i, 0));
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vesket::RegisterStandardFonts();
  QWidget host;
  QFont font("Tahoma");
  font.setPixelSize(13);
  // Qt's own caches of the font warmed first, so that they count in neither.
  {
    vesket::VesketItemDelegate warm;
    QStyledItemDelegate &d = warm;
    rich_rows::RowsModel few(200);
    QStyleOptionViewItem option;
    option.initFrom(&host);
    option.widget = &host;
    option.font = font;
    option.rect = QRect(0, 0, 600, 22);
    QImage page(600, 22, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    for (int row = 0; row < 200; ++row)
      d.paint(&painter, option, few.index(row, 0));
  }
  const long long heap0 = HeapBytes(), rss0 = ResidentBytes();
  Report("start", heap0, rss0);
  rich_rows::RowsModel model(Rows);
  const long long heap1 = HeapBytes(), rss1 = ResidentBytes();
  Report("the model of 100,000 rows", heap1, rss1);
  {
    vesket::VesketItemDelegate delegate;
    Pass(delegate, model, host, font);
    const long long heap2 = HeapBytes(), rss2 = ResidentBytes();
    Report("VesketItemDelegate after every row's size and paint", heap2, rss2);
    const long long budget = delegate.cacheBudget();
    std::printf("  cache budget %.2f MB, cache usage (its estimate) %.2f MB in %d entries\n", budget / 1048576.0,
                delegate.cacheUsage() / 1048576.0, delegate.cacheEntries());
    std::printf("  heap growth over the model: %.2f MB = %.3f of the budget (goal: at most the budget)\n",
                (heap2 - heap1) / 1048576.0, static_cast<double>(heap2 - heap1) / static_cast<double>(budget));
    std::printf("  resident growth over the model: %.2f MB\n", (rss2 - rss1) / 1048576.0);
  }
  const long long heap3 = HeapBytes(), rss3 = ResidentBytes();
  Report("VesketItemDelegate deleted", heap3, rss3);
  {
    vesket::bench::CachingTextDocumentDelegate delegate;
    Pass(delegate, model, host, font);
    const long long heap4 = HeapBytes(), rss4 = ResidentBytes();
    Report("caching QTextDocument delegate (1,000 documents) after it", heap4, rss4);
    std::printf("  heap growth: %.2f MB\n", (heap4 - heap3) / 1048576.0);
  }
  return 0;
}
