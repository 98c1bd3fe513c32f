// Entry point of the Qt tests: one QApplication for the whole run, on the
// offscreen platform unless the caller chose another, with the fonts the
// backend registers.

#include "vesket/platform/qt/qt_fonts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests must not depend on a display: offscreen unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv); // a QApplication: the file-icon provider needs its style
  vesket::RegisterStandardFonts();
  return RUN_ALL_TESTS();
}
