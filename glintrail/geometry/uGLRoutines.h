// Routines on points, paths and regions: the selection's geometry.
//
// Free functions on plain records. Region handles belong to whoever created them; every routine
// that returns a new handle hands it to its caller. The routines report no errors of their own:
// out-of-range indices are ignored and a null region gives an empty result. Integer arithmetic
// is on 32-bit values and wraps as two's complement.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/region.h"
#include "glintrail/platform/vcl/graphics.h"

namespace glintrail {

// --- Points and paths --------------------------------------------------------------------------

GLINTRAIL_API bool ComparePoints(TPoint a, TPoint b);
// Side effect: a becomes the top-left and b the bottom-right corner; returns that rectangle.
GLINTRAIL_API TRect CorrectPointsOrder(TPoint& a, TPoint& b);
GLINTRAIL_API TPoint AddPoints(TPoint a, TPoint b);
GLINTRAIL_API TPoint SubtractPoints(TPoint a, TPoint b);
// Snaps a pointer position to the grid of pixels enlarged by the zoom factor, aligned on origin.
GLINTRAIL_API TPoint CorrectPixelPoint(TPoint origin, std::int32_t zoomFactor, TPoint p,
                                       bool centre, TPoint anchor);
// Zooms a point (z >= 0 enlarges by z + 1, z < 0 reduces by |z| + 1); reverse maps back.
GLINTRAIL_API TPoint TransformPoint(TPoint p, std::int32_t zoomFactor, bool reverse);
GLINTRAIL_API std::int32_t RectArea(TPoint a, TPoint b);
// The context's current path, flattened: points and type bytes. Empty without an ended path.
GLINTRAIL_API TPath ExtractPathData(gdi::HDC dc);
// Side effect: inserts at pos (0 to the point count); other positions change nothing.
GLINTRAIL_API void InsertTPathPoint(TPath& path, TPoint p, std::uint8_t type, std::int32_t pos);
// Side effect: removes the point and type at index; other indices change nothing.
GLINTRAIL_API void DeleteTPathElement(TPath& path, std::int32_t index);
// Side effect: moves every point by shift.
GLINTRAIL_API void OffSetTPath(TPath& path, TPoint shift);
GLINTRAIL_API TPath TransformTPath(const TPath& path, std::int32_t zoomFactor);
GLINTRAIL_API TPath RectToTPath(const TRect& rect);
// "((x,y)(x,y)...)"; type bytes are not written.
GLINTRAIL_API std::string TPathToString(const TPath& path);
GLINTRAIL_API void CopyTPath(const TPath& source, TPath& dest);
// Side effect: every closed figure runs the other way, starting at its former last point.
GLINTRAIL_API void ReverseTPathArray(TPath& path);

// --- Region data and conversions ---------------------------------------------------------------

// Fills dest with the region's bounds and rectangles; a null region writes nothing.
GLINTRAIL_API void ExtractRegionData(HRGN region, TRegion& dest);
// Fills dest with the region's bounding rectangle; a null region writes nothing.
GLINTRAIL_API void ExtractRegionBounds(HRGN region, TRect& dest);
// dest receives a new copy of source (nullptr for nullptr); its old handle is not deleted.
GLINTRAIL_API void CopyRegion(HRGN& dest, HRGN source);
// A new region scaled by the zoom factor, then shifted; nullptr for nullptr.
GLINTRAIL_API HRGN TransformRegion(HRGN region, std::int32_t zoomFactor, TPoint shift);
// Fills the region on the context with a solid colour.
GLINTRAIL_API void ViewRegion(gdi::HDC dc, HRGN region, TColor color);

// --- Region outline tracing --------------------------------------------------------------------

// The region's outline: one clockwise figure per piece, one counter-clockwise figure per hole,
// each starting at its top-left vertex, in order of their start points. With reduce set the
// region first loses its last column and row of pixels along the right and bottom boundaries;
// side effect: the caller's region is reduced in place.
GLINTRAIL_API TPath RegionToTPath(HRGN region, bool reduce);
// Traces regions one after another as RegionToTPath(region, false) does, keeping its working
// memory between traces and reusing the path's: whoever traces again on every change (the
// selection manager) saves the page faults of fresh memory, a cost as large as a quarter of a
// trace. It keeps at most about four times what the last trace needed.
namespace detail {
struct TraceCorners;
struct RetraceLists;
}  // namespace detail
class GLINTRAIL_API TOutlineTracer {
 public:
  TOutlineTracer();
  ~TOutlineTracer();
  TOutlineTracer(const TOutlineTracer&) = delete;
  TOutlineTracer& operator=(const TOutlineTracer&) = delete;

