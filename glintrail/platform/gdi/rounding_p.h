// Rounding of mapped coordinates to pixels (internal).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace glintrail::gdi::detail {

// floor(v + 0.5), saturated to the 32-bit range: the rounding of transformed rectangle edges
// and of path points.
inline std::int32_t RoundHalfUp(double v) {
  const double r = std::floor(v + 0.5);
  if (!(r > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace glintrail::gdi::detail
