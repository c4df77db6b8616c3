// The selection control and the drawing bounds.
#include "glintrail/components/uGLSelectionControl.h"

#include "glintrail/geometry/wrap_int_p.h"
#include "glintrail/platform/vcl/backend.h"

namespace glintrail {

// --- TDrawingBounds -----------------------------------------------------------------------------

TDrawingBounds::TDrawingBounds(TSelectionControl* control) : FControl(control) {
  Reset();
}

TDrawingBounds::TDrawingBounds(TSelectionControl* control, OwnedTag)
    : FControl(control), FOwned(true) {
  Reset();
}

TDrawingBounds::~TDrawingBounds() {
  // The manager stops borrowing the region before it goes.
  if (Linked() != nullptr && Linked()->SelectionManager() != nullptr)
    Linked()->SelectionManager()->ReleaseBoundsRegion(FRegion);
  gdi::DeleteObject(FRegion);
}

void TDrawingBounds::Reset() {
  SetStartPoint({0, 0});
  SetDimensions(0, 0);
}

// FUpdating holds back the updates of the two nested setters, so the creator and manager hear of
// the move once. Going from (0, 0) to (5, 7) without it would first announce (5, 0).
void TDrawingBounds::SetStartPoint(TPoint point) {
  FUpdating = true;
  const bool changed = point.X != FStartLeft || point.Y != FStartTop;
  if (changed) {
    SetStartLeft(point.X);
    SetStartTop(point.Y);
  }
  // Has to be cleared before the call below, which returns at once while it is set.
  FUpdating = false;
  if (changed) UpdateStartPoint();
}

// Groups the two sizes as SetStartPoint groups the coordinates: going from 0 by 0 to 100 by 50
// builds one region, not a 100 by 0 one on the way.
void TDrawingBounds::SetDimensions(std::int32_t width, std::int32_t height) {
  FUpdating = true;
  const bool changed = width != FWidth || height != FHeight;
  if (changed) {
    SetWidth(width);
    SetHeight(height);
  }
  FUpdating = false;
  if (changed) UpdateRegion();
}

// Called alone, it announces the change itself; called from SetStartPoint, it only stores the
// value.
void TDrawingBounds::SetStartLeft(std::int32_t value) {
  if (value == FStartLeft) return;
  FStartLeft = value;
  UpdateStartPoint();
}

void TDrawingBounds::SetStartTop(std::int32_t value) {
  if (value == FStartTop) return;
  FStartTop = value;
  UpdateStartPoint();
}

void TDrawingBounds::SetWidth(std::int32_t value) {
  if (value == FWidth) return;
  FWidth = value;
  UpdateRegion();
}

void TDrawingBounds::SetHeight(std::int32_t value) {
  if (value == FHeight) return;
  FHeight = value;
  UpdateRegion();
}

// Sends both coordinates whichever one changed. Creator and manager are optional, and each is told
// only if attached.
void TDrawingBounds::UpdateStartPoint() {
  TSelectionControl* control = Linked();
  if (FUpdating || control == nullptr) return;
  if (control->SelectionCreator() != nullptr)
    control->SelectionCreator()->StartPoint(GetStartPoint());
  if (control->SelectionManager() != nullptr)
    control->SelectionManager()->StartPoint(GetStartPoint());
}

void TDrawingBounds::UpdateRegion() {
  if (FUpdating) return;
  // The manager gets the new region before the old one is released, so it never holds a
  // released handle.
  HRGN old = FRegion;
  // The rectangle starts at 0, 0 because the start point travels separately. Right and bottom
  // edges are excluded, so a width of 100 covers x from 0 to 99.
  SetRegion(gdi::CreateRectRgn(0, 0, FWidth, FHeight));
  if (Linked() != nullptr && Linked()->SelectionManager() != nullptr)
    Linked()->SelectionManager()->ReleaseBoundsRegion(old);
  gdi::DeleteObject(old);
}

// Replaces the handle without freeing the earlier one; UpdateRegion keeps that in a local and
// deletes it afterwards.
void TDrawingBounds::SetRegion(HRGN region) {
  FRegion = region;
  if (!FUpdating && Linked() != nullptr && Linked()->SelectionManager() != nullptr)
    Linked()->SelectionManager()->DrawingBounds(region, false);
}

// Hands over the region that already exists, for a manager that was attached after the bounds were
// sized.
void TDrawingBounds::Refresh() {
  if (Linked() != nullptr && Linked()->SelectionManager() != nullptr)
    Linked()->SelectionManager()->DrawingBounds(FRegion, true);
}

// Copies the numbers and not the handle, since each object deletes its own region. Through the two
// grouped setters the copy causes at most one start point update and one rebuild. Sources of
// another type are left to the base class.
void TDrawingBounds::Assign(const vcl::TPersistent& source) {
  const auto* b = dynamic_cast<const TDrawingBounds*>(&source);
  if (b == nullptr) return TPersistent::Assign(source);
  if (b == this) return;
  SetStartPoint(b->GetStartPoint());
  SetDimensions(b->FWidth, b->FHeight);
}

// --- TSelectionControl --------------------------------------------------------------------------

TSelectionControl::TSelectionControl(vcl::TComponent* owner)
    : vcl::TComponent(owner), FDrawingBounds(new TDrawingBounds(this, TDrawingBounds::OwnedTag{})) {
  // Puts the drawn cursor into the screen's table under the number that UpdateCursor later
  // selects.
  vcl::Screen().SetCursors(kSelectionCursor, SelectionCursorImage());
  ListenToFamily(false);  // every reference it keeps is held through free notification
}

// Unhooking comes first, so no message can enter a half-destroyed object. The bounds go next,
// while the other members still exist, because their destructor asks the control for its manager.
TSelectionControl::~TSelectionControl() {
  Unhook();
  FDrawingBounds.reset();
}

// The procedure put on the control: recognisable, so that unhooking knows whether it is still
// the control's current one.
struct TSelectionControl::Hook {
  // Copies of the procedure share this one state, so clearing its owner reaches every copy, even
  // one that a later hook has saved.
  std::shared_ptr<HookState> state;
  void operator()(vcl::TMessage& message) const { Dispatch(state, message); }
};

// WndProc calls the old procedure itself, so a message is passed on once on either branch.
void TSelectionControl::Dispatch(const std::shared_ptr<HookState>& state, vcl::TMessage& message) {
  const std::shared_ptr<HookState> keep = state;  // the hook may be replaced meanwhile
  if (keep->owner != nullptr)
    keep->owner->WndProc(message, keep);
  else if (keep->old)
    keep->old(message);  // its selection control is gone: only pass the message on
}

void TSelectionControl::Unhook() {
  if (!FHook) return;
  // Put the old procedure back only if ours is still the current one; a hook installed after
  // ours calls ours, which from now on just passes messages on to the one before it.
  const Hook* current = FWinControl != nullptr ? FWinControl->WindowProc.target<Hook>() : nullptr;
  // The type alone is not enough: a second selection control on the same window installs a Hook
  // too, but with a state of its own.
  if (current != nullptr && current->state == FHook) {
    // Copied and not moved out of the state, because a Dispatch still running or a saved copy of
    // the hook may yet call it.
    vcl::TWndMethod old = FHook->old;
    FWinControl->WindowProc = std::move(old);
  }
  // WndProc calls further up the stack see this through gone() and stop.
  FHook->owner = nullptr;
  FHook.reset();
}

// Only the reference is stored. Control, engine state and zoom are passed on by their own setters
// to whatever is attached when those run, so attach the creator before setting them.
void TSelectionControl::SetSelectionCreator(TSelectionCreator* value) {
  if (value == FSelectionCreator) return;
  if (FSelectionCreator != nullptr) RemoveFreeNotification(FSelectionCreator);
  FSelectionCreator = value;
  if (value != nullptr) FreeNotification(value);
}

void TSelectionControl::SetSelectionManager(TSelectionManager* value) {
  if (value == FSelectionManager) return;
  if (FSelectionManager != nullptr) {
    // The old manager must not keep borrowing a region the bounds will release.
    FSelectionManager->ReleaseBoundsRegion(FDrawingBounds->Region());
    RemoveFreeNotification(FSelectionManager);
  }
  FSelectionManager = value;
  if (value != nullptr) FreeNotification(value);
  // No warning while a form loads, because Loaded builds the region again and hands it over once
  // the properties are in.
  if (value != nullptr && (FDrawingBounds->Width() != 0 || FDrawingBounds->Height() != 0) &&
      !ComponentState().Loading)
    vcl::CurrentBackend().Warn(
        "the drawing bounds were sized before the manager was attached, so it has none: size "
        "them after SetSelectionManager, or call DrawingBounds().Refresh()");
}

void TSelectionControl::SetDrawingBounds(const TDrawingBounds& value) {
  FDrawingBounds->Assign(value);
}

// Unhook needs FWinControl to be the old control still, so it runs before the assignment.
void TSelectionControl::SetWinControl(vcl::TWinControl* value) {
  if (value == FWinControl) return;
  Unhook();
  if (FWinControl != nullptr) RemoveFreeNotification(FWinControl);
  FWinControl = value;
  if (value != nullptr) {
    FreeNotification(value);
    // Saves the current procedure before the next line replaces it; without it the control would
    // lose its own message handling.
    FHook = std::make_shared<HookState>(HookState{this, value->WindowProc});
    value->WindowProc = Hook{FHook};
    value->SetDoubleBuffered(true);
  } else {
    // With the flag cleared, a later SetRunEngine(true) counts as a change and is forwarded again.
    FRunEngine = false;
  }
  if (FSelectionCreator != nullptr) FSelectionCreator->WinControl(value);
  if (FSelectionManager != nullptr) FSelectionManager->WinControl(value);
}

void TSelectionControl::SetRunEngine(bool value) {
  if (value == FRunEngine) return;
  FRunEngine = value;
  if (FSelectionCreator != nullptr) FSelectionCreator->RunEngine(value);
  if (FSelectionManager != nullptr) FSelectionManager->RunEngine(value);
}

void TSelectionControl::SetZoomFactor(std::int32_t value) {
  // Factors that arrive while the component is loading are dropped, not kept for later.
  if (value == FZoomFactor || ComponentState().Loading) return;
  FZoomFactor = value;
  if (FSelectionCreator != nullptr) FSelectionCreator->ZoomFactor(value);
  if (FSelectionManager != nullptr) FSelectionManager->ZoomFactor(value);
}

void TSelectionControl::UpdateCursor(bool over) {
  // CursorOver needs both the option and a pointer over the selection; otherwise the crosshair
  // cursor is shown.
  vcl::Screen().SetCursor(FCursorOverEnabled && over ? CursorOver : kSelectionCursor);
}

// Sends the start point and a newly built region once more, so the result does not depend on the
// order in which properties were read.
void TSelectionControl::Loaded() {
  vcl::TComponent::Loaded();
  FDrawingBounds->UpdateStartPoint();
  FDrawingBounds->UpdateRegion();
}

void TSelectionControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::opRemove || component == nullptr) return;
  if (component == FWinControl) {  // it goes with its window procedure: no unhooking
    FWinControl = nullptr;
    // Tells a WndProc that is still running to stop, as after Unhook.
    if (FHook) FHook->owner = nullptr;
    FHook.reset();
  }
  if (component == FSelectionCreator) FSelectionCreator = nullptr;
  if (component == FSelectionManager) FSelectionManager = nullptr;
}

