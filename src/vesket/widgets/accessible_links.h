#pragma once
// What the accessible interfaces of a VesketWidget and of a VesketText item
// share: a link's interface, and the list of them a label's interface keeps
// as its children.

#include "vesket/widgets/anchor_layout.h"

#include <QAccessible>
#include <QPointer>

#include <cstddef>
#include <vector>

namespace vesket {

// One link of a label (owner), by its position among the label's links: its
// text as name, its href as description, the link role, and the press and
// focus actions. Where it is, its state and what the actions do are the
// owner's (TOwner a VesketHost or a VesketText).
template <typename TOwner> class TLinkAccessibleBase : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  TLinkAccessibleBase(TOwner *owner, int position) : FOwner(owner), FPosition(position) {}

  QObject *object() const override { return nullptr; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FOwner.data()); }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid())
      return {};
    if (t == QAccessible::Name)
      return QString::fromStdString(Place().Text);
    if (t == QAccessible::Description)
      return QString::fromStdString(Place().Href);
    return {};
  }
  void setText(QAccessible::Text, const QString &) override {}
  QAccessible::Role role() const override { return QAccessible::Link; }
  void *interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

  bool IsChildOf(const TOwner *owner) const { return FOwner == owner; }
  int Position() const { return FPosition; }

protected:
  // The link's place (valid only while isValid()).
  virtual const TAnchorPlace &Place() const = 0;

  QPointer<TOwner> FOwner;
  int FPosition;
};

// The interfaces of a label's links, made when first asked for, registered
// with QAccessible and deleted with the label's interface. A link's interface
// (TLink) is made as TLink(owner, position) and answers IsChildOf(owner) and
// Position().
template <typename TLink, typename TOwner> class TAccessibleLinks {
public:
  TAccessibleLinks() = default;
  TAccessibleLinks(const TAccessibleLinks &) = delete;
  TAccessibleLinks &operator=(const TAccessibleLinks &) = delete;
  ~TAccessibleLinks() {
    for (QAccessible::Id id : FIds)
      QAccessible::deleteAccessibleInterface(id);
  }

  // The interface of link index of owner's count links, or null.
  QAccessibleInterface *Child(TOwner *owner, int index, int count) {
    if (index < 0 || index >= count)
      return nullptr;
    while (static_cast<int>(FIds.size()) <= index)
      FIds.push_back(QAccessible::registerAccessibleInterface(new TLink(owner, static_cast<int>(FIds.size()))));
    return QAccessible::accessibleInterface(FIds[static_cast<std::size_t>(index)]);
  }

  // Where child stands among owner's count links, or -1: a link knows its
  // position, so there is no search through the children.
  int IndexOf(const TOwner *owner, const QAccessibleInterface *child, int count) const {
    const auto *link = dynamic_cast<const TLink *>(child);
    if (!link || !link->IsChildOf(owner))
      return -1;
    const int position = link->Position();
    return position < static_cast<int>(FIds.size()) &&
                   QAccessible::accessibleInterface(FIds[static_cast<std::size_t>(position)]) == child &&
                   position < count
               ? position
               : -1;
  }

private:
  std::vector<QAccessible::Id> FIds;
};

} // namespace vesket