  // The region's outline into path (nullptr or an empty region: an empty path).
  void Trace(HRGN region, TPath& path);

  // Lattice rows, both ends included.
  struct TRows {
    std::int64_t first, last;
  };
  // path is the outline Trace gave of a region that differs from this one only in the outline's
  // rows `changed` (a change to the pixel rows [p, q) changes the rows p to q): makes it this
  // region's outline, the same as Trace would, tracing only those rows again and joining them to
  // the figures' pieces above and below, which are kept. Returns the rows outside which the
  // outline's pixels are as they were (`changed`). With reversed, every figure of path runs
  // backwards (ReverseTPathArray), and so do the new ones.
  TRows Retrace(HRGN region, TRows changed, TPath& path, bool reversed);

 private:
  // A band's trace (keepRoom) keeps the room a whole trace needs, which comes again next.
  void TraceBoxes(std::span<const pixman_box32_t> boxes, TPath& path, bool keepRoom = false);

  std::unique_ptr<detail::TraceCorners> corners_;
  // Retrace's own, kept from one call to the next so that a change allocates nothing new.
  std::unique_ptr<detail::RetraceLists> lists_;
  TPath window_, merged_;
};
// What RegionToTPath(TransformRegion(region, scale - 1, shift), true) reduces that transformed
// region to, as a new region the caller owns, in one pass over the region's bands and without
// the transformed copy. nullptr for nullptr, a scale below 1 or coordinates beyond 32 bits.
GLINTRAIL_API HRGN ReducedRegion(HRGN region, std::int32_t scale, TPoint shift);
// The same, where `reduced` is ReducedRegion(old, scale, shift) of a region that differed from
// this one only in the pixel rows [top, bottom): only those rows are reduced again, the rest of
// `reduced` is copied.
GLINTRAIL_API HRGN ReducedRegionRows(HRGN region, std::int32_t scale, TPoint shift, HRGN reduced,
                                     std::int32_t top, std::int32_t bottom);
// The same into `reduced` itself: its bands beyond the rows move, its block is kept. False, with
// `reduced` unchanged, where ReducedRegionRows gives nullptr.
GLINTRAIL_API bool ReduceRowsInPlace(HRGN region, std::int32_t scale, TPoint shift, HRGN reduced,
                                     std::int32_t top, std::int32_t bottom);
// The region combined with the piece (RGN_OR or RGN_DIFF) as a new region the caller owns:
// only the rows of the piece's box are combined, the other bands are copied. nullptr for
// nullptr or another mode.
GLINTRAIL_API HRGN CombineRows(HRGN region, HRGN piece, std::int32_t mode);
// The same into the region itself, keeping its block. False, with the region unchanged, where
// CombineRows gives nullptr.
GLINTRAIL_API bool CombineRowsInPlace(HRGN region, HRGN piece, std::int32_t mode);

// Helpers of the corner list, as the tracing algorithm states them.
GLINTRAIL_API TPointInfo PointInfo(TPoint p, TCorner corner, std::uint8_t type,
                                   std::int32_t nextIndex);
// Lowest index of the probe's partner corner (cLT finds cLB, cRT finds cRB) at the same point.
GLINTRAIL_API std::int32_t IndexInPointInfo(const TPointsInfo& list, const TPointInfo& probe);
// Side effect: removes one element and renumbers the links that pointed past it.
GLINTRAIL_API void DeletePointsInfoElement(TPointsInfo& list, std::int32_t index);
// Side effect: exchanges two elements; invalid indices change nothing.
GLINTRAIL_API void SwapPointsInfoElements(TPointsInfo& list, std::int32_t a, std::int32_t b);
// Side effect: orders a row by X; at one X, cRB before cLT and cRT before cLB.
GLINTRAIL_API void SortHorzPointsInfo(TPointsInfo& list);
// Side effect: links the horizontal edges of the corners on row y.
GLINTRAIL_API void LinkHorzPointsInfo(TPointsInfo& list, std::int32_t y);

// --- Animated outline -------------------------------------------------------------------------

// What one call of DrawAnimatedPolygon hands to MovingDots for every pixel.
struct GLINTRAIL_API TMovingDotsData {
  vcl::TCanvas* Canvas = nullptr;
  std::int32_t Counter = 0;  // modulo 16, the pattern entry of the next pixel
  const TLinePatternArray* Pattern = nullptr;
};

// The animation phase shared by every outline in the process: 0 at start, then 15, 14, ..., 1.
// Only DrawAnimatedPolygon reads and writes it.
extern GLINTRAIL_API std::int32_t DotsPhase;

// The line-stepping callback: one pixel black or white by the pattern, then the next entry.
GLINTRAIL_API void MovingDots(std::int32_t x, std::int32_t y, void* data);
// One animation step of the whole path: every dash one pixel further along it than last time.
GLINTRAIL_API void DrawAnimatedPolygon(vcl::TCanvas& canvas, const TPath& path,
                                       TLinesPattern pattern);

// Memory a caller keeps from one animation step to the next (the selection manager keeps one).
// With it, the first step of a path on an unclipped surface is walked as without it and the path
// remembered; the second keeps a plan of its pixels and draws it a strip of a few rows at a time,
// every strip's pixels in walk order, so that the writes stay within the caches (in point order
// every pixel of a vertical edge lands on another page); from the third on, steps of the same
// path on the same surface are drawn from the plan without walking it. The pixels drawn are
// exactly those of the step without it. It keeps a copy of the path and 4 bytes per pixel drawn.
namespace detail {
struct DashPlan;
}
class GLINTRAIL_API TDashStrips {
 public:
  TDashStrips();
  ~TDashStrips();
  TDashStrips(const TDashStrips&) = delete;
  TDashStrips& operator=(const TDashStrips&) = delete;

