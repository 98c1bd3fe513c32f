// The rich-rows example: a list of 100,000 rich rows with live links and a
// table with a column of markup, drawn by vesket::VesketItemDelegate.
//
//   rich-rows [--rows N]

#include "rows_window.h"

#include <vesket/platform/qt/qt_fonts.h>

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("rich-rows");
  vesket::RegisterStandardFonts();
  QCommandLineParser parser;
  parser.setApplicationDescription("Rich rows with live links in Qt item views.");
  parser.addHelpOption();
  const QCommandLineOption rowsOption("rows", "Rows in the list (default 100000).", "N", "100000");
  parser.addOption(rowsOption);
  parser.process(app);
  bool ok = false;
  const int rows = parser.value(rowsOption).toInt(&ok);
  if (!ok || rows < 0 || rows > 10000000) {
    std::fprintf(stderr, "rich-rows: --rows takes a number from 0 to 10000000, not \"%s\"\n",
                 qPrintable(parser.value(rowsOption)));
    return 2;
  }
  rich_rows::RowsWindow window(rows);
  window.show();
  return QApplication::exec();
}
