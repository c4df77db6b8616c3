// Readable failure messages for the library's records.
#pragma once

#include <ostream>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail {

// GoogleTest finds these PrintTo overloads through argument-dependent lookup, so a failed
// expectation shows coordinates and links in place of raw bytes. The path and corner printers
// reuse the point one.
inline void PrintTo(const TPoint& p, std::ostream* os) {
  *os << "(" << p.X << "," << p.Y << ")";
}

inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

inline void PrintTo(const TPath& path, std::ostream* os) {
  *os << "{";
  // Points drive the loop: a point without a type byte prints -1, and surplus types are not shown.
  // The int cast keeps a byte from printing as a character.
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    PrintTo(path.Points[i], os);
    *os << (i < path.Types.size() ? int(path.Types[i]) : -1) << " ";
  }
  *os << "}";
}

inline void PrintTo(const TPointInfo& p, std::ostream* os) {
  PrintTo(p.Point, os);
  *os << " corner " << int(p.Corner) << " type " << int(p.PointType) << " next " << p.NextIndex;
}

namespace testing {

// A path from its points and type bytes.
inline TPath Path(std::vector<TPoint> points, std::vector<std::uint8_t> types) {
  return {std::move(points), std::move(types)};
}

}  // namespace testing
}  // namespace glintrail
