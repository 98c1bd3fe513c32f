// Vesket on the Qt device against QTextDocument, the layout engine of Qt's
// rich-text label, on the same texts: the six demonstration texts in the demo
// window's 361 x 137 label and the mixed article at 600 pixels, both in
// Tahoma 9 (12 pixels). Everything draws into a QImage.
//
//   Vesket/<text>/Paint        a label's repaint: a painter and a device are
//                              made, the markup is laid out and drawn
//   Vesket/<text>/FirstPaint   the first repaint after a text change: the
//                              device's shared text cache and the picture cache
//                              start empty
//   Vesket/<text>/Probe        one mouse move: ProbeOnly at one of 100 points
//   Vesket/<text>/Size         SizeOnly (the label's self-sizing)
//   QTextDocument/<text>/SetHtmlLayoutDraw   a new document: setHtml, layout,
//                                            drawContents
//   QTextDocument/<text>/Draw                drawContents, the layout made
//   QTextDocument/<text>/AnchorAt            anchorAt at one of 100 points
//
// Run with --benchmark_repetitions=N to get medians; `make bench` runs it with
// the repetitions set below.

#include "demo_texts.h"
#include "html_equivalent.h"
#include "markup_corpus.h"

#include "engine/engine.h"
#include "pictures/webpicture_cache.h"
#include "platform/imagelist.h"
#include "platform/qt/qt_decoder.h"
#include "platform/qt/qt_device.h"
#include "platform/qt/qt_fonts.h"
#include "platform/resources.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace vesket;

namespace {

constexpr int ArticleWidth = 600;

// A QTextDocument that finds the pictures of the markup as the engine does:
// image-list entries already made, resources as their undecoded bytes.
class TBenchDocument : public QTextDocument {
public:
  QVariant loadResource(int type, const QUrl &name) override {
    if (type != QTextDocument::ImageResource)
      return QTextDocument::loadResource(type, name);
    const QString source = name.toString();
    if (source.startsWith("idx:")) {
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::darkBlue);
      return image;
    }
    const int at = source.indexOf("://");
    if (at >= 0) {
      if (auto block = FindResource(source.mid(at + 3).toStdString()))
        return QByteArray(reinterpret_cast<const char *>(block->Bytes.data()),
                          static_cast<qsizetype>(block->Bytes.size()));
    }
    return QVariant();
  }
};

struct TWorkload {
  std::string Name;
  std::string Markup;
  QString Html;
  int Width = 0;
  int Height = 0;             // of the label (demo texts) or of the whole text (articles)
  std::vector<QPoint> Points; // 100 probe points over the text
};

TImageList &Images() {
  static TImageList list(16, 16);
  if (list.Count() == 0)
    for (std::uint32_t colour : {0xFFC0A000u, 0xFF000080u, 0xFF00C0C0u})
      list.Add(TPixmap(16, 16, colour));
  return list;
}

void SetUpCanvas(TCanvas &canvas) {
  canvas.Font().SetName("Tahoma");
  canvas.Font().SetSize(9);
  canvas.Font().SetColor(clWindowText);
}

TRenderOptions LabelOptions(TWebPictureCache &pictures) {
  TRenderOptions o;
  o.Images = &Images();
  o.Pictures = &pictures;
  o.ShadowOffset = 1;
  o.URLColor = clBlue;
  return o;
}

void SetUpDocument(QTextDocument &doc, const TWorkload &w) {
  QFont font("Tahoma");
  font.setPixelSize(12);
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  doc.setTextWidth(w.Width);
}

