/*
 * Gives Qt's accessibility layer interfaces for Vesket widgets through a factory that is
 * registered once. A VesketHost gets a StaticText interface whose text, selection and cursor come
 * from the host, with character geometry from its text map through TAccessibleTextPlaces. Its
 * links (anchors with an href) become children. Each child is keyed by its position in the host's
 * link list and reads that list again on every call, so it turns invalid once the list gets
 * shorter. LinkPosition translates between anchor indices, which the host uses, and link
 * positions, which Qt's child indices use.
 */
#include "vesket/widgets/vesket_accessible.h"

#include "vesket/platform/control.h"
#include "vesket/widgets/accessible_links.h"
#include "vesket/widgets/accessible_text.h"
#include "vesket/widgets/vesket_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vesket {

namespace {

// The position of the anchor index among the label's links, or -1.
int LinkPosition(const VesketHost &host, int index) {
  // anchors() lays the anchors out if needed and keeps only those with an href, while Index counts
  // all anchors. For example, anchors 0 (no href), 1 and 2 give links at positions 0 and 1.
  const auto &links = host.anchors();
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i].Index == index)
      return static_cast<int>(i);
  // Also -1 for an index of -1, which anchorAt gives when no anchor is under the point.
  return -1;
}

// One link of a label, by its position among the label's links. It stays
// valid while the label lives and has that many links.
class TAnchorAccessible : public TLinkAccessibleBase<VesketHost> {
public:
  using TLinkAccessibleBase::TLinkAccessibleBase;

  // Only the upper bound is checked: a relayout that drops links makes this child invalid without
  // telling it.
  bool isValid() const override { return FOwner && FPosition < static_cast<int>(FOwner->anchors().size()); }
  QWindow *window() const override { return FOwner ? FOwner->window()->windowHandle() : nullptr; }
  // Place().Index turns the position back into the anchor index that the host's methods take.
  QRect rect() const override { return isValid() ? FOwner->anchorScreenRect(Place().Index) : QRect(); }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.linked = true;
    s.focusable = FOwner->focusPolicy() != Qt::NoFocus;
    // focusedAnchor holds an anchor index, so it is compared with Place().Index, not with the
    // position.
    s.focused = FOwner->hasFocus() && FOwner->focusedAnchor() == Place().Index;
    s.invisible = !FOwner->isVisible();
    s.disabled = !FOwner->isEnabled();
    return s;
  }

  void doAction(const QString &name) override {
    // As Qt's accessible widgets: a disabled label, or one whose links take
    // no interaction, ignores the actions.
    if (!isValid() || !FOwner->isEnabled() ||
        !(FOwner->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)))
      return;
    // Read once: activating may run a handler that changes the text and the links, after which
    // Place() would no longer be the same link.
    const int index = Place().Index;
    if (name == pressAction()) {
      FOwner->activateAnchor(index);
    } else if (name == setFocusAction()) {
      // Focus first: the host's focusInEvent may pick a link of its own, and setFocusedAnchor then
      // overrides it with this one and announces it only while the host has focus.
      FOwner->setFocus(Qt::OtherFocusReason);
      FOwner->setFocusedAnchor(index);
    }
  }

private:
  // Unchecked; rect, state and doAction call it only after isValid().
  const TAnchorPlace &Place() const override { return FOwner->anchors()[static_cast<std::size_t>(FPosition)]; }
};

// A Vesket label: its plain text as name and text, its anchors as children.
class TLabelAccessible : public QAccessibleWidget, public TAccessibleTextPlaces<TLabelAccessible> {
public:
  explicit TLabelAccessible(VesketHost *host) : QAccessibleWidget(host, QAccessible::StaticText) {}

  VesketHost *Host() const { return static_cast<VesketHost *>(widget()); }
  // For the places of the text (TAccessibleTextPlaces).
  const TTextMap &Map() const { return Host()->textMap(); }
  // The text map's rectangles and points are in widget coordinates; these convert them for the
  // screen-based text interface.
  QRect ToScreen(const QRect &r) const { return r.translated(Host()->mapToGlobal(QPoint(0, 0))); }
  QPoint FromScreen(const QPoint &p) const { return Host()->mapFromGlobal(p); }

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      // Without an accessible name, the plain text serves as the name.
      return name.isEmpty() ? Host()->plainText() : name;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Read only even though the selection can be set, since the text itself cannot be edited.
    s.readOnly = true;
    return s;
  }

  // Child indices are positions in anchors(), so only anchors with an href count.
  int childCount() const override { return static_cast<int>(Host()->anchors().size()); }
  QAccessibleInterface *child(int index) const override { return FChildren.Child(Host(), index, childCount()); }
  int indexOfChild(const QAccessibleInterface *child) const override {
    return FChildren.IndexOf(Host(), child, childCount());
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    // Screen point to widget point, then to anchor index, then to link position.
    return child(LinkPosition(*Host(), Host()->anchorAt(Host()->mapFromGlobal(QPoint(x, y)))));
  }
  QAccessibleInterface *focusChild() const override {
    return Host()->hasFocus() ? child(LinkPosition(*Host(), Host()->focusedAnchor())) : nullptr;
  }

  // The text: read only; the selection and its moving end are the label's.
  QString text(int startOffset, int endOffset) const override {
    return Host()->plainText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Host()->plainText().size()); }
  void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = 0;
    // There is at most one selection, number 0; its end is its start plus the selected text's
    // length.
    if (selectionIndex == 0 && Host()->hasSelectedText()) {
      *startOffset = Host()->selectionStart();
      *endOffset = *startOffset + static_cast<int>(Host()->selectedText().size());
    }
  }
  int selectionCount() const override { return Host()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0)
      Host()->setSelection(Host()->cursorPosition(), 0);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0 && Selectable())
      Host()->setSelection(std::min(startOffset, endOffset), std::abs(endOffset - startOffset));
  }
  int cursorPosition() const override { return Host()->cursorPosition(); }
  void setCursorPosition(int position) override {
    if (Selectable())
      Host()->setSelection(position, 0);
  }

private:
  // Either selection flag allows setting the selection and the cursor.
  bool Selectable() const {
    return Host()->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }

  mutable TAccessibleLinks<TAnchorAccessible, VesketHost> FChildren;
};

// Any other hosted control: its caption is what it says.
class TControlAccessible : public QAccessibleWidget {
public:
  explicit TControlAccessible(TQtHost *host) : QAccessibleWidget(host, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    // The factory builds this only for a TQtHost.
    const auto *host = static_cast<TQtHost *>(widget());
    // The caption is used only when no accessible name is set and the host holds a control.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && host->HasControl())
      return QString::fromStdString(host->Control().Caption());
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface *VesketAccessibleFactory(const QString &, QObject *object) {
  if (!object || !object->isWidgetType())
    return nullptr;
  // VesketHost is tested first because it is a TQtHost too; in the other order, labels would get
  // the caption interface.
  if (auto *host = qobject_cast<VesketHost *>(object))
    return new TLabelAccessible(host);
  if (auto *host = qobject_cast<TQtHost *>(object))
    return new TControlAccessible(host);
  return nullptr;
}

} // namespace

void InstallVesketAccessibility() {
  // A function-local static is initialized once, so the factory is registered once however many
  // hosts call this.
  static const bool installed = [] {
    QAccessible::installFactory(VesketAccessibleFactory);
    return true;
  }();
  (void)installed;
}

} // namespace vesket
