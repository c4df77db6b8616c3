// Tracing a region's outline from its banded rectangles.
//
// The result is exactly that of the corner-list algorithm whose helpers are in
// tracer_helpers.cpp: every rectangle contributes its four corners to one list, except where a
// left or right edge continues straight down from a rectangle of the band above; vertical links
// run up left edges and down right edges; the corners of each row are paired left to right and
// linked by a fixed table, which also marks start corners; a corner leading back to a start
// corner is marked last; and the figures are emitted in list order of their start corners.
//
// The same result in one sweep over the band boundaries, linear in the number of rectangles and
// independent of the region's height. At the boundary between the band above and the band below
// (either may be empty), their edges are merged in x order: a left or right edge present on both
// sides continues (no corner); every other edge makes a corner there (the band above's edges
// make cLB and cRB, the band below's cLT and cRT), and the corners of the row are paired as they
// come. Each open edge remembers the corner at its top, so a cLB links to its cLT and the cRT at
// the top of a right edge is linked to its cRB when the edge ends. This matches the list
// algorithm because:
// - start corners are always cLT or cRT, which the list holds in band order, left to right, so
//   list order among start corners is (y, x) order, the order corners are made here;
// - the only link that differs at the moment a row is linked is that of a cRT whose right edge
//   runs on below: the list points it at a cRB further down, here it is not yet set; marking a
//   corner last looks for a start corner, and a cRB never is one, so both mark nothing.
#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/huge_pages_p.h"
#include "glintrail/geometry/trace_corners_p.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;
constexpr std::int32_t kNone = -1;

// How two neighbouring corners of a row are linked: [corner j][corner j + 1].
enum class Link : std::uint8_t { None, Forward, ForwardStart, Backward, BackwardStart };
constexpr Link kRowLink[4][4] = {
    {Link::None, Link::ForwardStart, Link::Forward, Link::Forward},
    {Link::BackwardStart, Link::None, Link::Backward, Link::None},
    {Link::None, Link::Forward, Link::None, Link::Forward},
    {Link::Backward, Link::None, Link::Backward, Link::Forward},
};

// One band's edges, with the corner at the top of each while the edge runs on (a cLT or a cRT).
struct Band : detail::BandEdges {
  std::vector<std::int32_t> tops;

  void Load(std::span<const Box> rects) {
    BandEdges::Load(rects);
    tops.resize(rects.size() * 2);
  }
};

}  // namespace

namespace {

class OutlineBuilder {
 public:
  explicit OutlineBuilder(detail::TraceCorners& corners)
      : point_(corners.point), next_(corners.next), type_(corners.type) {}

  void Trace(std::span<const Box> boxes, TPath& path) {
    detail::SweepBands<Band>(
        boxes,
        [this](const Band& above, Band& below, std::int32_t y) { LinkBoundary(above, below, y); },
        [](const Band&, std::int32_t, std::int32_t) {});
    Emit(path);
  }

 private:
  std::int32_t MakeCorner(TPoint p, std::int32_t next) {
    point_[count_] = {p.X, p.Y};
    next_[count_] = next;
    type_[count_] = PT_LINETO;
    return count_++;
  }

  // Merges the edges of the two bands along row y, makes the corners and links the row; the
  // edges that begin or run on get their tops in the band below.
  void LinkBoundary(const Band& above, Band& below, std::int32_t y) {
    const std::int64_t* ka = above.keys.data();
    const std::int64_t* kb = below.keys.data();
    const std::int32_t* ta = above.tops.data();
    std::int32_t* tb = below.tops.data();
    std::size_t a = 0, b = 0;
    pending_ = kNone;
    for (;;) {
      const std::int64_t xa = ka[a], xb = kb[b];
      if (xa == xb) {  // the edge runs on through the row (or both lists are done)
        if (xa == detail::kEdgesEnd) break;
        tb[b++] = ta[a++];
        continue;
      }
      if (xa < xb) {
        const TPoint p{std::int32_t(xa >> 1), y};
        if ((xa & 1) != 0) {
          AddToRow(MakeCorner(p, ta[a]), cLB);
        } else {
          const std::int32_t corner = MakeCorner(p, kNone);
          next_[ta[a]] = corner;  // the right edge ends here
          AddToRow(corner, cRB);
        }
        ++a;
      } else {
        const std::int32_t corner = MakeCorner({std::int32_t(xb >> 1), y}, kNone);
        tb[b] = corner;
        AddToRow(corner, (xb & 1) != 0 ? cLT : cRT);
        ++b;
      }
    }
    if (pending_ != kNone) MarkIfLast(pending_);
  }

