// The outline tracing algorithm written out literally, step by step, with the corner-list
// helpers the algorithm names: quadratic, and the yardstick the fast tracer is held to.
#pragma once

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail::testing {

TPath ReferenceRegionToTPath(HRGN region, bool reduce);

}  // namespace glintrail::testing
