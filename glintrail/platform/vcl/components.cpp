// The component model.
#include "glintrail/platform/vcl/components.h"

#include <algorithm>
#include <iterator>

#include "glintrail/platform/vcl/backend.h"

namespace glintrail::vcl {

// Keeps the ownership tree of components, carries word of insertions and removals through it, and
// runs timers on the backend. A constructor hands the new component to its owner's Insert; the
// destructor lets go of partners first, then of owned components, then of the owner. Insert and
// Remove both end in Notification, which passes the event down to the owned components that
// listen. Partner links are stored on both sides, so either partner can go first. A timer's
// setters stop and restart its backend timer.
TComponent::TComponent(TComponent* owner) : owner_(nullptr) {
  if (owner != nullptr) owner->Insert(this);
}

TComponent::~TComponent() {
  state_.Destroying = true;
  // Partners in other families forget this component, and it forgets them.
  const std::vector<TComponent*> partners = freeNotifies_;
  freeNotifies_.clear();
  // Walks a copy, since a partner's Notification may come back and edit freeNotifies_.
  for (TComponent* partner : partners) {
    std::erase(partner->freeNotifies_, this);
    partner->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty())
    delete components_.back();  // each removes itself
}

namespace {

// Owned components usually go last first: look from the end.
void EraseFromEnd(std::vector<TComponent*>& list, TComponent* item) {
  const auto at = std::find(list.rbegin(), list.rend(), item);
  // The base of a reverse iterator lies one past its element, hence the extra step: for b in {a,
  // b, c}, at.base() is c and next(at).base() is b.
  if (at != list.rend()) list.erase(std::next(at).base());
}

}  // namespace

void TComponent::Insert(TComponent* child) {
  components_.push_back(child);
  if (child->listening_) listeners_.push_back(child);
  child->owner_ = this;
  Notification(child, opInsert);
}

void TComponent::Remove(TComponent* child) {
  EraseFromEnd(components_, child);
  if (child->listening_) EraseFromEnd(listeners_, child);
  child->owner_ = nullptr;
  // When this comes from the child's destructor, its derived parts are already gone, so overrides
  // may compare the pointer but not use it as its former type.
  Notification(child, opRemove);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (!name.empty() && c->Name() == name) return c;
  return nullptr;
}

void TComponent::ListenToFamily(bool on) {
  if (on == listening_) return;
  listening_ = on;
  if (owner_ == nullptr) return;
  if (on)
    owner_->listeners_.push_back(this);
  else
    EraseFromEnd(owner_->listeners_, this);
}

void TComponent::Loaded() {
  state_.Loading = false;
}

void TComponent::FreeNotification(TComponent* other) {
  if (other == nullptr || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
    freeNotifies_.push_back(other);
  if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) ==
      other->freeNotifies_.end())
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  std::erase(freeNotifies_, other);
  if (other != nullptr) std::erase(other->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && !freeNotifies_.empty()) std::erase(freeNotifies_, component);
  // The family hears of it too: every component this one owns that listens.
  if (listeners_.empty()) return;
  // Handlers may change listeners_, so the loop runs over a copy.
  for (TComponent* child : std::vector<TComponent*>(listeners_))
    if (child != component) child->Notification(component, operation);
}

TShiftState KeysToShiftState(std::uint16_t keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  // The key flags tested above have no Alt bit; a negative key state means the key is down.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  Update();
}

TTimer::~TTimer() {
  if (id_ != 0) CurrentBackend().StopTimer(id_);
}

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  // The old timer stops before a new one starts, so one object never holds two.
  if (id_ != 0) CurrentBackend().StopTimer(id_);
  id_ = 0;
  if (enabled_ && interval_ > 0) id_ = CurrentBackend().StartTimer(*this, interval_);
}

void TTimer::Fire() {
  if (enabled_ && interval_ > 0 && OnTimer) OnTimer(this);
}

}  // namespace glintrail::vcl
