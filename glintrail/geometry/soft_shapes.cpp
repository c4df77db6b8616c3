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
#include <span>
#include <stdexcept>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

constexpr double kChordError = 1.0 / 1024;

struct PointF {
  double x, y;
};

// The clip in area coordinates, a pixel wider all round so that no rounding puts a stretch of
// curve on the wrong side of it.
struct Window {
  double left, top, right, bottom;
  explicit Window(const TRect& clip)
      : left(double(clip.Left) - 1),
        top(double(clip.Top) - 1),
        right(double(clip.Right) + 1),
        bottom(double(clip.Bottom) + 1) {}
  // Whether the box of the two points lies wholly outside.
  bool Misses(PointF a, PointF b) const {
    return std::max(a.x, b.x) < left || std::min(a.x, b.x) > right || std::max(a.y, b.y) < top ||
           std::min(a.y, b.y) > bottom;
  }
};

// How many chords a quarter of a curve of this radius takes (the chord's sagitta on a circle of
// the ellipse's larger radius, which bounds it on the ellipse, its affine image).
std::int64_t QuarterSegments(double radius) {
  if (!(radius > kChordError)) return 1;
  const double step = 2 * std::acos(1 - kChordError / radius);
  return std::max<std::int64_t>(1, std::int64_t(std::ceil(std::numbers::pi / 2 / step)));
}

// A quarter ellipse around (cx, cy) with radii (rx, ry), from angle `from` (a multiple of a
// right angle, y down), the start point left out. Within a quarter both coordinates run one way,
// so a stretch of the curve lies in the box of its ends: a stretch whose box misses the window
// is taken as one chord, which changes nothing inside it (the loop the chord makes with the
// curve winds round no point there). So a huge curve costs the chords the clip sees, and every
// chord that counts keeps within kChordError of the curve, whatever the radius.
void AddQuarter(std::vector<PointF>& out, double cx, double cy, double rx, double ry, int from,
                const Window& window) {
  const std::int64_t n = QuarterSegments(std::max(rx, ry));
  const auto at = [&](std::int64_t k) {
    const double a = (from + double(k) / double(n)) * std::numbers::pi / 2;
    return PointF{cx + rx * std::cos(a), cy + ry * std::sin(a)};
  };
  struct Stretch {
    std::int64_t i, j;
    PointF a, b;
  };
  std::vector<Stretch> todo{{0, n, at(0), at(n)}};
  while (!todo.empty()) {
    const Stretch s = todo.back();
    todo.pop_back();
    if (s.j - s.i == 1 || window.Misses(s.a, s.b)) {
      out.push_back(s.b);
      continue;
    }
    const std::int64_t m = s.i + (s.j - s.i) / 2;
    const PointF pm = at(m);
    todo.push_back({m, s.j, pm, s.b});  // the second half after the first
    todo.push_back({s.i, m, s.a, pm});
  }
}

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

// The polygon's area in each pixel, a band of rows at a time: each edge is followed down from
// row to row as the bands pass it, so that only one band's cells are held at once (they stay in
// cache, and a large shape allocates no more than a small one).
//
// The running sum of the cells is the winding number integrated over the pixel, which is the
// area inside wherever the winding is 0 or 1 (or 0 or -1) within a pixel. A polygon that may
// cross itself or wind twice (a lasso) is resolved row by row first: the row is cut where edges
// begin, end or cross, within each piece the edges keep their order, and only those where the
// winding turns from 0 to another value or back are summed, each once, so that every pixel gets
// its area of nonzero winding.
class Accumulator {
 public:
  // The polygon in area coordinates; nothing outside the clip is kept.
  Accumulator(const std::vector<PointF>& polygon, const TRect& clip, bool overlapping)
      : clip_(clip), width_(clip.Right - clip.Left), overlapping_(overlapping) {
    edges_.reserve(polygon.size());
    for (std::size_t i = 0; i < polygon.size(); ++i)
      AddEdge(polygon[i], polygon[(i + 1) % polygon.size()]);
    // Edges enter by their first row, those of one row in the polygon's order (a sort of the
    // edges, not a count of the rows: a tall clip costs nothing before its size is known good).
    byRow_.resize(edges_.size());
    for (std::size_t k = 0; k < edges_.size(); ++k)
      byRow_[k] = std::uint32_t(k);
    std::stable_sort(byRow_.begin(), byRow_.end(), [this](std::uint32_t p, std::uint32_t q) {
      return edges_[p].row < edges_[q].row;
    });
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
    pieces_.clear();
    for (const std::uint32_t k : active_) {
      EdgeState& e = edges_[k];
      // Held in locals while the row loop runs: the cells it adds cannot touch them.
      std::int64_t row = e.row;
      double x = e.x;
      const double top = e.top, bottom = e.bottom, dxdy = e.dxdy, dir = e.dir;
      for (; double(row) < bottom && row < end; ++row) {
        const double y0 = std::max(double(row), top), y1 = std::min(double(row + 1), bottom);
        const double xNext = x + (y1 - y0) * dxdy;
        const auto r = std::int32_t(row - clip_.Top);
        if (overlapping_)
          pieces_.push_back({r, y0, y1, x, dxdy, dir});
        else
          Span(r, x, xNext, (y1 - y0) * dir);
        x = xNext;
      }
      e.row = row;
      e.x = x;
    }
    std::erase_if(active_,
                  [this](std::uint32_t k) { return !(double(edges_[k].row) < edges_[k].bottom); });
    if (overlapping_) ResolveBand(top, count);
    SortCells(top, count);
  }

