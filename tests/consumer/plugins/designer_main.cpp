// Finds the Designer plugin of VesketWidget where Designer looks for plugins
// (the designer folder of each of the application's library paths, which
// QT_PLUGIN_PATH extends), asks it for its widget and checks that the widget
// shows its text. Exits 0 when all is well (1 with a message naming what is not).

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  for (const QString &path : QCoreApplication::libraryPaths()) {
    const QDir folder(path + "/designer");
    for (const QString &file : folder.entryList({"*.so"}, QDir::Files)) {
      QPluginLoader loader(folder.filePath(file));
      auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
      if (!plugin || plugin->name() != "vesket::VesketWidget")
        continue;
      QWidget *widget = plugin->createWidget(nullptr);
      if (!widget || QByteArray(widget->metaObject()->className()) != "vesket::VesketWidget") {
        std::fprintf(stderr, "consumer_designer: %s gives no VesketWidget\n", qPrintable(loader.fileName()));
        return 1;
      }
      widget->resize(widget->sizeHint());
      const QImage image = widget->grab().toImage();
      int ink = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
      const bool ok = !widget->property("text").toString().isEmpty() && ink > 20;
      delete widget;
      if (!ok) {
        std::fprintf(stderr, "consumer_designer: the widget of %s shows no text\n", qPrintable(loader.fileName()));
        return 1;
      }
      std::printf("consumer_designer: %s: all checks passed\n", qPrintable(loader.fileName()));
      return 0;
    }
  }
  std::fprintf(stderr, "consumer_designer: no Designer plugin for vesket::VesketWidget in the designer folders of %s\n",
               qPrintable(QCoreApplication::libraryPaths().join(':')));
  return 1;
}
