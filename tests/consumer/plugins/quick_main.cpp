// A QML application with a VesketText from the installed module. On the
// offscreen platform it shows the window, checks the item's size and
// drawing, clicks its link and exits 0 when all is well (1 with a message
// naming what is not).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <optional>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const std::string &what) {
  if (!ok) {
    std::fprintf(stderr, "consumer_quick: %s\n", what.c_str());
    ++failures;
  }
}

// The first pixel, row by row, where blue clearly dominates: the link's text.
std::optional<QPoint> FindLinkPixel(const QImage &image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
        return QPoint(x, y);
    }
  return std::nullopt;
}

void Click(QQuickWindow &window, QPoint at) {
  const QPointF local(at), global(window.mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QGuiApplication::sendEvent(&window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QGuiApplication::sendEvent(&window, &release);
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
  auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
  if (!window) {
    std::fprintf(stderr,
                 "consumer_quick: main.qml did not load (is QML_IMPORT_PATH set to the installed qml folder?)\n");
    return 1;
  }
  auto *label = window->findChild<QQuickItem *>("label");
  Check(label != nullptr, "no VesketText in the window");
  if (!label)
    return 1;
  Check(QByteArray(label->metaObject()->className()).contains("VesketText"), "the item is not a VesketText");
  Check(label->implicitWidth() > 100 && label->implicitHeight() > 5, "the item has no implicit size");
  Check(label->property("plainText").toString() == "Vesket in QML, with a link.", "the plain text is wrong");

  // Shown once the window system exposed the window.
  QElapsedTimer waited;
  waited.start();
  while (!window->isExposed() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  Check(window->isExposed(), "the window was not shown");
  const QImage image = window->grabWindow();
  const std::optional<QPoint> link = FindLinkPixel(image);
  Check(link.has_value(), "no link-coloured pixel in the window");
  if (link) {
    Click(*window, *link);
    Check(window->property("activated").toString() == "app:settings", "a click on the link did not activate it");
  }
  if (failures == 0)
    std::printf("consumer_quick: VesketText from the installed module: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
