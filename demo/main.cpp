// vesket-demo: the demonstration program.
//
//   vesket-demo             shows the window until it is closed
//   vesket-demo --tour DIR  shows the window, takes the tour (demo/tour.h),
//                           prints the paths of the screenshots and of the
//                           tour's log, and exits; without a display the
//                           window is drawn off screen
//
// The program registers the fonts-wine faces (Tahoma, MS Sans Serif) the
// window was laid out for, and installs the Qt picture decoder and the
// desktop's link opener before it creates the window.

#include "demo/Uvesketdemo.h"
#include "demo/tour.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/qt/qt_host.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

void Usage(std::FILE *to) {
  std::fputs("usage: vesket-demo [--tour DIR]\n"
             "  (no option)  show the demonstration window\n"
             "  --tour DIR   move the mouse over the window's anchors, save a screenshot of each\n"
             "               step and DIR/tour.json, print their paths and exit\n",
             to);
}

bool HaveDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char *value = std::getenv(name);
    if (value && *value)
      return true;
  }
  return false;
}

} // namespace

int main(int argc, char **argv) {
  std::string tourDir;
  bool tour = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tour") == 0 && i + 1 < argc && *argv[i + 1]) {
      tour = true;
      tourDir = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "vesket-demo: unknown or incomplete option \"%s\"\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }

  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (!HaveDisplay() && !(platform && *platform)) {
    if (!tour) {
      std::fputs("vesket-demo: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset);\n"
                 "run \"vesket-demo --tour DIR\" to take the tour off screen\n",
                 stderr);
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  vesket::QuietFontWarnings(vesket::FontWarningsWanted(false)); // VESKET_VERBOSE=1 shows them
  QApplication app(argc, argv);
  if (vesket::RegisterStandardFonts().isEmpty())
    std::fprintf(stderr,
                 "vesket-demo: the fonts-wine faces were not found in %s; the window is drawn with other "
                 "fonts (install the package fonts-wine)\n",
                 vesket::WineFontDirectory);
  vesket::InstallQtPictureDecoder();
  vesket::InstallQtServices();

  try {
    vesket::TForm1 form;
    form.Show();
    if (!tour)
      return app.exec();
    const auto steps = vesket::RunTour(form, tourDir);
    for (const vesket::TTourStep &step : steps)
      std::printf("%s\n", step.Png.c_str());
    std::printf("%s/tour.json\n", QDir(QString::fromStdString(tourDir)).absolutePath().toStdString().c_str());
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "vesket-demo: %s\n", e.what());
    return 1;
  }
}
