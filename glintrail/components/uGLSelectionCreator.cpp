// The selection creator.
#include "glintrail/components/uGLSelectionCreator.h"

#include <cstdlib>

#include "glintrail/geometry/rects_p.h"

namespace glintrail {
namespace {

// A click this close to the first vertex (in control pixels, either way) closes a polygon lasso.
constexpr std::int64_t kCloseDistance = 4;

bool Near(TPoint a, TPoint b) {
  return std::llabs(std::int64_t(a.X) - b.X) <= kCloseDistance &&
         std::llabs(std::int64_t(a.Y) - b.Y) <= kCloseDistance;
}

}  // namespace

TSelectionCreator::TSelectionCreator(vcl::TComponent* owner) : TGlintrail(owner) {
  // The band inverts by default: the canvas takes the pen mode and width of the fields now (its
  // brush stays white until PenColor is set).
  FCanvas->Pen().SetMode(FPenMode);
  FCanvas->Pen().SetWidth(FPenWidth);
}

TSelectionCreator::~TSelectionCreator() {
  gdi::DeleteObject(FRubberBand);
  gdi::DeleteObject(FFloatingBand);
}

void TSelectionCreator::SetPenMode(vcl::TPenMode value) {
  FPenMode = value;
  FCanvas->Pen().SetMode(value);
}

void TSelectionCreator::SetPenWidth(std::uint8_t value) {
  FPenWidth = value == 0 ? 1 : value;
  FCanvas->Pen().SetWidth(FPenWidth);
}

void TSelectionCreator::SetPenColor(TColor value) {
  FPenColor = value;
  FCanvas->Brush().SetColor(value);
}

void TSelectionCreator::SetRoundValue(std::uint8_t value) {
  FRoundValue = value <= 100 ? value : 1;
}

void TSelectionCreator::SetSelectionManager(TSelectionManager* value) {
  if (value == FSelectionManager) return;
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
  gdi::DeleteObject(FFloatingBand);
  FRubberBand = FFloatingBand = nullptr;
  FVertices.clear();
  FCreating = false;
  TGlintrail::ControlGone();
}

bool TSelectionCreator::IsCenterPointShapeTool() const {
  return SelectionShapeType == ssEllipse || SelectionShapeType == ssCircle;
}

void TSelectionCreator::SetControlCanvas(vcl::TControlCanvas* value) {
  TGlintrail::SetControlCanvas(value);
  FCanvas->Pen().SetMode(FPenMode);
  FCanvas->Pen().SetWidth(FPenWidth);
  FCanvas->Brush().SetColor(FPenColor);
}

bool TSelectionCreator::IsLassoTool() const {
  return SelectionShapeType == ssLasso || SelectionShapeType == ssPolygonLasso;
}

int TSelectionCreator::ToolKind() const {
  return SelectionShapeType == ssLasso ? 1 : SelectionShapeType == ssPolygonLasso ? 2 : 0;
}

void TSelectionCreator::DropCreationOfOtherTool() {
  if (FCreating && FCreatingKind != ToolKind()) CancelCreation();
}

void TSelectionCreator::EraseRubberBand() {
  gdi::DeleteObject(FFloatingBand);  // a part of the band
  FFloatingBand = nullptr;
  if (FRubberBand == nullptr) return;
  InvalidateRegion(FWinControl, FRubberBand);
  gdi::DeleteObject(FRubberBand);
  FRubberBand = nullptr;
}

void TSelectionCreator::CancelCreation() {
  EraseRubberBand();
  FVertices.clear();
  FCreating = false;
}

HRGN TSelectionCreator::DrawBand(TSelectionShapeType shape, TPoint a, TPoint b, long double round) {
  gdi::HDC dc = FCanvas->Handle();
  HRGN band = DrawSelectionOutline(dc, shape, a, b, round, dc->brush, true);
  FCanvas->FreeHandle();  // presents the band
  return band;
}

// --- The lasso
// ------------------------------------------------------------------------------------

HRGN TSelectionCreator::SegmentBand(TPoint a, TPoint b) {
  if (FWinControl == nullptr) return gdi::CreateRectRgn(0, 0, 0, 0);
  gdi::HDC dc = FCanvas->Handle();
  if (FPenWidth > 1) {  // the pen's stroke, with round ends
    gdi::BeginPath(dc);
    gdi::MoveToEx(dc, a.X, a.Y, nullptr);
    gdi::LineTo(dc, b.X, b.Y);
    gdi::EndPath(dc);
    gdi::WidenPath(dc);
    return gdi::PathToRegion(dc);
  }
  // A thin pen: the pixels line stepping visits, both ends included, as far as they are shown.
  const TRect client{0, 0, FWinControl->ClientWidth(), FWinControl->ClientHeight()};
  TPath line;
  line.Points = {a, b};
  line.Types = {PT_MOVETO, PT_LINETO};
  HRGN band = OutlineDashRegion(line, client);
  if (b.X >= client.Left && b.X < client.Right && b.Y >= client.Top && b.Y < client.Bottom) {
    gdi::UniqueRgn end(gdi::CreateRectRgn(b.X, b.Y, b.X + 1, b.Y + 1));
    gdi::CombineRgn(band, band, end.get(), gdi::RGN_OR);
  }
  return band;
}

HRGN TSelectionCreator::PaintNewBand(HRGN band) {
  // Each pixel is painted once, so that mix modes such as inverting show the line, not its
  // overlaps.
  if (FRubberBand == nullptr) FRubberBand = gdi::CreateRectRgn(0, 0, 0, 0);
  gdi::CombineRgn(band, band, FRubberBand, gdi::RGN_DIFF);
  gdi::HDC dc = FCanvas->Handle();
  gdi::FillRgn(dc, band, dc->brush);
  FCanvas->FreeHandle();  // presents the band
  gdi::CombineRgn(FRubberBand, FRubberBand, band, gdi::RGN_OR);
  return band;
}

void TSelectionCreator::EraseFloatingBand() {
  if (FFloatingBand == nullptr) return;
  InvalidateRegion(FWinControl, FFloatingBand);
  if (FRubberBand != nullptr)
    gdi::CombineRgn(FRubberBand, FRubberBand, FFloatingBand, gdi::RGN_DIFF);
  gdi::DeleteObject(FFloatingBand);
  FFloatingBand = nullptr;
}

void TSelectionCreator::LassoDown(TShiftState shift, TPoint p) {
  const TPoint q = CorrectPixelPoint(FStartPoint, FZoomFactor, p, false, p);
  if (SelectionShapeType == ssLasso || !FCreating || FVertices.empty()) {
    CancelCreation();  // a band still shown from a press without release
    FVertices = {q};
    FCreating = true;
    FCreatingKind = ToolKind();
    return;
  }
  if (FVertices.size() >= 3 && Near(p, FVertices.front())) return CloseLasso(shift);
  EraseFloatingBand();
  if (ComparePoints(q, FVertices.back())) return;
  gdi::DeleteObject(PaintNewBand(SegmentBand(FVertices.back(), q)));
  FVertices.push_back(q);
}

void TSelectionCreator::LassoMove(TPoint p) {
  if (!FCreating || FVertices.empty()) return;
  const TPoint q = CorrectPixelPoint(FStartPoint, FZoomFactor, p, false, p);
  if (SelectionShapeType == ssLasso) {
    if (ComparePoints(q, FVertices.back())) return;
    gdi::DeleteObject(PaintNewBand(SegmentBand(FVertices.back(), q)));
    FVertices.push_back(q);
    return;
  }
  // The polygon lasso's last segment follows the pointer.
  EraseFloatingBand();
  if (!ComparePoints(q, FVertices.back()))
    FFloatingBand = PaintNewBand(SegmentBand(FVertices.back(), q));
}

void TSelectionCreator::CloseLasso(TShiftState shift) {
  std::vector<TPoint> work;
  work.reserve(FVertices.size());
  for (const TPoint& v : FVertices)
    work.push_back(TransformPoint(SubtractPoints(v, FStartPoint), FZoomFactor, true));
  CancelCreation();
  // Fewer than three points enclose nothing: as a click without a drag.
  if (work.size() < 3) return Hand(nullptr, shift);
  Hand(gdi::CreatePolygonRgn(work.data(), int(work.size()), gdi::WINDING), shift,
       [&work](const TRect& clip) { return PolygonCoverage(work, clip); });
}

void TSelectionCreator::MouseDoubleClick(vcl::TObject* sender, TShiftState shift, std::int32_t x,
                                         std::int32_t y) {
  DropCreationOfOtherTool();
  if (SelectionShapeType == ssPolygonLasso && FCreating) {
    // Some sources send the double click without the second press: its point is a vertex too.
    const TPoint q = CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, false, {x, y});
    if (FVertices.empty() || !ComparePoints(q, FVertices.back())) FVertices.push_back(q);
    return CloseLasso(shift);
  }
  MouseDown(sender, vcl::mbLeft, shift, x, y);
}

