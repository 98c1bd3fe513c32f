/*
 * Registers VesketWidget with Qt Designer: it supplies the widget box entry (name, group, tooltip,
 * help text, header and a drawn icon) and the form fragment a new instance starts from. initialize
 * only sets the flag that isInitialized reports. createWidget and domXml both put the same sample
 * markup into the label, so a dropped widget shows rendered links at once.
 */
#include "vesket/designer/vesket_designer_plugin.h"

#include "vesket/widgets/vesket_widget.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace vesket {

namespace {
// What a new label in a form says: it shows at once that it renders markup.
constexpr const char *SampleText = "Vesket: <B>bold</B>, <I>italic</I> and <A href=\"app:link\">a link</A>";
} // namespace

VesketWidgetDesignerPlugin::VesketWidgetDesignerPlugin(QObject *parent) : QObject(parent) {}

QString VesketWidgetDesignerPlugin::name() const { return QStringLiteral("vesket::VesketWidget"); }

QString VesketWidgetDesignerPlugin::group() const { return QStringLiteral("Display Widgets"); }

QString VesketWidgetDesignerPlugin::toolTip() const { return QStringLiteral("Vesket label: rich text with links"); }

QString VesketWidgetDesignerPlugin::whatsThis() const {
  return QStringLiteral("A label that shows a compact subset of HTML (bold, colours, fonts, lists, pictures) "
                        "with links that react to the mouse and the keyboard.");
}

QString VesketWidgetDesignerPlugin::includeFile() const { return QStringLiteral("vesket/widgets/vesket_widget.h"); }

QIcon VesketWidgetDesignerPlugin::icon() const {
  // A bold "V" over an underlined blue line: a label with a link.
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(14);
  painter.setFont(font);
  // The letter fills the top 16 rows, which leaves rows 18 and 19 free for the 16-pixel blue bar
  // drawn under it.
  painter.drawText(QRect(0, 0, 22, 16), Qt::AlignCenter, QStringLiteral("V"));
  painter.fillRect(QRect(3, 18, 16, 2), QColor(0, 0, 255));
  return QIcon(pixmap);
}

QWidget *VesketWidgetDesignerPlugin::createWidget(QWidget *parent) {
  auto *label = new VesketWidget(parent);
  label->setText(QString::fromUtf8(SampleText));
  return label;
}

void VesketWidgetDesignerPlugin::initialize(QDesignerFormEditorInterface *) { FInitialized = true; }

QString VesketWidgetDesignerPlugin::domXml() const {
  // The sample text holds quotes and angle brackets, so it is HTML-escaped before it goes inside
  // the string element. Unescaped, it would end the XML early.
  return QStringLiteral(R"(<ui language="c++">
 <widget class="vesket::VesketWidget" name="vesketWidget">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>240</width><height>40</height></rect>
  </property>
  <property name="text">
   <string>%1</string>
  </property>
 </widget>
</ui>
)")
      .arg(QString::fromUtf8(SampleText).toHtmlEscaped());
}

} // namespace vesket
