// Carrying a region by an affine map, a row of the result at a time.
//
// Along row Y of the result the centres (X + 1/2, Y + 1/2) map back onto a line of the source,
// s(X) = a + X u. Each condition lo <= s(X) < hi on one coordinate holds for a run of whole X,
// found by one division: the row's runs are those of the source's bands the line crosses, cut by
// each rectangle it meets there. That is the rule, and the way for maps that keep rows; a turn
// crosses many bands a row, and goes by the crossings of the carried outline instead.
#include "glintrail/geometry/transform.h"

#include "glintrail/geometry/affine_p.h"
#include "glintrail/geometry/huge_pages_p.h"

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
  return std::isnan(v) ? 0 : std::int64_t(std::clamp(v, -kFar, kFar));
}

// ceil(v - 1/2), and whether v - 1/2 is whole, by truncation: the carried points lie well
// inside 64 bits, and these run for every side and crossing, where floor and ceil cost more
// than the rest of the work.
// Never given NaN: the scan's values are carried points and crossings of finite edges.
std::int64_t RowAtOrAfter(double v) {
  const double w = v - 0.5;
  const auto t = std::int64_t(std::clamp(w, -kFar, kFar));
  return double(t) < w ? t + 1 : t;
}
bool OnCentre(double v) {
  const double w = v - 0.5;
  return double(std::int64_t(std::clamp(w, -kFar, kFar))) == w;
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

// The rule row by row on the source's bands: the runs of row y, each the centres that fall in
// one rectangle of a band the row's line crosses.
class BandRows {
 public:
  BandRows(std::span<const Box> boxes, const TRect& box, const detail::Inverse& inverse)
      : boxes_(boxes), box_(box), inv_(inverse), bands_(BandsOf(boxes)) {}
  const std::vector<Band>& Bands() const { return bands_; }

  void Row(std::int64_t y, std::vector<Run>& runs) const {
    double ax = 0, ay = 0;
    inv_.Row(y, ax, ay);
    const double ux = inv_.ux, uy = inv_.uy;
    const Run row = Where(ax, ux, box_.Left, box_.Right).Meet(Where(ay, uy, box_.Top, box_.Bottom));
    if (row.Empty()) return;
    // The source rows the line crosses within the box, and the bands holding them.
    const double y0 = ay + double(row.first) * uy, y1 = ay + double(row.last - 1) * uy;
    // A pixel wider each way: the line's ends, evaluated, may round across a band's edge that
    // Where, solving exactly, puts the centres on the other side of.
    const double top = std::min(y0, y1) - 1, bottom = std::max(y0, y1) + 1;
    auto band = std::partition_point(bands_.begin(), bands_.end(),
                                     [top](const Band& b) { return double(b.bottom) <= top; });
    for (; band != bands_.end() && double(band->top) <= bottom; ++band) {
      const Run within = row.Meet(Where(ay, uy, band->top, band->bottom));
      if (within.Empty()) continue;
      const double x0 = ax + double(within.first) * ux, x1 = ax + double(within.last - 1) * ux;
      const double left = std::min(x0, x1) - 1, right = std::max(x0, x1) + 1;  // as above
      const std::span<const Box> rects = boxes_.subspan(band->first, band->last - band->first);
      auto rect = std::partition_point(rects.begin(), rects.end(),
                                       [left](const Box& b) { return double(b.x2) <= left; });
      for (; rect != rects.end() && double(rect->x1) <= right; ++rect) {
        const Run run = within.Meet(Where(ax, ux, rect->x1, rect->x2));
        if (!run.Empty()) runs.push_back(run);
      }
    }
  }

  // Whether the centre of the result's pixel (x, y) falls in the source.
  bool Pixel(std::int64_t x, std::int64_t y) const {
    std::vector<Run> runs;
    Row(y, runs);
    for (const Run& r : runs)
      if (r.first <= x && x < r.last) return true;
    return false;
  }

 private:
  std::span<const Box> boxes_;
  TRect box_;
  const detail::Inverse& inv_;
  std::vector<Band> bands_;
};

// The result's rows: those whose centres the source's box reaches (an empty range when none).
void RowsReached(const TRect& box, const TAffineMap& m, std::int64_t& first, std::int64_t& last) {
  const detail::Extent e =
      detail::ExtentOf(box.Left, box.Top, box.Right, box.Bottom, detail::Forward(m));
  const double low = e.top, high = e.bottom;
  first = std::max<std::int64_t>(Whole(std::ceil(low - 0.5)), INT32_MIN);
  last = std::min<std::int64_t>(Whole(std::floor(high - 0.5)), INT32_MAX - 1);
  if (!(low <= high)) first = 1, last = 0;
}

// Sorted runs of one row into the builder, which joins those that touch.
void AddRow(gdi::BandBuilder& out, std::int64_t y, std::vector<Run>& runs, bool sorted = false) {
  if (runs.empty()) return;
  if (!sorted)
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
  out.StartBand(std::int32_t(y), std::int32_t(y + 1));
  for (const Run& r : runs)
    out.Add(std::int32_t(std::clamp<std::int64_t>(r.first, INT32_MIN, INT32_MAX)),
            std::int32_t(std::clamp<std::int64_t>(r.last, INT32_MIN, INT32_MAX)));
}

// Rows [first, last] of the result by the rule on the source's bands.
void ByBands(gdi::BandBuilder& out, const BandRows& rule, std::int64_t first, std::int64_t last) {
  std::vector<Run> runs;
  for (std::int64_t y = first; y <= last; ++y) {
    runs.clear();
    rule.Row(y, runs);
    AddRow(out, y, runs);
  }
}

// Calls side(x0, y0, x1, y1) for each side of the source's outline, taken mod 2: each
// rectangle's left and right sides, and along each band's top the part of it that the band
// above does not share (their exclusive or), along its bottom all of it when no band follows
// at once. Unlinked sides bound the pixels as the traced outline does: every line crosses them
// as often, mod 2, and their ends are its corners or points on its sides.
template <class Side>
void ForEachSide(std::span<const Box> boxes, const std::vector<Band>& bands, Side&& side) {
  std::vector<std::int32_t> above, here, merged;
  std::int32_t aboveBottom = INT32_MIN;
  // The parts covered by exactly one of two sets of runs (their ends, in order), along y.
  const auto exclusive = [&](const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b,
                             std::int32_t y) {
    merged.resize(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), merged.begin());
    for (std::size_t i = 0; i + 1 < merged.size(); i += 2)
      if (merged[i] != merged[i + 1]) side(merged[i], y, merged[i + 1], y);
  };
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const Band& band = bands[k];
    here.clear();
    for (std::size_t i = band.first; i < band.last; ++i)
      here.insert(here.end(), {boxes[i].x1, boxes[i].x2});
    if (aboveBottom != band.top) above.clear();
    exclusive(above, here, band.top);
    for (std::size_t i = band.first; i < band.last; ++i) {
      side(boxes[i].x1, band.top, boxes[i].x1, band.bottom);
      side(boxes[i].x2, band.top, boxes[i].x2, band.bottom);
    }
    if (k + 1 == bands.size() || bands[k + 1].top != band.bottom) {
      above.clear();
      exclusive(above, here, band.bottom);
    }
    above.swap(here);
    aboveBottom = band.bottom;
  }
}

