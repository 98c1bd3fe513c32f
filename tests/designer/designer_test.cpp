// VesketWidget in Qt Designer: the plugin as Designer loads it (through
// QPluginLoader, then through Designer's own form editor core, whose property
// sheet is what the property editor shows), and a form drawn with it
// (form.ui) compiled by uic into this program and shown.

#include "ui_form.h"

#include <QApplication>
#include <QDesignerComponents>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerIntegration>
#include <QDesignerPropertySheetExtension>
#include <QDesignerWidgetFactoryInterface>
#include <QExtensionManager>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtTest/QSignalSpy>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The first pixel, row by row, where blue clearly dominates: a link's text.
std::optional<QPoint> FindLinkPixel(const QImage &image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
        return QPoint(x, y);
    }
  return std::nullopt;
}

int DarkPixels(const QImage &image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() < 90 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
    }
  return n;
}

void Click(QWidget &widget, QPoint at) {
  const QPointF local(at), global(widget.mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

TEST(DesignerPlugin, LoadsAndCreatesTheWidget) {
  QPluginLoader loader(QStringLiteral(VESKET_DESIGNER_PLUGIN));
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
  ASSERT_TRUE(plugin) << "the plugin offers no QDesignerCustomWidgetInterface";
  EXPECT_EQ(plugin->name(), "vesket::VesketWidget");
  EXPECT_EQ(plugin->includeFile(), "vesket/widgets/vesket_widget.h");
  EXPECT_FALSE(plugin->isContainer());
  EXPECT_FALSE(plugin->icon().isNull());
  EXPECT_FALSE(plugin->group().isEmpty());

  // The XML Designer puts in a form: a widget of the plugin's class.
  QXmlStreamReader xml(plugin->domXml());
  QString widgetClass;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget")) {
      widgetClass = xml.attributes().value("class").toString();
      break;
    }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(widgetClass, plugin->name());

  QWidget form;
  QWidget *widget = plugin->createWidget(&form);
  ASSERT_TRUE(widget);
  EXPECT_STREQ(widget->metaObject()->className(), "vesket::VesketWidget");
  EXPECT_EQ(widget->parentWidget(), &form);
  // It shows its sample text with a link.
  widget->resize(widget->sizeHint());
  const QImage image = widget->grab().toImage();
  EXPECT_TRUE(FindLinkPixel(image).has_value());
  EXPECT_GT(DarkPixels(image), 20);
  // The properties Designer edits are the meta-object's.
  for (const char *name : {"text", "openExternalLinks", "textInteractionFlags"}) {
    SCOPED_TRACE(name);
    const int index = widget->metaObject()->indexOfProperty(name);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(widget->metaObject()->property(index).isWritable());
    EXPECT_TRUE(widget->metaObject()->property(index).isDesignable());
  }
}

// Designer's own core loads the plugin from its plugin folders and gives the
// widget the property sheet of the property editor.
TEST(DesignerPlugin, PropertySheetInDesignersCore) {
  QDesignerComponents::initializeResources();
  std::unique_ptr<QDesignerFormEditorInterface> core(QDesignerComponents::createFormEditor(nullptr));
  ASSERT_TRUE(core);
  QDesignerComponents::initializePlugins(core.get());
  QWidget form;
  QWidget *widget = core->widgetFactory()->createWidget(QStringLiteral("vesket::VesketWidget"), &form);
  ASSERT_TRUE(widget);
  ASSERT_STREQ(widget->metaObject()->className(), "vesket::VesketWidget")
      << "Designer did not find the plugin in " << VESKET_PLUGIN_DIR;
  auto *sheet = qt_extension<QDesignerPropertySheetExtension *>(core->extensionManager(), widget);
  ASSERT_TRUE(sheet);
  struct Case {
    const char *Name;
    QVariant Value;
  } cases[] = {
      {"text", QStringLiteral("Set in <B>Designer</B>: <A href=\"app:x\">x</A>")},
      {"openExternalLinks", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const int index = sheet->indexOf(QString::fromLatin1(c.Name));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(sheet->isVisible(index));
    sheet->setProperty(index, c.Value);
    sheet->setChanged(index, true);
    EXPECT_EQ(widget->property(c.Name), c.Value);
    // Designer keeps strings in a type of its own (translatable texts).
    if (c.Value.typeId() != QMetaType::QString)
      EXPECT_EQ(sheet->property(index), c.Value);
    else
      EXPECT_TRUE(sheet->property(index).isValid());
  }
  // Every property the widget adds to QWidget's is in the property editor.
  const QMetaObject *meta = widget->metaObject();
  int own = 0;
  for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    SCOPED_TRACE(property.name());
    if (!property.isDesignable() || !property.isWritable())
      continue;
    ++own;
    const int index = sheet->indexOf(QString::fromLatin1(property.name()));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(sheet->isVisible(index));
  }
  EXPECT_GE(own, 3); // text, openExternalLinks, textInteractionFlags at least
}

// Designer opens form.ui, makes the label through the plugin, and saves the
// form with the label's class, properties and header.
TEST(DesignerPlugin, DesignerOpensAndSavesAFormWithTheLabel) {
  QDesignerComponents::initializeResources();
  std::unique_ptr<QDesignerFormEditorInterface> core(QDesignerComponents::createFormEditor(nullptr));
  ASSERT_TRUE(core);
  QDesignerComponents::initializePlugins(core.get());
  QDesignerIntegration integration(core.get()); // form windows need one, as in Designer
  QFile file(QStringLiteral(VESKET_FORM_UI));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QDesignerFormWindowInterface *form = core->formWindowManager()->createFormWindow(nullptr);
  ASSERT_TRUE(form);
  form->setFileName(QStringLiteral(VESKET_FORM_UI));
  QString error;
  ASSERT_TRUE(form->setContents(&file, &error)) << error.toStdString();
  QWidget *label = form->mainContainer()->findChild<QWidget *>(QStringLiteral("greeting"));
  ASSERT_TRUE(label);
  EXPECT_STREQ(label->metaObject()->className(), "vesket::VesketWidget");
  EXPECT_EQ(label->property("text").toString(), R"(Hello from <B>a form</B>: <A href="app:more">more</A>)");

  // Edited in the property editor's sheet, then saved.
  auto *sheet = qt_extension<QDesignerPropertySheetExtension *>(core->extensionManager(), label);
  ASSERT_TRUE(sheet);
  const int open = sheet->indexOf(QStringLiteral("openExternalLinks"));
  ASSERT_GE(open, 0);
  sheet->setProperty(open, true);
  sheet->setChanged(open, true);
  const QString saved = form->contents();
  EXPECT_TRUE(saved.contains(R"(<widget class="vesket::VesketWidget" name="greeting">)")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("&lt;A href=&quot;app:more&quot;&gt;more&lt;/A&gt;")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("<header>vesket/widgets/vesket_widget.h</header>")) << saved.toStdString();
  const qsizetype at = saved.indexOf(R"(<property name="openExternalLinks">)");
  ASSERT_GE(at, 0) << saved.toStdString();
  EXPECT_TRUE(saved.mid(at, 80).contains("<bool>true</bool>")) << saved.mid(at, 80).toStdString();
  delete form;
}

// form.ui, compiled by uic: the label in a layout, showing its text, with
// its link working.
TEST(DesignerForm, UicFormShowsTheLabel) {
  QWidget window;
  Ui::GreetingForm ui;
  ui.setupUi(&window);
  window.show();
  QApplication::processEvents();
  vesket::VesketWidget *label = ui.greeting;
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), R"(Hello from <B>a form</B>: <A href="app:more">more</A>)");
  EXPECT_EQ(label->plainText(), "Hello from a form: more");
  EXPECT_TRUE(label->isVisible());
  EXPECT_GT(label->height(), 0);
  EXPECT_LT(label->geometry().bottom(), ui.close->geometry().top());
  const QImage image = label->grab().toImage();
  EXPECT_GT(DarkPixels(image), 20);
  const std::optional<QPoint> link = FindLinkPixel(image);
  ASSERT_TRUE(link.has_value());
  QSignalSpy activated(label, &vesket::VesketWidget::linkActivated);
  Click(*label, *link);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].toString(), "app:more");
}

} // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Designer looks for plugins in the designer folder of every library path.
  QCoreApplication::addLibraryPath(QStringLiteral(VESKET_PLUGIN_DIR));
  return RUN_ALL_TESTS();
}
