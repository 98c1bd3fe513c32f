#pragma once
// The accessible children of a label's accessible interface: one interface
// for each link, made when first asked for and registered with QAccessible,
// and deleted with the label's interface. A link's interface (TLink) is made
// as TLink(owner, position) and answers IsChildOf(owner) and Position().

#include <QAccessible>

#include <cstddef>
#include <vector>

namespace vesket {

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
