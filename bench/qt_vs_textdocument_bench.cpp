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
//   Vesket/<text>/KeptProbe    one mouse move as the label answers it: a probe
//                              from the layout kept since the first probe, on
//                              a device that lives as long as the label
//   Widget/<text>/MoveHover{On,Off}  one mouse move sent to a VesketWidget as
//                              tall as the text (probe, and with Hover on the
//                              repaint of the anchors' boxes it asks for, and
//                              the repaint that paint asks for of what it left
//                              unpainted)
//   QLabel/<text>/Move         the same move sent to a QLabel holding the HTML
//   Widget/<text>/RepaintBox, QLabel/<text>/RepaintBox  a repaint clipped to
//                              one anchor box in the middle of the text
//   Pair/<text>/WidgetMoveHoverOn:WidgetRepaintMoved, ...:LabelRepaintMoved
//                              the widget's move against a repaint of what
//                              that move painted, by the widget with no change
//                              of look, or by the QLabel
//   Pair/<text>/RecordingPaint:Paint  a full paint that records the kept
//                              layout for painting, against a plain one
//   Pair/<text>/KeptPaint:Paint  a full paint from the kept layout, against a
//                              plain one
//   Pair/<text>/KeptPaint:Draw  a full paint as the label repaints (from its
//                              kept layout), against drawContents
//   Pair/<text>/KeptPaint:GlyphRunFloor  the same, against a floor that draws
//                              the same glyphs in the same colours, shaped
//                              once beforehand, with QPainter::drawGlyphRun
//                              (consecutive runs of one face and colour as one)
//   Pair/<text>/<Vesket op>:<QTextDocument op>  the two in turns within each
//                              iteration: median CPU time of each and the
//                              ratio, immune to the machine's drift between
//                              benchmarks
//
// Every benchmark runs 5 repetitions and reports their mean, median, standard
// deviation and coefficient of variation; bench/RESULTS.md takes the medians
// of the CPU time and of the Pair counters.

#include "demo_texts.h"
#include "html_equivalent.h"
#include "markup_corpus.h"
#include "timing.h"

#include "vesket/engine/engine.h"
#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/display.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/resources.h"
#include "vesket/widgets/vesket_widget.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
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

// The Vesket operations on one workload: the label's image, its picture cache
// (kept across paints, as the control keeps it until its text changes) and the
// next probe point.
class TVesketOps {
public:
  explicit TVesketOps(const TWorkload &w) : W(w), Image(MakeImage(w)) {}

  void Paint() { Run(LabelOptions(Pictures)); }

