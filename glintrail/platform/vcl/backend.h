// The backend: what the class library needs from the desktop it runs on.
//
// One backend serves the process. Until another is installed, the headless backend serves: it
// shows nothing, keeps a virtual clock that tests advance, lets tests set the keyboard state,
// and records the cursors, message boxes and presented areas it was asked for.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "glintrail/platform/gdi/types.h"

namespace glintrail::vcl {

class TTimer;
class TWinControl;
class TComponent;

class GLINTRAIL_API Backend {
 public:
  virtual ~Backend() = default;
  // A modal message box with a single OK button; returns when the user dismisses it.
  virtual void ShowMessage(std::string_view text) = 0;
  // Starts a repeating timer; returns its id (never 0).
  virtual int StartTimer(TTimer& timer, std::uint32_t intervalMs) = 0;
  virtual void StopTimer(int id) = 0;
  // The application cursor: one cursor index at a time; crDefault (0) removes the override.
  virtual void SetCursor(int cursor) = 0;
  // The state of a virtual key as the input received so far carries it: negative while down.
  virtual std::int16_t KeyState(int virtualKey) = 0;
  // Shows the changed area of a control's surface.
  virtual void Present(TWinControl& control, const TRect& area) = 0;
  // Destroys a component once the message being handled is done.
  virtual void ReleaseLater(TComponent& component) = 0;
  // Shows a form modally; returns its modal result once it closes.
  virtual int ShowModal(TWinControl& form) = 0;
  // A wiring mistake the host can still mend: told to the developer, not the user.
  virtual void Warn(std::string_view text) = 0;
};

class GLINTRAIL_API HeadlessBackend : public Backend {
 public:
  ~HeadlessBackend() override;

  void ShowMessage(std::string_view text) override { messages_.emplace_back(text); }
  int StartTimer(TTimer& timer, std::uint32_t intervalMs) override;
  void StopTimer(int id) override;
  void SetCursor(int cursor) override { cursors_.push_back(cursor); }
  std::int16_t KeyState(int virtualKey) override;
  void Present(TWinControl& control, const TRect& area) override;
  void ReleaseLater(TComponent& component) override;
  // Shows nothing: answers with the result set for the next modal form (mrCancel by default).
  int ShowModal(TWinControl& form) override;
  void SetNextModalResult(int result) { nextModalResult_ = result; }
  void Warn(std::string_view text) override { warnings_.emplace_back(text); }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  std::size_t ModalCount() const { return modals_; }

  // The virtual clock: advancing it fires every due timer in order of its due time.
  std::uint64_t Now() const { return now_; }
  void Advance(std::uint64_t ms);
  // Handles what waits for the current message to end (released components).
  void ProcessMessages();

  void SetKeyDown(int virtualKey, bool down) { keys_[virtualKey] = down; }
  const std::vector<std::string>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  // Every cursor set, in order; the last one is the current one.
  const std::vector<int>& CursorHistory() const { return cursors_; }
  int CurrentCursor() const { return cursors_.empty() ? 0 : cursors_.back(); }
  std::size_t PresentCount() const { return presents_; }
  std::size_t RunningTimers() const { return timers_.size(); }
  // Forgets recorded input and output (not the clock or the timers).
  void Reset();

 private:
  struct Timer {
    TTimer* timer;
    std::uint32_t interval;
    std::uint64_t due;
  };
  std::uint64_t now_ = 0;
  int nextId_ = 1;
  std::map<int, Timer> timers_;
  std::map<int, bool> keys_;
  std::vector<std::string> messages_;
  std::vector<std::string> warnings_;
  std::vector<int> cursors_;
  std::vector<TComponent*> releases_;
  std::size_t presents_ = 0;
  std::size_t modals_ = 0;
  int nextModalResult_ = 2;
};

// The process's backend (the headless one until another is installed).
GLINTRAIL_API Backend& CurrentBackend();
GLINTRAIL_API HeadlessBackend& TheHeadlessBackend();
// Installs a backend (nullptr: back to the headless one); it must outlive its use.
GLINTRAIL_API void SetBackend(Backend* backend);

// A modal message box through the current backend.
GLINTRAIL_API void ShowMessage(std::string_view text);
// GetKeyState through the current backend: negative while the key is down.
GLINTRAIL_API std::int16_t GetKeyState(int virtualKey);

}  // namespace glintrail::vcl