TRect TSelectionCreator::SoftClip() const {
  if (!detail::IsEmpty(AntialiasBounds)) return AntialiasBounds;
  if (FSelectionManager != nullptr) {
    const TRect bounds = FSelectionManager->BoundsBox();
    if (!detail::IsEmpty(bounds)) return bounds;
  }
  return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
}

void TSelectionCreator::Hand(HRGN piece, TShiftState shift,
                             const std::function<TCoverage(const TRect&)>& soft) {
  // The region is released whatever a handler does.
  gdi::UniqueRgn owned(piece);
  if (Antialias && soft && piece != nullptr) {
    try {
      FSoftPiece = std::make_unique<TCoverage>(soft(SoftClip()));
    } catch (const std::length_error&) {
      FSoftPiece.reset();  // beyond what a coverage holds: the plain shape
    }
  }
  const TSelectionMode mode = vcl::InShift(shift, vcl::ssShift)  ? smAdd
                              : vcl::InShift(shift, vcl::ssCtrl) ? smSubtract
                                                                 : smReplace;
  if (FSelectionManager != nullptr) {
    if (FSoftPiece)
      FSelectionManager->LoadCoverage(*FSoftPiece, mode);
    else
      FSelectionManager->LoadRegion(owned.get(), shift);
  }
  if (OnSelectionChange) OnSelectionChange(this, owned.get());
  FSoftPiece.reset();
}

