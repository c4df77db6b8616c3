// Refine edge: a selection's outline made to follow the picture, as a soft selection.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstddef>
#include <cstdint>

#include "glintrail/geometry/coverage.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {

// How the band along a selection's outline is judged from the picture's colours.
//
// The band is the pixels within `radius` of the outline, inside or out (BorderRegion), on the
// picture; beyond it the selection is taken as it is, sure object inside and sure background
// outside. Each band pixel's share of the object is then:
// 1. its colour's place between the object's and the background's colours near it: the sure
//    object and sure background pixels are summed in cells of c = ceil(radius / 2) pixels
//    square (at most 16), each cell's neighbourhood of 9 x 9 cells (about 2 x radius either way)
//    gives the local mean colours F and B at the cell's centre, bilinearly between centres;
//    the share is (I - B).(F - B) / |F - B|^2, clamped to [0, 1]. Where either side has no sure
//    pixel near, or the two means differ by less than kRefineLeastContrast levels, the band
//    pixel keeps the selection's own answer (1 inside, 0 outside);
// 2. smoothed along the picture's edges by the guided filter of He, Sun and Tang, its guide
//    the picture's luminance (0 to 1), windows of max(1, radius / 8) pixels either way cut to
//    the picture, epsilon kRefineEpsilon: flat parts are averaged, edges kept (wider windows
//    blur a soft edge more than they take off the noise).
inline constexpr double kRefineLeastContrast = 8;
inline constexpr std::int32_t kRefineMostRadius = 256;  // a larger radius is taken as this
inline constexpr double kRefineEpsilon = 0.01;

// The selection `region` (picture coordinates) refined against the picture (32-bit pixels
// 0xAARRGGBB, rows `stride` pixels apart, alpha ignored) into `coverage`, the selection's soft
// form (its values; 255 on the region and 0 elsewhere for a plain one): the band pixels get
// their share, rounded to the nearest of 0 to 255; every other pixel keeps its value. The
// coverage's box grows to hold the band. Costs about the band's pixels and the cells around it,
// not the picture's. False, and nothing changed, for a radius below 1, a null or empty picture,
// or no band (an empty region, or one whose outline lies off the picture).
GLINTRAIL_API bool RefineEdge(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::ptrdiff_t stride, HRGN region, std::int32_t radius,
                              TCoverage& coverage);

}  // namespace glintrail
