// The selection manager: the selection, its outline and its animation.
#include "glintrail/components/uGLSelectionManager.h"

#include <utility>

#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"
#include "glintrail/platform/vcl/backend.h"
#include "glintrail/segmentation/refine_edge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace glintrail {
namespace {

using detail::Intersection;
using detail::IsEmpty;
using detail::Union;

// Whether every coordinate of the region stays a 32-bit value when moved by (dx, dy).
bool FitsAfterOffset(HRGN region, std::int64_t dx, std::int64_t dy) {
  TRect box{};
  if (region == nullptr || gdi::GetRgnBox(region, &box) == gdi::ERROR) return false;
  using detail::FitsInt32;
  return FitsInt32(box.Left + dx) && FitsInt32(box.Right + dx) && FitsInt32(box.Top + dy) &&
         FitsInt32(box.Bottom + dy);
}

TRect BoxOf(HRGN region) {
  TRect box{};
  if (region == nullptr || gdi::GetRgnBox(region, &box) == gdi::NULLREGION) return {};
  return box;
}

// The box widened by `by` on every side, kept well inside 32 bits.
TRect Widened(const TRect& r, std::int64_t by) {
  const auto at = [](std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  return {at(r.Left - by), at(r.Top - by), at(r.Right + by), at(r.Bottom + by)};
}

// Whether a coverage can have this box.
bool Holds(const TRect& box) {
  return TCoverage::Holds(std::int64_t(box.Right) - box.Left, std::int64_t(box.Bottom) - box.Top);
}

int RegionMode(TSelectionMode mode) {
  return mode == smAdd ? gdi::RGN_OR : mode == smSubtract ? gdi::RGN_DIFF : gdi::RGN_AND;
}

// Real division rounded to nearest, halves to even (|a| / f stays within 32 bits).
std::int32_t DivideRoundEven(std::int64_t a, std::int64_t f) {
  return std::int32_t(std::nearbyint(double(a) / double(f)));
}

}  // namespace

TSelectionManager::TSelectionManager(vcl::TComponent* owner)
    : TGlintrail(owner), FTimer(new vcl::TTimer(this)) {
  FTimer->OnTimer = [this](vcl::TObject* sender) { TimerTick(sender); };
  FTimer->SetEnabled(false);
  SetSpeed(150);
}

TSelectionManager::~TSelectionManager() {
  delete FTimer;  // no tick may come later
  FTimer = nullptr;
  gdi::DeleteObject(FRegion);
  gdi::DeleteObject(FZoomedRegion);
}

void TSelectionManager::SetSpeed(std::uint32_t value) {
  FSpeed = value;
  FTimer->SetInterval(value);
}

void TSelectionManager::SetDirection(TDirection value) {
  if (value == FDirection) return;
  FDirection = value;
  ReverseTPathArray(FPath);
}

TRegion TSelectionManager::GetTRegion(TInfoType infoType) const {
  TRegion result;
  ExtractRegionData(FRegion, result);
  if (infoType == wtNormal_WK_TL) return result;
  for (TRect& r : result.Rects) {
    TPoint a = TransformPoint({r.Left, r.Top}, FZoomFactor, false);
    TPoint b = TransformPoint({r.Right, r.Bottom}, FZoomFactor, false);
    if (infoType == wtZoomed_Form_TL) {
      a = AddPoints(a, FStartPoint);
      b = AddPoints(b, FStartPoint);
    }
    r = {a.X, a.Y, b.X, b.Y};
  }
  return result;
}

TPath TSelectionManager::GetTPath(TInfoType) const {
  return FPath;
}

void TSelectionManager::ReplaceRegion(HRGN fresh) {
  gdi::DeleteObject(FRegion);
  FRegion = fresh;
}

void TSelectionManager::Rebuild(std::int32_t zoom, bool reduce) {
  gdi::DeleteObject(FZoomedRegion);
  // Whole scales reduce straight from the selection, without the transformed copy.
  FZoomedRegion = reduce && zoom >= 0 && zoom < std::numeric_limits<std::int32_t>::max()
                      ? ReducedRegion(FRegion, zoom + 1, FStartPoint)
                      : nullptr;
  if (FZoomedRegion != nullptr) {
    FTracer.Trace(FZoomedRegion, FPath);
  } else {
    FZoomedRegion = TransformRegion(FRegion, zoom, FStartPoint);
    FPath = RegionToTPath(FZoomedRegion, reduce);
  }
  if (FDirection == dReverse) ReverseTPathArray(FPath);
  traced_ = {zoom, FStartPoint, reduce};
  ++rebuilds_;
}

bool TSelectionManager::MoveOutline(std::int32_t dx, std::int32_t dy) {
  // Tracing is blind to position, and at whole scales moving the selection by (dx, dy) moves
  // its zoomed copy by exactly (dx, dy) times the scale; a reduced copy is not the transform.
  if (traced_.reduced || traced_.zoom != FZoomFactor || FZoomedRegion == nullptr) return false;
  std::int64_t mx = std::int64_t(FStartPoint.X) - traced_.start.X;
  std::int64_t my = std::int64_t(FStartPoint.Y) - traced_.start.Y;
  if (FZoomFactor >= 0) {
    const std::int64_t scale = std::int64_t(FZoomFactor) + 1;
    mx += dx * scale;
    my += dy * scale;
  } else {
    // Reduced by a power of two, every edge maps exactly (x / 2^k in double, the start point a
    // float below 2^24), so a move by whole multiples of the divisor, as a drag makes, moves the
    // mapped copy by the quotient. Other divisors round differently from place to place.
    const std::int64_t divisor = 1 - std::int64_t(FZoomFactor);
    constexpr std::int32_t kExact = 1 << 24;
    const auto exact = [](TPoint p) {
      return p.X > -kExact && p.X < kExact && p.Y > -kExact && p.Y < kExact;
    };
    if ((divisor & (divisor - 1)) != 0 || dx % divisor != 0 || dy % divisor != 0 ||
        !exact(FStartPoint) || !exact(traced_.start))
      return false;
    mx += dx / divisor;
    my += dy / divisor;
  }
  if (!FitsAfterOffset(FZoomedRegion, mx, my)) return false;
  gdi::OffsetRgn(FZoomedRegion, std::int32_t(mx), std::int32_t(my));
  OffSetTPath(FPath, {std::int32_t(mx), std::int32_t(my)});
  traced_.start = FStartPoint;
  return true;
}

void TSelectionManager::UpdateTimer() {
  FTimer->SetEnabled(!FPath.Points.empty());
}

void TSelectionManager::ClearAll(bool emptyPath) {
  if (FPath.Points.empty()) return;
  if (FWinControl != nullptr) {
    // Exactly the pixels the dashes were drawn on, as far as they lie on the control. The path
    // is always the trace of the zoomed region, so the set is read off that region's bands.
    const TRect client{0, 0, FWinControl->ClientWidth(), FWinControl->ClientHeight()};
    FWinControl->InvalidateOwned(gdi::UniqueRgn(RegionOutlinePixels(FZoomedRegion, client)));
    vcl::UpdateWindow(FWinControl);
  }
  if (emptyPath) FPath = {};
}

void TSelectionManager::BeginChange(bool emptyPath) {
  changing_ = DrawOnChange && FWinControl != nullptr;
  ClearAll(emptyPath);
}

bool TSelectionManager::CanRetrace() const {
  return traced_.reduced && traced_.zoom == FZoomFactor && FZoomFactor >= 0 &&
         FZoomFactor < std::numeric_limits<std::int32_t>::max() &&
         ComparePoints(traced_.start, FStartPoint) && FZoomedRegion != nullptr;
}

void TSelectionManager::ChangeRows(TSelectionMode mode, HRGN piece) {
  TRect box{};
  gdi::GetRgnBox(piece, &box);
  changing_ = DrawOnChange && FWinControl != nullptr;
  if (!changing_) ClearAll(false);  // as specified: erased first, drawn at the next tick
  const std::int32_t scale = FZoomFactor + 1;
  // Pixel rows [t, b) of the selection are the zoomed region's [t s + y - 1, b s + y): a reduced
  // row reads the row below it too, and a reduced pixel the one to its right.
  const TOutlineTracer::TRows changed{std::int64_t(box.Top) * scale + FStartPoint.Y - 1,
                                      std::int64_t(box.Bottom) * scale + FStartPoint.Y};
  const TOutlineTracer::TRows columns{std::int64_t(box.Left) * scale + FStartPoint.X - 1,
                                      std::int64_t(box.Right) * scale + FStartPoint.X};
  // The old dashes there, read before the zoomed region changes in place.
  const TRect area = changing_ ? ChangedArea(changed, columns) : TRect{};
  gdi::UniqueRgn gone(area.Left < area.Right ? RegionOutlinePixels(FZoomedRegion, area) : nullptr);
  const std::int32_t operation = mode == smAdd ? gdi::RGN_OR : gdi::RGN_DIFF;
  const bool combined = CombineRowsInPlace(FRegion, piece, operation);
  if (!combined ||
      !ReduceRowsInPlace(FRegion, scale, FStartPoint, FZoomedRegion, box.Top, box.Bottom)) {
    // Out of memory or beyond 32 bits: the whole outline again.
    if (changing_) ClearAll(false);
    if (!combined) gdi::CombineRgn(FRegion, FRegion, piece, operation);
    Rebuild(FZoomFactor, true);
    return;
  }
  FTracer.Retrace(FZoomedRegion, changed, FPath, FDirection == dReverse);
  if (gone) EraseReplaced(std::move(gone), area);
  ++rebuilds_;
}

// The part of the control where a change of the zoomed region in these rows and columns can
// change the outline's pixels: a point's row and the row above, its column and the column to its
// left decide whether it is on the outline. Empty where that is off the control.
TRect TSelectionManager::ChangedArea(TOutlineTracer::TRows rows,
                                     TOutlineTracer::TRows columns) const {
  const std::int64_t top = std::max<std::int64_t>(rows.first, 0);
  const std::int64_t bottom = std::min<std::int64_t>(rows.last + 1, FWinControl->ClientHeight());
  const std::int64_t left = std::max<std::int64_t>(columns.first, 0);
  const std::int64_t right = std::min<std::int64_t>(columns.last + 1, FWinControl->ClientWidth());
  if (top >= bottom || left >= right) return {};
  return {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
}

// Only the old dashes the new outline does not cover: the step drawn before the update ends
// writes every pixel of the new one, and beyond the area the two sets are the same.
void TSelectionManager::EraseReplaced(gdi::UniqueRgn gone, const TRect& area) {
  const gdi::UniqueRgn kept(RegionOutlinePixels(FZoomedRegion, area));
  gdi::CombineRgn(gone.get(), gone.get(), kept.get(), gdi::RGN_DIFF);
  FWinControl->InvalidateOwned(std::move(gone));
  vcl::UpdateWindow(FWinControl);
}

void TSelectionManager::EndChange() {
  if (!std::exchange(changing_, false)) return;
  TimerTick(nullptr);         // the step the next tick would draw, now
  FTimer->SetEnabled(false);  // and the next tick a whole interval from now
  UpdateTimer();
}

namespace {

// The keys LoadRegion knows: Shift adds, Ctrl cuts out, none replaces.
TSelectionMode ModeOfKeys(TShiftState shift) {
  return vcl::InShift(shift, vcl::ssShift)  ? smAdd
         : vcl::InShift(shift, vcl::ssCtrl) ? smSubtract
                                            : smReplace;
}

}  // namespace

void TSelectionManager::LoadRegion(HRGN rgn, TShiftState shift) {
  LoadRegionWith(rgn, ModeOfKeys(shift));
}

void TSelectionManager::LoadRegionWith(HRGN rgn, TSelectionMode mode) {
  // Our own copy of the caller's region, cut to the bounds in the same pass.
  HRGN copy = nullptr;
  if (rgn != nullptr && FBoundsRegion != nullptr) {
    copy = gdi::CreateRectRgn(0, 0, 0, 0);
    gdi::CombineRgn(copy, rgn, FBoundsRegion, gdi::RGN_AND);
  } else {
    CopyRegion(copy, rgn);
  }
  gdi::UniqueRgn piece(copy);
  // Intersecting with nothing leaves nothing: a replace.
  const bool replace = mode == smReplace || (mode == smIntersect && !piece);
  if (replace) {
    FCoverage.reset();  // a plain shape, or nothing, replaces a soft selection whole
  } else if (FCoverage && piece) {
    // A plain piece keeps the region its own rule (every piece pixel counts 255), and the
    // coverage changes only inside the piece (outside it, for intersect).
    EnsureCoverage(BoxOf(piece.get())).CombineRegion(piece.get(), RegionMode(mode));
  }
  if ((mode == smAdd || mode == smSubtract) && FRegion != nullptr && piece && CanRetrace()) {
    ChangeRows(mode, piece.get());  // only the piece's rows change
  } else {
    BeginChange(replace);
    if (replace || (FRegion == nullptr && mode == smAdd))
      ReplaceRegion(piece.release());
    else if (FRegion != nullptr && piece)
      gdi::CombineRgn(FRegion, FRegion, piece.get(), RegionMode(mode));
    Rebuild(FZoomFactor, FZoomFactor >= 0);
  }
  UpdateTimer();
  EndChange();
  if (OnSelectionChange) OnSelectionChange(this, FRegion);
}

bool TSelectionManager::InverseSelection() {
  if (!IsValid() || FPath.Points.empty()) return false;
  BeginChange(true);
  bool changed = false;
  if (FBoundsRegion != nullptr) {
    HRGN copy = nullptr;
    CopyRegion(copy, FRegion);
    gdi::UniqueRgn before(copy);
    gdi::CombineRgn(FRegion, FRegion, FBoundsRegion, gdi::RGN_XOR);
    if (FCoverage)  // 255 - a: below 128 exactly where a was not
      EnsureCoverage(BoundsBox()).Invert(FBoundsRegion);
    changed = !gdi::EqualRgn(before.get(), FRegion);
  }
  Rebuild(FZoomFactor, false);
  EndChange();
  return changed;
}

void TSelectionManager::SelectAll() {
  if (FBoundsRegion == nullptr) return;
  BeginChange(true);
  FCoverage.reset();
  HRGN fresh = nullptr;
  CopyRegion(fresh, FBoundsRegion);
  ReplaceRegion(fresh);
  Rebuild(FZoomFactor, false);
  UpdateTimer();
  EndChange();
}

bool TSelectionManager::Modify(HRGN (*operation)(HRGN, std::int32_t),
                               void (TCoverage::*soft)(std::int32_t), std::int32_t n,
                               bool spreads) {
  if (n <= 0 || FRegion == nullptr) return false;
  if (FCoverage) {
    // Grey morphology: a grow or border first widens the coverage by n (within the bounds), as
    // the region would; a result larger than a coverage holds is refused.
    const TRect need = spreads ? Widened(FCoverage->Box(), n) : FCoverage->Box();
    if (!Holds(CoverageBox(need))) return false;
    EnsureCoverage(need);
    TCoverage fresh = *FCoverage;
    (fresh.*soft)(n);
    if (FBoundsRegion != nullptr) fresh.CombineRegion(FBoundsRegion, gdi::RGN_AND);
    if (fresh == *FCoverage) return false;
    ChangeCoverage(std::move(fresh));
    return true;
  }
  gdi::UniqueRgn fresh(operation(FRegion, n));
  if (!fresh) return false;
  if (FBoundsRegion != nullptr)
    gdi::CombineRgn(fresh.get(), fresh.get(), FBoundsRegion, gdi::RGN_AND);
  if (gdi::EqualRgn(fresh.get(), FRegion)) return false;
  ReplaceSelection(fresh.release(), nullptr);
  return true;
}

TRect TSelectionManager::BoundsBox() const {
  return BoxOf(FBoundsRegion);
}

// The coverage holds what it holds (or the whole region it is made from) and what is needed
// within the bounds: a soft selection costs the box of what it selects, not of the picture.
TRect TSelectionManager::CoverageBox(const TRect& need) const {
  const TRect base = FCoverage ? FCoverage->Box() : BoxOf(FRegion);
  return Union(base, FBoundsRegion != nullptr ? Intersection(need, BoundsBox()) : need);
}

TCoverage& TSelectionManager::EnsureCoverage(const TRect& need) {
  const TRect box = CoverageBox(need);
  if (!FCoverage) {
    FCoverage = std::make_unique<TCoverage>(TCoverage::FromRegion(FRegion, box));
  } else if (!(box == FCoverage->Box())) {
    FCoverage->Reframe(box);
  }
  return *FCoverage;
}

void TSelectionManager::ChangeCoverage(TCoverage fresh) {
  HRGN region = fresh.Region();
  ReplaceSelection(region, std::make_unique<TCoverage>(std::move(fresh)));
}

void TSelectionManager::ReplaceSelection(HRGN fresh, std::unique_ptr<TCoverage> coverage) {
  BeginChange(true);
  FCoverage = std::move(coverage);
  ReplaceRegion(fresh);
  Rebuild(FZoomFactor, FZoomFactor >= 0);
  UpdateTimer();
  EndChange();
  if (OnSelectionChange) OnSelectionChange(this, FRegion);
}

bool TSelectionManager::FeatherSelection(double radius) {
  if (FeatherWeights(radius).empty() || FRegion == nullptr || IsEmpty(BoxOf(FRegion))) return false;
  // The blur spreads as far as it can leave a level (within the bounds), and where every value
  // it would give rounds to 0 it leaves nothing.
  const TRect box = FCoverage ? FCoverage->Box() : BoxOf(FRegion);
  const TRect spread = FeatherBox(box, radius);
  if (IsEmpty(spread)) {
    ChangeCoverage(TCoverage());
    return true;
  }
  if (!Holds(CoverageBox(spread))) return false;
  TCoverage fresh = EnsureCoverage(spread);
  fresh.Feather(radius);  // changes nothing on a selection the taps see as uniform
  if (FBoundsRegion != nullptr) fresh.CombineRegion(FBoundsRegion, gdi::RGN_AND);
  ChangeCoverage(std::move(fresh));
  return true;
}

bool TSelectionManager::RefineSelection(const std::uint32_t* pixels, std::int32_t width,
                                        std::int32_t height, std::ptrdiff_t stride,
                                        std::int32_t radius) {
  if (FRegion == nullptr || IsEmpty(BoxOf(FRegion))) return false;
  TCoverage fresh = FCoverage ? *FCoverage : TCoverage::FromRegion(FRegion, BoxOf(FRegion));
  if (!RefineEdge(pixels, width, height, stride, FRegion, radius, fresh)) return false;
  if (FBoundsRegion != nullptr) fresh.CombineRegion(FBoundsRegion, gdi::RGN_AND);
  ChangeCoverage(std::move(fresh));
  return true;
}

void TSelectionManager::LoadQuickSelection(const TQuickSelect& quick, TShiftState shift,
                                           bool soft) {
  LoadQuickSelectionWith(quick, ModeOfKeys(shift), soft);
}

void TSelectionManager::LoadQuickSelectionWith(const TQuickSelect& quick, TSelectionMode mode,
                                               bool soft) {
  gdi::UniqueRgn object(
      RegionFromMask(quick.Mask().data(), quick.Width(), quick.Height(), quick.Width(), 128));
  if (soft) {
    TCoverage piece = TCoverage::FromRegion(object.get(), BoxOf(object.get()));
    if (RefineEdge(quick.Pixels(), quick.Width(), quick.Height(), quick.Stride(), object.get(),
                   kQuickSoftRadius, piece))
      return LoadCoverage(std::move(piece), mode);
  }
  LoadRegionWith(object.get(), mode);
}

bool TSelectionManager::TransformSelection(const TAffineMap& map) {
  if (FRegion == nullptr) return false;
  if (FCoverage) {
    const TRect clip =
        FBoundsRegion != nullptr ? BoundsBox() : TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    TCoverage fresh;
    try {
      fresh = TransformCoverageByMap(*FCoverage, map, clip);
    } catch (const std::length_error&) {
      return false;
    }
    if (FBoundsRegion != nullptr) fresh.CombineRegion(FBoundsRegion, gdi::RGN_AND);
    ChangeCoverage(std::move(fresh));
    return true;
  }
  // Within bounds, only their part is carried: a map that grows the selection far beyond them
  // costs no more than the bounds' rows.
  gdi::UniqueRgn fresh(FBoundsRegion != nullptr ? TransformRegionByMap(FRegion, map, BoundsBox())
                                                : TransformRegionByMap(FRegion, map));
  if (FBoundsRegion != nullptr)
    gdi::CombineRgn(fresh.get(), fresh.get(), FBoundsRegion, gdi::RGN_AND);
  ReplaceSelection(fresh.release(), nullptr);
  return true;
}

void TSelectionManager::LoadMask(const std::uint8_t* pixels, std::int32_t width,
                                 std::int32_t height, std::ptrdiff_t stride, TPoint offset,
                                 TSelectionMode mode) {
  LoadCoverage(TCoverage::FromBytes(pixels, width, height, stride, offset), mode);
}

void TSelectionManager::LoadCoverage(TCoverage piece, TSelectionMode mode) {
  TCoverage cut = std::move(piece);
  if (FBoundsRegion != nullptr) {  // what lies beyond the bounds is cut off
    cut.Reframe(Intersection(cut.Box(), BoundsBox()));
    cut.CombineRegion(FBoundsRegion, gdi::RGN_AND);
  }
  TCoverage fresh;
  if (mode == smReplace) {
    fresh = std::move(cut);
  } else {
    fresh = EnsureCoverage(cut.Box());
    fresh.Combine(cut, mode == smAdd        ? gdi::RGN_OR
                       : mode == smSubtract ? gdi::RGN_DIFF
                                            : gdi::RGN_AND);
  }
  ChangeCoverage(std::move(fresh));
}

void TSelectionManager::RestoreSelection(HRGN region, const TCoverage* coverage) {
  if (coverage != nullptr) return ChangeCoverage(*coverage);
  HRGN copy = nullptr;
  CopyRegion(copy, region);
  ReplaceSelection(copy, nullptr);
}

bool TSelectionManager::GrowSelection(std::int32_t n) {
  return Modify(GrowRegion, &TCoverage::Grow, n, true);
}

bool TSelectionManager::ShrinkSelection(std::int32_t n) {
  return Modify(ShrinkRegion, &TCoverage::Shrink, n, false);
}

bool TSelectionManager::BorderSelection(std::int32_t n) {
  return Modify(BorderRegion, &TCoverage::Border, n, true);
}

void TSelectionManager::DrawingBounds(HRGN rgn, bool clip) {
  if (rgn == FBoundsRegion && !clip) return;
  BeginChange(true);
  FBoundsRegion = rgn;
  if (clip && FRegion != nullptr && rgn != nullptr)
    gdi::CombineRgn(FRegion, FRegion, rgn, gdi::RGN_AND);
  if (FCoverage && rgn != nullptr && clip) {  // cut to the bounds as the region is
    FCoverage->Reframe(Intersection(FCoverage->Box(), BoxOf(rgn)));
    FCoverage->CombineRegion(rgn, gdi::RGN_AND);
  }
  Rebuild(FZoomFactor, FZoomFactor >= 0);
  EndChange();
}

void TSelectionManager::ReleaseBoundsRegion(HRGN rgn) {
  if (rgn != nullptr && rgn == FBoundsRegion) FBoundsRegion = nullptr;
}

void TSelectionManager::TimerTick(vcl::TObject*) {
  if (!Animate || FPath.Points.empty() || FWinControl == nullptr) return;
  DrawAnimatedPolygon(*FCanvas, FPath, FLinesPattern, FDashStrips);
  FWinControl->Present();
}

void TSelectionManager::WinControl(vcl::TWinControl* value) {
  if (value == FWinControl) return;
  ClearAll(true);
  TGlintrail::WinControl(value);
}

void TSelectionManager::ControlGone() {
  FPath = {};  // nothing is drawn on a control that is going away
  TGlintrail::ControlGone();
}

void TSelectionManager::ZoomFactor(std::int32_t value) {
  if (value == FZoomFactor) return;
  Rebuild(value, value >= 0);
  const std::uint64_t rebuilt = rebuilds_;
  if (OnSelectionChange) OnSelectionChange(this, FRegion);  // the handler still sees the old zoom
  TGlintrail::ZoomFactor(value);
  // A handler that rebuilt the outline did so at the old zoom: trace it again at the new one.
  if (rebuilds_ != rebuilt) Rebuild(value, value >= 0);
}

// --- Pointer interaction ------------------------------------------------------------------------

bool TSelectionManager::PointInSelectionRegion(const TPoint& p, bool asGiven) const {
  const TPoint q = asGiven ? p : SubtractPoints(p, FStartPoint);
  return FZoomedRegion != nullptr && gdi::PtInRegion(FZoomedRegion, q.X, q.Y);
}

void TSelectionManager::StartPoint(TPoint value) {
  if (ComparePoints(value, FStartPoint)) return;
  TGlintrail::StartPoint(value);
  ShiftSelection(0, 0);
}

void TSelectionManager::MouseDown(vcl::TObject*, TMouseButton, TShiftState shift, std::int32_t x,
                                  std::int32_t y) {
  if (FPath.Points.empty()) return;
  if (!PointInSelectionRegion({x, y}, true)) return;
  if (vcl::GetKeyState(vcl::VK_SHIFT) < 0 || vcl::GetKeyState(vcl::VK_CONTROL) < 0) return;
  Dragging = true;
  FAnchor = {x, y};
  if (OnMouseDown) OnMouseDown(FWinControl, vcl::mbLeft, shift, x, y);
  if (!MouseTracking && !warnedTracking_) {  // the drag would never move the selection
    warnedTracking_ = true;
    vcl::CurrentBackend().Warn(
        "a press inside the selection starts a drag, but MouseTracking is off: set it in the "
        "manager's OnMouseDown (and clear it in OnMouseUp) for the selection to follow");
  }
}

void TSelectionManager::MouseMove(vcl::TObject*, TShiftState shift, std::int32_t x,
                                  std::int32_t y) {
  if (ComparePoints({x, y}, FLastMovePoint)) return;
  FLastMovePoint = {x, y};
  if (!FPath.Points.empty() && MouseTracking) {
    if (!FMouseInside) {
      FMouseInside = true;
      if (OnMouseEnter) OnMouseEnter(FWinControl);
    }
    if (OnMouseMove) OnMouseMove(FWinControl, shift, x, y);
    if (Dragging) {
      // Wide: the zoom factor may be any 32-bit value; steps beyond 32 bits are held to them.
      const std::int64_t f = (FZoomFactor < 0 ? -std::int64_t(FZoomFactor) : FZoomFactor) + 1;
      const std::int64_t mx = std::int64_t(x) - FAnchor.X, my = std::int64_t(y) - FAnchor.Y;
      const bool enlarged = FZoomFactor >= 0;
      auto times = [f](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v * f, INT32_MIN, INT32_MAX));
      };
      ShiftSelection(enlarged ? DivideRoundEven(mx, f) : times(mx),
                     enlarged ? DivideRoundEven(my, f) : times(my));
      FAnchor = {x, y};
    }
  } else if (FMouseInside) {
    FMouseInside = false;
    if (OnMouseLeave) OnMouseLeave(FWinControl);
  }
}

