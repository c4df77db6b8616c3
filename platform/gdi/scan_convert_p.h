// Polygon scan conversion into region bands (internal to the platform layer).
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/gdi/types.h"

namespace glintrail::gdi::detail {

// Appends to `boxes` the y-x banded, coalesced boxes of the pixels whose top-left corner lies
// inside the polygons under the fill rule. Each polygon closes on itself; an edge covers the
// rows [ymin, ymax) and a crossing at xi covers the pixels x >= xi.
void ScanConvertPolygons(const TPoint* points, const int* counts, int polygons, int fillMode,
                         std::vector<pixman_box32_t>& boxes);

// Replaces the region's contents with the union of the boxes.
bool AssignBoxes(pixman_region32_t* region, std::vector<pixman_box32_t>& boxes);

}  // namespace glintrail::gdi::detail
