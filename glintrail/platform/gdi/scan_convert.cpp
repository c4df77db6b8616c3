// Polygon scan conversion straight into region bands.
//
// Pixel (x, y) is inside when the point (x, y) is inside the polygon. An edge from (x0, y0) to
// (x1, y1) crosses the rows [min y, max y); on row y it crosses at the exact rational
// x(y) = xt + (y - yt) * dx / dy and covers the pixels x >= ceil(x(y)). Each edge keeps that
// quotient incrementally (integer part and remainder), so every crossing is exact and no row
// needs a division; between two rows where some crossing pixel changes, the spans stay the
// same, so those rows are one band and are skipped over with one division per edge.
#include "glintrail/platform/gdi/scan_convert_p.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "glintrail/platform/gdi/region.h"

namespace glintrail::gdi::detail {
namespace {

__extension__ using Int128 = __int128;  // rows times widths of up to 2^32 each

struct Edge {
  std::int32_t yTop = 0;
  std::int32_t yBottom = 0;  // first row not crossed
  int winding = 0;           // +1 for an edge running down, -1 running up
  std::int64_t xTop = 0;
  std::int64_t dx = 0, dy = 0;               // dy > 0
  std::int64_t stepWhole = 0, stepRest = 0;  // floor(dx / dy) and dx mod dy
  std::int64_t row = 0;                      // the row whole and rest are for
  std::int64_t whole = 0, rest = 0;  // (row - yTop) * dx = whole * dy + rest, 0 <= rest < dy

  std::int32_t CrossingPixel() const {
    return static_cast<std::int32_t>(xTop + whole + (rest != 0 ? 1 : 0));
  }
  void NextRow() {
    ++row;
    whole += stepWhole;
    rest += stepRest;
    if (rest >= dy) {
      rest -= dy;
      ++whole;
    }
  }
  void AdvanceTo(std::int64_t target) {
    if (target == row) return;
    if (target == row + 1) return NextRow();
    const Int128 moved = Int128(target - row) * stepRest + rest;
    whole += (target - row) * stepWhole + std::int64_t(moved / dy);
    rest = std::int64_t(moved % dy);
    row = target;
  }
  // How many rows on the crossing pixel first differs from this row's (the edge's x is the
  // ceiling of a linear function of the row).
  std::int64_t RowsUntilChange() const {
    if (dx > 0) return (rest != 0 ? dy - rest : 0) / dx + 1;
    if (dx < 0) {
      const std::int64_t need = rest != 0 ? rest : dy;
      return (need + (-dx) - 1) / (-dx);
    }
    return INT64_MAX;
  }
};

Edge MakeEdge(TPoint from, TPoint to) {
  Edge e;
  e.winding = from.Y < to.Y ? 1 : -1;
  if (from.Y > to.Y) std::swap(from, to);
  e.yTop = from.Y;
  e.yBottom = to.Y;
  e.row = from.Y;
  e.xTop = from.X;
  e.dy = std::int64_t(to.Y) - from.Y;
  e.dx = std::int64_t(to.X) - from.X;
  e.stepWhole = e.dx / e.dy;
  e.stepRest = e.dx % e.dy;
  if (e.stepRest < 0) {  // floor division
    e.stepRest += e.dy;
    --e.stepWhole;
  }
  return e;
}

struct Crossing {
  std::int32_t x;
  int winding;
};

// Collects rows of spans and emits them as coalesced bands.
class BandBuilder {
 public:
  explicit BandBuilder(std::vector<pixman_box32_t>& out) : out_(out) {}
  ~BandBuilder() { Flush(); }

  // Rows [top, bottom) all have `spans` (pairs of x1, x2).
  void AddRows(std::int32_t top, std::int32_t bottom, const std::vector<std::int32_t>& spans) {
    if (spans.empty()) {
      Flush();
      return;
    }
    if (open_ && top == bottom_ && spans == spans_) {
      bottom_ = bottom;
      return;
    }
    Flush();
    open_ = true;
    top_ = top;
    bottom_ = bottom;
    spans_ = spans;
  }

  void Flush() {
    if (!open_) return;
    open_ = false;
    if (out_.size() + spans_.size() / 2 > kMaxScanBoxes) {
      failed_ = true;
      return;
    }
    for (std::size_t i = 0; i + 1 < spans_.size(); i += 2)
      out_.push_back({spans_[i], top_, spans_[i + 1], bottom_});
  }
  // The result outgrew kMaxScanBoxes.
  bool Failed() const { return failed_; }

