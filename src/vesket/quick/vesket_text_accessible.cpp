/*
 * Gives screen readers a VesketText through QAccessible. A factory, installed once, makes a
 * TTextAccessible for each VesketText object. That interface reports the item's role, state and
 * name, and offers a read-only text interface whose character places come from the item's text
 * map. Its children are TLinkAccessible objects, which TAccessibleLinks makes when first asked for
 * and which are addressed by their position among the item's links. The free functions below the
 * factory post accessibility events when the plain text or the focused link changes.
 * MakeAccessible creates the attached object that parent() looks for when it searches for items in
 * the tree.
 */
#include "vesket/quick/vesket_text_accessible.h"

#include "vesket/quick/vesket_text.h"
#include "vesket/widgets/accessible_links.h"
#include "vesket/widgets/accessible_text.h"
#include "vesket/widgets/anchor_layout.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMetaType>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <vector>

namespace vesket {

namespace {

// Right and Bottom are taken as one past the last pixel, while QRect's corner constructor is
// inclusive: a TRect from Left 0 to Right 10 gives a QRect 10 wide.
QRect ToQRect(const TRect &r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// A rectangle of the item on the screen.
QRect ScreenRect(const QQuickItem &item, const QRectF &r) {
  const QRectF scene = item.mapRectToScene(r);
  // Without a window there is no screen offset, so the scene rectangle is returned as it stands.
  if (!item.window())
    return scene.toAlignedRect();
  // Only the top-left corner is mapped to global coordinates; the size carries over unchanged.
  return QRect(item.window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The object QML's Accessible attaches to an item, if the item has one; made
// when create is true. Through its meta-object only: the type is Qt Quick's own.
QObject *AccessibleAttached(QQuickItem *item, bool create) {
  // Looked up once and cached; if no metatype has that name, every call returns null.
  static const QMetaObject *type = [] {
    const QMetaType t = QMetaType::fromName("QQuickAccessibleAttached*");
    return t.isValid() ? t.metaObject() : nullptr;
  }();
  if (!type || !item)
    return nullptr;
  // With create false, this only finds an existing attached object, which is how parent() tests
  // whether an item is in the tree.
  return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), create);
}

// One link of an item, by its position among the item's links. It stays
// valid while the item lives and has that many links.
class TLinkAccessible : public TLinkAccessibleBase<VesketText> {
public:
  using TLinkAccessibleBase::TLinkAccessibleBase;

  // The owner is a QPointer, so it becomes null once the item is destroyed; the position also goes
  // stale when new text has fewer links.
  bool isValid() const override { return FOwner && FPosition < FOwner->linkCount(); }
  QWindow *window() const override { return FOwner ? FOwner->window() : nullptr; }
  QRect rect() const override {
    // A link with no segments has no place on the screen, so its rectangle is empty.
    if (!isValid() || Place().Segments.empty())
      return {};
    return ScreenRect(*FOwner, QRectF(ToQRect(Place().Bounds())));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.linked = true;
    s.focusable = FOwner->activeFocusOnTab();
    s.focused = FOwner->hasActiveFocus() && FOwner->focusedLink() == FPosition;
    s.invisible = !FOwner->isVisible();
    s.disabled = !FOwner->isEnabled();
    return s;
  }

  void doAction(const QString &name) override {
    // A disabled item ignores both actions.
    if (!isValid() || !FOwner->isEnabled())
      return;
    if (name == pressAction()) {
      FOwner->activateLink(FPosition);
    } else if (name == setFocusAction()) {
      FOwner->forceActiveFocus(Qt::OtherFocusReason);
      FOwner->setFocusedLink(FPosition);
    }
  }

private:
  const TAnchorPlace &Place() const override { return FOwner->link(FPosition); }
};

class TTextAccessible : public QAccessibleObject, public TAccessibleTextPlaces<TTextAccessible> {
public:
  explicit TTextAccessible(VesketText *item) : QAccessibleObject(item) {}

  VesketText *Item() const { return static_cast<VesketText *>(object()); }
  // For the places of the text (TAccessibleTextPlaces): the label's client
  // coordinates are the item's.
  const TTextMap &Map() const { return Item()->textMap(); }
  QRect ToScreen(const QRect &r) const { return ScreenRect(*Item(), QRectF(r)); }
  QPoint FromScreen(const QPoint &p) const {
    // Undoes ScreenRect: global coordinates go to scene coordinates through the window, then to
    // item coordinates.
    const QPointF scene = Item()->window() ? QPointF(Item()->window()->mapFromGlobal(p)) : QPointF(p);
    return Item()->mapFromScene(scene).toPoint();
  }

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleObject::interface_cast(type);
  }

  QWindow *window() const override { return Item()->window(); }
  QRect rect() const override { return ScreenRect(*Item(), Item()->boundingRect()); }
  QAccessibleInterface *parent() const override {
    // The nearest item above that is in the tree, else the window, as Qt
    // Quick's own items find theirs.
    QQuickItem *above = Item()->parentItem();
    QQuickWindow *w = Item()->window();
    // The climb stops at the window's content item, or at the first ancestor that already has an
    // Accessible attached object.
    while (above && (!w || above != w->contentItem()) && !AccessibleAttached(above, false))
      above = above->parentItem();
    // Reaching the content item, or running out of ancestors, makes the window the parent.
    if (above && (!w || above != w->contentItem()))
      return QAccessible::queryAccessibleInterface(above);
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !Item()->isVisible();
    s.disabled = !Item()->isEnabled();
    s.focusable = Item()->activeFocusOnTab();
    s.focused = Item()->hasActiveFocus();
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      // Accessible.name, where QML set one.
      if (QObject *attached = AccessibleAttached(Item(), false)) {
        const QString name = attached->property("name").toString();
        // An empty Accessible.name falls back to the plain text.
        if (!name.isEmpty())
          return name;
      }
      return Item()->plainText();
    }
    if (t == QAccessible::Description)
      if (QObject *attached = AccessibleAttached(Item(), false))
        return attached->property("description").toString();
    return {};
  }