// The rule through the source's outline: the outline bounds exactly the source's pixels, so a
// centre of the result is in when it lies inside the carried outline (even-odd). Each carried
// side gives its crossings of the rows' centre lines at once; sorted by row, then along each
// row, they pair into the row's runs, at the cost of the crossings. Only a centre lying exactly
// on the carried outline, or a row a corner lies on, is left to the rule itself.
void ByOutline(gdi::BandBuilder& out, std::span<const Box> boxes, const std::vector<Band>& bands,
               const TAffineMap& m, const BandRows& rule, std::int64_t firstRow,
               std::int64_t lastRow) {
  struct Crossing {
    std::int64_t row;
    double x;
  };
  // About two crossings a rectangle side; fresh memory the size of the outline: huge pages
  // where offered.
  std::vector<Crossing> found;
  found.reserve(boxes.size() * 4);
  detail::PreferHugePages(found.data(), found.capacity() * sizeof(Crossing));
  std::vector<std::int64_t> exactRows;
  const auto onCentreLine = [&](double y) {
    if (OnCentre(y)) exactRows.push_back(Whole(y - 0.5));
  };
  // Every side is upright or level in the source: two slopes once the map has carried them.
  const double uprightSlope = m.M22 != 0 ? m.M21 / m.M22 : 0;
  const double levelSlope = m.M12 != 0 ? m.M11 / m.M12 : 0;
  // A slope past doubles (a side carried all but level) is the side's own, or the side is left
  // out where even that overflows: it crosses no centre line a finite map can reach.
  const auto slopeOf = [](double slope, double dx, double dy) {
    return std::isfinite(slope) ? slope : dx / dy;
  };
  ForEachSide(boxes, bands, [&](double px0, double py0, double px1, double py1) {
    double x0 = m.M11 * px0 + m.M21 * py0 + m.Dx, y0 = m.M12 * px0 + m.M22 * py0 + m.Dy;
    double x1 = m.M11 * px1 + m.M21 * py1 + m.Dx, y1 = m.M12 * px1 + m.M22 * py1 + m.Dy;
    if (px0 == px1) {  // every corner ends an upright side: their ends are enough
      onCentreLine(y0);
      onCentreLine(y1);
    }
    if (y0 == y1) return;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const std::int64_t first = std::max(RowAtOrAfter(y0), firstRow),
                       last = std::min(RowAtOrAfter(y1) - 1, lastRow);
    if (first > last) return;
    const double slope = slopeOf(px0 == px1 ? uprightSlope : levelSlope, x1 - x0, y1 - y0);
    if (!std::isfinite(slope)) return;
    for (std::int64_t row = first; row <= last; ++row)
      found.push_back({row, x0 + (double(row) + 0.5 - y0) * slope});
  });
  std::sort(exactRows.begin(), exactRows.end());
  exactRows.erase(std::unique(exactRows.begin(), exactRows.end()), exactRows.end());
  // By row: counted over the rows, or sorted where the rows far outnumber the crossings.
  std::vector<double> xs(found.size());
  std::vector<std::int64_t> rows;  // the rows that have crossings, in order
  std::vector<std::size_t> ends;   // where each one's crossings end in xs
  const auto span = std::uint64_t(lastRow - firstRow + 1);
  if (span <= 4 * found.size() + 1024) {
    std::vector<std::uint32_t> at(span + 1, 0);
    for (const Crossing& c : found)
      ++at[std::size_t(c.row - firstRow) + 1];
    for (std::size_t r = 1; r < at.size(); ++r)
      at[r] += at[r - 1];
    for (std::size_t r = 0; r < span; ++r)
      if (at[r + 1] > at[r]) rows.push_back(firstRow + std::int64_t(r)), ends.push_back(at[r + 1]);
    for (const Crossing& c : found)
      xs[at[std::size_t(c.row - firstRow)]++] = c.x;
  } else {
    std::sort(found.begin(), found.end(),
              [](const Crossing& a, const Crossing& b) { return a.row < b.row; });
    for (std::size_t i = 0; i < found.size(); ++i) {
      xs[i] = found[i].x;
      if (i + 1 == found.size() || found[i + 1].row != found[i].row)
        rows.push_back(found[i].row), ends.push_back(i + 1);
    }
  }
  std::vector<Run> runs;
  // The rows with crossings and the rows a corner lies on, in order.
  std::size_t k = 0, begin = 0;
  auto exact = exactRows.begin();
  while (k < rows.size() || exact != exactRows.end()) {
    const bool crossed = k < rows.size() && (exact == exactRows.end() || rows[k] <= *exact);
    const std::int64_t y = crossed ? rows[k] : *exact;
    const bool onCorner = exact != exactRows.end() && *exact == y;
    const std::size_t end = crossed ? ends[k] : begin;
    runs.clear();
    if (onCorner) {
      if (y >= firstRow && y <= lastRow) {
        rule.Row(y, runs);
        AddRow(out, y, runs);
      }
    } else {
      std::sort(xs.begin() + std::ptrdiff_t(begin), xs.begin() + std::ptrdiff_t(end));
      // A centre exactly on a crossing is the rule's to decide.
      for (std::size_t i = begin; i + 1 < end; i += 2) {
        const double from = xs[i], to = xs[i + 1];
        Run r{RowAtOrAfter(from), RowAtOrAfter(to)};
        if (OnCentre(from) && !rule.Pixel(r.first, y)) ++r.first;
        if (OnCentre(to) && rule.Pixel(r.last, y)) ++r.last;
        if (!r.Empty()) runs.push_back(r);
      }
      AddRow(out, y, runs, true);
    }
    if (crossed) ++k, begin = end;
    if (onCorner) ++exact;
  }
}