  // Pairs the corners of a row as they come: elements 0 and 1, 2 and 3, ...
  void AddToRow(std::int32_t corner, TCorner kind) {
    if (pending_ == kNone) {
      pending_ = corner;
      pendingKind_ = kind;
      return;
    }
    LinkPair(pending_, pendingKind_, corner, kind);
    MarkIfLast(pending_);
    MarkIfLast(corner);
    pending_ = kNone;
  }

  void LinkPair(std::int32_t here, TCorner hereKind, std::int32_t there, TCorner thereKind) {
    const Link link = kRowLink[hereKind][thereKind];
    if (link == Link::None) return;
    const bool start = link == Link::ForwardStart || link == Link::BackwardStart;
    type_[here] = start ? PT_MOVETO : PT_LINETO;
    if (link == Link::Forward || link == Link::ForwardStart)
      next_[here] = there;
    else
      next_[there] = here;
  }

  // A corner that leads back to a start corner is the last point of its figure.
  void MarkIfLast(std::int32_t id) {
    if (next_[id] != kNone && type_[next_[id]] == PT_MOVETO) type_[id] |= PT_CLOSEFIGURE;
  }

  // Writes one figure from `out` on; returns the position after it.
  std::size_t EmitFigure(std::int32_t start, TPath& path, std::size_t out) {
    std::int32_t id = start;
    const std::size_t end = path.Points.size();
    while (out < end) {
      const std::int32_t next = next_[id];
      std::uint8_t type = type_[id];
      bool last = false;
      if ((type & PT_CLOSEFIGURE) != 0) {
        if (next != kNone && type_[next] == 0)
          last = true;
        else
          type = PT_LINETO;
      }
      path.Points[out] = {point_[id].x, point_[id].y};
      if (type == PT_MOVETO && id != start) type = PT_LINETO;  // a second start: ordinary point
      path.Types[out++] = type;
      type_[id] = type == PT_MOVETO ? 0 : type;
      if (last || next == kNone) break;
      id = next;
    }
    return out;
  }

  // Every corner lies on exactly one loop, so the path has one point per corner.
  void Emit(TPath& path) {
    // Fresh room, when it must grow, takes huge pages where offered.
    const auto fit = [n = std::size_t(count_)](auto& v) {
      if (v.capacity() < n) {
        v = {};
        v.reserve(n);
        detail::PreferHugePages(v.data(), v.capacity() * sizeof(v[0]));
      }
      v.resize(n);
    };
    fit(path.Points);
    fit(path.Types);
    std::size_t out = 0;
    for (std::int32_t id = 0; id < count_ && out < path.Points.size(); ++id)
      if (type_[id] == PT_MOVETO) out = EmitFigure(id, path, out);
    path.Points.resize(out);  // only short if the links were broken
    path.Types.resize(out);
  }

  detail::TraceCorners::Point* point_;
  std::int32_t* next_;
  std::uint8_t* type_;
  std::int32_t count_ = 0;
  std::int32_t pending_ = kNone;  // the row element at an even position, waiting for its pair
  TCorner pendingKind_ = cLT;
};

// A region's boxes read scaled by a whole factor and then moved: the transform whole zoom
// factors make, which keeps every band's order, gaps and coalescing.
struct WholeScale {
  std::int64_t scale = 1, dx = 0, dy = 0;
  std::int64_t X(std::int32_t x) const { return x * scale + dx; }
  std::int64_t Y(std::int32_t y) const { return y * scale + dy; }
};

// The pixels (x, y) for which (x + 1, y + 1) is in the mapped region too, in one pass over the
// bands: inside a band that is each run without its last pixel, on a band's last row the runs
// met by the next band's runs moved left by one.
HRGN Reduced(std::span<const Box> boxes, const WholeScale& m) {
  gdi::BandBuilder out;
  out.Reserve(boxes.size() * 2);
  std::size_t i = 0, end = boxes.empty() ? 0 : detail::BandEnd(boxes, 0);
  while (i < boxes.size()) {
    const auto top = std::int32_t(m.Y(boxes[i].y1)), bottom = std::int32_t(m.Y(boxes[i].y2));
    if (std::int64_t(bottom) - top > 1) {  // a band may span the whole 32-bit range
      out.StartBand(top, bottom - 1);
      for (std::size_t k = i; k < end; ++k)
        out.Add(std::int32_t(m.X(boxes[k].x1)), std::int32_t(m.X(boxes[k].x2) - 1));
    }
    const std::size_t stop = end < boxes.size() ? detail::BandEnd(boxes, end) : end;
    if (end < boxes.size() && boxes[end].y1 == boxes[i].y2) {
      out.StartBand(bottom - 1, bottom);
      for (std::size_t k = i, next = end; k < end && next < stop;) {  // runs ∩ (next runs - 1)
        const std::int64_t x2k = m.X(boxes[k].x2), x2n = m.X(boxes[next].x2) - 1;
        const std::int64_t x1 = std::max(m.X(boxes[k].x1), m.X(boxes[next].x1) - 1),
                           x2 = std::min(x2k, x2n);
        if (x1 < x2) out.Add(std::int32_t(x1), std::int32_t(x2));
        if (x2k < x2n)
          ++k;
        else
          ++next;
      }
    }
    i = end;
    end = stop;
  }
  return out.Finish();
}

}  // namespace

