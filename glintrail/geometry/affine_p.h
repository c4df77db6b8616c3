// The inverse of an affine map, as the carrying of regions and coverages reads it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "glintrail/geometry/transform.h"

namespace glintrail::detail {

// The map's inverse: the source point under a point of the result.
struct Inverse {
  explicit Inverse(const TAffineMap& m)
      : m_(m), det_(m.M11 * m.M22 - m.M21 * m.M12), ux(m.M22 / det_), uy(-m.M12 / det_) {}
  bool Usable() const {
    return std::isfinite(det_) && det_ != 0 && std::isfinite(ux) && std::isfinite(uy) &&
           std::isfinite(m_.Dx) && std::isfinite(m_.Dy) && std::isfinite(m_.M11) &&
           std::isfinite(m_.M21);
  }
  // Along row y of the result the centres map back onto s(X) = (ax + X ux, ay + X uy).
  void Row(std::int64_t y, double& ax, double& ay) const {
    const double cy = double(y) + 0.5 - m_.Dy;
    ax = (m_.M22 * (0.5 - m_.Dx) - m_.M21 * cy) / det_;
    ay = (m_.M11 * cy - m_.M12 * (0.5 - m_.Dx)) / det_;
  }
  // The source point under the point (x, y) of the result.
  void Point(double x, double y, double& u, double& v) const {
    const double cx = x - m_.Dx, cy = y - m_.Dy;
    u = (m_.M22 * cx - m_.M21 * cy) / det_;
    v = (m_.M11 * cy - m_.M12 * cx) / det_;
  }

  TAffineMap m_;
  double det_, ux, uy;
};

// The box of the corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) taken through point(x, y) (a
// pair); a corner that comes out NaN counts for nothing.
struct Extent {
  double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
};
template <class Point>
Extent ExtentOf(double x0, double y0, double x1, double y1, Point&& point) {
  Extent e;
  for (const double x : {x0, x1})
    for (const double y : {y0, y1}) {
      const auto [u, v] = point(x, y);
      e.left = std::min(e.left, u), e.right = std::max(e.right, u);
      e.top = std::min(e.top, v), e.bottom = std::max(e.bottom, v);
    }
  return e;
}
// The map forward and back, as ExtentOf takes them.
inline auto Forward(const TAffineMap& m) {
  return [&m](double x, double y) {
    return std::pair{m.M11 * x + m.M21 * y + m.Dx, m.M12 * x + m.M22 * y + m.Dy};
  };
}
inline auto Back(const Inverse& inverse) {
  return [&inverse](double x, double y) {
    std::pair<double, double> uv;
    inverse.Point(x, y, uv.first, uv.second);
    return uv;
  };
}

}  // namespace glintrail::detail
