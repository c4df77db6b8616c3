// The union of loose boxes (internal): what a walk's pixel runs and a path's figures become.
#pragma once

#include <pixman.h>

#include <vector>

#include "glintrail/platform/gdi/region.h"

namespace glintrail::detail {

// The union of any boxes (overlapping or not, in any order) as a new region the caller owns, in
// the canonical banding; nullptr when memory runs out. The boxes are reordered. One sort and one
// sweep, so many small pieces cost about their number, however they overlap.
gdi::HRGN UnionOfBoxes(std::vector<pixman_box32_t>& boxes);

}  // namespace glintrail::detail