HRGN ReducedRegion(HRGN region, std::int32_t scale, TPoint shift) {
  if (region == nullptr || scale < 1) return nullptr;
  const WholeScale m{scale, shift.X, shift.Y};
  TRect box{};
  gdi::GetRgnBox(region, &box);
  using detail::FitsInt32;
  if (!FitsInt32(m.X(box.Left)) || !FitsInt32(m.X(box.Right)) || !FitsInt32(m.Y(box.Top)) ||
      !FitsInt32(m.Y(box.Bottom)))
    return nullptr;
  return Reduced(gdi::RegionBoxes(region), m);
}

namespace {

// The reduced rows of the pixel rows [top, bottom), as a region of the mapped rows
// [m.Y(top) - 1, m.Y(bottom)); nullptr beyond 32 bits or without memory.
HRGN ReducedRows(HRGN region, const WholeScale& m, std::int32_t top, std::int32_t bottom) {
  TRect box{};
  gdi::GetRgnBox(region, &box);
  using detail::FitsInt32;
  if (!FitsInt32(m.X(box.Left)) || !FitsInt32(m.X(box.Right)) || !FitsInt32(m.Y(box.Top)) ||
      !FitsInt32(m.Y(box.Bottom)))
    return nullptr;
  // A reduced row reads the mapped row below it: the rows [top - 1, bottom + 1) give the reduced
  // rows of [top, bottom) (the window's last mapped row, reduced against nothing, is not kept).
  std::vector<Box> storage;
  return Reduced(detail::BoxesInRows(gdi::RegionBoxes(region), std::int64_t(top) - 1,
                                     std::int64_t(bottom) + 1, storage),
                 m);
}

}  // namespace

HRGN ReducedRegionRows(HRGN region, std::int32_t scale, TPoint shift, HRGN reduced,
                       std::int32_t top, std::int32_t bottom) {
  if (region == nullptr || reduced == nullptr || scale < 1) return nullptr;
  const WholeScale m{scale, shift.X, shift.Y};
  const gdi::UniqueRgn window(ReducedRows(region, m, top, bottom));
  if (!window) return nullptr;
  return detail::SpliceRows(reduced, gdi::RegionBoxes(window.get()), m.Y(top) - 1, m.Y(bottom));
}

bool ReduceRowsInPlace(HRGN region, std::int32_t scale, TPoint shift, HRGN reduced,
                       std::int32_t top, std::int32_t bottom) {
  if (region == nullptr || reduced == nullptr || scale < 1) return false;
  const WholeScale m{scale, shift.X, shift.Y};
  const gdi::UniqueRgn window(ReducedRows(region, m, top, bottom));
  return window != nullptr && detail::SpliceRowsInPlace(reduced, gdi::RegionBoxes(window.get()),
                                                        m.Y(top) - 1, m.Y(bottom));
}

TPath RegionToTPath(HRGN region, bool reduce) {
  if (region == nullptr) return {};
  if (reduce) {
    gdi::UniqueRgn reduced(Reduced(gdi::RegionBoxes(region), WholeScale{}));
    if (reduced) gdi::CombineRgn(region, reduced.get(), nullptr, gdi::RGN_COPY);
  }
  TPath path;
  TOutlineTracer().Trace(region, path);
  return path;
}

void TOutlineTracer::Trace(HRGN region, TPath& path) {
  TraceBoxes(gdi::RegionBoxes(region), path);
}

void TOutlineTracer::TraceBoxes(std::span<const Box> boxes, TPath& path, bool keepRoom) {
  if (boxes.empty()) {  // the corners' room is kept for the next trace
    path.Points.clear();
    path.Types.clear();
    return;
  }
  corners_->Fit(boxes.size() * 4, keepRoom);  // at most four corners a rectangle
  OutlineBuilder(*corners_).Trace(boxes, path);
}

}  // namespace glintrail
