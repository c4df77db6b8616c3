// The plain records, arrays and enumerations shared by the whole library and its users.
//
// Geometry is in whole pixels, x to the right and y downward. A point used as an outline corner
// is a vertex of the pixel grid: (x, y) is the top-left corner of pixel (x, y).
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "glintrail/platform/gdi/types.h"  // the plain types and the region handle, no pixman

namespace glintrail {

namespace vcl {
class TObject;
}

using gdi::HRGN;
using gdi::PT_BEZIERTO;
using gdi::PT_CLOSEFIGURE;
using gdi::PT_LINETO;
using gdi::PT_MOVETO;

using TPointsArray = std::vector<TPoint>;
using TTypesArray = std::vector<std::uint8_t>;
using TRectsArray = std::vector<TRect>;

// Closed figures: each starts with PT_MOVETO, has PT_LINETO inner points and a last point with
// PT_CLOSEFIGURE added; the first point is not repeated. Points and Types have equal lengths.
struct GLINTRAIL_API TPath {
  TPointsArray Points;
  TTypesArray Types;
  friend bool operator==(const TPath&, const TPath&) = default;
};

using TPathArray = std::vector<TPath>;

// A region's data as values: its bounding rectangle and its rectangles in band order.
struct GLINTRAIL_API TRegion {
  TRect Bounds;
  TRectsArray Rects;
  friend bool operator==(const TRegion&, const TRegion&) = default;
};

// Which corner of its rectangle an outline corner is.
enum TCorner : std::uint8_t { cLT, cRT, cRB, cLB };

// One corner of the outline tracer's corner list.
struct GLINTRAIL_API TPointInfo {
  TPoint Point;
  TCorner Corner = cLT;
  std::uint8_t PointType = 0;   // the path type byte being built; 0 once emitted as a start
  std::int32_t NextIndex = -1;  // the next corner along the outline, -1 while unknown
  friend bool operator==(const TPointInfo&, const TPointInfo&) = default;
};

using TPointsInfo = std::vector<TPointInfo>;

struct GLINTRAIL_API TLine {
  TPoint FirstPoint;
  TPoint SecondPoint;
};

enum TSelectionShapeType : std::uint8_t {
  ssRectangle,
  ssEllipse,
  ssSquare,
  ssCircle,
  ssRoundRect,
  ssRoundSquare,
  ssLasso,        // freehand: follows the pointer while the button is held
  ssPolygonLasso  // a vertex per click; a double click or a click on the first vertex closes
};

enum class TLinesPattern : std::uint8_t { Dot, DotDash, Dash_2px, Dash_4px, Dash_8px };

enum TDirection : std::uint8_t { dForward, dReverse };

enum TInfoType : std::uint8_t { wtNormal_WK_TL, wtZoomed_Form_TL, wtZoomed_WK_TL };

// Raised with the selection region, which stays the sender's: a receiver that keeps it copies it.
using TSelectionChange = std::function<void(vcl::TObject* Sender, HRGN Region)>;

// Sixteen entries of a dash pattern: 1 is a black pixel, 0 a white one.
using TLinePatternArray = std::array<std::uint8_t, 16>;

inline constexpr TLinePatternArray lpDot = {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0};
inline constexpr TLinePatternArray lpDotDash = {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
inline constexpr TLinePatternArray lpDash_2px = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
inline constexpr TLinePatternArray lpDash_4px = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
inline constexpr TLinePatternArray lpDash_8px = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace glintrail
