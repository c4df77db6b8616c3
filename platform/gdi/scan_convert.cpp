// Polygon scan conversion straight into region bands.
//
// Pixel (x, y) is inside when the point (x, y) is inside the polygon. An edge from (x0, y0) to
// (x1, y1) crosses the rows [min y, max y); on row y it crosses at the exact rational
// x(y) = xt + (y - yt) * dx / dy and covers the pixels x >= ceil(x(y)). Each edge keeps that
// quotient incrementally (integer part and remainder), so every crossing is exact and no row
// needs a division. Runs of rows whose edges are all vertical are handled as one band.
#include "platform/gdi/scan_convert_p.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/region.h"

namespace glintrail::gdi::detail {
namespace {

struct Edge {
  std::int32_t yTop = 0;
  std::int32_t yBottom = 0;  // first row not crossed
  int winding = 0;           // +1 for an edge running down, -1 running up
  std::int64_t xTop = 0;
  std::int64_t dy = 0;                       // > 0
  std::int64_t stepWhole = 0, stepRest = 0;  // floor(dx / dy) and dx mod dy
  std::int64_t whole = 0, rest = 0;          // (y - yTop) * dx = whole * dy + rest, 0 <= rest < dy

  bool Vertical() const { return stepWhole == 0 && stepRest == 0; }
  std::int32_t CrossingPixel() const {
    return static_cast<std::int32_t>(xTop + whole + (rest != 0 ? 1 : 0));
  }
  void NextRow() {
    whole += stepWhole;
    rest += stepRest;
    if (rest >= dy) {
      rest -= dy;
      ++whole;
    }
  }
};

Edge MakeEdge(TPoint from, TPoint to) {
  Edge e;
  e.winding = from.Y < to.Y ? 1 : -1;
  if (from.Y > to.Y) std::swap(from, to);
  e.yTop = from.Y;
  e.yBottom = to.Y;
  e.xTop = from.X;
  e.dy = std::int64_t(to.Y) - from.Y;
  const std::int64_t dx = std::int64_t(to.X) - from.X;
  e.stepWhole = dx / e.dy;
  e.stepRest = dx % e.dy;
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
    for (std::size_t i = 0; i + 1 < spans_.size(); i += 2)
      out_.push_back({spans_[i], top_, spans_[i + 1], bottom_});
    open_ = false;
  }

 private:
  std::vector<pixman_box32_t>& out_;
  bool open_ = false;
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

}  // namespace

void ScanConvertPolygons(const TPoint* points, const int* counts, int polygons, int fillMode,
                         std::vector<pixman_box32_t>& boxes) {
  std::vector<Edge> edges;
  std::vector<std::int32_t> events;
  const TPoint* polygon = points;
  for (int p = 0; p < polygons; ++p) {
    const int n = counts[p];
    if (n >= 3) {
      for (int i = 0; i < n; ++i) {
        const TPoint a = polygon[i], b = polygon[(i + 1) % n];
        if (a.Y == b.Y) continue;
        edges.push_back(MakeEdge(a, b));
        events.push_back(edges.back().yTop);
        events.push_back(edges.back().yBottom);
      }
    }
    polygon += n;
  }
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
    const bool allVertical =
        std::all_of(active.begin(), active.end(), [](const Edge& e) { return e.Vertical(); });
    for (std::int32_t row = y; row < yEnd; ++row) {
      crossings.clear();
      for (Edge& e : active)
        crossings.push_back({e.CrossingPixel(), e.winding});
      SpansOfRow(crossings, fillMode, spans);
      if (allVertical) {
        bands.AddRows(row, yEnd, spans);
        break;
      }
      bands.AddRows(row, row + 1, spans);
      for (Edge& e : active)
        e.NextRow();
    }
  }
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