  // An edge's stretch within one row: from y0 (at x) to y1.
  struct Piece {
    std::int32_t row;
    double y0, y1, x, dxdy, dir;
    double At(double y) const { return x + (y - y0) * dxdy; }
  };
  // A piece's place across a stretch of rows [ya, yb] it spans.
  struct Across {
    double xa, xb, dir;
  };

  // The band's pieces, row by row, resolved into the edges of nonzero winding.
  void ResolveBand(std::int32_t top, std::int32_t count) {
    sortedPieces_.resize(pieces_.size());
    CountingSort(
        pieces_.size(), std::size_t(count),
        [&](std::size_t i) { return std::size_t(pieces_[i].row - top); },
        [&](std::size_t i, std::size_t slot) { sortedPieces_[slot] = pieces_[i]; }, ends_);
    std::size_t begin = 0;
    for (std::size_t r = 0; r < std::size_t(count); ++r) {
      const std::span<const Piece> row(sortedPieces_.data() + begin, ends_[r] - begin);
      begin = ends_[r];
      if (!row.empty()) ResolveRow(top + std::int32_t(r), row);
    }
  }

  // One row: cut where its pieces begin or end, then where two of them cross.
  void ResolveRow(std::int32_t row, std::span<const Piece> pieces) {
    ys_.clear();
    for (const Piece& p : pieces) {
      ys_.push_back(p.y0);
      ys_.push_back(p.y1);
    }
    std::sort(ys_.begin(), ys_.end());
    ys_.erase(std::unique(ys_.begin(), ys_.end()), ys_.end());
    for (std::size_t k = 0; k + 1 < ys_.size(); ++k) {
      const double ya = ys_[k], yb = ys_[k + 1];
      live_.clear();
      for (const Piece& p : pieces)
        if (p.y0 <= ya && p.y1 >= yb) live_.push_back(&p);
      if (live_.empty()) continue;
      // Ordered along the top, an insertion sort along the bottom swaps exactly the pairs that
      // cross between: each crossing cuts the stretch.
      std::sort(live_.begin(), live_.end(), [ya, yb](const Piece* p, const Piece* q) {
        const double pa = p->At(ya), qa = q->At(ya);
        return pa != qa ? pa < qa : p->At(yb) < q->At(yb);
      });
      cuts_.assign({ya, yb});
      order_.assign(live_.begin(), live_.end());
      for (std::size_t i = 1; i < order_.size(); ++i)
        for (std::size_t j = i; j > 0 && order_[j - 1]->At(yb) > order_[j]->At(yb); --j) {
          const Piece &p = *order_[j - 1], &q = *order_[j];
          const double before = p.At(ya) - q.At(ya), after = p.At(yb) - q.At(yb);
          const double y = ya + (yb - ya) * (before / (before - after));
          if (y > ya && y < yb) cuts_.push_back(y);
          std::swap(order_[j - 1], order_[j]);
        }
      std::sort(cuts_.begin(), cuts_.end());
      cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
      for (std::size_t c = 0; c + 1 < cuts_.size(); ++c)
        EmitBoundary(row, cuts_[c], cuts_[c + 1]);
    }
  }