// --- The drag shapes ----------------------------------------------------------------------------

void TSelectionCreator::MouseDown(vcl::TObject*, TMouseButton, TShiftState shift, std::int32_t x,
                                  std::int32_t y) {
  if (!FEnabled) return;
  DropCreationOfOtherTool();
  if (IsLassoTool()) return LassoDown(shift, {x, y});
  EraseRubberBand();  // a band still shown from a press without release
  FDragStart =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), {x, y});
  FCreating = true;
  FCreatingKind = ToolKind();
  FMoved = false;
  if (DragRule)  // a fixed size shows its shape at once
    DrawDragBand(FDragStart);
  else if (FZoomFactor > 0)
    FRubberBand = DrawBand(SelectionShapeType, FDragStart, FDragStart, 0);
}

TPoint TSelectionCreator::WorkPixel(TPoint control) const {
  return TransformPoint(SubtractPoints(control, FStartPoint), FZoomFactor, true);
}

TPoint TSelectionCreator::ControlPoint(TPoint work) const {
  return AddPoints(TransformPoint(work, FZoomFactor, false), FStartPoint);
}

void TSelectionCreator::DrawDragBand(TPoint to) {
  const long double round = static_cast<long double>(FRoundValue) / 100;
  if (!DragRule) {
    FRubberBand = DrawBand(SelectionShapeType, FDragStart, to, round);
    return;
  }
  TPoint start = WorkPixel(FDragStart), end = WorkPixel(to);
  const TSelectionShapeType shape = DragRule(SelectionShapeType, start, end);
  FRubberBand = DrawBand(shape, ControlPoint(start), ControlPoint(end), round);
}

void TSelectionCreator::Redrag() {
  if (!FCreating || IsLassoTool()) return;
  EraseRubberBand();
  DrawDragBand(FMoved ? FDragEnd : FDragStart);
}

void TSelectionCreator::MouseMove(vcl::TObject*, TShiftState, std::int32_t x, std::int32_t y) {
  DropCreationOfOtherTool();
  if (IsLassoTool()) return LassoMove({x, y});
  if (ComparePoints({x, y}, FDragEnd)) return;
  if (!FCreating) return;
  EraseRubberBand();
  FDragEnd =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), FDragStart);
  FMoved = true;
  DrawDragBand(FDragEnd);
}

void TSelectionCreator::MouseUp(vcl::TObject*, TMouseButton, TShiftState shift, std::int32_t x,
                                std::int32_t y) {
  DropCreationOfOtherTool();
  if (IsLassoTool()) {
    if (!FCreating || SelectionShapeType != ssLasso) return;  // a polygon goes on until closed
    // Moves are coalesced: the release's own point ends the stroke, as it ends a drag shape.
    const TPoint q = CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, false, {x, y});
    if (FVertices.empty() || !ComparePoints(q, FVertices.back())) FVertices.push_back(q);
    return CloseLasso(shift);
  }
  if (!FCreating) return;
  FCreating = false;
  EraseRubberBand();
  FDragEnd =
      CorrectPixelPoint(FStartPoint, FZoomFactor, {x, y}, IsCenterPointShapeTool(), FDragStart);
  TSelectionShapeType shape = SelectionShapeType;
  const long double round = static_cast<long double>(FRoundValue) / 100;
  bool drawn = !ComparePoints(FDragStart, FDragEnd);
  FDragStart = WorkPixel(FDragStart);
  FDragEnd = WorkPixel(FDragEnd);
  if (DragRule) {  // a fixed size makes a shape of a click too
    shape = DragRule(shape, FDragStart, FDragEnd);
    drawn = !ComparePoints(FDragStart, FDragEnd);
  }
  if (drawn)
    FRubberBand = DrawSelectionOutline(FCanvas->Handle(), shape, FDragStart, FDragEnd, round,
                                       FCanvas->Handle()->brush, false);
  HRGN piece = FRubberBand;
  FRubberBand = nullptr;
  // The piece's interior runs to the end point's pixel: the soft shape is the ideal curve of the
  // same box, (start) to (end + 1). A drag of a pixel or two is a small rectangle, whole pixels.
  const TPoint start = FDragStart, end = AddPoints(FDragEnd, {1, 1});
  const std::int64_t dx = std::int64_t(FDragEnd.X) - start.X,
                     dy = std::int64_t(FDragEnd.Y) - start.Y;
  const bool tiny = (dx == 0 && std::abs(dy) <= 1) || (dy == 0 && std::abs(dx) <= 1);
  const bool curved = !tiny && (shape == ssEllipse || shape == ssCircle || shape == ssRoundRect ||
                                shape == ssRoundSquare);
  Hand(piece, shift,
       curved ? std::function<TCoverage(const TRect&)>([=](const TRect& clip) {
         return ShapeCoverage(shape, start, end, round, clip);
       })
              : nullptr);
}

}  // namespace glintrail