// The rows [top, bottom) of the region carried by the map.
HRGN Carry(HRGN region, const TAffineMap& m, std::int64_t top, std::int64_t bottom) {
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  const detail::Inverse inverse(m);
  gdi::BandBuilder out;
  if (boxes.empty() || !inverse.Usable()) return out.Finish();
  TRect box{};
  gdi::GetRgnBox(region, &box);
  // Carried points must stay well inside doubles, so that no sum or difference of them
  // overflows; a map that sends the region's corners past 1e300 is beyond what it can carry.
  for (const double x : {double(box.Left), double(box.Right)})
    for (const double y : {double(box.Top), double(box.Bottom)})
      if (!(std::abs(m.M11 * x + m.M21 * y + m.Dx) < 1e300 &&
            std::abs(m.M12 * x + m.M22 * y + m.Dy) < 1e300))
        return out.Finish();
  std::int64_t first = 0, last = 0;
  RowsReached(box, m, first, last);
  first = std::max(first, top);
  last = std::min(last, bottom - 1);
  if (first > last) return out.Finish();
  const BandRows rule(boxes, box, inverse);
  // A map that keeps rows rows or turns them to columns (flips, quarter turns, scales) meets one
  // band a row: the bands are the cheaper way. Any other crosses many bands a row: the outline.
  const bool aligned = (m.M12 == 0 && m.M21 == 0) || (m.M11 == 0 && m.M22 == 0);
  if (aligned)
    ByBands(out, rule, first, last);
  else
    ByOutline(out, boxes, rule.Bands(), m, rule, first, last);
  return out.Finish();
}

}  // namespace

