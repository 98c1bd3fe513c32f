// Rich rows in item views: vesket::VesketItemDelegate against the two
// delegates Qt programs write today (rows_delegates.h), over the rich-rows
// example's 100,000 rows (examples/rich_rows/rows_model.h), in turns within
// each iteration (CPU time of the thread; medians).
//
//   Rows/ViewportPaint      one viewport of 40 rows (600 x 22 each) painted,
//                           every page new (iteration n paints rows 40n to
//                           40n + 39), through each delegate
//   Rows/SizeHintAll        sizeHint of all 100,000 rows, each delegate new
//                           (a view without uniform item sizes asks them all)
//   Rows/HoverMove          a mouse move from a link of one row onto a link of
//                           another in a shown QListView, with the repaint it
//                           asks for, against the same move in a QListView of
//                           the rows' plain text through a plain
//                           QStyledItemDelegate (hover tracking on in both)
//
// Counters: <delegate>_us, the median time of one operation, and ratio_<b>,
// Vesket's median over delegate b's.

#include "rows_delegates.h"
#include "rows_model.h"
#include "timing.h"

#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/widgets/vesket_item_delegate.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vesket;

namespace {

constexpr int Rows = 100000;
constexpr int PageRows = 40;
constexpr int RowWidth = 600;
constexpr int RowHeight = 22;

using bench::CpuSeconds;
using bench::Median;

// Runs the operations in turns, each iteration starting with the next one,
// and reports the median of each and the first's ratio to each other.
// before runs untimed at the start of every iteration.
void InTurns(benchmark::State &state, const std::function<void()> &before,
             const std::vector<std::pair<std::string, std::function<void()>>> &ops) {
  std::vector<std::vector<double>> times(ops.size());
  std::size_t first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (before)
      before();
    state.ResumeTiming();
    for (std::size_t k = 0; k < ops.size(); ++k) {
      const std::size_t i = (first + k) % ops.size();
      const double t0 = CpuSeconds();
      ops[i].second();
      times[i].push_back(CpuSeconds() - t0);
    }
    first = (first + 1) % ops.size();
  }
  const double a = Median(times[0]);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const double m = Median(times[i]);
    state.counters[ops[i].first + "_us"] = m * 1e6;
    if (i > 0)
      state.counters["ratio_" + ops[i].first] = m > 0 ? a / m : 0;
  }
}

// The rows' plain text (the markup without its tags), what a plain view of
// them shows.
class TPlainRows : public QAbstractListModel {
public:
  explicit TPlainRows(const QAbstractItemModel &rich) {
    static const QRegularExpression tag("<[^>]*>");
    FRows.reserve(Rows);
    for (int row = 0; row < Rows; ++row)
      FRows.push_back(rich.index(row, 0).data().toString().remove(tag));
  }
  int rowCount(const QModelIndex &parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    return role == Qt::DisplayRole && index.isValid() ? QVariant(FRows[static_cast<std::size_t>(index.row())])
                                                      : QVariant();
  }

private:
  std::vector<QString> FRows;
};

struct TFixture {
  rich_rows::RowsModel Model{Rows};
  QWidget Host; // the widget the options name: its style draws the items
  QFont Font{"Tahoma"};
  TFixture() { Font.setPixelSize(13); }

  QStyleOptionViewItem Option(int y) const {
    QStyleOptionViewItem option;
    option.initFrom(&Host);
    option.widget = &Host;
    option.font = Font;
    option.rect = QRect(0, y, RowWidth, RowHeight);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.features = QStyleOptionViewItem::WrapText;
    return option;
  }
};

TFixture &Fixture() {
  static TFixture fixture;
  return fixture;
}

void ViewportPaint(benchmark::State &state) {
  TFixture &f = Fixture();
  VesketItemDelegate vesket;
  bench::CachingTextDocumentDelegate caching;
  bench::TextDocumentDelegate plain;
  struct TTarget {
    QStyledItemDelegate *Delegate;
    QImage Image{RowWidth, PageRows *RowHeight, QImage::Format_ARGB32_Premultiplied};
  };
  std::vector<TTarget> targets{{&vesket}, {&caching}, {&plain}};
  static int page = 0; // pages never repeat within a run (2,500 of them)
  auto paint = [&f](TTarget &t) {
    QPainter painter(&t.Image);
    const int first = (page * PageRows) % Rows;
    for (int i = 0; i < PageRows; ++i)
      t.Delegate->paint(&painter, f.Option(i * RowHeight), f.Model.index(first + i, 0));
  };
  InTurns(state, [] { ++page; },
          {{"vesket", [&] { paint(targets[0]); }}, {"caching_doc", [&] { paint(targets[1]); }}, {"doc_per_call", [&] {
                                                                                                   paint(targets[2]);
                                                                                                 }}});
}

