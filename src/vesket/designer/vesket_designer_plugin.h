#pragma once
// The Qt Designer plugin of VesketWidget: puts vesket::VesketWidget in
// Designer's widget box (group "Display Widgets"), where it is placed and laid
// out like a QLabel. Its properties are those of its meta-object, so every
// Q_PROPERTY of the widget (text, openExternalLinks, textInteractionFlags and
// the rest) is edited in Designer's property editor and written to the .ui
// file; uic makes a program's form include "vesket/widgets/vesket_widget.h".

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace vesket {

class VesketWidgetDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
  Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
  explicit VesketWidgetDesignerPlugin(QObject *parent = nullptr);

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget *createWidget(QWidget *parent) override;
  bool isInitialized() const override { return FInitialized; }
  void initialize(QDesignerFormEditorInterface *core) override;
  QString domXml() const override;

private:
  bool FInitialized = false;
};

} // namespace vesket
