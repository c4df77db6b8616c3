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
#include <memory>
#include <span>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"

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

// The corners at the top of a rectangle's left and right edges, while the edges run on.
struct EdgeTops {
  std::int32_t left = kNone;   // a cLT
  std::int32_t right = kNone;  // a cRT
};

// One band's rectangles with their edge tops.
struct Band {
  std::span<const Box> rects;
  std::vector<EdgeTops> tops;

  std::size_t Edges() const { return rects.size() * 2; }
  // Edge k: the left edge of rectangle k / 2 for even k, its right edge for odd k.
  std::int32_t EdgeX(std::size_t k) const { return k % 2 == 0 ? rects[k / 2].x1 : rects[k / 2].x2; }
};

class OutlineBuilder {
 public:
  explicit OutlineBuilder(std::size_t rects)
      : point_(std::make_unique_for_overwrite<TPoint[]>(rects * 4)),
        next_(std::make_unique_for_overwrite<std::int32_t[]>(rects * 4)),
        type_(std::make_unique_for_overwrite<std::uint8_t[]>(rects * 4)) {}

  TPath Trace(std::span<const Box> boxes) {
    Band above, below, none;
    std::size_t i = 0;
    while (i < boxes.size()) {
      std::size_t end = i + 1;
      while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
        ++end;
      below.rects = boxes.subspan(i, end - i);
      below.tops.assign(below.rects.size(), EdgeTops{});
      if (!above.rects.empty() && above.rects[0].y2 != below.rects[0].y1) {
        LinkBoundary(above, none, above.rects[0].y2);  // a gap: the band above ends alone
        above.rects = {};
      }
      LinkBoundary(above, below, below.rects[0].y1);
      std::swap(above, below);
      i = end;
    }
    LinkBoundary(above, none, above.rects[0].y2);
    return Emit();
  }

 private:
  std::int32_t MakeCorner(TPoint p, std::int32_t next) {
    point_[count_] = p;
    next_[count_] = next;
    type_[count_] = PT_LINETO;
    return count_++;
  }

  // Merges the edges of the two bands along row y, makes the corners and links the row.
  void LinkBoundary(Band& above, Band& below, std::int32_t y) {
    const std::size_t na = above.Edges(), nb = below.Edges();
    std::size_t a = 0, b = 0;
    pending_ = kNone;
    while (a < na || b < nb) {
      const bool haveA = a < na, haveB = b < nb;
      const std::int32_t xa = haveA ? above.EdgeX(a) : 0, xb = haveB ? below.EdgeX(b) : 0;
      const bool aLeft = a % 2 == 0, bLeft = b % 2 == 0;
      if (haveA && haveB && xa == xb && aLeft == bLeft) {  // the edge runs on through the row
        EdgeTops& from = above.tops[a / 2];
        EdgeTops& to = below.tops[b / 2];
        if (aLeft)
          to.left = from.left;
        else
          to.right = from.right;
        ++a;
        ++b;
        continue;
      }
      // At one x (pieces touching at a corner) right corners come before left ones.
      const bool takeA = !haveB || (haveA && (xa < xb || (xa == xb && !aLeft)));
      if (takeA) {
        EdgeTops& tops = above.tops[a / 2];
        if (aLeft) {
          AddToRow(MakeCorner({xa, y}, tops.left), cLB);
        } else {
          const std::int32_t corner = MakeCorner({xa, y}, kNone);
          next_[tops.right] = corner;  // the right edge ends here
          AddToRow(corner, cRB);
        }
        ++a;
      } else {
        EdgeTops& tops = below.tops[b / 2];
        const std::int32_t corner = MakeCorner({xb, y}, kNone);
        (bLeft ? tops.left : tops.right) = corner;
        AddToRow(corner, bLeft ? cLT : cRT);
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
      path.Points[out] = point_[id];
      if (type == PT_MOVETO && id != start) type = PT_LINETO;  // a second start: ordinary point
      path.Types[out++] = type;
      type_[id] = type == PT_MOVETO ? 0 : type;
      if (last || next == kNone) break;
      id = next;
    }
    return out;
  }

  // Every corner lies on exactly one loop, so the path has one point per corner.
  TPath Emit() {
    TPath path;
    path.Points.resize(std::size_t(count_));
    path.Types.resize(std::size_t(count_));
    std::size_t out = 0;
    for (std::int32_t id = 0; id < count_ && out < path.Points.size(); ++id)
      if (type_[id] == PT_MOVETO) out = EmitFigure(id, path, out);
    path.Points.resize(out);  // only short if the links were broken
    path.Types.resize(out);
    return path;
  }

  // The corners, by columns, in the order they were made.
  std::unique_ptr<TPoint[]> point_;
  std::unique_ptr<std::int32_t[]> next_;
  std::unique_ptr<std::uint8_t[]> type_;
  std::int32_t count_ = 0;
  std::int32_t pending_ = kNone;  // the row element at an even position, waiting for its pair
  TCorner pendingKind_ = cLT;
};

// Leaves the pixels (x, y) for which (x + 1, y + 1) was in the region too: the region and its
// copy moved up and left by one.
void Reduce(HRGN region) {
  gdi::UniqueRgn moved(gdi::CreateScaledRgn(region, 1, -1, -1));
  if (moved) gdi::CombineRgn(region, region, moved.get(), gdi::RGN_AND);
}

}  // namespace

TPath RegionToTPath(HRGN region, bool reduce) {
  if (region == nullptr) return {};
  if (reduce) Reduce(region);
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  if (boxes.empty()) return {};
  return OutlineBuilder(boxes.size()).Trace(boxes);
}

}  // namespace glintrail
