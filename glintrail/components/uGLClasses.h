// The common base of the components that act on a selection over one windowed control.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <memory>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/vcl/vcl.h"

namespace glintrail {

using vcl::TMouseButton;
using vcl::TShiftState;

// Invalidates the region on the window with erasing and repaints it before returning.
GLINTRAIL_API void InvalidateRegion(vcl::TWinControl* window, HRGN region);

// Holds the attached control, a canvas on it, the zoom factor and the start point (the control
// position of the work origin: a work point p lies at p * scale + start point, the scale being
// z + 1 for z >= 0 and 1 / (1 - z) below). The selection control drives creator and manager
// through the same virtual operations.
class GLINTRAIL_API TGlintrail : public vcl::TComponent {
 public:
  explicit TGlintrail(vcl::TComponent* owner);
  ~TGlintrail() override;

  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool value);
  virtual void RunEngine(bool value);
  virtual void StartPoint(TPoint value);
  virtual void WinControl(vcl::TWinControl* value);
  virtual void ZoomFactor(std::int32_t value);
  // Takes ownership of the canvas; frees the one held before unless it is the same.
  virtual void SetControlCanvas(vcl::TControlCanvas* value);
  virtual void MouseDown(vcl::TObject* sender, TMouseButton button, TShiftState shift,
                         std::int32_t x, std::int32_t y) = 0;
  virtual void MouseMove(vcl::TObject* sender, TShiftState shift, std::int32_t x,
                         std::int32_t y) = 0;
  virtual void MouseUp(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                       std::int32_t y) = 0;

  // Enabled and attached to a control.
  bool IsValid() const { return FEnabled && FWinControl != nullptr; }
  bool GetRunEngine() const { return FRunEngine; }
  TPoint GetStartPoint() const { return FStartPoint; }
  vcl::TWinControl* GetWinControl() const { return FWinControl; }
  std::int32_t GetZoomFactor() const { return FZoomFactor; }
  vcl::TControlCanvas& Canvas() { return *FCanvas; }

  TSelectionChange OnSelectionChange;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  // The attached control is going away: forget it without drawing on it again.
  virtual void ControlGone();

  bool FEnabled = false;
  bool FRunEngine = false;
  std::unique_ptr<vcl::TControlCanvas> FCanvas;
  vcl::TWinControl* FWinControl = nullptr;
  std::int32_t FZoomFactor = 0;
  TPoint FStartPoint{0, 0};
};

}  // namespace glintrail
