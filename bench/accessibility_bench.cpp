// What a screen reader costs a label of many links: every accessible child
// read with its name and rectangle after the text is set, and the text set
// again while accessibility is active. Each figure is one whole read. The
// text change alone, as well. And a
// selection of the whole text, read as text, HTML and character rectangles.

#include "vesket/widgets/anchor_layout.h"
#include "vesket/widgets/vesket_widget.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Links(int count) {
  std::string markup;
  for (int i = 0; i < count; ++i)
    markup += "word <A href=\"https://example.com/" + std::to_string(i) + "\">link " + std::to_string(i) + "</A> ";
  return markup;
}

// A label filling a shown 640 x 480 window.
struct TLabelWindow {
  QWidget Window;
  vesket::VesketWidget *Label = new vesket::VesketWidget(&Window);
  TLabelWindow() {
    Window.resize(640, 480);
    Label->setGeometry(0, 0, 640, 480);
    Window.show();
  }
};

// Sets the text, then reads every child: its name and its rectangle.
void BM_ReadEveryLink(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  TLabelWindow shown;
  vesket::VesketWidget *label = shown.Label;
  const QString text = QString::fromStdString(Links(count));
  int round = 0;
  for (auto _ : state) {
    label->setText(text + QString::number(round++)); // a new text each time
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    const int children = iface->childCount();
    long long area = 0;
    for (int i = 0; i < children; ++i) {
      QAccessibleInterface *child = iface->child(i);
      area += child->rect().width() + child->text(QAccessible::Name).size();
      benchmark::DoNotOptimize(iface->indexOfChild(child));
    }
    benchmark::DoNotOptimize(area);
    if (children != count)
      state.SkipWithError("not every link is a child");
  }
  // What the label's layout value holds (its words and anchors), which the
  // label keeps while the text lasts.
  const vesket::TLabelLayout layout = vesket::LayOutLabel(label->Vesket());
  std::size_t bytes = layout.Drawn.Bytes() + layout.PlainText.capacity();
  for (const vesket::TAnchorPlace &place : layout.Anchors)
    bytes += sizeof place + place.Href.capacity() + place.Text.capacity() +
             place.Segments.capacity() * sizeof(vesket::TRect);
  state.counters["layout_kib"] = static_cast<double>(bytes) / 1024;
  state.counters["markup_kib"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(BM_ReadEveryLink)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only sets the text, while accessibility is active: what a text change
// costs before anything reads the anchors.
void BM_TextChange(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  TLabelWindow shown;
  vesket::VesketWidget *label = shown.Label;
  const QString text = QString::fromStdString(Links(count));
  int round = 0;
  for (auto _ : state) {
    label->setText(text + QString::number(round++)); // a new text each time
    benchmark::DoNotOptimize(label->text().size());
  }
}
BENCHMARK(BM_TextChange)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sets a text of count words with a link in every tenth, selects all of it
// (which lays the text out once and maps its characters), and reads the
// selection as text and as HTML, and where a screen reader would ask for
// every hundredth character.
void BM_SelectAndCopyEverything(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  std::string markup;
  for (int i = 0; i < count; ++i)
    markup += i % 10 == 9 ? "<A href=\"x\">link</A> " : "word ";
  QWidget window;
  window.resize(640, 480);
  auto *label = new vesket::VesketWidget(&window);
  label->setGeometry(0, 0, 640, 480);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  window.show();
  const QString text = QString::fromStdString(markup);
  int round = 0;
  for (auto _ : state) {
    label->setText(text + QString::number(round++));
    label->setSelection(0, 1 << 30);
    const QString plain = label->selectedText(), html = label->selectedHtml();
    QAccessibleTextInterface *reader = QAccessible::queryAccessibleInterface(label)->textInterface();
    long long where = 0;
    for (int i = 0; i < plain.size(); i += 100)
      where += reader->characterRect(i).left();
    benchmark::DoNotOptimize(where);
    if (plain.size() < 5 * count || html.size() < plain.size())
      state.SkipWithError("the selection is not the whole text");
  }
}
BENCHMARK(BM_SelectAndCopyEverything)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QAccessible::setActive(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
