// The selection manager: owns the selection, animates its outline and moves it with the pointer.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <memory>

#include "glintrail/components/uGLClasses.h"
#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/transform.h"
#include "glintrail/segmentation/quick_select.h"

namespace glintrail {

// How a new shape meets the selection.
enum TSelectionMode : std::uint8_t { smReplace, smAdd, smSubtract, smIntersect };

class GLINTRAIL_API TSelectionManager : public TGlintrail {
 public:
  explicit TSelectionManager(vcl::TComponent* owner);
  ~TSelectionManager() override;

  // Published properties.
  std::uint32_t Speed() const { return FSpeed; }
  void SetSpeed(std::uint32_t value);
  TLinesPattern LinesPattern() const { return FLinesPattern; }
  void SetLinesPattern(TLinesPattern value) { FLinesPattern = value; }
  TDirection Direction() const { return FDirection; }
  void SetDirection(TDirection value);
  bool Animate = true;
  // An addition for editors (false: the outline comes back at the next tick): every change that
  // erases the outline draws the new one at once, in the same update, as the next tick would,
  // and restarts the tick.
  bool DrawOnChange = false;
  TSelectionChange OnSelectionChange;  // the manager's own, not the base's
  vcl::TNotifyEvent OnMouseEnter;
  vcl::TNotifyEvent OnMouseLeave;
  vcl::TMouseEvent OnMouseDown;
  vcl::TMouseMoveEvent OnMouseMove;
  vcl::TMouseEvent OnMouseUp;

  // Public state the host and the selection control use.
  bool MouseTracking = false;
  bool Dragging = false;

  // Queries: the handles stay the manager's, valid until the selection next changes, and are
  // read only (the outline is erased by reading the zoomed region's bands, so a caller that
  // changed it, say by reducing it through RegionToTPath, would leave dashes behind).
  HRGN GetRegion() const { return FRegion; }
  HRGN GetZoomedRegion() const { return FZoomedRegion; }
  TRegion GetTRegion(TInfoType infoType) const;
  TPath GetTPath(TInfoType infoType) const;

  // Erases the drawn outline; empties it when emptyPath is set.
  virtual void ClearAll(bool emptyPath);
  // Replaces the selection with the shape, adds it (Shift) or cuts it out (Ctrl); the caller
  // keeps the region.
  virtual void LoadRegion(HRGN rgn, TShiftState shift);
  // LoadRegion with the way of combining named, intersection included (which no key gives): the
  // shape is cut to the bounds, then replaces, adds to, cuts from or intersects the selection.
  // Intersecting with no shape (nullptr) leaves no selection.
  void LoadRegionWith(HRGN rgn, TSelectionMode mode);
  // The complement within the drawing bounds; returns whether the selection changed.
  bool InverseSelection();
  void SelectAll();
  // Grows, shrinks or borders the selection by n pixels (a square of side 2n + 1; see
  // GrowRegion), clipped to the drawing bounds, with the erase, rebuild and event of LoadRegion.
  // Nothing happens without a selection or for n <= 0; each returns whether the selection changed.
  // On a soft selection a grow or border whose result would be more than a coverage holds
  // (TCoverage::Holds, with no bounds to cut it) changes nothing and returns false.
  bool GrowSelection(std::int32_t n);
  bool ShrinkSelection(std::int32_t n);
  bool BorderSelection(std::int32_t n);
  // Soft selections. While no soft operation has been used there is no coverage and everything
  // above works on the region alone. Once there is one, the region is always its pixels of 128
  // and more, and every operation keeps the two together (see TCoverage for the rules); a
  // replace with a plain shape, select all and clearing drop it.
  // The coverage, read only, valid until the selection next changes; nullptr while binary.
  const TCoverage* GetCoverage() const { return FCoverage.get(); }
  // A Gaussian blur of the selection (sigma = radius / 2, outside the bounds counting as 0), one
  // change; it spreads no further than it can leave a level (FeatherBox), and leaves no selection
  // where every value rounds to 0. False, and nothing changed, for a radius that is not positive
  // or NaN, without a selection, or when the feathered selection would be more than a coverage
  // holds (with no bounds to cut it).
  bool FeatherSelection(double radius);
  // Refine edge (see RefineEdge): the pixels within radius of the selection's outline judged
  // from the picture's colours (32-bit pixels 0xAARRGGBB, rows `stride` pixels apart, its top
  // left pixel at the work origin), the others kept; a soft selection like a feather's, cut to
  // the bounds, one change. False, and nothing changed, without a selection, for a radius below
  // 1, without a picture, or where the outline lies off the picture.
  bool RefineSelection(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                       std::ptrdiff_t stride, std::int32_t radius);
  // Quick selection (see TQuickSelect): the object its strokes have found, the picture's top
  // left pixel at the work origin, cut to the bounds and combined as LoadRegion combines (Shift
  // adds, Ctrl cuts out), or by the mode named. Soft, the object's edge is first refined against
  // the picture (RefineEdge, radius kQuickSoftRadius) into a soft piece, combined as LoadCoverage
  // combines. No object (no stroke has marked one yet) is an empty piece.
  void LoadQuickSelection(const TQuickSelect& quick, TShiftState shift, bool soft = false);
  void LoadQuickSelectionWith(const TQuickSelect& quick, TSelectionMode mode, bool soft = false);
  // A soft piece from an 8-bit buffer (rows `stride` bytes apart), its top left pixel at `offset`
  // in work coordinates, cut to the bounds and combined by the mode (add: the larger value,
  // subtract: min(a, 255 - b), intersect: the smaller). Throws std::invalid_argument, changing
  // nothing, for no pixels, a size that is not positive, a stride below the width, or a place
  // beyond 32-bit coordinates.
  void LoadMask(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                std::ptrdiff_t stride, TPoint offset, TSelectionMode mode);
  // The same for a piece already made (an antialiased shape, say).
  void LoadCoverage(TCoverage piece, TSelectionMode mode);