QImage MakeImage(const TWorkload &w) {
  QImage image(w.Width, w.Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

void VesketPaint(benchmark::State &state, const TWorkload &w, bool firstPaint) {
  QImage image = MakeImage(w);
  TWebPictureCache pictures;
  const TRect bounds = Rect(0, 0, w.Width, w.Height);
  for (auto _ : state) {
    if (firstPaint) {
      state.PauseTiming();
      TQtDevice::ClearSharedCache();
      pictures.Clear();
      state.ResumeTiming();
    }
    TQtDevice device(image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    const TRenderResult r = Render(canvas, w.Markup, bounds, LabelOptions(pictures));
    benchmark::DoNotOptimize(r.ExtentY);
  }
}

void VesketProbe(benchmark::State &state, const TWorkload &w) {
  QImage image = MakeImage(w);
  TWebPictureCache pictures;
  const TRect bounds = Rect(0, 0, w.Width, w.Height);
  std::size_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    TQtDevice device(image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    TRenderOptions o = LabelOptions(pictures);
    o.ProbeOnly = true;
    o.HitX = w.Points[k].x();
    o.HitY = w.Points[k].y();
    k = (k + 1) % w.Points.size();
    const TRenderResult r = Render(canvas, w.Markup, bounds, o);
    hits += r.HitIndex > 0;
  }
  state.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}

void VesketSize(benchmark::State &state, const TWorkload &w) {
  QImage image = MakeImage(w);
  TWebPictureCache pictures;
  const TRect bounds = Rect(0, 0, w.Width, w.Height);
  for (auto _ : state) {
    TQtDevice device(image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    TRenderOptions o = LabelOptions(pictures);
    o.SizeOnly = true;
    const TRenderResult r = Render(canvas, w.Markup, bounds, o);
    benchmark::DoNotOptimize(r.ExtentY);
  }
}

void DocumentFull(benchmark::State &state, const TWorkload &w) {
  QImage image = MakeImage(w);
  for (auto _ : state) {
    TBenchDocument doc;
    SetUpDocument(doc, w);
    doc.setHtml(w.Html);
    QPainter painter(&image);
    doc.drawContents(&painter);
  }
}

void DocumentDraw(benchmark::State &state, const TWorkload &w) {
  QImage image = MakeImage(w);
  TBenchDocument doc;
  SetUpDocument(doc, w);
  doc.setHtml(w.Html);
  benchmark::DoNotOptimize(doc.size()); // the whole layout, made once
  for (auto _ : state) {
    QPainter painter(&image);
    doc.drawContents(&painter);
  }
}

void DocumentAnchorAt(benchmark::State &state, const TWorkload &w) {
  TBenchDocument doc;
  SetUpDocument(doc, w);
  doc.setHtml(w.Html);
  benchmark::DoNotOptimize(doc.size());
  QAbstractTextDocumentLayout *layout = doc.documentLayout();
  std::size_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    const QString anchor = layout->anchorAt(w.Points[k]);
    k = (k + 1) % w.Points.size();
    hits += !anchor.isEmpty();
  }
  state.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}

// 100 points on a 10 x 10 grid over the text's extent.
std::vector<QPoint> ProbePoints(int width, int height) {
  std::vector<QPoint> points;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 10; ++column)
      points.emplace_back(width * (2 * column + 1) / 20, height * (2 * row + 1) / 20);
  return points;
}

// The extent of the markup on the Qt device at the given width.
int VesketExtentY(const std::string &markup, int width) {
  QImage image(8, 8, QImage::Format_RGB32);
  TWebPictureCache pictures;
  TQtDevice device(image);
  TCanvas canvas(device);
  SetUpCanvas(canvas);
  TRenderOptions o = LabelOptions(pictures);
  o.SizeOnly = true;
  return Render(canvas, markup, Rect(0, 0, width, 1 << 30), o).ExtentY;
}

int DocumentHeight(const QString &html, int width) {
  TBenchDocument doc;
  TWorkload w;
  w.Width = width;
  SetUpDocument(doc, w);
  doc.setHtml(html);
  return static_cast<int>(doc.size().height() + 0.5);
}

void Register(const TWorkload &w, int repetitions) {
  auto add = [&](const std::string &name, auto function) {
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
  };
  auto p = std::make_shared<const TWorkload>(w); // kept by the benchmarks' functions
  add("Vesket/" + w.Name + "/Paint", [p](benchmark::State &s) { VesketPaint(s, *p, false); });
  add("Vesket/" + w.Name + "/FirstPaint", [p](benchmark::State &s) { VesketPaint(s, *p, true); });
  add("Vesket/" + w.Name + "/Probe", [p](benchmark::State &s) { VesketProbe(s, *p); });
  add("Vesket/" + w.Name + "/Size", [p](benchmark::State &s) { VesketSize(s, *p); });
  add("QTextDocument/" + w.Name + "/SetHtmlLayoutDraw", [p](benchmark::State &s) { DocumentFull(s, *p); });
  add("QTextDocument/" + w.Name + "/Draw", [p](benchmark::State &s) { DocumentDraw(s, *p); });
  add("QTextDocument/" + w.Name + "/AnchorAt", [p](benchmark::State &s) { DocumentAnchorAt(s, *p); });
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterStandardFonts();
  if (!FontFamilyAvailable("Tahoma")) {
    std::fprintf(stderr, "qt_vs_textdocument_bench: Tahoma is missing (install fonts-wine)\n");
    return 1;
  }
  InstallQtPictureDecoder();

  constexpr int repetitions = 5;
  for (const bench::TDemoText &t : bench::DemoTexts()) {
    TWorkload w;
    w.Name = "demo-" + t.Key;
    w.Markup = t.Markup;
    w.Html = QString::fromStdString(bench::HtmlEquivalent(t.Markup));
    w.Width = bench::DemoWidth;
    w.Height = bench::DemoHeight;
    w.Points = ProbePoints(w.Width, w.Height);
    Register(w, repetitions);
  }
  for (int words : {1000, 4000, 6000, 16000}) {
    TWorkload w;
    w.Name = "article-" + std::to_string(words);
    w.Markup = bench::MixedArticle(words);
    w.Html = QString::fromStdString(bench::HtmlEquivalent(w.Markup));
    w.Width = ArticleWidth;
    const int vesketHeight = VesketExtentY(w.Markup, ArticleWidth);
    const int documentHeight = DocumentHeight(w.Html, ArticleWidth);
    w.Height = std::max(vesketHeight, documentHeight);
    w.Points = ProbePoints(w.Width, std::min(vesketHeight, documentHeight));
    std::printf("%s: %zu bytes of markup, %lld bytes of HTML; height %d (Vesket), %d (QTextDocument)\n", w.Name.c_str(),
                w.Markup.size(), static_cast<long long>(w.Html.toUtf8().size()), vesketHeight, documentHeight);
    Register(w, repetitions);
  }
  std::fflush(stdout);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
