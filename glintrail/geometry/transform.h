// Carrying a selection by an affine map: scale, rotate, shear, flip.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {

// An affine map of the plane, in Qt's order: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TAffineMap {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
};

// The region carried by the map: the pixel (x, y) of the result is in it when its centre
// (x + 1/2, y + 1/2), mapped back by the inverse, falls in the unit square [u, u + 1) x
// [v, v + 1) of a pixel (u, v) of the region. A new region the caller owns: empty for a map
// that is singular or not finite or that carries the region's corners past 1e300, nullptr for
// a null region. Maps that keep rows or turn them to columns work a row of the result at a time
// on the bands and rectangles its centres fall in; any other pairs the crossings of the carried
// outline's sides with the rows' centre lines. Either way it costs about the result's rows
// times their runs, never a bitmap. Flips and quarter turns about a pixel corner or centre put
// centres on centres: exact, and undone exactly by their inverses.
GLINTRAIL_API HRGN TransformRegionByMap(HRGN region, const TAffineMap& map);
// The same cut to the clip (work coordinates), at the cost of the part of the region whose
// pixels can be carried into it: a view of a large selection carried as the pointer moves.
GLINTRAIL_API HRGN TransformRegionByMap(HRGN region, const TAffineMap& map, const TRect& clip);

// A soft selection carried by the map: the pixel (x, y) of the result takes the coverage sampled
// bilinearly (pixel centres at x + 1/2) at its centre mapped back, the position rounded to 1/256
// of a pixel and the blend in integers. The result's box is what the carried coverage reaches,
// cut to the clip (work coordinates); it is worked a tile at a time, and a tile whose source is
// all one value takes it at once, so the cost follows the edge. Empty for an empty coverage or a
// map that is singular or not finite; flips and quarter turns that put centres on centres are
// exact. A box within the clip larger than a coverage holds throws std::length_error.
GLINTRAIL_API TCoverage TransformCoverageByMap(const TCoverage& coverage, const TAffineMap& map,
                                               const TRect& clip);

}  // namespace glintrail