 private:
  friend void DrawAnimatedPolygon(vcl::TCanvas&, const TPath&, TLinesPattern, TDashStrips&);
  std::unique_ptr<detail::DashPlan> plan_;
};
// The same step, drawn with the caller's memory.
GLINTRAIL_API void DrawAnimatedPolygon(vcl::TCanvas& canvas, const TPath& path,
                                       TLinesPattern pattern, TDashStrips& strips);
// Hands every closed figure to the context as a polygon (a figure of its path when one is open).
GLINTRAIL_API void DrawPathPolygons(gdi::HDC dc, const TPath& path);
// Exactly the pixels inside clip that an animation step of the path sets, as a new region the
// caller owns: what erasing the drawn dashes must repaint. Costs about what the path's segments
// and the clipped pixels of its slanted segments cost, however long its straight ones are.
GLINTRAIL_API HRGN OutlineDashRegion(const TPath& path, const TRect& clip);
// The same set for the outline RegionToTPath(region, false) traces, read off the region's bands
// without tracing: linear in the rectangles of the clip's rows.
GLINTRAIL_API HRGN RegionOutlinePixels(HRGN region, const TRect& clip);

// --- Selection masks ---------------------------------------------------------------------------

// A bitmap the size of the bounds' box, black where the region is (or, inverted, where it is
// not) and white elsewhere; region points map straight to pixels. The caller owns the handle.
// Bounds larger than a bitmap may be (TBitmap::kMaxPixels) give nullptr.
GLINTRAIL_API gdi::HBITMAP GenerateMask(HRGN boundsRgn, HRGN rgn, bool invert);
// The image where the mask (stretched to the image's size) is black, white elsewhere.
GLINTRAIL_API gdi::HBITMAP ApplyMask(const vcl::TBitmap& image, const vcl::TBitmap& mask);

// --- Regions from pixels ----------------------------------------------------------------------

// The pixels of an 8-bit buffer (rows `stride` bytes apart) whose value is at least the
// threshold, as a new region in buffer coordinates; written band by band.
GLINTRAIL_API HRGN RegionFromMask(const std::uint8_t* pixels, std::int32_t width,
                                  std::int32_t height, std::ptrdiff_t stride,
                                  std::uint8_t threshold);
// The magic wand: the pixels whose colour is within the tolerance (0 to 255, the largest
// difference of any channel) of the seed pixel's, either all of them or only those 4-connected
// to the seed, as a new region in bitmap coordinates (ready for LoadRegion in work coordinates
// when the bitmap is the picture). A seed off the bitmap gives an empty region.
GLINTRAIL_API HRGN RegionFromColor(const vcl::TBitmap& bitmap, TPoint seed, std::int32_t tolerance,
                                   bool contiguous);
// The same on 32-bit pixels 0xAARRGGBB (the surface's layout, and QImage's RGB32 and ARGB32),
// rows `stride` pixels apart: the colours compared, alpha ignored.
GLINTRAIL_API HRGN RegionFromColor(const std::uint32_t* pixels, std::int32_t width,
                                   std::int32_t height, std::ptrdiff_t stride, TPoint seed,
                                   std::int32_t tolerance, bool contiguous);

// --- Modifying a selection ---------------------------------------------------------------------

// Morphology with a square of side 2n + 1 (every pixel within n in x and in y, the Chebyshev
// distance): corners stay square, as the selection's own edges are. Outside the region counts as
// unselected. Each returns a new region (nullptr for nullptr) and costs about the region's
// rectangles times the rows of the square, never a pass over pixels.
// The pixels within n of the region; n <= 0 gives a copy.
GLINTRAIL_API HRGN GrowRegion(HRGN region, std::int32_t n);
// The pixels whose whole square lies in the region; n <= 0 gives a copy.
GLINTRAIL_API HRGN ShrinkRegion(HRGN region, std::int32_t n);
// A band along the outline, n pixels inside and n outside: grown minus shrunk (empty for n <= 0).
GLINTRAIL_API HRGN BorderRegion(HRGN region, std::int32_t n);

// --- Outlines and selections out -------------------------------------------------------------

// SVG path data: "M x y" then H, V or L per point (C for each three Bezier points), "Z" closing
// each closed figure. A traced outline runs clockwise around pieces and counter-clockwise around
// holes, so fill-rule "evenodd" and "nonzero" both give the region back.
GLINTRAIL_API std::string TPathToSvgPath(const TPath& path);
// A whole SVG document of the given size, filling the path even-odd in black.
GLINTRAIL_API std::string TPathToSvg(const TPath& path, std::int32_t width, std::int32_t height);
// JSON: {"fillRule":"evenodd","figures":[{"closed":true,"hole":false,"points":[[x,y],...]},...]};
// a hole is a closed figure running counter-clockwise on the screen (y down).
GLINTRAIL_API std::string TPathToJson(const TPath& path);
// The region as an 8-bit mask (rows `stride` bytes apart): 255 inside, 0 outside; region points
// map straight to pixels, and what lies off the buffer is left out.
GLINTRAIL_API void RegionToMask(HRGN region, std::uint8_t* pixels, std::int32_t width,
                                std::int32_t height, std::ptrdiff_t stride);

// --- Shape outlines ----------------------------------------------------------------------------

// The division error of two lines with the same slope.
class GLINTRAIL_API EZeroDivide : public std::domain_error {
 public:
  using std::domain_error::domain_error;
};

// Draws the shape between the two points (or adds it to the context's open path).
GLINTRAIL_API bool DrawGeometricShape(gdi::HDC dc, TSelectionShapeType shape, TPoint& p1,
                                      TPoint& p2, long double roundFactor);
// The rubber band (outline set: the band the pen's stroke covers, also painted with the brush
// through the mix mode) or the interior of the shape, as a new region the caller owns.
GLINTRAIL_API HRGN DrawSelectionOutline(gdi::HDC dc, TSelectionShapeType shape, TPoint& p1,
                                        TPoint& p2, long double roundFactor, gdi::HBRUSH brush,
                                        bool outline);
GLINTRAIL_API double DistanceBtw2Points(const TPoint& p1, const TPoint& p2);
// The box of the circle around centre through point.
// A rounded shape's corner size along one side: factor x |b - a|, rounded half to even.
GLINTRAIL_API std::int32_t CornerSize(long double factor, std::int32_t a, std::int32_t b);
GLINTRAIL_API TRect CalculateCircleRgnBox(const TPoint& centre, const TPoint& point);
// The square from the anchor toward the point, not normalised.
GLINTRAIL_API TRect CalculateSquareRgnBox(const TPoint& anchor, const TPoint& point);
// The crossing of the two lines; true when it lies within both lines' X extents. Throws
// EZeroDivide for lines of the same slope.
GLINTRAIL_API bool LinesInterceptionPt(const TLine& first, const TLine& second, TPoint& result);

// --- Path-to-region conversions ----------------------------------------------------------------

// Each closed figure becomes a polygon region (winding rule), combined into the result with the
// mode; nullptr when the path has no closed figure.
GLINTRAIL_API HRGN TPathToHRGN(const TPath& path, std::int32_t mode);
GLINTRAIL_API TRegion TPathToTRegion(const TPath& path, std::int32_t mode);
// The outline of the two paths' areas combined with the mode.
GLINTRAIL_API TPath CombineTPaths(const TPath& first, const TPath& second, std::int32_t mode);

}  // namespace glintrail