 private:
  std::vector<pixman_box32_t>& out_;
  bool open_ = false, failed_ = false;
  std::int32_t top_ = 0, bottom_ = 0;
  std::vector<std::int32_t> spans_;
};

// The spans of one row from its crossings (sorted here).
void SpansOfRow(std::vector<Crossing>& crossings, int fillMode, std::vector<std::int32_t>& spans) {
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
  spans.clear();
  int winding = 0;
  bool inside = false;
  std::size_t i = 0;
  while (i < crossings.size()) {
    const std::int32_t x = crossings[i].x;
    for (; i < crossings.size() && crossings[i].x == x; ++i)
      winding += crossings[i].winding;
    const bool nowInside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
    if (nowInside != inside) spans.push_back(x);
    inside = nowInside;
  }
}

// Calls f(a, b) for every edge of the polygons that crosses a row (a polygon needs three points).
template <class F>
void ForEachEdge(const TPoint* points, const int* counts, int polygons, F&& f) {
  const TPoint* polygon = points;
  for (int p = 0; p < polygons; ++p) {
    const int n = counts[p];
    if (n >= 3)
      for (int i = 0; i < n; ++i) {
        const TPoint a = polygon[i], b = polygon[(i + 1) % n];
        if (a.Y != b.Y) f(a, b);
      }
    polygon += n;
  }
}

}  // namespace

bool ScanConvertPolygons(const TPoint* points, const int* counts, int polygons, int fillMode,
                         std::vector<pixman_box32_t>& boxes, const TRect* rows) {
  const std::int64_t firstRow = rows != nullptr ? rows->Top : INT64_MIN;
  const std::int64_t lastRow = rows != nullptr ? rows->Bottom : INT64_MAX;
  // Each band starts where some edge's crossing pixel changes, and an edge's changes are at most
  // its rows and its width: a polygon that could need more boxes than allowed is refused from
  // its points alone, before any edge is built or sorted.
  std::uint64_t changes = 0;
  ForEachEdge(points, counts, polygons, [&](TPoint a, TPoint b) {
    const std::int64_t visible = std::min<std::int64_t>(std::max(a.Y, b.Y), lastRow) -
                                 std::max<std::int64_t>(std::min(a.Y, b.Y), firstRow);
    const std::int64_t width = std::abs(std::int64_t(b.X) - a.X);
    if (visible > 0) changes += std::uint64_t(std::min(visible, width + 1));
  });
  if (changes > kMaxScanBoxes) return false;

  // Only the edges that cross a row asked for are built: a huge figure seen through a few rows
  // costs what crosses them.
  std::vector<Edge> edges;
  std::vector<std::int32_t> events;
  ForEachEdge(points, counts, polygons, [&](TPoint a, TPoint b) {
    if (std::max(a.Y, b.Y) <= firstRow || std::min(a.Y, b.Y) >= lastRow) return;
    edges.push_back(MakeEdge(a, b));
    events.push_back(edges.back().yTop);
    events.push_back(edges.back().yBottom);
  });
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());

  BandBuilder bands(boxes);
  std::vector<Edge> active;
  std::vector<Crossing> crossings;
  std::vector<std::int32_t> spans;
  std::size_t nextEdge = 0;
  for (std::size_t k = 0; k + 1 < events.size(); ++k) {
    const std::int32_t y = events[k], yEnd = events[k + 1];
    std::erase_if(active, [y](const Edge& e) { return e.yBottom <= y; });
    for (; nextEdge < edges.size() && edges[nextEdge].yTop <= y; ++nextEdge)
      active.push_back(edges[nextEdge]);
    const std::int64_t end = std::min<std::int64_t>(yEnd, lastRow);
    // Rows between two changes of any crossing pixel share their spans: one band each.
    for (std::int64_t row = std::max<std::int64_t>(y, firstRow); row < end;) {
      crossings.clear();
      std::int64_t next = end;
      for (Edge& e : active) {
        e.AdvanceTo(row);
        crossings.push_back({e.CrossingPixel(), e.winding});
        next = std::min(next, row + std::min(e.RowsUntilChange(), end - row));
      }
      SpansOfRow(crossings, fillMode, spans);
      bands.AddRows(std::int32_t(row), std::int32_t(next), spans);
      if (bands.Failed()) return false;
      row = next;
    }
  }
  bands.Flush();
  return !bands.Failed();
}

bool AssignBoxes(pixman_region32_t* region, std::vector<pixman_box32_t>& boxes) {
  pixman_region32_t fresh;
  if (!pixman_region32_init_rects(&fresh, boxes.data(), static_cast<int>(boxes.size()))) {
    pixman_region32_fini(&fresh);
    return false;
  }
  pixman_region32_fini(region);
  *region = fresh;
  return true;
}

}  // namespace glintrail::gdi::detail
