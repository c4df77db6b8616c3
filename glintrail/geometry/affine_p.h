// The inverse of an affine map, as the carrying of regions and coverages reads it.
#pragma once

#include <cmath>
#include <cstdint>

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

}  // namespace glintrail::detail