void TSelectionManager::MouseUp(vcl::TObject*, TMouseButton, TShiftState shift, std::int32_t x,
                                std::int32_t y) {
  Dragging = false;
  if (OnMouseUp && !FPath.Points.empty() && PointInSelectionRegion({x, y}, true))
    OnMouseUp(FWinControl, vcl::mbLeft, shift, x, y);
}

void TSelectionManager::ShiftSelection(std::int32_t dx, std::int32_t dy) {
  if (!IsValid() || FPath.Points.empty()) return;
  BeginChange(false);
  // In place, what the zoom-0 transform gives; a move beyond 32 bits is refused and the
  // transform's saturating form is taken instead.
  const bool moved = gdi::OffsetRgn(FRegion, dx, dy) != gdi::ERROR;
  if (!moved) ReplaceRegion(TransformRegion(FRegion, 0, {dx, dy}));
  // A soft selection's coverage moves with it, cut to the bounds: what leaves them leaves the
  // selection.
  bool cut = false;
  if (FCoverage) {
    FCoverage->Offset(dx, dy);
    const TRect box = FCoverage->Box();
    if (FBoundsRegion != nullptr && !(Intersection(box, BoundsBox()) == box)) {
      FCoverage->Reframe(Intersection(box, BoundsBox()));
      cut = true;
    }
    if (cut || !moved) ReplaceRegion(FCoverage->Region());
  }
  if (!moved || cut || !MoveOutline(dx, dy)) Rebuild(FZoomFactor, false);
  EndChange();
}

}  // namespace glintrail
