// The selection creator: drags out a new shape with a rubber band and hands it to the manager.
#pragma once

#include "glintrail/platform/gdi/export.h"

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

  // A shape is being dragged out.
  bool Creating() const { return FCreating; }
  // Ellipses and circles are drawn from their centre.
  bool IsCenterPointShapeTool() const;

  void SetControlCanvas(vcl::TControlCanvas* value) override;
  void MouseDown(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                 std::int32_t y) override;
  void MouseMove(vcl::TObject* sender, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void MouseUp(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
               std::int32_t y) override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  void ControlGone() override;

 private:
  void EraseRubberBand();
  HRGN DrawBand(TPoint a, TPoint b, long double round);

  HRGN FRubberBand = nullptr;
  std::uint8_t FPenWidth = 1;
  vcl::TPenMode FPenMode = vcl::pmNot;
  TColor FPenColor = clBlack;
  TPoint FDragStart{};
  TPoint FDragEnd{};
  std::uint8_t FRoundValue = 3;
  TSelectionManager* FSelectionManager = nullptr;
  bool FCreating = false;
};

}  // namespace glintrail