  int childCount() const override { return Item()->linkCount(); }
  QAccessibleInterface *child(int index) const override { return FChildren.Child(Item(), index, childCount()); }
  int indexOfChild(const QAccessibleInterface *child) const override {
    return FChildren.IndexOf(Item(), child, childCount());
  }
  // x and y are screen coordinates. This scans every link in markup order, making each link's
  // interface on the way, and the first rectangle that holds the point wins.
  QAccessibleInterface *childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface *link = child(i);
      if (link && link->rect().contains(x, y))
        return link;
    }
    return nullptr;
  }
  QAccessibleInterface *focusChild() const override {
    // With no focused link the index is -1, and child() returns null for it.
    return Item()->hasActiveFocus() ? child(Item()->focusedLink()) : nullptr;
  }

  // The text: read only, no selection, no caret of its own.
  QString text(int startOffset, int endOffset) const override {
    return Item()->plainText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Item()->plainText().size()); }
  // There is no selection, so both offsets are reported as 0.
  void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}

private:
  // Mutable because the const child() creates link interfaces on first request.
  mutable TAccessibleLinks<TLinkAccessible, VesketText> FChildren;
};

QAccessibleInterface *VesketTextFactory(const QString &, QObject *object) {
  // Returns null for other objects, so that other factories can answer for them.
  if (auto *item = qobject_cast<VesketText *>(object))
    return new TTextAccessible(item);
  return nullptr;
}

} // namespace

void InstallVesketTextAccessibility() {
  // The static initialiser runs once, so repeated calls install the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(VesketTextFactory);
    return true;
  }();
  (void)installed;
}

void MakeAccessible(VesketText &item) { AccessibleAttached(&item, true); }

void VesketTextChanged(VesketText &item, const QString &oldText) {
  // Nothing is posted when no assistive technology is active or when the plain text is unchanged.
  if (!QAccessible::isActive() || item.plainText() == oldText)
    return;
  QAccessibleEvent nameChanged(&item, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
  // Reports the whole old text, from offset 0, as replaced by the new text.
  QAccessibleTextUpdateEvent textUpdated(&item, 0, oldText, item.plainText());
  QAccessible::updateAccessibility(&textUpdated);
  // The link children may have changed with the text, so clients are told to reread them.
  QAccessibleEvent reorder(&item, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&reorder);
}

void VesketTextFocusedLink(VesketText &item) {
  if (!QAccessible::isActive() || !item.hasActiveFocus() || item.focusedLink() < 0)
    return;
  QAccessibleEvent event(&item, QAccessible::Focus);
  // The child index is the link's position, the same index child() takes.
  event.setChild(item.focusedLink());
  QAccessible::updateAccessibility(&event);
}

} // namespace vesket
