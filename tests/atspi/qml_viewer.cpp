// Shows a QML file with the build tree's QML modules (VESKET_QML_DIR) on the
// import path, as an application shows its main.qml; exits 1 when the file
// does not load. For the AT-SPI check of the QML item (quick_atspi.py).

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vesket_qml_viewer FILE.qml\n");
    return 2;
  }
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral(VESKET_QML_DIR));
  engine.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  if (engine.rootObjects().isEmpty())
    return 1;
  return app.exec();
}
