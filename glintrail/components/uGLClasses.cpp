/*
 * Keeps the state of a component attached to one windowed control; most setters only store their
 * value. WinControl does more: it moves the free notification from the old control to the new one
 * and points the canvas at it. When the control is destroyed, Notification calls ControlGone,
 * which drops the pointer and abandons the canvas.
 */
#include "glintrail/components/uGLClasses.h"

namespace glintrail {

void InvalidateRegion(vcl::TWinControl* window, HRGN region) {
  vcl::InvalidateRgn(window, region, true);
  vcl::UpdateWindow(window);
}

TGlintrail::TGlintrail(vcl::TComponent* owner)
    : vcl::TComponent(owner), FCanvas(std::make_unique<vcl::TControlCanvas>()) {
  ListenToFamily(false);  // every reference it keeps is held through free notification
}

TGlintrail::~TGlintrail() = default;

void TGlintrail::SetEnabled(bool value) {
  if (value != FEnabled) FEnabled = value;
}

void TGlintrail::RunEngine(bool value) {
  FRunEngine = value;
}

void TGlintrail::StartPoint(TPoint value) {
  FStartPoint = value;
}

void TGlintrail::WinControl(vcl::TWinControl* value) {
  if (value == FWinControl) return;
  if (FWinControl != nullptr) RemoveFreeNotification(FWinControl);
  FWinControl = value;
  if (FWinControl != nullptr) FreeNotification(FWinControl);  // never draw on a dead control
  FCanvas->SetControl(value);
}

void TGlintrail::ZoomFactor(std::int32_t value) {
  FZoomFactor = value;
}

void TGlintrail::SetControlCanvas(vcl::TControlCanvas* value) {
  // Resetting to the pointer already held would delete the canvas and leave FCanvas dangling.
  if (value == FCanvas.get()) return;
  FCanvas.reset(value);
}

void TGlintrail::ControlGone() {
  FWinControl = nullptr;
  FCanvas->Abandon();
}

void TGlintrail::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation == vcl::opRemove && component != nullptr && component == FWinControl) ControlGone();
}

}  // namespace glintrail