HRGN TransformRegionByMap(HRGN region, const TAffineMap& m) {
  if (region == nullptr) return nullptr;
  return Carry(region, m, INT64_MIN, INT64_MAX);
}

HRGN TransformRegionByMap(HRGN region, const TAffineMap& m, const TRect& clip) {
  if (region == nullptr) return nullptr;
  const detail::Inverse inverse(m);
  if (!inverse.Usable() || clip.Left >= clip.Right || clip.Top >= clip.Bottom)
    return gdi::CreateRectRgn(0, 0, 0, 0);
  // The source pixels under the clip's centres: the box of its corners mapped back, a pixel
  // wider each way, so that what the box cuts off is carried outside the clip.
  const auto [left, top, right, bottom] =
      detail::ExtentOf(clip.Left, clip.Top, clip.Right, clip.Bottom, detail::Back(inverse));
  const auto edge = [](double v) {
    return std::int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
  };
  gdi::UniqueRgn part(gdi::CreateRectRgn(edge(std::floor(left) - 1), edge(std::floor(top) - 1),
                                         edge(std::ceil(right) + 1), edge(std::ceil(bottom) + 1)));
  gdi::CombineRgn(part.get(), part.get(), region, gdi::RGN_AND);
  // Only the clip's rows: what the box's margin carries beyond them is never built.
  HRGN out = Carry(part.get(), m, clip.Top, clip.Bottom);
  gdi::UniqueRgn within(gdi::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
  gdi::CombineRgn(out, out, within.get(), gdi::RGN_AND);
  return out;
}

}  // namespace glintrail
