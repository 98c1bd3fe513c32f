// Entry point of the Qt tests: one QGuiApplication for the whole run, on the
// offscreen platform unless the caller chose another, with the fonts the
// backend registers.

#include "platform/qt/qt_fonts.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests must not depend on a display: offscreen unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  vesket::RegisterStandardFonts();
  return RUN_ALL_TESTS();
}
