// Antialiased shapes: each pixel's area inside the ideal shape.
//
// Pixel (x, y) of a region is the one whose top-left corner, the path point (x, y), lies inside
// the shape; its area is the unit square centred there. The shapes are made in those area
// coordinates (path coordinates plus one half) as polygons fine enough that no chord strays a
// thousandth of a pixel from the curve, and the polygons' exact area in every pixel is summed
// edge by edge into an accumulation buffer (each edge adds, to the cells it crosses, the signed
// area to its right within the row), whose running sum along a row is the winding number
// integrated over the pixel. This file is built without contracting multiplications and
// additions, so that the sums are the same on every machine.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

constexpr double kChordError = 1.0 / 1024;
constexpr int kMostSegments = 1 << 20;

struct PointF {
  double x, y;
};

// How many chords a quarter of a curve of this radius takes.
int QuarterSegments(double radius) {
  if (!(radius > kChordError)) return 1;
  const double step = 2 * std::acos(1 - kChordError / radius);
  return std::clamp(int(std::ceil(std::numbers::pi / 2 / step)), 1, kMostSegments / 4);
}

// A quarter ellipse around (cx, cy) with radii (rx, ry), from angle `from` (a multiple of a
// right angle, y down), the start point left out.
void AddQuarter(std::vector<PointF>& out, double cx, double cy, double rx, double ry, int from) {
  const int n = QuarterSegments(std::max(rx, ry));
  for (int k = 1; k <= n; ++k) {
    const double a = (from + double(k) / n) * std::numbers::pi / 2;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

// The polygon's area in each pixel, a band of rows at a time: each edge is followed down from
// row to row as the bands pass it, so that only one band's cells are held at once (they stay in
// cache, and a large shape allocates no more than a small one).
// A stable counting sort of n items by a key in [0, keys): place(i, slot) puts item i at its
// slot in the sorted order. Afterwards ends[k] is where the items of key k end.
template <class Key, class Place>
void CountingSort(std::size_t n, std::size_t keys, Key&& key, Place&& place,
                  std::vector<std::size_t>& ends) {
  ends.assign(keys + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    ++ends[key(i) + 1];
  for (std::size_t k = 1; k < ends.size(); ++k)
    ends[k] += ends[k - 1];
  for (std::size_t i = 0; i < n; ++i)
    place(i, ends[key(i)]++);
}

class Accumulator {
 public:
  // The polygon in area coordinates; nothing outside the clip is kept.
  Accumulator(const std::vector<PointF>& polygon, const TRect& clip)
      : clip_(clip), width_(clip.Right - clip.Left) {
    edges_.reserve(polygon.size());
    for (std::size_t i = 0; i < polygon.size(); ++i)
      AddEdge(polygon[i], polygon[(i + 1) % polygon.size()]);
    // Edges enter by their first row (there are as many rows as the clip has), those of one
    // row in the polygon's order.
    byRow_.resize(edges_.size());
    CountingSort(
        edges_.size(), std::size_t(clip.Bottom - clip.Top),
        [&](std::size_t k) { return std::size_t(edges_[k].row - clip.Top); },
        [&](std::size_t k, std::size_t slot) { byRow_[slot] = std::uint32_t(k); }, ends_);
  }

  // The running sums, nonzero winding, into a coverage of the clip. Only the cells edges cross
  // hold anything: between them a row's sum, and so its value, stays the same.
  TCoverage Finish() {
    const auto level = [](double sum) {
      return std::uint8_t(std::lround(std::min(std::fabs(sum), 1.0) * 255));
    };
    return TCoverage::FromRows(clip_, [&](std::int32_t top, std::int32_t count,
                                          std::uint8_t* band) {
      Band(top, count);
      std::size_t i = 0;
      for (std::int32_t r = 0; r < count; ++r) {
        std::uint8_t* out = band + std::size_t(r) * std::size_t(width_);
        const std::int32_t row = top + r;
        const std::int32_t first =
            i < cells_.size() && cells_[i].row == row ? std::min(cells_[i].x, width_) : width_;
        std::memset(out, 0, std::size_t(first));
        double sum = 0;
        while (i < cells_.size() && cells_[i].row == row) {
          const std::int32_t x = cells_[i].x;
          for (; i < cells_.size() && cells_[i].row == row && cells_[i].x == x; ++i)
            sum += cells_[i].value;
          if (x >= width_) continue;
          const std::int32_t next =
              i < cells_.size() && cells_[i].row == row ? std::min(cells_[i].x, width_) : width_;
          std::memset(out + x, level(sum), std::size_t(next - x));
        }
      }
    });
  }

 private:
  struct Cell {
    std::int32_t row, x;
    double value;
  };
  // An edge from top to bottom (area coordinates, cut to the clip's rows), followed row by row:
  // `row` is the next row it reaches and x where it enters it.
  struct EdgeState {
    std::int64_t row;
    double top, bottom, x, dxdy, dir;
  };

  void AddEdge(PointF p, PointF q) {
    if (p.y == q.y) return;
    const double dir = p.y < q.y ? 1.0 : -1.0;
    if (p.y > q.y) std::swap(p, q);
    const double dxdy = (q.x - p.x) / (q.y - p.y);
    // Rows above and below the clip change nothing inside it.
    const double top = std::max(p.y, double(clip_.Top)),
                 bottom = std::min(q.y, double(clip_.Bottom));
    if (top >= bottom) return;
    edges_.push_back(
        {std::int64_t(std::floor(top)), top, bottom, p.x + (top - p.y) * dxdy, dxdy, dir});
  }

  // The cells of the clip's rows [top, top + count) (counted from its top), sorted by row, then
  // by column; the cells of one place in the order their edges entered, so that their sum is
  // the same every time.
  void Band(std::int32_t top, std::int32_t count) {
    const std::int64_t end = std::int64_t(clip_.Top) + top + count;
    while (entered_ < byRow_.size() && edges_[byRow_[entered_]].row < end)
      active_.push_back(byRow_[entered_++]);
    cells_.clear();
    for (const std::uint32_t k : active_) {
      EdgeState& e = edges_[k];
      // Held in locals while the row loop runs: the cells it adds cannot touch them.
      std::int64_t row = e.row;
      double x = e.x;
      const double top = e.top, bottom = e.bottom, dxdy = e.dxdy, dir = e.dir;
      for (; double(row) < bottom && row < end; ++row) {
        const double y0 = std::max(double(row), top), y1 = std::min(double(row + 1), bottom);
        const double xNext = x + (y1 - y0) * dxdy;
        Span(std::int32_t(row - clip_.Top), x, xNext, (y1 - y0) * dir);
        x = xNext;
      }
      e.row = row;
      e.x = x;
    }
    std::erase_if(active_,
                  [this](std::uint32_t k) { return !(double(edges_[k].row) < edges_[k].bottom); });
    SortCells(top, count);
  }

  // By row (counting: a band has few rows), then each row's cells by column, stably.
  void SortCells(std::int32_t top, std::int32_t count) {
    sorted_.resize(cells_.size());
    CountingSort(
        cells_.size(), std::size_t(count),
        [&](std::size_t i) { return std::size_t(cells_[i].row - top); },
        [&](std::size_t i, std::size_t slot) { sorted_[slot] = cells_[i]; }, ends_);
    for (std::size_t r = 0; r < std::size_t(count); ++r)
      std::stable_sort(sorted_.begin() + std::ptrdiff_t(r == 0 ? 0 : ends_[r - 1]),
                       sorted_.begin() + std::ptrdiff_t(ends_[r]),
                       [](const Cell& a, const Cell& b) { return a.x < b.x; });
    std::swap(cells_, sorted_);
  }

  // An edge's stretch within one row, from x0 to x1 (area coordinates), of height d (signed by
  // its direction), cut where it leaves the clip: left of it the edge winds every pixel of the
  // row (all of its height goes to the running sum from the first cell), right of it nothing.
  void Span(std::int32_t row, double x0, double x1, double d) {
    const double left = clip_.Left, right = clip_.Right;
    const auto between = [x0, x1](double c) {
      return std::min(x0, x1) < c && c < std::max(x0, x1);
    };
    double cuts[4];
    int n = 0;
    cuts[n++] = x0;
    for (const double c : x0 <= x1 ? std::array{left, right} : std::array{right, left})
      if (between(c)) cuts[n++] = c;
    cuts[n] = x1;
    for (int i = 0; i < n; ++i) {
      const double a = cuts[i], b = cuts[i + 1];
      const double h = x1 == x0 ? d : d * (b - a) / (x1 - x0);
      if (std::max(a, b) <= left) {
        Add(row, 0, h);
      } else if (std::min(a, b) < right) {
        Inside(row, a - left, b - left, h);
      }
    }
  }

  // A stretch within the clip, in cell coordinates: each cell it crosses gets the part of d to
  // the right of the edge within it; what lies right of the cell is carried by the running sum.
  void Inside(std::int32_t row, double x0, double x1, double d) {
    if (x0 > x1) std::swap(x0, x1);
    const double floor0 = std::floor(x0);
    const auto i0 = std::int32_t(floor0);
    const double ceil1 = std::max(std::ceil(x1), floor0 + 1);
    const auto i1 = std::int32_t(ceil1);  // one past the last cell crossed
    if (i1 == i0 + 1) {                   // within one cell: the area right of the edge's middle
      const double mid = 0.5 * (x0 + x1) - floor0;
      Add(row, i0, d * (1 - mid));
      Add(row, i0 + 1, d * mid);
      return;
    }
    // Across cells: the edge's area grows linearly between x0 and x1.
    const double s = 1 / (x1 - x0);
    const double f0 = x0 - floor0;
    const double a0 = 0.5 * s * (1 - f0) * (1 - f0);
    const double f1 = x1 - ceil1 + 1;
    const double am = 0.5 * s * f1 * f1;
    Add(row, i0, d * a0);
    if (i1 == i0 + 2) {
      Add(row, i0 + 1, d * (1 - a0 - am));
    } else {
      const double a1 = s * (1.5 - f0);
      Add(row, i0 + 1, d * (a1 - a0));
      for (std::int32_t i = i0 + 2; i < i1 - 1; ++i)
        Add(row, i, d * s);
      const double a2 = a1 + (i1 - i0 - 3) * s;
      Add(row, i1 - 1, d * (1 - a2 - am));
    }
    Add(row, i1, d * am);
  }

  void Add(std::int32_t row, std::int32_t x, double v) {
    if (x <= width_ && v != 0) cells_.push_back({row, x, v});
  }

  TRect clip_;
  std::int32_t width_;
  std::vector<EdgeState> edges_;       // in the polygon's order
  std::vector<std::uint32_t> byRow_;   // the edges by their first row
  std::size_t entered_ = 0;            // byRow_ before it have reached a band
  std::vector<std::uint32_t> active_;  // edges reaching the band, in the order they entered
  std::vector<Cell> cells_, sorted_;   // the band's cells, and room to sort them
  std::vector<std::size_t> ends_;      // the counting sorts' room
};

// The polygon's coverage within the clip, cut to the polygon's own box.
TCoverage Rasterise(const std::vector<PointF>& polygon, const TRect& clip) {
  if (polygon.size() < 3) return {};
  double l = polygon[0].x, t = polygon[0].y, r = l, b = t;
  for (const PointF& p : polygon) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  const auto at = [](double v) {
    return std::int32_t(std::clamp(v, double(INT32_MIN / 2), double(INT32_MAX / 2)));
  };
  const TRect box = detail::Intersection(
      {at(std::floor(l)), at(std::floor(t)), at(std::ceil(r)), at(std::ceil(b))}, clip);
  if (box.Left >= box.Right) return {};
  return Accumulator(polygon, box).Finish();
}

}  // namespace

TCoverage PolygonCoverage(std::span<const TPoint> points, const TRect& clip) {
  std::vector<PointF> polygon;
  polygon.reserve(points.size());
  for (const TPoint& p : points)
    polygon.push_back({p.X + 0.5, p.Y + 0.5});
  return Rasterise(polygon, clip);
}

TCoverage ShapeCoverage(TSelectionShapeType shape, TPoint p1, TPoint p2, long double roundFactor,
                        const TRect& clip) {
  TRect box{std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::max(p1.X, p2.X), std::max(p1.Y, p2.Y)};
  std::int32_t cornerW = 0, cornerH = 0;
  switch (shape) {
    case ssEllipse:
      break;
    case ssCircle:
      box = CalculateCircleRgnBox(p1, p2);
      break;
    case ssRoundRect:
      cornerW = CornerSize(roundFactor, p1.X, p2.X);
      cornerH = CornerSize(roundFactor, p1.Y, p2.Y);
      break;
    case ssRoundSquare:
      box = CalculateSquareRgnBox(p1, p2);
      cornerW = CornerSize(roundFactor, box.Left, box.Right);
      cornerH = CornerSize(roundFactor, box.Top, box.Bottom);
      break;
    default: {  // rectangles and squares have no curve: their pixels are whole
      TPoint a = p1, b = p2;
      gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
      gdi::BeginPath(dc.get());
      DrawGeometricShape(dc.get(), shape, a, b, roundFactor);
      gdi::EndPath(dc.get());
      const gdi::UniqueRgn region(gdi::PathToRegion(dc.get()));
      TRect regionBox{};
      gdi::GetRgnBox(region.get(), &regionBox);
      return TCoverage::FromRegion(region.get(), detail::Intersection(regionBox, clip));
    }
  }
  if (box.Left == box.Right || box.Top == box.Bottom) return {};
  // The path's box is the shape's less its last column and row; in area coordinates its
  // corners are pixel centres.
  const double l = box.Left + 0.5, t = box.Top + 0.5, r = box.Right - 0.5, b = box.Bottom - 0.5;
  const bool ellipse = shape == ssEllipse || shape == ssCircle;
  const double rx = ellipse ? (r - l) / 2 : std::min(std::fabs(double(cornerW)), r - l) / 2;
  const double ry = ellipse ? (b - t) / 2 : std::min(std::fabs(double(cornerH)), b - t) / 2;
  std::vector<PointF> polygon;
  if (rx <= 0 || ry <= 0) {  // no rounding: the rectangle of the path
    polygon = {{r, t}, {l, t}, {l, b}, {r, b}};
  } else {
    // Corners clockwise on the screen from the right: each quarter around its centre.
    polygon.push_back({r, b - ry});
    AddQuarter(polygon, r - rx, b - ry, rx, ry, 0);
    polygon.push_back({l + rx, b});
    AddQuarter(polygon, l + rx, b - ry, rx, ry, 1);
    polygon.push_back({l, t + ry});
    AddQuarter(polygon, l + rx, t + ry, rx, ry, 2);
    polygon.push_back({r - rx, t});
    AddQuarter(polygon, r - rx, t + ry, rx, ry, 3);
  }
  return Rasterise(polygon, clip);
}

}  // namespace glintrail
