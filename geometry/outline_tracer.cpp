// Tracing a region's outline from its banded rectangles.
//
// The result is that of the corner-list algorithm (tracer_helpers.cpp has its helpers): every
// rectangle contributes its four corners in order (cLB, cLT, cRT, cRB, appended to one list),
// except that a left or right edge continuing straight down from a rectangle of the band above
// removes the corner pair where the two meet; vertical links run up left edges and down right
// edges; horizontal links pair the corners of each row left to right; figures are emitted in
// list order from their start corners.
//
// What makes it fast, with the same output: a corner that continues an edge can only sit on the
// band directly above, so it is found by walking the two bands side by side instead of searching
// the list; removed corners are marked and the list indices are their ranks among the kept ones;
// and the corners of a row are exactly the bottom corners of the band ending there merged with
// the top corners of the band starting there, both already in x order. The cost is linear in the
// number of rectangles and independent of the region's height.
#include <vector>

#include "geometry/uGLRoutines.h"

namespace glintrail {
namespace {

constexpr std::int32_t kNone = -1;

struct Band {
  std::size_t first = 0, end = 0;  // rectangle indices [first, end)
  std::int32_t top = 0, bottom = 0;
};

std::vector<Band> BandsOf(const TRectsArray& rects) {
  std::vector<Band> bands;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (bands.empty() || rects[i].Top != bands.back().top)
      bands.push_back({i, i, rects[i].Top, rects[i].Bottom});
    bands.back().end = i + 1;
  }
  return bands;
}

// The corner list, in append order; removed corners stay as tombstones until renumbering.
struct Corners {
  std::vector<TPoint> point;
  std::vector<TCorner> corner;
  std::vector<std::int32_t> next;
  std::vector<std::uint8_t> kept;

  std::int32_t Append(TPoint p, TCorner c, std::int32_t nextId) {
    point.push_back(p);
    corner.push_back(c);
    next.push_back(nextId);
    kept.push_back(1);
    return std::int32_t(point.size()) - 1;
  }
};

// The corners each rectangle contributed, by their append ids.
struct RectCorners {
  std::int32_t leftTop = kNone;   // its own cLT, unless its left edge continues one from above
  std::int32_t rightTop = kNone;  // its own cRT, likewise
  std::int32_t leftBottom = kNone;
  std::int32_t rightBottom = kNone;
  std::int32_t rightChainTop = kNone;  // the cRT whose link runs down to rightBottom
};

// For each rectangle of `lower`, the rectangle of `upper` whose edge (Left, or Right) it
// continues, or kNone. Both bands are sorted by that edge.
template <class Edge>
void MatchEdges(const TRectsArray& rects, const Band& upper, const Band& lower, Edge edge,
                std::vector<std::int32_t>& match) {
  std::size_t u = upper.first;
  for (std::size_t i = lower.first; i < lower.end; ++i) {
    while (u < upper.end && edge(rects[u]) < edge(rects[i]))
      ++u;
    match[i] = (u < upper.end && edge(rects[u]) == edge(rects[i])) ? std::int32_t(u) : kNone;
  }
}

// Builds the corner list and its vertical links.
void AppendCorners(const TRectsArray& rects, const std::vector<Band>& bands, Corners& list,
                   std::vector<RectCorners>& rc) {
  std::vector<std::int32_t> leftMatch(rects.size(), kNone), rightMatch(rects.size(), kNone);
  for (std::size_t b = 1; b < bands.size(); ++b) {
    if (bands[b - 1].bottom != bands[b].top) continue;
    MatchEdges(
        rects, bands[b - 1], bands[b], [](const TRect& r) { return r.Left; }, leftMatch);
    MatchEdges(
        rects, bands[b - 1], bands[b], [](const TRect& r) { return r.Right; }, rightMatch);
  }
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const TRect& r = rects[i];
    RectCorners& c = rc[i];
    c.leftBottom = list.Append({r.Left, r.Bottom}, cLB, kNone);
    if (const std::int32_t above = leftMatch[i]; above != kNone) {
      const std::int32_t continued = rc[above].leftBottom;
      list.next[c.leftBottom] = list.next[continued];
      list.kept[continued] = 0;
    } else {
      list.next[c.leftBottom] = c.leftBottom + 1;
      c.leftTop = list.Append({r.Left, r.Top}, cLT, kNone);
    }
    const auto rightBottomId = std::int32_t(list.point.size()) + (rightMatch[i] == kNone ? 1 : 0);
    if (const std::int32_t above = rightMatch[i]; above != kNone) {
      c.rightChainTop = rc[above].rightChainTop;
      list.next[c.rightChainTop] = rightBottomId;
      list.kept[rc[above].rightBottom] = 0;
    } else {
      c.rightTop = c.rightChainTop = list.Append({r.Right, r.Top}, cRT, rightBottomId);
    }
    c.rightBottom = list.Append({r.Right, r.Bottom}, cRB, kNone);
  }
}

