// Peak memory over 1 MB of markup: the mixed article grown to at least
// 1,048,576 bytes, laid out at 600 pixels (SizeOnly), painted whole twice through a
// 600 x 1000 image (lines below it are laid out and drawn off the image) and
// probed at three points as the label probes: from a kept layout, which the
// first probe makes and the two others read. The peak resident set (getrusage's ru_maxrss) is
// printed after start-up (Qt, fonts) and after the work.
//
//   memory_peak                 Vesket on the Qt device
//   memory_peak textdocument    QTextDocument on the equivalent HTML, for
//                               comparison: setHtml, layout, drawContents

#include "html_equivalent.h"
#include "markup_corpus.h"

#include "vesket/engine/engine.h"
#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace vesket;

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string Megabyte() {
  const std::size_t target = 1 << 20;
  const std::size_t perThousand = bench::MixedArticle(1000).size();
  int words = static_cast<int>(target * 1000 / perThousand);
  std::string markup = bench::MixedArticle(words);
  while (markup.size() < target)
    markup = bench::MixedArticle(words += 200);
  return markup;
}

void SetUpCanvas(TCanvas &canvas) {
  canvas.Font().SetName("Tahoma");
  canvas.Font().SetSize(9);
}

} // namespace

int main(int argc, char **argv) {
  const bool document = argc > 1 && std::strcmp(argv[1], "textdocument") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterStandardFonts();
  if (!FontFamilyAvailable("Tahoma")) {
    std::fprintf(stderr, "memory_peak: Tahoma is missing (install fonts-wine)\n");
    return 1;
  }
  QImage image(600, 1000, QImage::Format_RGB32);
  image.fill(Qt::white);
  const std::string markup = Megabyte();
  const long startKb = PeakKilobytes();

  int extent = 0;
  if (document) {
    QTextDocument doc;
    QFont font("Tahoma");
    font.setPixelSize(12);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(600);
    doc.setHtml(QString::fromStdString(bench::HtmlEquivalent(markup)));
    QPainter painter(&image);
    doc.drawContents(&painter);
    extent = static_cast<int>(doc.size().height());
    for (int y : {10, extent / 2, extent - 10})
      doc.documentLayout()->anchorAt(QPointF(300, y));
  } else {
    TQtDevice device(image);
    TCanvas canvas(device);
    SetUpCanvas(canvas);
    TRenderOptions size;
    size.SizeOnly = true;
    extent = Render(canvas, markup, Rect(0, 0, 600, 1 << 30), size).ExtentY;
    // Painted as the label paints: through the layout it keeps for painting,
    // twice (the second paint keeps what the lines drew, up to its budget),
    // each paint on a canvas of its own as a paint event makes one.
    TKeptPaint keptPaint;
    TRenderResult painted;
    for (int paint = 0; paint < 2; ++paint) {
      TCanvas paintCanvas(device);
      SetUpCanvas(paintCanvas);
      keptPaint.Paint(paintCanvas, markup, Rect(0, 0, 600, extent), TRenderOptions{}, Rect(0, 0, 600, extent), painted);
    }
    if (painted.ExtentY != extent)
      std::fprintf(stderr, "memory_peak: painting measured %d, sizing %d\n", painted.ExtentY, extent);
    TKeptLayout kept;
    TRenderResult probed;
    for (int y : {10, extent / 2, extent - 10}) {
      TRenderOptions probe;
      probe.ProbeOnly = true;
      probe.HitX = 300;
      probe.HitY = y;
      kept.Probe(canvas, markup, Rect(0, 0, 600, extent), probe, probed);
    }
    std::printf("kept layout: %zu lines, %zu line starts, hit tests noted in %zu bytes; kept for painting: %zu "
                "lines\n",
                kept.LineCount(), kept.StartCount(), kept.NoteBytes(), keptPaint.LineCount());
  }
  const long endKb = PeakKilobytes();
  const double mb = 1024.0;
  std::printf("%s: %zu bytes of markup, text height %d px\n", document ? "QTextDocument" : "Vesket", markup.size(),
              extent);
  std::printf("peak resident set after start-up: %.1f MB; after the work: %.1f MB (growth %.1f MB)\n", startKb / mb,
              endKb / mb, (endKb - startKb) / mb);
  std::printf("target: under 3 x %.2f MB + 50 MB = %.1f MB\n", markup.size() / (mb * mb),
              3.0 * markup.size() / (mb * mb) + 50.0);
  return 0;
}