// The Vesket delegate's part of ViewportPaint alone (for profiling).
void ViewportPaintVesketOnly(benchmark::State &state) {
  TFixture &f = Fixture();
  VesketItemDelegate vesket;
  QImage image(RowWidth, PageRows * RowHeight, QImage::Format_ARGB32_Premultiplied);
  static int page = 1250; // pages of the second half of the rows
  for (auto _ : state) {
    QPainter painter(&image);
    const int first = (page++ * PageRows) % Rows;
    for (int i = 0; i < PageRows; ++i)
      vesket.paint(&painter, f.Option(i * RowHeight), f.Model.index(first + i, 0));
  }
}

void SizeHintAll(benchmark::State &state) {
  TFixture &f = Fixture();
  std::unique_ptr<VesketItemDelegate> vesket;
  std::unique_ptr<bench::CachingTextDocumentDelegate> caching;
  auto all = [&f](QStyledItemDelegate &d) {
    const QStyleOptionViewItem option = f.Option(0);
    int height = 0;
    for (int row = 0; row < Rows; ++row)
      height += d.sizeHint(option, f.Model.index(row, 0)).height();
    benchmark::DoNotOptimize(height);
  };
  InTurns(state,
          [&] {
            vesket = std::make_unique<VesketItemDelegate>();
            caching = std::make_unique<bench::CachingTextDocumentDelegate>();
          },
          {{"vesket", [&] { all(*vesket); }}, {"caching_doc", [&] { all(*caching); }}});
}

// A shown list of the rows with hover tracking, and two points on links of
// two rows (found by the Vesket delegate's hit test).
struct THoverView {
  QListView View;
  explicit THoverView(QAbstractItemModel &model, QAbstractItemDelegate *delegate) {
    View.setUniformItemSizes(true);
    View.setModel(&model);
    View.setItemDelegate(delegate);
    View.setFont(Fixture().Font);
    View.setMouseTracking(true);
    View.viewport()->setAttribute(Qt::WA_Hover);
    View.setGeometry(40, 40, RowWidth + 20, 500);
    View.show();
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }
  void Move(QPoint p) {
    QMouseEvent event(QEvent::MouseMove, p, View.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(View.viewport(), &event);
    // The repaint it asked for.
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
};

// Delegates that count their paints, so that the figures show the repaints
// happened.
template <typename Base> class TCounting : public Base {
public:
  mutable long long Paints = 0;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    ++Paints;
    Base::paint(painter, option, index);
  }
};

QPoint LinkOf(THoverView &v, VesketItemDelegate &d, int row) {
  const QRect item = v.View.visualRect(v.View.model()->index(row, 0));
  for (int x = item.left(); x <= item.right(); ++x) {
    v.Move({x, item.center().y()});
    if (d.hoveredIndex().row() == row && d.hoveredAnchor() >= 0)
      return {x, item.center().y()};
  }
  return {-1, -1};
}

void HoverMove(benchmark::State &state) {
  TFixture &f = Fixture();
  auto *vesket = new TCounting<VesketItemDelegate>;
  auto *styled = new TCounting<QStyledItemDelegate>;
  THoverView rich(f.Model, vesket);
  TPlainRows plainRows(f.Model);
  THoverView plain(plainRows, styled);
  vesket->setParent(&rich.View);
  styled->setParent(&plain.View);
  const QPoint a = LinkOf(rich, *vesket, 3), b = LinkOf(rich, *vesket, 6);
  if (a.x() < 0 || b.x() < 0) {
    state.SkipWithError("no link found in rows 3 and 6");
    return;
  }
  bool toA = true;
  vesket->Paints = styled->Paints = 0;
  InTurns(state, [&] { toA = !toA; },
          {{"vesket", [&] { rich.Move(toA ? a : b); }}, {"plain_delegate", [&] { plain.Move(toA ? a : b); }}});
  state.counters["hover_checked"] = vesket->hoveredAnchor() >= 0 ? 1 : 0;
  const double moves = static_cast<double>(state.iterations());
  state.counters["vesket_paints_per_move"] = static_cast<double>(vesket->Paints) / moves;
  state.counters["plain_paints_per_move"] = static_cast<double>(styled->Paints) / moves;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterStandardFonts();
  if (!FontFamilyAvailable("Tahoma")) {
    std::fprintf(stderr, "rows_bench: Tahoma is missing (install fonts-wine)\n");
    return 1;
  }
  benchmark::RegisterBenchmark("Rows/ViewportPaint", ViewportPaint)
      ->Iterations(60)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Rows/ViewportPaintVesketOnly", ViewportPaintVesketOnly)
      ->Iterations(200)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Rows/SizeHintAll", SizeHintAll)->Iterations(2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Rows/HoverMove", HoverMove)
      ->Iterations(2000)
      ->Repetitions(3)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
