// A Qt application with a VesketWidget in a layout, as an application writes
// it against the installed package. On the offscreen platform it shows the
// window, checks the label's size and drawing, clicks its link and exits 0
// when all is well (1 with a message naming what is not).

#include <vesket/platform/links.h>
#include <vesket/version.h>
#include <vesket/widgets/vesket_widget.h>
#ifdef WITH_RESOURCES
#include <vesket/platform/resources.h>
#endif

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Check(bool ok, const std::string &what) {
  if (!ok) {
    std::fprintf(stderr, "consumer_widgets: %s\n", what.c_str());
    ++failures;
  }
}

// Remembers what would have gone to the desktop, so that no browser starts.
class TRecordingOpener : public vesket::TLinkOpener {
public:
  std::vector<std::string> Opened;
  bool Open(const std::string &url) override {
    Opened.push_back(url);
    return true;
  }
};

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

// The label's markup and its link activations: through the widget's Qt API
// (text, linkActivated) where the widget has it, otherwise through the control.
template <typename TWidget> void SetMarkup(TWidget &label, const char *markup) {
  if constexpr (requires { label.setText(QString()); })
    label.setText(QString::fromUtf8(markup));
  else
    label.Vesket().HTMLText().Add(markup);
}

template <typename TWidget> void RecordActivations(TWidget &label, std::vector<std::string> &activated) {
  if constexpr (requires { &TWidget::linkActivated; })
    QObject::connect(&label, &TWidget::linkActivated,
                     [&activated](const QString &link) { activated.push_back(link.toStdString()); });
  else
    label.Vesket().OnAnchorClick = [&activated](vesket::TObject *, const std::string &href) {
      activated.push_back(href);
    };
}

void Click(QWidget &widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget.mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TRecordingOpener opener;
  vesket::TLinkOpenerScope openerScope(opener);

  Check(std::string(VESKET_VERSION_STRING) == EXPECTED_VERSION,
        std::string("headers of version ") + VESKET_VERSION_STRING + ", package " + EXPECTED_VERSION);

  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *label = new vesket::VesketWidget;
  SetMarkup(*label, R"(Vesket in a layout. <B>Bold</B>, and <A href="app:settings">a link</A>.)");
  std::vector<std::string> clicked;
  RecordActivations(*label, clicked);
  layout->addWidget(label);
  layout->addWidget(new QPushButton("Close"));
  window.show();
  QApplication::processEvents();

  Check(label->isVisible(), "the label is not shown");
  Check(label->width() > 0 && label->height() > 0, "the label has no area");
  Check(label->sizeHint().isValid() && label->sizeHint().height() > 0, "the label has no size hint");
  Check(label->heightForWidth(120) >= label->heightForWidth(1000), "narrower is not taller");

  const QImage image = label->grab().toImage();
  const std::optional<QPoint> linkPixel = FindLinkPixel(image);
  Check(linkPixel.has_value(), "no link-coloured pixel in the drawn label");
  if (linkPixel) {
    Click(*label, *linkPixel);
    Check(clicked == std::vector<std::string>{"app:settings"},
          "a click on the link reported " + std::to_string(clicked.size()) + " activations");
  }
  Check(opener.Opened.empty(), "a link went to the desktop opener");

#ifdef WITH_RESOURCES
  const auto greeting = vesket::FindResource("greeting");
  Check(greeting && std::string(greeting->Bytes.begin(), greeting->Bytes.end()) == "Hello from a resource\n",
        "the resource compiled in with vesket_add_resources is missing or wrong");
#endif

  if (failures == 0)
    std::printf("consumer_widgets: Vesket %s in a Qt layout: all checks passed\n", VESKET_VERSION_STRING);
  return failures == 0 ? 0 : 1;
}