bool TSelectionControl::CreatorDragging() const {
  return FSelectionCreator != nullptr && FSelectionCreator->Creating();
}

bool TSelectionControl::ManagerDragging() const {
  return FSelectionManager != nullptr && FSelectionManager->Dragging;
}

void TSelectionControl::RefreshModifiers() {
  // GetKeyState sets the top bit while a key is down, which makes the signed result negative.
  FShiftDown = vcl::GetKeyState(vcl::VK_SHIFT) < 0;
  FCtrlDown = vcl::GetKeyState(vcl::VK_CONTROL) < 0;
}

// The origin moves against the scroll position: with a last position of 10, a new one of 25 and a
// left of 0, the new left is 0 + (10 - 25) = -15.
void TSelectionControl::Scrolled(int bar) {
  const std::int32_t pos = vcl::GetScrollPos(FWinControl, bar);
  // The start point moves by the scroll step, wrapping as 32-bit values do.
  if (bar == vcl::SB_HORZ) {
    FDrawingBounds->SetStartLeft(
        detail::Add32(FDrawingBounds->StartLeft(), detail::Sub32(FLastHorzPos, pos)));
    // Kept so that the next message moves the origin by the new step only.
    FLastHorzPos = pos;
  } else {
    FDrawingBounds->SetStartTop(
        detail::Add32(FDrawingBounds->StartTop(), detail::Sub32(FLastVertPos, pos)));
    FLastVertPos = pos;
  }
}

