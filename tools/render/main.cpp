// vesket-render: lays out markup headless and reports what RenderMarkup did.
// See docs/render.md, or run vesket-render --help.

#include "tools/render/options.h"
#include "tools/render/pictures.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/qt/qt_icons.h"
#include "vesket/platform/trace.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vesket::render {
namespace {

constexpr const char *Program = "vesket-render";

void Fail(const std::string &message) { std::fprintf(stderr, "%s: %s\n", Program, message.c_str()); }

// The whole input with every CR and LF dropped, or nullopt after a message.
std::optional<std::string> ReadMarkup(const std::string &file) {
  const bool fromStdin = file.empty() || file == "-";
  std::FILE *in = fromStdin ? stdin : std::fopen(file.c_str(), "rb");
  if (!in) {
    Fail("cannot read " + file + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string markup;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    for (std::size_t i = 0; i < n; ++i)
      if (buffer[i] != '\r' && buffer[i] != '\n')
        markup += buffer[i];
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  if (!fromStdin)
    std::fclose(in);
  if (failed) {
    Fail("cannot read " + (fromStdin ? std::string("standard input") : file) + ": " + std::strerror(error));
    return std::nullopt;
  }
  return markup;
}

std::string ResultJson(const TRenderResult &r) {
  const TRect &h = r.HitRect;
  return std::string("{\"result\":") + (r.Result ? "true" : "false") + ",\"hitHref\":\"" + JsonEscape(r.HitHref) +
         "\",\"plainText\":\"" + JsonEscape(r.PlainText) + "\",\"focusedHref\":\"" + JsonEscape(r.FocusedHref) +
         "\",\"extentX\":" + std::to_string(r.ExtentX) + ",\"extentY\":" + std::to_string(r.ExtentY) +
         ",\"linkCount\":" + std::to_string(r.LinkCount) + ",\"hitIndex\":" + std::to_string(r.HitIndex) +
         ",\"hitRect\":[" + std::to_string(h.Left) + "," + std::to_string(h.Top) + "," + std::to_string(h.Right) + "," +
         std::to_string(h.Bottom) + "]}\n";
}

// Sets the canvas up as the options say and renders.
TRenderResult RenderOn(TCanvas &canvas, const TToolOptions &o, const std::string &markup) {
  canvas.Font().SetName(o.FontName);
  canvas.Font().SetSize(o.FontSize);
  canvas.Font().SetStyle(o.FontStyle);
  canvas.Font().SetColor(o.FontColor);
  canvas.Brush().SetColor(o.Background);
  // A picture that does not decode raises out of Render; main reports it and
  // exits with status 1.
  const std::unique_ptr<TPictureSources> pictures = LoadPictureSources(o.ImagesDir, o.ResourcesDir);
  TRenderOptions options = o.Render;
  options.Images = pictures->Images.get();
  options.Pictures = &pictures->Pictures;
  return Render(canvas, markup, o.Bounds, options);
}

// Colours in the trace resolve with the standard scheme, as both devices draw
// them here.
void PrintOutputs(const TToolOptions &o, const TRenderResult &result, const TTrace *trace) {
  if (o.Trace && trace)
    std::fputs(trace->ToJsonLines(ColorToRgb).c_str(), stdout);
  if (o.Json || (!o.Trace && o.PngFile.empty()))
    std::fputs(ResultJson(result).c_str(), stdout);
  std::fflush(stdout);
}

int RunFixed(const TToolOptions &o, const std::string &markup) {
  TFixedDevice device;
  TCanvas canvas(device);
  const TRenderResult result = RenderOn(canvas, o, markup);
  PrintOutputs(o, result, &device.Trace);
  return 0;
}

// Qt's own chatter that says nothing about the drawing stays quiet.
void QtMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtDebugMsg || type == QtInfoMsg || message.contains("XDG_RUNTIME_DIR"))
    return;
  std::fprintf(stderr, "%s: qt: %s\n", Program, message.toLocal8Bit().constData());
}

int RunQt(const TToolOptions &o, const std::string &markup, char *programName) {
  // Headless by default: the offscreen platform unless a display exists or
  // the caller chose a platform.
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!hasDisplay)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler(QtMessages);
  QuietFontWarnings(FontWarningsWanted(o.Verbose));
  // Qt sees only the program name: the options are ours.
  int qtArgc = 1;
  char *qtArgv[] = {programName, nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  RegisterStandardFonts();
  InstallQtSystemIcons(); // ssys:/lsys: icons; the fixed device keeps the sizes only
  if (!FontFamilyAvailable(QString::fromStdString(o.FontName)))
    Fail("warning: font \"" + o.FontName + "\" is not installed; Qt draws with \"" +
         QFontInfo(QFont(QString::fromStdString(o.FontName))).family().toStdString() + "\" instead");

  const int width = o.BoundsGiven ? o.Bounds.Right : o.Bounds.Width();
  const int height = o.BoundsGiven ? o.Bounds.Bottom : o.Bounds.Height();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) {
    Fail("cannot allocate a " + std::to_string(width) + "x" + std::to_string(height) + " image");
    return 1;
  }
  image.fill(QColor(static_cast<QRgb>(ColorToRgb(o.Background))));

  TRenderResult result;
  std::optional<TTrace> trace;
  {
    TQtDevice device(image);
    if (o.Trace) {
      TTraceDevice traced(device);
      TCanvas canvas(traced);
      result = RenderOn(canvas, o, markup);
      trace = std::move(traced.Trace);
    } else {
      TCanvas canvas(device);
      result = RenderOn(canvas, o, markup);
    }
  } // the painter ends here, before the image is saved
  if (!o.PngFile.empty() && !image.save(QString::fromStdString(o.PngFile), "PNG")) {
    Fail("cannot write the PNG " + o.PngFile);
    return 1;
  }
  PrintOutputs(o, result, trace ? &*trace : nullptr);
  return 0;
}

} // namespace
} // namespace vesket::render

int main(int argc, char **argv) {
  using namespace vesket::render;
  TToolOptions options;
  try {
    options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const TUsageError &e) {
    Fail(e.what());
    return 2;
  }
  if (options.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  const std::optional<std::string> markup = ReadMarkup(options.InputFile);
  if (!markup)
    return 1;
  try {
    if (options.Device == TDeviceKind::Fixed)
      return RunFixed(options, *markup);
    return RunQt(options, *markup, argv[0]);
  } catch (const std::exception &e) {
    Fail(e.what());
    return 1;
  }
}