  // Between ya and yb no two live pieces cross: in their order along the middle, those where
  // the winding leaves or reaches 0 are summed, entering as +1 and leaving as -1.
  void EmitBoundary(std::int32_t row, double ya, double yb) {
    across_.clear();
    for (const Piece* p : live_)
      across_.push_back({p->At(ya), p->At(yb), p->dir});
    std::sort(across_.begin(), across_.end(),
              [](const Across& a, const Across& b) { return a.xa + a.xb < b.xa + b.xb; });
    double winding = 0;
    for (const Across& a : across_) {
      const double before = winding;
      winding += a.dir;
      if ((before == 0) != (winding == 0))
        Span(row, a.xa, a.xb, (yb - ya) * (winding != 0 ? 1 : -1));
    }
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
  std::vector<EdgeState> edges_;              // in the polygon's order
  std::vector<std::uint32_t> byRow_;          // the edges by their first row
  std::size_t entered_ = 0;                   // byRow_ before it have reached a band
  std::vector<std::uint32_t> active_;         // edges reaching the band, in the order they entered
  std::vector<Cell> cells_, sorted_;          // the band's cells, and room to sort them
  std::vector<std::size_t> ends_;             // the counting sorts' room
  bool overlapping_;                          // resolve each row's winding first
  std::vector<Piece> pieces_, sortedPieces_;  // the band's edge pieces, then by row
  std::vector<double> ys_, cuts_;             // a row's stretches, and one's cuts
  std::vector<const Piece*> live_, order_;    // the pieces across a stretch
  std::vector<Across> across_;
};

// The pixels a shape within [l, r] x [t, b] (area coordinates) can touch inside the clip, met
// in doubles so that a shape anywhere in 32 bits keeps its place; refused, before any work, when
// that is more than a coverage holds.
TRect TouchedBox(double l, double t, double r, double b, const TRect& clip) {
  const double left = std::max(std::floor(l), double(clip.Left)),
               top = std::max(std::floor(t), double(clip.Top)),
               right = std::min(std::ceil(r), double(clip.Right)),
               bottom = std::min(std::ceil(b), double(clip.Bottom));
  if (!(left < right && top < bottom)) return {};
  const TRect box{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
  if (!TCoverage::Holds(std::int64_t(box.Right) - box.Left, std::int64_t(box.Bottom) - box.Top))
    throw std::length_error("a coverage of more than 2^31 pixels, or a side beyond 32 bits");
  return box;
}

// The polygon's coverage within the clip, cut to the polygon's own box.
TCoverage Rasterise(const std::vector<PointF>& polygon, const TRect& clip, bool overlapping) {
  if (polygon.size() < 3) return {};
  double l = polygon[0].x, t = polygon[0].y, r = l, b = t;
  for (const PointF& p : polygon) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  const TRect box = TouchedBox(l, t, r, b, clip);
  if (detail::IsEmpty(box)) return {};
  return Accumulator(polygon, box, overlapping).Finish();
}

}  // namespace

TCoverage PolygonCoverage(std::span<const TPoint> points, const TRect& clip) {
  std::vector<PointF> polygon;
  polygon.reserve(points.size());
  for (const TPoint& p : points)
    polygon.push_back({p.X + 0.5, p.Y + 0.5});
  return Rasterise(polygon, clip, true);
}

TCoverage ShapeCoverage(TSelectionShapeType shape, TPoint p1, TPoint p2, long double roundFactor,
                        const TRect& clip) {
  TRect box{std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::max(p1.X, p2.X), std::max(p1.Y, p2.Y)};
  std::int32_t cornerW = 0, cornerH = 0;
  switch (shape) {
    case ssEllipse:
      break;
    case ssCircle:
      box = detail::Normalized(CalculateCircleRgnBox(p1, p2));
      break;
    case ssRoundRect:
      cornerW = CornerSize(roundFactor, p1.X, p2.X);
      cornerH = CornerSize(roundFactor, p1.Y, p2.Y);
      break;
    case ssRoundSquare:
      box = detail::Normalized(CalculateSquareRgnBox(p1, p2));  // up or left: the same box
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
  if (detail::IsEmpty(TouchedBox(l, t, r, b, clip))) return {};  // nothing to build
  const Window window(clip);
  std::vector<PointF> polygon;
  if (rx <= 0 || ry <= 0) {  // no rounding: the rectangle of the path
    polygon = {{r, t}, {l, t}, {l, b}, {r, b}};
  } else {
    // Corners clockwise on the screen from the right: each quarter around its centre.
    polygon.push_back({r, b - ry});
    AddQuarter(polygon, r - rx, b - ry, rx, ry, 0, window);
    polygon.push_back({l + rx, b});
    AddQuarter(polygon, l + rx, b - ry, rx, ry, 1, window);
    polygon.push_back({l, t + ry});
    AddQuarter(polygon, l + rx, t + ry, rx, ry, 2, window);
    polygon.push_back({r - rx, t});
    AddQuarter(polygon, r - rx, t + ry, rx, ry, 3, window);
  }
  return Rasterise(polygon, clip, false);
}

}  // namespace glintrail