  // A paint as the label makes it: from its kept layout, drawing every line
  // (the whole label asked for); after ForgetPaint, the full pass that records
  // the layout.
  void KeptPaint() {
    TQtDevice device(Image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    const TRect bounds = Rect(0, 0, W.Width, W.Height);
    KeptPainting.Paint(canvas, W.Markup, bounds, LabelOptions(Pictures), bounds, KeptPaintResult);
    benchmark::DoNotOptimize(KeptPaintResult.ExtentY);
  }
  void ForgetPaint() { KeptPainting.Clear(); }
  // The share of the last kept paint's lines drawn from its display list.
  double ReplayedShare() const {
    return KeptPainting.LineCount() ? static_cast<double>(KeptPainting.ReplayedLines()) / KeptPainting.LineCount() : 0;
  }

  // The glyph-run floor of a full paint: the text operations of the paint
  // (recorded once) shaped beforehand into glyph runs, joined where a run
  // follows another of the same face and colour.
  void MakeFloor() {
    TQtDevice measure(Image);
    TDisplayList list;
    TDisplayRecorder recorder(measure, list);
    TCanvas canvas(recorder);
    SetUpCanvas(canvas);
    Render(canvas, W.Markup, Rect(0, 0, W.Width, W.Height), LabelOptions(Pictures));
    Floor.clear();
    for (const TDisplayOp &op : list.Ops) {
      if (op.Kind != TDisplayOp::Text)
        continue;
      const TFont &font = list.FontOf(op);
      const std::string_view text = list.TextOf(op);
      QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), measure.QtFont(font));
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      const QRgb rgb = measure.ResolveColor(font.Color());
      const QColor colour(qRed(rgb), qGreen(rgb), qBlue(rgb));
      for (const QGlyphRun &run : layout.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF &at : positions)
          at += QPointF(op.R.Left, op.R.Top);
        if (!Floor.empty() && Floor.back().second == colour && Floor.back().first.rawFont() == run.rawFont()) {
          QGlyphRun &last = Floor.back().first;
          last.setGlyphIndexes(last.glyphIndexes() + run.glyphIndexes());
          last.setPositions(last.positions() + positions);
        } else {
          QGlyphRun moved = run;
          moved.setPositions(positions);
          Floor.emplace_back(moved, colour);
        }
      }
    }
  }
  void PaintFloor() {
    QPainter painter(&Image);
    for (const auto &[run, colour] : Floor) {
      painter.setPen(colour);
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
  }

  // What a text change leaves: empty caches of widths, glyphs and pictures.
  void Forget() {
    TQtDevice::ClearSharedCache();
    Pictures.Clear();
  }

  // One mouse move; true on a hit.
  bool Probe() {
    TRenderOptions o = LabelOptions(Pictures);
    o.ProbeOnly = true;
    o.HitX = W.Points[K].x();
    o.HitY = W.Points[K].y();
    K = (K + 1) % W.Points.size();
    return Run(o).HitIndex > 0;
  }

  void Size() {
    TRenderOptions o = LabelOptions(Pictures);
    o.SizeOnly = true;
    Run(o);
  }

  // One mouse move as the label answers it: from the kept layout, laid out by
  // the first probe, on a measuring device that lives as long as the label.
  bool KeptProbe() {
    if (!ProbeDevice) {
      ProbeDevice = std::make_unique<TQtDevice>(ProbeImage);
      ProbeCanvas = std::make_unique<TCanvas>(*ProbeDevice);
      SetUpCanvas(*ProbeCanvas);
    }
    TRenderOptions o = LabelOptions(Pictures);
    o.ProbeOnly = true;
    o.HitX = W.Points[K].x();
    o.HitY = W.Points[K].y();
    K = (K + 1) % W.Points.size();
    Kept.Probe(*ProbeCanvas, W.Markup, Rect(0, 0, W.Width, W.Height), o, KeptResult);
    return KeptResult.HitIndex > 0;
  }

private:
  // A paint event's work: a painter on the image, a device and a canvas.
  TRenderResult Run(const TRenderOptions &o) {
    TQtDevice device(Image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    TRenderResult r = Render(canvas, W.Markup, Rect(0, 0, W.Width, W.Height), o);
    benchmark::DoNotOptimize(r.ExtentY);
    return r;
  }

  const TWorkload &W;
  QImage Image;
  TWebPictureCache Pictures;
  std::size_t K = 0;
  QImage ProbeImage{8, 8, QImage::Format_RGB32};
  std::unique_ptr<TQtDevice> ProbeDevice;
  std::unique_ptr<TCanvas> ProbeCanvas;
  TKeptLayout Kept;
  TRenderResult KeptResult;
  TKeptPaint KeptPainting;
  TRenderResult KeptPaintResult;
  std::vector<std::pair<QGlyphRun, QColor>> Floor;
};

// The widgets on one workload: a VesketWidget and a QLabel with the HTML, each
// as wide as the workload and as tall as its text, shown on the offscreen
// platform; mouse moves go to both at the workload's probe points.
class TWidgetOps {
public:
  TWidgetOps(const TWorkload &w, bool hover) : W(w) {
    TFont font;
    SetUpFont(font);
    Vesket.Vesket().SetFont(font);
    Vesket.Vesket().SetHover(hover);
    Vesket.Vesket().SetURLColor(clBlue);
    Vesket.Vesket().SetShadowOffset(1);
    Vesket.Vesket().SetImages(&Images());
    Vesket.Vesket().HTMLText().Add(w.Markup);
    Vesket.resize(w.Width, Vesket.heightForWidth(w.Width));
    Vesket.show();
    QFont qfont("Tahoma");
    qfont.setPixelSize(12);
    Label.setFont(qfont);
    Label.setTextFormat(Qt::RichText);
    Label.setWordWrap(true);
    Label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label.setContentsMargins(0, 0, 0, 0);
    Label.setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    Label.setMouseTracking(true);
    Label.setText(w.Html);
    Label.resize(w.Width, Label.heightForWidth(w.Width));
    Label.show();
    QApplication::processEvents(); // the first paints
    Vesket.installEventFilter(&Counter);
    // The moves go over link text: of the probe points where the label finds
    // an anchor, the first on each anchor, so that every move enters another.
    QImage image(8, 8, QImage::Format_RGB32);
    TQtDevice device(image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    TWebPictureCache pictures;
    TRenderOptions o = LabelOptions(pictures);
    o.ProbeOnly = true;
    std::vector<int> anchors;
    for (const QPoint &point : w.Points) {
      o.HitX = point.x();
      o.HitY = point.y();
      const TRenderResult r = Render(canvas, w.Markup, Rect(0, 0, w.Width, w.Height), o);
      if (r.Result && std::find(anchors.begin(), anchors.end(), r.HitIndex) == anchors.end()) {
        anchors.push_back(r.HitIndex);
        Points.push_back(point);
      }
    }
    if (Points.size() < 2)
      Points = w.Points;
  }

  // The move, then the repaint of what it invalidated, at once: the offscreen
  // platform would deliver that repaint only on its next frame tick, so the
  // frame's update request is sent at once. A paint that leaves part of a new
  // look unpainted posts a repaint of its own; that one is part of the move
  // too. The QLabel's move goes through the same steps.
  void MoveVesket() { MoveAndPaint(Vesket, KV); }
  // Paint events the VesketWidget received since it was first painted.
  int Paints() const { return Counter.Paints; }
  void MoveLabel() { MoveAndPaint(Label, KL); }
  // A repaint clipped to one anchor box in the middle of the text.
  void RepaintVesket() { Vesket.repaint(Box()); }
  void RepaintLabel() { Label.repaint(Box()); }
  // A repaint of what the VesketWidget's last move painted, by the widget
  // (with no change of look) or by the QLabel.
  void RepaintMovedVesket() { Vesket.repaint(Counter.Moved); }
  void RepaintMovedLabel() { Label.repaint(Counter.Moved); }

private:
  static void SetUpFont(TFont &font) {
    font.SetName("Tahoma");
    font.SetSize(9);
    font.SetColor(clWindowText);
  }
  QRect Box() const { return {W.Width / 3, W.Height / 2, 120, 15}; }
  void MoveAndPaint(QWidget &widget, std::size_t &k) {
    Counter.Moving = &widget == &Vesket;
    Move(widget, k);
    for (int frame = 0; frame < 2; ++frame) {
      QEvent request(QEvent::UpdateRequest);
      QApplication::sendEvent(&widget, &request);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    Counter.Moving = false;
  }
  void Move(QWidget &widget, std::size_t &k) {
    const QPointF p = Points[k];
    k = (k + 1) % Points.size();
    QMouseEvent move(QEvent::MouseMove, p, widget.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
  }

  // Counts paint events, to show that a move with Hover on repaints, and
  // keeps what the widget's last move painted.
  struct TPaintCounter : QObject {
    int Paints = 0;
    bool Moving = false;
    QRegion Moved;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) {
        ++Paints;
        if (Moving)
          Moved = static_cast<QPaintEvent *>(e)->region();
      }
      return false;
    }
  };

  const TWorkload &W;
  VesketWidget Vesket;
  QLabel Label;
  TPaintCounter Counter;
  std::vector<QPoint> Points;
  std::size_t KV = 0, KL = 0;
};

// The QTextDocument operations: a document laid out once for drawing and
// anchorAt, and a new one for every full run.
class TDocumentOps {
public:
  explicit TDocumentOps(const TWorkload &w) : W(w), Image(MakeImage(w)) {
    SetUpDocument(Doc, w);
    Doc.setHtml(w.Html);
    benchmark::DoNotOptimize(Doc.size()); // the whole layout, made once
  }

  void SetHtmlLayoutDraw() {
    TBenchDocument doc;
    SetUpDocument(doc, W);
    doc.setHtml(W.Html);
    QPainter painter(&Image);
    doc.drawContents(&painter);
  }

  void Draw() {
    QPainter painter(&Image);
    Doc.drawContents(&painter);
  }

  bool AnchorAt() {
    const QString anchor = Doc.documentLayout()->anchorAt(W.Points[K]);
    K = (K + 1) % W.Points.size();
    return !anchor.isEmpty();
  }

private:
  const TWorkload &W;
  QImage Image;
  TBenchDocument Doc;
  std::size_t K = 0;
};

using bench::CpuSeconds;
using bench::Median;

// Runs a (Vesket) and b (QTextDocument) in turns, a first in even
// iterations and b first in odd ones, and reports the median CPU time of
// each and their ratio: a machine shared with other work speeds up and slows
// down between benchmarks, never between the two halves of one iteration.
// before runs untimed before every a.
void Paired(benchmark::State &state, const std::function<void()> &before, const std::function<void()> &a,
            const std::function<void()> &b, const char *aName = "vesket_us", const char *bName = "qt_us") {
  std::vector<double> ta, tb;
  bool aFirst = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (before)
      before();
    state.ResumeTiming();
    for (int half = 0; half < 2; ++half) {
      const bool runA = (half == 0) == aFirst;
      const double t0 = CpuSeconds();
      (runA ? a : b)();
      (runA ? ta : tb).push_back(CpuSeconds() - t0);
    }
    aFirst = !aFirst;
  }
  const double ma = Median(ta), mb = Median(tb);
  state.counters[aName] = ma * 1e6;
  state.counters[bName] = mb * 1e6;
  state.counters["ratio"] = mb > 0 ? ma / mb : 0;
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
  add("Vesket/" + w.Name + "/Paint", [p](benchmark::State &s) {
    TVesketOps ops(*p);
    for (auto _ : s)
      ops.Paint();
  });
  add("Vesket/" + w.Name + "/FirstPaint", [p](benchmark::State &s) {
    TVesketOps ops(*p);
    for (auto _ : s) {
      s.PauseTiming();
      ops.Forget();
      s.ResumeTiming();
      ops.Paint();
    }
  });
  add("Vesket/" + w.Name + "/Probe", [p](benchmark::State &s) {
    TVesketOps ops(*p);
    int hits = 0;
    for (auto _ : s)
      hits += ops.Probe();
    s.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  });
  add("Vesket/" + w.Name + "/Size", [p](benchmark::State &s) {
    TVesketOps ops(*p);
    for (auto _ : s)
      ops.Size();
  });
  add("QTextDocument/" + w.Name + "/SetHtmlLayoutDraw", [p](benchmark::State &s) {
    TDocumentOps ops(*p);
    for (auto _ : s)
      ops.SetHtmlLayoutDraw();
  });
  add("QTextDocument/" + w.Name + "/Draw", [p](benchmark::State &s) {
    TDocumentOps ops(*p);
    for (auto _ : s)
      ops.Draw();
  });
  add("QTextDocument/" + w.Name + "/AnchorAt", [p](benchmark::State &s) {
    TDocumentOps ops(*p);
    int hits = 0;
    for (auto _ : s)
      hits += ops.AnchorAt();
    s.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  });
  add("Vesket/" + w.Name + "/KeptProbe", [p](benchmark::State &s) {
    TVesketOps ops(*p);
    int hits = 0;
    for (auto _ : s)
      hits += ops.KeptProbe();
    s.counters["hit_share"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  });
  // The same operations in turns, for the ratios.
  add("Pair/" + w.Name + "/Paint:Draw", [p](benchmark::State &s) {
    TVesketOps v(*p);
    TDocumentOps d(*p);
    Paired(
        s, nullptr, [&] { v.Paint(); }, [&] { d.Draw(); });
  });
  add("Pair/" + w.Name + "/FirstPaint:SetHtmlLayoutDraw", [p](benchmark::State &s) {
    TVesketOps v(*p);
    TDocumentOps d(*p);
    Paired(
        s, [&] { v.Forget(); }, [&] { v.Paint(); }, [&] { d.SetHtmlLayoutDraw(); });
  });
  // What keeping the layout costs a full paint and saves a repaint of all.
  add("Pair/" + w.Name + "/RecordingPaint:Paint", [p](benchmark::State &s) {
    TVesketOps v(*p), plain(*p);
    Paired(
        s, [&] { v.ForgetPaint(); }, [&] { v.KeptPaint(); }, [&] { plain.Paint(); }, "recording_us", "paint_us");
  });
  add("Pair/" + w.Name + "/KeptPaint:Paint", [p](benchmark::State &s) {
    TVesketOps v(*p), plain(*p);
    v.KeptPaint(); // records
    Paired(
        s, nullptr, [&] { v.KeptPaint(); }, [&] { plain.Paint(); }, "kept_us", "paint_us");
  });
  add("Pair/" + w.Name + "/KeptPaint:Draw", [p](benchmark::State &s) {
    TVesketOps v(*p);
    TDocumentOps d(*p);
    v.KeptPaint(); // lays out
    v.KeptPaint(); // keeps what the lines draw
    Paired(
        s, nullptr, [&] { v.KeptPaint(); }, [&] { d.Draw(); });
    s.counters["replayed_share"] = v.ReplayedShare();
  });
  add("Pair/" + w.Name + "/KeptPaint:GlyphRunFloor", [p](benchmark::State &s) {
    TVesketOps v(*p), floor(*p);
    v.KeptPaint(); // records
    floor.MakeFloor();
    Paired(
        s, nullptr, [&] { v.KeptPaint(); }, [&] { floor.PaintFloor(); }, "kept_us", "floor_us");
  });
  add("Pair/" + w.Name + "/Probe:AnchorAt", [p](benchmark::State &s) {
    TVesketOps v(*p);
    TDocumentOps d(*p);
    Paired(
        s, nullptr, [&] { v.Probe(); }, [&] { d.AnchorAt(); });
  });
  add("Pair/" + w.Name + "/KeptProbe:AnchorAt", [p](benchmark::State &s) {
    TVesketOps v(*p);
    TDocumentOps d(*p);
    v.KeptProbe(); // lays out
    Paired(
        s, nullptr, [&] { v.KeptProbe(); }, [&] { d.AnchorAt(); });
  });
  if (w.Name.rfind("article", 0) != 0 && w.Name.rfind("realistic", 0) != 0)
    return;
  for (const bool hover : {true, false})
    add("Pair/" + w.Name + "/WidgetMoveHover" + (hover ? "On" : "Off") + ":LabelMove", [p, hover](benchmark::State &s) {
      TWidgetOps ops(*p, hover);
      Paired(
          s, nullptr, [&] { ops.MoveVesket(); }, [&] { ops.MoveLabel(); });
      s.counters["paints_per_move"] = benchmark::Counter(ops.Paints(), benchmark::Counter::kAvgIterations);
    });
  // The move against a repaint of the pixels it painted: by the widget with
  // no change of look (the lines drawn from its display list), and by the
  // QLabel (what a label that drew a hover look the QLabel way would pay).
  for (const bool label : {false, true})
    add("Pair/" + w.Name + "/WidgetMoveHoverOn:" + (label ? "LabelRepaintMoved" : "WidgetRepaintMoved"),
        [p, label](benchmark::State &s) {
          TWidgetOps ops(*p, true);
          ops.MoveVesket();
          Paired(
              s, nullptr, [&] { ops.MoveVesket(); },
              [&] { label ? ops.RepaintMovedLabel() : ops.RepaintMovedVesket(); }, "move_us", "repaint_us");
        });
  add("Pair/" + w.Name + "/WidgetRepaintBox:LabelRepaintBox", [p](benchmark::State &s) {
    TWidgetOps ops(*p, true);
    Paired(
        s, nullptr, [&] { ops.RepaintVesket(); }, [&] { ops.RepaintLabel(); });
  });
}

// name-longest:name-shortest in turns, for how an operation scales.
void RegisterScaling(const std::string &name, const std::shared_ptr<const TWorkload> &longest,
                     const std::shared_ptr<const TWorkload> &shortest, int repetitions,
                     const std::function<bool(TVesketOps &)> &vesket, const std::function<bool(TDocumentOps &)> &qt) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State &s) {
                                 if (vesket) {
                                   TVesketOps a(*longest), b(*shortest);
                                   vesket(a); // the kept layouts are made before timing
                                   vesket(b);
                                   Paired(
                                       s, nullptr, [&] { vesket(a); }, [&] { vesket(b); }, "long_us", "short_us");
                                 } else {
                                   TDocumentOps a(*longest), b(*shortest);
                                   Paired(
                                       s, nullptr, [&] { qt(a); }, [&] { qt(b); }, "long_us", "short_us");
                                 }
                               })
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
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
  std::vector<std::shared_ptr<const TWorkload>> articles, realistic;
  for (int words : {1000, 4000, 6000, 16000, -1000, -6000, -16000}) {
    // Negative: the article with the realistic vocabulary.
    TWorkload w;
    w.Name = (words > 0 ? "article-" : "realistic-") + std::to_string(std::abs(words));
    w.Markup = words > 0 ? bench::MixedArticle(words) : bench::RealisticArticle(-words);
    w.Html = QString::fromStdString(bench::HtmlEquivalent(w.Markup));
    w.Width = ArticleWidth;
    const int vesketHeight = VesketExtentY(w.Markup, ArticleWidth);
    const int documentHeight = DocumentHeight(w.Html, ArticleWidth);
    w.Height = std::max(vesketHeight, documentHeight);
    w.Points = ProbePoints(w.Width, std::min(vesketHeight, documentHeight));
    std::printf("%s: %zu bytes of markup, %lld bytes of HTML; height %d (Vesket), %d (QTextDocument)\n", w.Name.c_str(),
                w.Markup.size(), static_cast<long long>(w.Html.toUtf8().size()), vesketHeight, documentHeight);
    Register(w, repetitions);
    (words > 0 ? articles : realistic).push_back(std::make_shared<const TWorkload>(std::move(w)));
  }
  // Paint scaling: the longest article against the shortest, in turns.
  benchmark::RegisterBenchmark("Pair/scaling/Paint-16000:Paint-1000",
                               [longest = articles.back(), shortest = articles.front()](benchmark::State &s) {
                                 TVesketOps a(*longest);
                                 TVesketOps b(*shortest);
                                 Paired(
                                     s, nullptr, [&] { a.Paint(); }, [&] { b.Paint(); }, "words16000_us",
                                     "words1000_us");
                               })
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true);
  // Probe scaling, the realistic articles: the label's probe and anchorAt.
  RegisterScaling(
      "Pair/scaling/KeptProbe-16000:KeptProbe-1000", realistic.back(), realistic.front(), repetitions,
      [](TVesketOps &v) { return v.KeptProbe(); }, nullptr);
  RegisterScaling("Pair/scaling/AnchorAt-16000:AnchorAt-1000", realistic.back(), realistic.front(), repetitions,
                  nullptr, [](TDocumentOps &d) { return d.AnchorAt(); });
  std::fflush(stdout);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
