// The label in a window driven by real Qt events chosen by the input
// (fuzz/repaint_driver.h): after every event the window must show what a full
// repaint of it draws. A difference aborts, with the steps and the markup.

#include "fuzz/repaint_driver.h"

#include <cstdio>
#include <cstdlib>

namespace {
QApplication *App = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  App = new QApplication(*argc, *argv); // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (const std::optional<std::string> fault = vesket::repaint::Run(data, size)) {
    std::fprintf(stderr, "repaint_fuzz: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
