#include "vesket/platform/component.h"

#include <algorithm>

namespace vesket {

namespace {
void Erase(std::vector<TComponent *> &list, TComponent *item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

TComponent::TComponent(TComponent *AOwner) {
  if (AOwner)
    AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FState |= csDestroying;
  // Everyone who holds a reference to us hears of it before we are gone.
  // Copies, since a receiver may change the lists while it is notified.
  const std::vector<TComponent *> notifies = FFreeNotifies;
  for (TComponent *c : notifies) {
    Erase(c->FFreeNotifies, this);
    c->Notification(this, opRemove);
  }
  FFreeNotifies.clear();
  if (FOwner)
    FOwner->RemoveComponent(this);
  // Owned components live on (their creator keeps them); they only lose their owner.
  for (TComponent *c : FComponents)
    c->FOwner = nullptr;
  FComponents.clear();
}

void TComponent::InsertComponent(TComponent *AComponent) {
  AComponent->FOwner = this;
  FComponents.push_back(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent) {
  Notification(AComponent, opRemove);
  Erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent *AComponent) {
  if (!AComponent || AComponent == this)
    return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent) {
  if (!AComponent)
    return;
  Erase(FFreeNotifies, AComponent);
  Erase(AComponent->FFreeNotifies, this);
}

void TComponent::EndLoading() {
  if (!(FState & csLoading))
    return;
  FState &= ~csLoading;
  Loaded();
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent)
    RemoveFreeNotification(AComponent);
  // Forward to the owned components; a copy, since a receiver may be removed meanwhile.
  const std::vector<TComponent *> owned = FComponents;
  for (TComponent *c : owned)
    if (c != AComponent)
      c->Notification(AComponent, Operation);
}

} // namespace vesket
