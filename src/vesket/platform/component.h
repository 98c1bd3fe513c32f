#pragma once
// TComponent: a named object with an owner and component notification.
//
// The owner link is a notification link, not memory ownership: whoever creates
// a component keeps it (a member or a smart pointer, RAII as everywhere). When
// a component is destroyed, its owner and every component that asked for a
// free notification receive Notification(component, opRemove), so that they can
// drop references to it before it is gone. An owner forwards the notification
// to all components it owns, which is how a control learns that the image list
// beside it on the same form is going away.

#include "vesket/platform/object.h"

#include <string>
#include <vector>

namespace vesket {

enum TOperation { opInsert, opRemove };

// Component state bits.
using TComponentState = unsigned;
constexpr TComponentState csLoading = 1;
constexpr TComponentState csDestroying = 2;

class TComponent : public TObject {
public:
  explicit TComponent(TComponent *AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const { return FOwner; }
  const std::vector<TComponent *> &Components() const { return FComponents; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }

  const std::string &Name() const { return FName; }
  void SetName(const std::string &name) { FName = name; }

  TComponentState ComponentState() const { return FState; }

  // Asks for Notification(this, opRemove) on AComponent when this component is
  // destroyed, and the other way round. Either side's destruction ends the pair.
  void FreeNotification(TComponent *AComponent);
  void RemoveFreeNotification(TComponent *AComponent);

  // Loading from a stored description: BeginLoading marks the component as
  // loading; EndLoading clears the mark and calls Loaded.
  void BeginLoading() { FState |= csLoading; }
  void EndLoading();

  // Called once all stored properties have been set.
  virtual void Loaded();
  // AComponent is being inserted (opInsert) or removed (opRemove). The base
  // drops a free-notification pair with a removed component and forwards the
  // notification to every owned component.
  virtual void Notification(TComponent *AComponent, TOperation Operation);

protected:
  // Marks the component as being destroyed. Derived destructors call it first
  // so that notifications arriving during destruction can tell.
  void Destroying() { FState |= csDestroying; }

private:
  void InsertComponent(TComponent *AComponent);
  void RemoveComponent(TComponent *AComponent);

  TComponent *FOwner = nullptr;
  std::vector<TComponent *> FComponents;
  std::vector<TComponent *> FFreeNotifies;
  std::string FName;
  TComponentState FState = 0;
};

} // namespace vesket