// The control's own procedure runs first and this class reacts afterwards, so a scroll position
// read below is already the new one. After each call that can run foreign code, gone() is asked
// before any member is used.
void TSelectionControl::WndProc(vcl::TMessage& message, const std::shared_ptr<HookState>& state) {
  // A handler may destroy this selection control: nothing touches it after that.
  auto gone = [&] { return state->owner != this; };
  vcl::TWinControl* control = FWinControl;
  if (state->old) state->old(message);
  if (gone() || !FRunEngine || ComponentState().Designing || control == nullptr) return;
  // For key messages the low word is the key code; for mouse messages it holds the button and
  // modifier flags.
  const auto keys = std::uint16_t(message.WParam & 0xFFFF);
  if (keys == vcl::VK_SHIFT || keys == vcl::VK_CONTROL) {
    RefreshModifiers();
    // Changes the cursor as soon as Shift or Ctrl goes down or up, without waiting for the mouse
    // to move. A drag by the manager keeps its cursor whatever the keys say.
    UpdateCursor(!CreatorDragging() && (ManagerDragging() || (!FShiftDown && !FCtrlDown)));
  }
  const std::int32_t x = vcl::PointParamX(message.LParam), y = vcl::PointParamY(message.LParam);
  const TShiftState shift = vcl::KeysToShiftState(keys);
  switch (message.Msg) {
    case vcl::WM_MOUSEMOVE:
      if (FSelectionCreator != nullptr) FSelectionCreator->MouseMove(control, shift, x, y);
      // The creator's handler may have destroyed this object, and the next line would read its
      // members.
      if (gone()) return;
      if (FSelectionManager != nullptr) {
        RefreshModifiers();
        const bool over =
            !CreatorDragging() &&
            (ManagerDragging() || (FSelectionManager->PointInSelectionRegion({x, y}, true) &&
                                   !FShiftDown && !FCtrlDown));
        UpdateCursor(over);
        FSelectionManager->MouseMove(control, shift, x, y);
      }
      break;
    case vcl::WM_LBUTTONDBLCLK:
      // While a shape is being drawn, the second click goes to the creator as a double click and
      // not as another press.
      if (FSelectionCreator != nullptr && CreatorDragging()) {
        FSelectionCreator->MouseDoubleClick(control, shift, x, y);
        break;
      }
      [[fallthrough]];  // otherwise a plain press
    case vcl::WM_LBUTTONDOWN:
      if (FSelectionCreator == nullptr) break;
      // A press inside the selection drags it, unless a shape is being drawn (a polygon lasso
      // takes its vertices there too).
      if (FSelectionManager != nullptr && !CreatorDragging() &&
          FSelectionManager->PointInSelectionRegion({x, y}, true) && !FShiftDown && !FCtrlDown)
        FSelectionManager->MouseDown(control, vcl::mbLeft, shift, x, y);
      else
        FSelectionCreator->MouseDown(control, vcl::mbLeft, shift, x, y);
      break;
    case vcl::WM_KEYDOWN:
      // Escape cancels lasso tools only; other shapes ignore it.
      if (message.WParam == vcl::VK_ESCAPE && FSelectionCreator != nullptr &&
          FSelectionCreator->IsLassoTool())
        FSelectionCreator->CancelCreation();
      break;
    case vcl::WM_LBUTTONUP:
      UpdateCursor(false);
      vcl::Screen().SetCursor(vcl::crDefault);
      if (FSelectionCreator != nullptr)
        FSelectionCreator->MouseUp(control, vcl::mbLeft, shift, x, y);
      if (gone()) return;
      if (FSelectionManager != nullptr)
        FSelectionManager->MouseUp(control, vcl::mbLeft, shift, x, y);
      break;
    case vcl::CM_MOUSELEAVE:
      UpdateCursor(false);
      // The screen cursor holds for the whole application, so it is given back when the pointer
      // leaves the control.
      vcl::Screen().SetCursor(vcl::crDefault);
      break;
    default:
      break;
  }
  if (gone()) return;
  // FWinControl is tested again because a handler may have detached the control, and Scrolled
  // reads its position.
  if (HandleScrolling && FWinControl != nullptr) {
    if (message.Msg == vcl::WM_HSCROLL) Scrolled(vcl::SB_HORZ);
    if (message.Msg == vcl::WM_VSCROLL) Scrolled(vcl::SB_VERT);
  }
}

