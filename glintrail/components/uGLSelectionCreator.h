// The selection creator: drags out a new shape with a rubber band and hands it to the manager.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <functional>
#include <memory>
#include <vector>

#include "glintrail/components/uGLSelectionManager.h"

namespace glintrail {

class GLINTRAIL_API TSelectionCreator : public TGlintrail {
 public:
  explicit TSelectionCreator(vcl::TComponent* owner);
  ~TSelectionCreator() override;

  // Published properties.
  TSelectionShapeType SelectionShapeType = ssRectangle;  // read at every press, move, release
  vcl::TPenMode PenMode() const { return FPenMode; }
  void SetPenMode(vcl::TPenMode value);
  std::uint8_t PenWidth() const { return FPenWidth; }
  void SetPenWidth(std::uint8_t value);
  TColor PenColor() const { return FPenColor; }
  void SetPenColor(TColor value);
  std::uint8_t RoundValue() const { return FRoundValue; }
  void SetRoundValue(std::uint8_t value);
  TSelectionManager* SelectionManager() const { return FSelectionManager; }
  void SetSelectionManager(TSelectionManager* value);
  // An addition for soft selections (false: every shape is whole pixels, as specified): the
  // ellipse, circle, rounded shapes and lassos are handed as antialiased pieces, each pixel
  // covered by its area inside the ideal shape; rectangles and squares stay whole pixels.
  bool Antialias = false;
  // Where antialiased pieces are made, in work coordinates; empty: the manager's drawing bounds
  // (or, without them, the shape's own box).
  TRect AntialiasBounds{};
  // An addition for hosts that shape drags (equal sides, from the centre, a fixed ratio or
  // size): given the drag shape and the work points of the press and of the pointer (as the
  // shape is drawn between them), it may move either and returns the shape to draw between
  // them. It is asked at every move and at the release; unset,
  // a drag is the shape as dragged. Lassos do not use it.
  std::function<TSelectionShapeType(TSelectionShapeType shape, TPoint& start, TPoint& end)>
      DragRule;
  // Draws the band anew at the pointer's last position, as the rule now gives it (after a key the
  // rule reads went down or up). Nothing without a drag shape under way.
  void Redrag();
  // While OnSelectionChange runs for an antialiased shape: its piece (the region handed is the
  // plain shape). nullptr otherwise.
  const TCoverage* SoftPiece() const { return FSoftPiece.get(); }

  // A shape is being dragged out.
  bool Creating() const { return FCreating; }
  // Ellipses and circles are drawn from their centre.
  bool IsCenterPointShapeTool() const;
  // The freehand and the polygon lasso: the shape is the polygon of the pointer's points.
  bool IsLassoTool() const;
  // The vertices of the lasso being drawn, in control coordinates on the zoom's pixel grid.
  const std::vector<TPoint>& LassoVertices() const { return FVertices; }

  void SetControlCanvas(vcl::TControlCanvas* value) override;
  void MouseDown(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                 std::int32_t y) override;
  void MouseMove(vcl::TObject* sender, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void MouseUp(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
               std::int32_t y) override;
  // A second press in quick succession: closes a polygon lasso, and is a plain press otherwise.
  void MouseDoubleClick(vcl::TObject* sender, TShiftState shift, std::int32_t x, std::int32_t y);
  // Drops the shape being drawn and its rubber band; the selection stays as it was (Esc).
  void CancelCreation();

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  void ControlGone() override;

 private:
  void EraseRubberBand();
  HRGN DrawBand(TSelectionShapeType shape, TPoint a, TPoint b, long double round);
  // Between control points and the work pixels under them.
  TPoint WorkPixel(TPoint control) const;
  TPoint ControlPoint(TPoint work) const;
  // The band for the drag to the control point: as dragged, or as the rule gives it.
  void DrawDragBand(TPoint to);
  // The lasso's rubber band: the pixels of the pen's stroke along the segment.
  HRGN SegmentBand(TPoint a, TPoint b);
  // Paints what of the band is not painted yet; returns that part.
  HRGN PaintNewBand(HRGN band);
  void EraseFloatingBand();
  void LassoDown(TShiftState shift, TPoint p);
  void LassoMove(TPoint p);
  void CloseLasso(TShiftState shift);
  // Hands the piece (and, with Antialias, its soft form made by `soft`) to the manager and the
  // handlers.
  void Hand(HRGN piece, TShiftState shift, const std::function<TCoverage(const TRect&)>& soft = {});
  TRect SoftClip() const;
  // A creation begun with one kind of tool (drag shape, lasso, polygon lasso) ends when the shape
  // type is switched to another kind: the next event starts afresh.
  void DropCreationOfOtherTool();
  int ToolKind() const;

  HRGN FRubberBand = nullptr;
  HRGN FFloatingBand = nullptr;   // the polygon lasso's segment to the pointer (part of the band)
  std::vector<TPoint> FVertices;  // the lasso's points so far
  std::uint8_t FPenWidth = 1;
  vcl::TPenMode FPenMode = vcl::pmNot;
  TColor FPenColor = clBlack;
  TPoint FDragStart{};
  TPoint FDragEnd{};
  bool FMoved = false;  // the drag has moved since its press (FDragEnd is its)
  std::uint8_t FRoundValue = 3;
  TSelectionManager* FSelectionManager = nullptr;
  bool FCreating = false;
  int FCreatingKind = 0;  // ToolKind() when the creation began
  std::unique_ptr<TCoverage> FSoftPiece;
};

}  // namespace glintrail