// The corner list with removed corners dropped: what the list indices name.
struct Outline {
  std::vector<TPoint> point;
  std::vector<TCorner> corner;
  std::vector<std::uint8_t> type;
  std::vector<std::int32_t> next;
  std::vector<std::int32_t> indexOf;  // append id -> list index, kNone for removed corners
};

Outline Renumber(const Corners& list) {
  Outline out;
  out.indexOf.assign(list.point.size(), kNone);
  for (std::size_t id = 0; id < list.point.size(); ++id) {
    if (!list.kept[id]) continue;
    out.indexOf[id] = std::int32_t(out.point.size());
    out.point.push_back(list.point[id]);
    out.corner.push_back(list.corner[id]);
  }
  out.type.assign(out.point.size(), PT_LINETO);
  out.next.assign(out.point.size(), kNone);
  for (std::size_t id = 0; id < list.point.size(); ++id)
    if (list.kept[id] && list.next[id] != kNone)
      out.next[out.indexOf[id]] = out.indexOf[list.next[id]];
  return out;
}

// How two neighbouring corners of a row are linked: [corner j][corner j + 1].
enum class Link : std::uint8_t { None, Forward, ForwardStart, Backward, BackwardStart };
constexpr Link kRowLink[4][4] = {
    {Link::None, Link::ForwardStart, Link::Forward, Link::Forward},
    {Link::BackwardStart, Link::None, Link::Backward, Link::None},
    {Link::None, Link::Forward, Link::None, Link::Forward},
    {Link::Backward, Link::None, Link::Backward, Link::Forward},
};

// Links the horizontal edges of one row, given its corners (list indices) in row order.
void LinkRow(const std::vector<std::int32_t>& row, Outline& o) {
  for (std::size_t j = 0; j < row.size(); ++j) {
    const std::int32_t here = row[j];
    if (j % 2 == 0 && j + 1 < row.size()) {
      const std::int32_t there = row[j + 1];
      const Link link = kRowLink[o.corner[here]][o.corner[there]];
      if (link != Link::None) {
        const bool start = link == Link::ForwardStart || link == Link::BackwardStart;
        o.type[here] = start ? PT_MOVETO : PT_LINETO;
        if (link == Link::Forward || link == Link::ForwardStart)
          o.next[here] = there;
        else
          o.next[there] = here;
      }
    }
    if (o.next[here] != kNone && o.type[o.next[here]] == PT_MOVETO) o.type[here] |= PT_CLOSEFIGURE;
  }
}

// Appends the kept corners of a band's bottom or top edges, in x order.
void EdgeCorners(const Band& band, const std::vector<RectCorners>& rc, const Outline& o,
                 bool bottom, std::vector<std::int32_t>& out) {
  out.clear();
  for (std::size_t i = band.first; i < band.end; ++i) {
    const std::int32_t left = bottom ? rc[i].leftBottom : rc[i].leftTop;
    const std::int32_t right = bottom ? rc[i].rightBottom : rc[i].rightTop;
    if (left != kNone && o.indexOf[left] != kNone) out.push_back(o.indexOf[left]);
    if (right != kNone && o.indexOf[right] != kNone) out.push_back(o.indexOf[right]);
  }
}

