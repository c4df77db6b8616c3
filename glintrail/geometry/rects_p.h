// Rectangle arithmetic on half-open boxes (internal): what the coverage, the soft shapes and the
// manager's coverage bookkeeping share.
#pragma once

#include <algorithm>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail::detail {

inline bool IsEmpty(const TRect& r) {
  return r.Left >= r.Right || r.Top >= r.Bottom;
}

// The same box with its corners in order.
inline TRect Normalized(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

// The common part; an empty rectangle when there is none.
inline TRect Intersection(const TRect& a, const TRect& b) {
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  return IsEmpty(r) ? TRect{} : r;
}

// The smallest box holding both; an empty one holds nothing.
inline TRect Union(const TRect& a, const TRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

}  // namespace glintrail::detail
