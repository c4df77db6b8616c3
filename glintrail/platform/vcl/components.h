// The component model: ownership, names, notification and loading; events; timers.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "glintrail/platform/vcl/classes.h"

namespace glintrail::vcl {

enum TOperation : std::uint8_t { opInsert, opRemove };

struct GLINTRAIL_API TComponentState {
  bool Loading = false;
  bool Designing = false;
  bool Destroying = false;
};

// A component is destroyed with its owner; whoever refers to it learns of its removal through
// Notification: every component of the same owner, and the components that asked for free
// notification (from other owners), both ways.
class GLINTRAIL_API TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::vector<TComponent*>& Components() const { return components_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* FindComponent(const std::string& name) const;
  const TComponentState& ComponentState() const { return state_; }
  void SetLoading(bool loading) { state_.Loading = loading; }
  void SetDesigning(bool designing) { state_.Designing = designing; }

  // Called once loading from a stored form is complete.
  virtual void Loaded();
  // Asks to be told (Notification with opRemove) when `other` goes, and tells it likewise.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  // Told of components inserted into or removed from the owner's family, and of the removal of
  // free-notification partners. Overrides clear their references, then call this.
  virtual void Notification(TComponent* component, TOperation operation);
  // Destroys the owned components now, while the owner is still whole.
  void DestroyComponents();
  // A component that keeps every reference through free notification need not hear of each
  // change in its owner's family; leaving it out keeps a family of n members linear to build
  // and destroy. Components hear of their family unless they say otherwise.
  void ListenToFamily(bool on);

 private:
  void Insert(TComponent* child);
  void Remove(TComponent* child);

  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> listeners_;  // the owned components that hear of family changes
  std::vector<TComponent*> freeNotifies_;
  bool listening_ = true;
  TComponentState state_;
};

// Events.
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// A set of shift-state flags.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;
constexpr bool InShift(TShiftState state, TShiftState flag) {
  return (state & flag) != 0;
}

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;

// Window messages and their key flags.
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;  // in place of a quick second press
inline constexpr std::uint32_t CM_MOUSELEAVE = 0xB014;
inline constexpr std::uint16_t MK_LBUTTON = 1;
inline constexpr std::uint16_t MK_RBUTTON = 2;
inline constexpr std::uint16_t MK_SHIFT = 4;
inline constexpr std::uint16_t MK_CONTROL = 8;
inline constexpr std::uint16_t MK_MBUTTON = 0x10;
inline constexpr int VK_SHIFT = 16;
inline constexpr int VK_CONTROL = 17;
inline constexpr int VK_MENU = 18;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_THUMBPOSITION = 4;

struct GLINTRAIL_API TMessage {
  std::uint32_t Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// Packs a pointer position as a message carries it: X in the low 16 bits, Y in the high.
constexpr std::intptr_t MakePointParam(std::int32_t x, std::int32_t y) {
  return std::intptr_t((std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16)));
}
constexpr std::int32_t PointParamX(std::intptr_t l) {
  return std::int16_t(std::uint16_t(l & 0xFFFF));
}
constexpr std::int32_t PointParamY(std::intptr_t l) {
  return std::int16_t(std::uint16_t((std::uintptr_t(l) >> 16) & 0xFFFF));
}

// Shift, Ctrl and the buttons from a message's key flags; Alt from the Alt key's state now.
GLINTRAIL_API TShiftState KeysToShiftState(std::uint16_t keys);

// A message timer of the GUI thread, run by the backend; an interval of 0 never fires.
class GLINTRAIL_API TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  // The backend calls this when the interval has passed.
  void Fire();

 private:
  void Update();
  std::uint32_t interval_ = 1000;
  bool enabled_ = true;
  int id_ = 0;  // the backend's timer, 0 while none runs
};

}  // namespace glintrail::vcl
