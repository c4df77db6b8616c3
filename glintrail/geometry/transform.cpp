// Carrying a region by an affine map, a row of the result at a time.
//
// Along row Y of the result the centres (X + 1/2, Y + 1/2) map back onto a line of the source,
// s(X) = a + X u. Each condition lo <= s(X) < hi on one coordinate holds for a run of whole X,
// found by one division: the row's runs are those of the source's bands the line crosses, cut by
// each rectangle it meets there.
#include "glintrail/geometry/transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace glintrail {
namespace {

using Box = pixman_box32_t;

// Whole numbers X in [first, last).
struct Run {
  std::int64_t first, last;
  bool Empty() const { return first >= last; }
  Run Meet(const Run& other) const {
    return {std::max(first, other.first), std::min(last, other.last)};
  }
};

constexpr double kFar = 4e18;  // beyond every 64-bit X: a bound past it is no bound

std::int64_t Whole(double v) {
  return std::int64_t(std::clamp(v, -kFar, kFar));
}

// The X with lo <= a + X u < hi.
Run Where(double a, double u, double lo, double hi) {
  if (u > 0) return {Whole(std::ceil((lo - a) / u)), Whole(std::ceil((hi - a) / u))};
  if (u < 0) return {Whole(std::floor((hi - a) / u)) + 1, Whole(std::floor((lo - a) / u)) + 1};
  return lo <= a && a < hi ? Run{INT64_MIN / 2, INT64_MAX / 2} : Run{0, 0};
}

// The source's bands: where each begins in the boxes, and its rows.
struct Band {
  std::size_t first, last;
  std::int32_t top, bottom;
};

std::vector<Band> BandsOf(std::span<const Box> boxes) {
  std::vector<Band> bands;
  for (std::size_t i = 0; i < boxes.size();) {
    std::size_t end = i + 1;
    while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
      ++end;
    bands.push_back({i, end, boxes[i].y1, boxes[i].y2});
    i = end;
  }
  return bands;
}

}  // namespace

HRGN TransformRegionByMap(HRGN region, const TAffineMap& m) {
  if (region == nullptr) return nullptr;
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  const double det = m.M11 * m.M22 - m.M21 * m.M12;
  gdi::BandBuilder out;
  if (boxes.empty() || !std::isfinite(det) || det == 0 || !std::isfinite(m.Dx) ||
      !std::isfinite(m.Dy))
    return out.Finish();
  // The inverse: s = ((M22 (x - Dx) - M21 (y - Dy)) / det, (M11 (y - Dy) - M12 (x - Dx)) / det).
  const double ux = m.M22 / det, uy = -m.M12 / det;
  TRect box{};
  gdi::GetRgnBox(region, &box);
  // The result's rows: those whose centres the source's box reaches.
  double low = kFar, high = -kFar;
  for (const double x : {double(box.Left), double(box.Right)})
    for (const double y : {double(box.Top), double(box.Bottom)}) {
      const double v = m.M12 * x + m.M22 * y + m.Dy;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  if (!(low <= high)) return out.Finish();
  const std::int64_t firstRow = std::max<std::int64_t>(Whole(std::ceil(low - 0.5)), INT32_MIN),
                     lastRow = std::min<std::int64_t>(Whole(std::floor(high - 0.5)), INT32_MAX - 1);
  const std::vector<Band> bands = BandsOf(boxes);
  std::vector<Run> runs;
  for (std::int64_t y = firstRow; y <= lastRow; ++y) {
    const double cy = double(y) + 0.5 - m.Dy;
    const double ax = (m.M22 * (0.5 - m.Dx) - m.M21 * cy) / det,
                 ay = (m.M11 * cy - m.M12 * (0.5 - m.Dx)) / det;
    const Run row = Where(ax, ux, box.Left, box.Right).Meet(Where(ay, uy, box.Top, box.Bottom));
    if (row.Empty()) continue;
    // The source rows the line crosses within the box, and the bands holding them.
    const double y0 = ay + double(row.first) * uy, y1 = ay + double(row.last - 1) * uy;
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    auto band = std::partition_point(bands.begin(), bands.end(),
                                     [top](const Band& b) { return double(b.bottom) <= top; });
    runs.clear();
    for (; band != bands.end() && double(band->top) <= bottom; ++band) {
      const Run within = row.Meet(Where(ay, uy, band->top, band->bottom));
      if (within.Empty()) continue;
      const double x0 = ax + double(within.first) * ux, x1 = ax + double(within.last - 1) * ux;
      const double left = std::min(x0, x1), right = std::max(x0, x1);
      const std::span<const Box> rects = boxes.subspan(band->first, band->last - band->first);
      auto rect = std::partition_point(rects.begin(), rects.end(),
                                       [left](const Box& b) { return double(b.x2) <= left; });
      for (; rect != rects.end() && double(rect->x1) <= right; ++rect) {
        const Run run = within.Meet(Where(ax, ux, rect->x1, rect->x2));
        if (!run.Empty()) runs.push_back(run);
      }
    }
    if (runs.empty()) continue;
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    out.StartBand(std::int32_t(y), std::int32_t(y + 1));
    for (const Run& r : runs) {
      const auto from = std::int32_t(std::clamp<std::int64_t>(r.first, INT32_MIN, INT32_MAX)),
                 to = std::int32_t(std::clamp<std::int64_t>(r.last, INT32_MIN, INT32_MAX));
      out.Add(from, to);
    }
  }
  return out.Finish();
}

}  // namespace glintrail
