// Polygon scan conversion into region bands (internal to the platform layer).
#pragma once

#include <pixman.h>

#include <vector>

#include "glintrail/platform/gdi/region.h"
#include "glintrail/platform/gdi/types.h"

namespace glintrail::gdi::detail {

// The most boxes a scan conversion may produce (64 MiB of them): far beyond any shape drawn or
// traced here, and what a pathological polygon may cost before it is refused.
inline constexpr std::size_t kMaxScanBoxes = std::size_t(1) << 22;

// Appends to `boxes` the y-x banded, coalesced boxes of the pixels whose top-left corner lies
// inside the polygons under the fill rule. Each polygon closes on itself; an edge covers the
// rows [ymin, ymax) and a crossing at xi covers the pixels x >= xi. With `rows`, only the rows
// from its Top to its Bottom are converted. Returns false when the result would hold more than
// kMaxScanBoxes boxes.
bool ScanConvertPolygons(const TPoint* points, const int* counts, int polygons, int fillMode,
                         std::vector<pixman_box32_t>& boxes, const TRect* rows = nullptr);

// CreatePolyPolygonRgn, converting only the rows of `rows` when given.
HRGN PolyPolygonRegion(const TPoint* points, const int* counts, int polygons, int fillMode,
                       const TRect* rows);

// Replaces the region's contents with the union of the boxes.
bool AssignBoxes(pixman_region32_t* region, std::vector<pixman_box32_t>& boxes);

}  // namespace glintrail::gdi::detail