// Row order: by x; at one x (two pieces touching at a corner) right corners before left ones.
bool RowBefore(const Outline& o, std::int32_t a, std::int32_t b) {
  if (o.point[a].X != o.point[b].X) return o.point[a].X < o.point[b].X;
  const bool aLeft = o.corner[a] == cLT || o.corner[a] == cLB;
  const bool bLeft = o.corner[b] == cLT || o.corner[b] == cLB;
  return !aLeft && bLeft;
}

void MergeRow(const Outline& o, const std::vector<std::int32_t>& a,
              const std::vector<std::int32_t>& b, std::vector<std::int32_t>& row) {
  row.clear();
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && !RowBefore(o, b[j], a[i])))
      row.push_back(a[i++]);
    else
      row.push_back(b[j++]);
  }
}

void LinkRows(const std::vector<Band>& bands, const std::vector<RectCorners>& rc, Outline& o) {
  std::vector<std::int32_t> bottoms, tops, row;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    bottoms.clear();
    if (b > 0) {
      EdgeCorners(bands[b - 1], rc, o, true, bottoms);
      if (bands[b - 1].bottom != bands[b].top) {
        LinkRow(bottoms, o);
        bottoms.clear();
      }
    }
    EdgeCorners(bands[b], rc, o, false, tops);
    MergeRow(o, bottoms, tops, row);
    LinkRow(row, o);
  }
  EdgeCorners(bands.back(), rc, o, true, bottoms);
  LinkRow(bottoms, o);
}

void EmitFigure(std::int32_t start, Outline& o, TPath& path) {
  std::int32_t idx = start;
  for (std::size_t steps = 0; steps <= o.point.size(); ++steps) {
    bool last = false;
    if ((o.type[idx] & PT_CLOSEFIGURE) != 0) {
      if (o.next[idx] != kNone && o.type[o.next[idx]] == 0)
        last = true;
      else
        o.type[idx] = PT_LINETO;
    }
    path.Points.push_back(o.point[idx]);
    path.Types.push_back(o.type[idx]);
    if (o.type[idx] == PT_MOVETO) {
      if (idx == start) {
        o.type[idx] = 0;
      } else {  // a second start on the same loop becomes an ordinary point
        o.type[idx] = PT_LINETO;
        path.Types.back() = PT_LINETO;
      }
    }
    if (last || o.next[idx] == kNone) return;
    idx = o.next[idx];
  }
}

TPath TraceRects(const TRectsArray& rects) {
  const std::vector<Band> bands = BandsOf(rects);
  Corners list;
  list.point.reserve(rects.size() * 4);
  std::vector<RectCorners> rc(rects.size());
  AppendCorners(rects, bands, list, rc);
  Outline outline = Renumber(list);
  LinkRows(bands, rc, outline);
  TPath path;
  path.Points.reserve(outline.point.size());
  path.Types.reserve(outline.point.size());
  for (std::size_t s = 0; s < outline.point.size(); ++s)
    if (outline.type[s] == PT_MOVETO) EmitFigure(std::int32_t(s), outline, path);
  return path;
}

// Leaves the pixels (x, y) for which (x + 1, y + 1) was in the region too.
void Reduce(HRGN region) {
  gdi::UniqueRgn moved(TransformRegion(region, 0, {-1, -1}));
  if (!moved) return;
  gdi::CombineRgn(moved.get(), region, moved.get(), gdi::RGN_DIFF);
  gdi::CombineRgn(region, region, moved.get(), gdi::RGN_DIFF);
}

}  // namespace

TPath RegionToTPath(HRGN region, bool reduce) {
  if (region == nullptr) return {};
  if (reduce) Reduce(region);
  TRegion data;
  ExtractRegionData(region, data);
  if (data.Rects.empty()) return {};
  return TraceRects(data.Rects);
}

}  // namespace glintrail
