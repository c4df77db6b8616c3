// The selection creator.
#include "glintrail/components/uGLSelectionCreator.h"

namespace glintrail {

TSelectionCreator::TSelectionCreator(vcl::TComponent* owner) : TGlintrail(owner) {
  // The band inverts by default: the canvas takes the pen mode and width of the fields now (its
  // brush stays white until PenColor is set).
  FCanvas->Pen().SetMode(FPenMode);
  FCanvas->Pen().SetWidth(FPenWidth);
}

TSelectionCreator::~TSelectionCreator() {
  gdi::DeleteObject(FRubberBand);
}

void TSelectionCreator::SetPenMode(vcl::TPenMode value) {
  FPenMode = value;
  FCanvas->Pen().SetMode(value);
}

// Zero is stored as 1, and the pen is given the stored value, so the field and the canvas agree.
void TSelectionCreator::SetPenWidth(std::uint8_t value) {
  FPenWidth = value == 0 ? 1 : value;
  FCanvas->Pen().SetWidth(FPenWidth);
}

void TSelectionCreator::SetPenColor(TColor value) {
  FPenColor = value;
  FCanvas->Brush().SetColor(value);
}

void TSelectionCreator::SetRoundValue(std::uint8_t value) {
  // A value above 100 becomes 1 and is not clamped: 101 gives 1, 100 stays 100. The mouse handlers
  // divide by 100, so the rounding they pass lies between 0 and 1.
  FRoundValue = value <= 100 ? value : 1;
}

void TSelectionCreator::SetSelectionManager(TSelectionManager* value) {
  if (value == FSelectionManager) return;
  // The old manager's notification is withdrawn before the pointer changes; the new manager's lets
  // Notification clear the pointer when that manager is removed.
  if (FSelectionManager != nullptr) RemoveFreeNotification(FSelectionManager);
  FSelectionManager = value;
  if (FSelectionManager != nullptr) FreeNotification(FSelectionManager);
}

void TSelectionCreator::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TGlintrail::Notification(component, operation);
  if (operation == vcl::opRemove && component == FSelectionManager) FSelectionManager = nullptr;
}

void TSelectionCreator::ControlGone() {
  gdi::DeleteObject(FRubberBand);  // its pixels go with the control
  FRubberBand = nullptr;
  // A move or release that still arrives returns early, since both test this flag before drawing.
  FCreating = false;
  TGlintrail::ControlGone();
}

bool TSelectionCreator::IsCenterPointShapeTool() const {
  return SelectionShapeType == ssEllipse || SelectionShapeType == ssCircle;
}

void TSelectionCreator::SetControlCanvas(vcl::TControlCanvas* value) {
  TGlintrail::SetControlCanvas(value);
  // The stored pen and brush settings are applied after the base call, so they hold on whatever
  // canvas is then in use.
  FCanvas->Pen().SetMode(FPenMode);
  FCanvas->Pen().SetWidth(FPenWidth);
  FCanvas->Brush().SetColor(FPenColor);
}

void TSelectionCreator::EraseRubberBand() {
  if (FRubberBand == nullptr) return;
  // The invalidation needs the region, so it comes before the deletion. The null left behind makes
  // a second call do nothing.
  InvalidateRegion(FWinControl, FRubberBand);
  gdi::DeleteObject(FRubberBand);
  FRubberBand = nullptr;
}

// The returned region is the caller's: the handlers keep it in FRubberBand until EraseRubberBand
// deletes it.
HRGN TSelectionCreator::DrawBand(TPoint a, TPoint b, long double round) {
  gdi::HDC dc = FCanvas->Handle();
  HRGN band = DrawSelectionOutline(dc, SelectionShapeType, a, b, round, dc->brush, true);
  FCanvas->FreeHandle();  // presents the band
  return band;
}

void TSelectionCreator::MouseDown(vcl::TObject*, TMouseButton, TShiftState, std::int32_t x,
                                  std::int32_t y) {
  if (!FEnabled) return;
  EraseRubberBand();  // a band still shown from a press without release
  FDragStart =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), {x, y});
  FCreating = true;
  if (FZoomFactor > 0) FRubberBand = DrawBand(FDragStart, FDragStart, 0);
}

void TSelectionCreator::MouseMove(vcl::TObject*, TShiftState, std::int32_t x, std::int32_t y) {
  if (ComparePoints({x, y}, FDragEnd)) return;
  if (!FCreating) return;
  EraseRubberBand();
  FDragEnd =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), FDragStart);
  FRubberBand = DrawBand(FDragStart, FDragEnd, static_cast<long double>(FRoundValue) / 100);
}

void TSelectionCreator::MouseUp(vcl::TObject*, TMouseButton, TShiftState shift, std::int32_t x,
                                std::int32_t y) {
  if (!FCreating) return;
  // Cleared first, so Creating() already reads false when the manager and the handler below run.
  FCreating = false;
  EraseRubberBand();
  FDragEnd =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), FDragStart);
  // A press and release at one point skips this block and leaves FRubberBand null, so the manager
  // and the handler get a null region.
  if (!ComparePoints(FDragStart, FDragEnd)) {
    FDragStart = TransformPoint(SubtractPoints(FDragStart, FStartPoint), FZoomFactor, true);
    FDragEnd = TransformPoint(SubtractPoints(FDragEnd, FStartPoint), FZoomFactor, true);
    FRubberBand = DrawSelectionOutline(FCanvas->Handle(), SelectionShapeType, FDragStart, FDragEnd,
                                       static_cast<long double>(FRoundValue) / 100,
                                       FCanvas->Handle()->brush, false);
  }
  // The region is released whatever a handler does.
  gdi::UniqueRgn piece(FRubberBand);
  // The region now belongs to piece; left in the field, it would be deleted a second time by the
  // next erase or the destructor.
  FRubberBand = nullptr;
  // The manager loads the region before the handler runs, so a handler that asks the manager finds
  // the new selection.
  if (FSelectionManager != nullptr) FSelectionManager->LoadRegion(piece.get(), shift);
  if (OnSelectionChange) OnSelectionChange(this, piece.get());
}

}  // namespace glintrail
