// The Qt 6 backend: timers on the GUI thread, the application cursor, the keyboard state as the
// delivered input carries it, message boxes, and presenting control surfaces in widgets.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "glintrail/platform/vcl/vcl.h"

namespace glintrail::qt {

class SurfaceView;

// Follows the modifier keys in every key and mouse event the application receives.
class GLINTRAIL_API KeyTracker : public QObject {
 public:
  explicit KeyTracker(std::map<int, bool>& keys) : keys_(keys) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::map<int, bool>& keys_;
};

class GLINTRAIL_API QtBackend final : public vcl::Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  void ShowMessage(std::string_view text) override;
  int StartTimer(vcl::TTimer& timer, std::uint32_t intervalMs) override;
  void StopTimer(int id) override;
  void SetCursor(int cursor) override;
  std::int16_t KeyState(int virtualKey) override;
  void Present(vcl::TWinControl& control, const TRect& area) override;
  void ReleaseLater(vcl::TComponent& component) override;
  int ShowModal(vcl::TWinControl& form) override;
  // As a Qt warning, where Qt programs look for their own.
  void Warn(std::string_view text) override;

  // The views tell the backend which control they show, and the keys their input carries.
  void Attach(vcl::TWinControl& control, SurfaceView& view);
  void Detach(vcl::TWinControl& control);
  void SetKeyDown(int virtualKey, bool down) { keys_[virtualKey] = down; }
  // Presents what drawing changed on every shown control.
  void PresentAll();

  // The backend installed in the process, if it is a QtBackend.
  static QtBackend* Current();

 private:
  int nextId_ = 1;
  std::map<int, std::unique_ptr<QTimer>> timers_;
  std::map<vcl::TWinControl*, SurfaceView*> views_;
  std::map<int, bool> keys_;
  KeyTracker tracker_{keys_};
  int cursor_ = vcl::crDefault;
  void ApplyCursor(QWidget& view) const;
};

}  // namespace glintrail::qt
