// The selection control: hooks a windowed control's window procedure and drives the creator and
// the manager from its pointer and scroll messages; and the drawing bounds it owns.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include "glintrail/components/uGLSelectionCreator.h"

namespace glintrail {

class TSelectionControl;

// Where the drawing lies on the control (StartLeft, StartTop: the work origin in control
// pixels) and its size in work pixels; the region (0, 0, Width, Height) is lent to the manager.
// Only the bounds a selection control owns pass their values on to its creator and manager; a
// bounds object made elsewhere just holds the values (hand it to SetDrawingBounds to use them).
class GLINTRAIL_API TDrawingBounds : public vcl::TPersistent {
 public:
  explicit TDrawingBounds(TSelectionControl* control);
  ~TDrawingBounds() override;

  std::int32_t StartLeft() const { return FStartLeft; }
  std::int32_t StartTop() const { return FStartTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetStartLeft(std::int32_t value);
  void SetStartTop(std::int32_t value);
  void SetWidth(std::int32_t value);
  void SetHeight(std::int32_t value);
  HRGN Region() const { return FRegion; }
  void SetRegion(HRGN region);

  // Start point (0, 0) and size 0 x 0. Bounds that had a region keep an empty one, lent to the
  // manager as usual; bounds that never had one still have none.
  void Reset();
  void SetStartPoint(TPoint point);
  TPoint GetStartPoint() const { return {FStartLeft, FStartTop}; }
  void SetDimensions(std::int32_t width, std::int32_t height);
  void UpdateStartPoint();
  void UpdateRegion();
  // Clips the manager's selection to the bounds now.
  void Refresh();
  // Copies the four values (the usual way of a persistent sub-object).
  void Assign(const vcl::TPersistent& source) override;

 private:
  friend class TSelectionControl;
  struct OwnedTag {};
  TDrawingBounds(TSelectionControl* control, OwnedTag);
  // The control whose components hear of changes: only the owning control's.
  TSelectionControl* Linked() const { return FOwned ? FControl : nullptr; }

  std::int32_t FStartLeft = 0, FStartTop = 0, FWidth = 0, FHeight = 0;
  TSelectionControl* FControl;
  bool FOwned = false;
  HRGN FRegion = nullptr;
  bool FUpdating = false;
};

class GLINTRAIL_API TSelectionControl : public vcl::TComponent {
 public:
  static constexpr vcl::TCursor kSelectionCursor = 5555;

  explicit TSelectionControl(vcl::TComponent* owner);
  ~TSelectionControl() override;

  TSelectionCreator* SelectionCreator() const { return FSelectionCreator; }
  void SetSelectionCreator(TSelectionCreator* value);
  TSelectionManager* SelectionManager() const { return FSelectionManager; }
  void SetSelectionManager(TSelectionManager* value);
  vcl::TCursor CursorOver = vcl::crSizeAll;
  bool CursorOverEnabled() const { return FCursorOverEnabled; }
  void SetCursorOverEnabled(bool value) { FCursorOverEnabled = value; }
  TDrawingBounds& DrawingBounds() { return *FDrawingBounds; }
  // Copies the values into the owned bounds; the caller keeps its object.
  void SetDrawingBounds(const TDrawingBounds& value);
  vcl::TWinControl* WinControl() const { return FWinControl; }
  void SetWinControl(vcl::TWinControl* value);
  bool RunEngine() const { return FRunEngine; }
  void SetRunEngine(bool value);
  std::int32_t ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(std::int32_t value);
  bool HandleScrolling = true;

  void UpdateCursor(bool over);
  void Loaded() override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  // What the hook installed on the control holds: shared with the hook itself, so that the
  // hook stays sound after this control is gone (it then only passes messages on).
  struct HookState {
    TSelectionControl* owner;
    vcl::TWndMethod old;  // the procedure before the hook
  };
  struct Hook;
  static void Dispatch(const std::shared_ptr<HookState>& state, vcl::TMessage& message);
  void WndProc(vcl::TMessage& message, const std::shared_ptr<HookState>& state);
  void RefreshModifiers();
  bool CreatorDragging() const;
  bool ManagerDragging() const;
  void Unhook();
  void Scrolled(int bar);

  TSelectionCreator* FSelectionCreator = nullptr;
  TSelectionManager* FSelectionManager = nullptr;
  std::shared_ptr<HookState> FHook;  // while hooked
  bool FShiftDown = false;
  bool FCtrlDown = false;
  bool FCursorOverEnabled = false;
  std::int32_t FLastHorzPos = 0;
  std::int32_t FLastVertPos = 0;
  bool FRunEngine = false;
  vcl::TWinControl* FWinControl = nullptr;
  std::int32_t FZoomFactor = 0;
  std::unique_ptr<TDrawingBounds> FDrawingBounds;
};

// The selection cursor "CRSELECTION": a crosshair with its hotspot at (7, 7) and a small dashed
// rectangle below right of it.
GLINTRAIL_API vcl::TCursorImage SelectionCursorImage();

}  // namespace glintrail