  // Makes the selection exactly this region, or this coverage (and its region), whatever the
  // bounds: what a history step gives back, where a selection moved past the bounds keeps what
  // lies beyond them. nullptr for both leaves no selection. One change, with the erase, rebuild
  // and event of LoadRegion; the arguments stay the caller's.
  void RestoreSelection(HRGN region, const TCoverage* coverage);

  // Carries the selection by an affine map in work coordinates (TransformRegionByMap, and
  // TransformCoverageByMap for a soft selection), cut to the drawing bounds: one change, with the
  // erase, rebuild and event of LoadRegion. A singular map leaves no selection. False, and
  // nothing changed, without a selection, or when the carried soft selection would be more than
  // a coverage holds (with no bounds to cut it).
  bool TransformSelection(const TAffineMap& map);

  // The drawing bounds' box (empty without bounds).
  TRect BoundsBox() const;

  // Borrows the bounds region; with clip set, clips the selection to it now.
  void DrawingBounds(HRGN rgn, bool clip);
  // The bounds are about to release this region: stop borrowing it.
  void ReleaseBoundsRegion(HRGN rgn);
  void TimerTick(vcl::TObject* sender);

  bool PointInSelectionRegion(const TPoint& p, bool asGiven) const;
  void ShiftSelection(std::int32_t dx, std::int32_t dy);

  void StartPoint(TPoint value) override;
  void WinControl(vcl::TWinControl* value) override;
  void ZoomFactor(std::int32_t value) override;
  void MouseDown(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                 std::int32_t y) override;
  void MouseMove(vcl::TObject* sender, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void MouseUp(vcl::TObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
               std::int32_t y) override;

  // How many times the outline has been rebuilt (for tests and diagnostics).
  std::uint64_t RebuildCount() const { return rebuilds_; }

 protected:
  void ControlGone() override;

 private:
  void Rebuild(std::int32_t zoom, bool reduce);
  // Moves the outline with the selection instead of tracing it again; false where that would
  // not give exactly the traced result.
  bool MoveOutline(std::int32_t dx, std::int32_t dy);
  void UpdateTimer();
  void ReplaceRegion(HRGN fresh);
  // A grow, shrink or border: the region operation, or the coverage's while there is one (which
  // widens by n first when the operation spreads outward).
  bool Modify(HRGN (*operation)(HRGN, std::int32_t), void (TCoverage::*soft)(std::int32_t),
              std::int32_t n, bool spreads);
  // A change of the selection: erases the outline (ClearAll); with DrawOnChange, EndChange then
  // draws the new one at once and restarts the tick.
  void BeginChange(bool emptyPath);
  void EndChange();
  // Whether the outline is the whole-scale trace of the selection as it stands, so that a change
  // confined to some rows can be retraced there alone.
  bool CanRetrace() const;
  // Adds the piece to the selection or cuts it out (a change begun, not ended), retracing only
  // the piece's rows; with DrawOnChange, erases only the old dashes the new outline leaves.
  void ChangeRows(TSelectionMode mode, HRGN piece);
  TRect ChangedArea(TOutlineTracer::TRows rows, TOutlineTracer::TRows columns) const;
  void EraseReplaced(gdi::UniqueRgn gone, const TRect& area);
  // The box a coverage covers: what it holds (or the whole selection it is made from), grown to
  // hold `need` within the bounds.
  TRect CoverageBox(const TRect& need) const;
  // Makes the coverage (from the region) or widens it so that it holds `need`.
  TCoverage& EnsureCoverage(const TRect& need);
  // Replaces the coverage and the region with its pixels of 128 and more, as one change.
  void ChangeCoverage(TCoverage fresh);
  // The selection becomes this region (taken over) and coverage (none for a plain selection), as
  // one change: the erase, rebuild and event of LoadRegion.
  void ReplaceSelection(HRGN fresh, std::unique_ptr<TCoverage> coverage);

  vcl::TTimer* FTimer;  // owned (destroyed first)
  std::uint32_t FSpeed = 0;
  HRGN FRegion = nullptr;
  HRGN FZoomedRegion = nullptr;
  TPath FPath;
  TOutlineTracer FTracer;   // keeps its memory from one rebuild to the next
  TDashStrips FDashStrips;  // and the animation from one step to the next
  TLinesPattern FLinesPattern = TLinesPattern::Dash_4px;
  bool FMouseInside = false;
  HRGN FBoundsRegion = nullptr;          // borrowed from the drawing bounds
  std::unique_ptr<TCoverage> FCoverage;  // soft selections only
  TDirection FDirection = dForward;
  TPoint FAnchor{};
  TPoint FLastMovePoint{};
  std::uint64_t rebuilds_ = 0;
  bool warnedTracking_ = false;
  bool changing_ = false;  // between BeginChange and EndChange with DrawOnChange
  // What the zoomed region and the outline were last traced with.
  struct {
    std::int32_t zoom = 0;
    TPoint start;
    bool reduced = true;
  } traced_;
};

}  // namespace glintrail
