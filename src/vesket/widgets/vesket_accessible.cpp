#include "vesket/widgets/vesket_accessible.h"

#include "vesket/platform/control.h"
#include "vesket/widgets/vesket_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace vesket {

namespace {

// The position of the anchor index among the label's links, or -1.
int LinkPosition(const VesketHost &host, int index) {
  const auto &links = host.anchors();
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i].Index == index)
      return static_cast<int>(i);
  return -1;
}

// One link of a label, by its position among the label's links. It stays
// valid while the label lives and has that many links.
class TAnchorAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  TAnchorAccessible(VesketHost *host, int position) : FHost(host), FPosition(position) {}

  bool isValid() const override { return FHost && FPosition < static_cast<int>(FHost->anchors().size()); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return FHost ? FHost->window()->windowHandle() : nullptr; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FHost.data()); }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid())
      return {};
    const TAnchorPlace &anchor = Place();
    if (t == QAccessible::Name)
      return QString::fromStdString(anchor.Text);
    if (t == QAccessible::Description)
      return QString::fromStdString(anchor.Href);
    return {};
  }
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override { return isValid() ? FHost->anchorScreenRect(Place().Index) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.linked = true;
    s.focusable = FHost->focusPolicy() != Qt::NoFocus;
    s.focused = FHost->hasFocus() && FHost->focusedAnchor() == Place().Index;
    s.invisible = !FHost->isVisible();
    s.disabled = !FHost->isEnabled();
    return s;
  }
  void *interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
  }

  // Actions.
  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  void doAction(const QString &name) override {
    // As Qt's accessible widgets: a disabled label, or one whose links take
    // no interaction, ignores the actions.
    if (!isValid() || !FHost->isEnabled() ||
        !(FHost->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)))
      return;
    const int index = Place().Index;
    if (name == pressAction()) {
      FHost->activateAnchor(index);
    } else if (name == setFocusAction()) {
      FHost->setFocus(Qt::OtherFocusReason);
      FHost->setFocusedAnchor(index);
    }
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

  bool IsChildOf(const VesketHost *host) const { return FHost == host; }
  int Position() const { return FPosition; }

private:
  const TAnchorPlace &Place() const { return FHost->anchors()[static_cast<std::size_t>(FPosition)]; }

  QPointer<VesketHost> FHost;
  int FPosition;
};

// A Vesket label: its plain text as name and text, its anchors as children.
class TLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TLabelAccessible(VesketHost *host) : QAccessibleWidget(host, QAccessible::StaticText) {}
  ~TLabelAccessible() override {
    for (QAccessible::Id id : FChildren)
      QAccessible::deleteAccessibleInterface(id);
  }

  VesketHost *Host() const { return static_cast<VesketHost *>(widget()); }

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? Host()->plainText() : name;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  int childCount() const override { return static_cast<int>(Host()->anchors().size()); }
  QAccessibleInterface *child(int index) const override {
    if (index < 0 || index >= childCount())
      return nullptr;
    while (static_cast<int>(FChildren.size()) <= index) {
      auto *anchor = new TAnchorAccessible(Host(), static_cast<int>(FChildren.size()));
      FChildren.push_back(QAccessible::registerAccessibleInterface(anchor)); // owned by QAccessible
    }
    return QAccessible::accessibleInterface(FChildren[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    // A link knows its position: no search through the children.
    const auto *link = dynamic_cast<const TAnchorAccessible *>(child);
    if (!link || !link->IsChildOf(Host()))
      return -1;
    const int position = link->Position();
    return position < static_cast<int>(FChildren.size()) &&
                   QAccessible::accessibleInterface(FChildren[static_cast<std::size_t>(position)]) == child &&
                   position < childCount()
               ? position
               : -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    return child(LinkPosition(*Host(), Host()->anchorAt(Host()->mapFromGlobal(QPoint(x, y)))));
  }
  QAccessibleInterface *focusChild() const override {
    return Host()->hasFocus() ? child(LinkPosition(*Host(), Host()->focusedAnchor())) : nullptr;
  }

  // The text: read only, no selection, no caret of its own.
  QString text(int startOffset, int endOffset) const override {
    return Host()->plainText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Host()->plainText().size()); }
  void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint &) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

private:
  mutable std::vector<QAccessible::Id> FChildren;
};

// Any other hosted control: its caption is what it says.
class TControlAccessible : public QAccessibleWidget {
public:
  explicit TControlAccessible(TQtHost *host) : QAccessibleWidget(host, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    const auto *host = static_cast<TQtHost *>(widget());
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && host->HasControl())
      return QString::fromStdString(host->Control().Caption());
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface *VesketAccessibleFactory(const QString &, QObject *object) {
  if (!object || !object->isWidgetType())
    return nullptr;
  if (auto *host = qobject_cast<VesketHost *>(object))
    return new TLabelAccessible(host);
  if (auto *host = qobject_cast<TQtHost *>(object))
    return new TControlAccessible(host);
  return nullptr;
}

} // namespace

void InstallVesketAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(VesketAccessibleFactory);
    return true;
  }();
  (void)installed;
}

} // namespace vesket