// --- The selection cursor -----------------------------------------------------------------------

vcl::TCursorImage SelectionCursorImage() {
  using P = vcl::TCursorImage::Pixel;
  vcl::TCursorImage image;
  // The hotspot is the crossing point of the crosshair drawn below, so both have to move together.
  image.hotspot = {7, 7};
  image.pixels.assign(32 * 32, P::Transparent);
  // Points outside the 32 by 32 image are ignored, which lets the edging step over the border.
  // Pixels lie row by row: (7, 7) is at 7 * 32 + 7 = 231.
  auto put = [&](int x, int y, P p) {
    if (x >= 0 && y >= 0 && x < 32 && y < 32) image.pixels[std::size_t(y * 32 + x)] = p;
  };
  auto edgeWhite = [&](int x, int y) {  // white where nothing black is yet
    if (x >= 0 && y >= 0 && x < 32 && y < 32 &&
        image.pixels[std::size_t(y * 32 + x)] == P::Transparent)
      put(x, y, P::White);
  };
  // The crosshair: black lines through (7, 7) from 0 to 14, its centre pixel left clear.
  for (int i = 0; i <= 14; ++i) {
    if (i == 7) continue;
    put(i, 7, P::Black);
    put(7, i, P::Black);
  }
  // The dashed rectangle from (14, 13) to (27, 25): dashes of two pixels.
  for (int x = 14; x <= 27; ++x)
    for (int y : {13, 25})
      if ((x - 14) % 4 < 2) put(x, y, P::Black);
  // Rows 13 and 14 are black, 15 and 16 clear, 17 and 18 black again; the pattern ends on black at
  // 25, so the sides meet the bottom edge.
  for (int y = 13; y <= 25; ++y)
    for (int x : {14, 27})
      if ((y - 13) % 4 < 2) put(x, y, P::Black);
  // White edging around every black pixel.
  const std::vector<P> black = image.pixels;
  // Each black pixel offers white to its eight neighbours, and edgeWhite accepts only those still
  // transparent, so no line is overwritten.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (black[std::size_t(y * 32 + x)] == P::Black)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            edgeWhite(x + dx, y + dy);
  // The edging has painted the centre white, as its neighbours in the crosshair are black; this
  // clears it again so the target pixel shows through.
  put(7, 7, P::Transparent);
  return image;
}

}  // namespace glintrail
