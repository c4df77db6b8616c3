// Retracing an outline where a band of rows changed, within its figures.
//
// Cut lines run through the pixel row above the band and the pixel row below it; the region's
// vertical edges crossing them are the same before and after the change. The old outline's
// pieces above and below the band (its corners there, and their links, did not change) are kept
// as chains; the band is traced again (with one pixel row either side, so that its corners are
// exact) and cut into chains at the same lines. Every crossing edge ends exactly one kept chain
// and begins one traced chain, or the other way round, so the chains join into the new figures.
// A figure of the whole trace starts at its topmost, leftmost corner (only a corner with the
// figure's edge on neither side above it can start one, and the first such in row order is the
// figure's start), and figures come in the order of their starts.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/trace_corners_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {

namespace detail {

// Where a point lies: above the changed rows, in them, or below them.
enum Side : std::uint8_t { kAbove, kIn, kBelow };

struct RetraceLists {
  struct Figure {
    std::size_t begin, end;
    std::int32_t top, bottom;
  };
  // A chain's points [begin, end) of its list, and the crossings it comes from and goes to.
  struct Chain {
    std::size_t begin, end;
    std::int64_t entry, exit;
  };
  struct Crossing {
    std::int64_t key;
    std::uint32_t chain;
    bool operator<(const Crossing& o) const { return key < o.key; }
  };
  // A new figure: its points [begin, end) of `joined` in order, and where its start is.
  struct Joined {
    std::size_t begin, end, start;
  };

  std::vector<Figure> old, band;
  std::vector<pixman_box32_t> boxes;
  std::vector<TPoint> keptPoints, tracedPoints, joined;
  std::vector<Chain> kept, traced;
  std::vector<Crossing> keptExits, tracedEntries, tracedExits, keptEntries;
  std::vector<std::uint32_t> tracedAfter, keptAfter;
  std::vector<std::uint8_t> seen;
  std::vector<Side> sides;  // of one figure's points
  std::vector<Joined> figures;
};

}  // namespace detail

namespace {

using Lists = detail::RetraceLists;
using detail::kAbove, detail::kBelow, detail::kIn, detail::Side;
using Figure = Lists::Figure;

void ListFigures(const TPath& path, std::vector<Figure>& figures) {
  figures.clear();
  const std::size_t n = path.Points.size();
  for (std::size_t i = 0; i < n;) {
    std::int32_t top = path.Points[i].Y, bottom = top;
    std::size_t j = i + 1;
    for (; j < n && (path.Types[j] & ~PT_CLOSEFIGURE) != PT_MOVETO; ++j) {
      top = std::min(top, path.Points[j].Y);
      bottom = std::max(bottom, path.Points[j].Y);
    }
    figures.push_back({i, j, top, bottom});
    i = j;
  }
}

bool Reaches(const Figure& f, std::int64_t first, std::int64_t last) {
  return f.bottom >= first && f.top <= last;
}

// Replaces the elements [begin, end) of v with those of with.
template <class T>
void Splice(std::vector<T>& v, std::size_t begin, std::size_t end, const std::vector<T>& with) {
  const std::size_t common = std::min(end - begin, with.size());
  std::copy_n(with.begin(), common, v.begin() + std::ptrdiff_t(begin));
  if (common < with.size())
    v.insert(v.begin() + std::ptrdiff_t(begin + common), with.begin() + std::ptrdiff_t(common),
             with.end());
  else
    v.erase(v.begin() + std::ptrdiff_t(begin + common), v.begin() + std::ptrdiff_t(end));
}

std::pair<std::int32_t, std::int32_t> Key(TPoint p) {
  return {p.Y, p.X};
}

class Splicer {
 public:
  Splicer(Lists& lists, TOutlineTracer::TRows band) : l_(lists), band_(band) {
    for (auto* v : {&l_.keptPoints, &l_.tracedPoints, &l_.joined})
      v->clear();
    l_.kept.clear();
    l_.traced.clear();
    l_.figures.clear();
  }

  // A figure of the old outline that reaches the band: its pieces above and below it, as chains.
  template <class At>
  void CutOld(std::size_t m, At at) {
    Cut(m, at, [&](Side side, Side, Side, std::size_t p, std::size_t q) {
      if (side == kIn) return;
      AddChain(l_.kept, l_.keptPoints, at, p, q, Crossing(side, at(p).X), Crossing(side, at(q).X),
               m);
    });
  }

  // A figure of the band's trace: its pieces in the band as chains; an edge crossing the whole
  // band without a corner in it is a chain without points. A figure wholly in the band is new.
  template <class At>
  void CutTraced(std::size_t m, At at) {
    const bool whole =
        Cut(m, at, [&](Side side, Side before, Side after, std::size_t p, std::size_t q) {
          if (side == kIn) {
            AddChain(l_.traced, l_.tracedPoints, at, p, q, Crossing(before, at(p).X),
                     Crossing(after, at(q).X), m);
          } else if (after != kIn && after != side) {
            const std::int32_t x = at(q).X;
            l_.traced.push_back({l_.tracedPoints.size(), l_.tracedPoints.size(), Crossing(side, x),
                                 Crossing(after, x)});
          }
        });
    if (whole && SideOf(at(0).Y) == kIn) {
      const std::size_t begin = l_.joined.size();
      for (std::size_t j = 0; j < m; ++j)
        l_.joined.push_back(at(j));
      AddJoined(begin);
    }
  }

  // Joins the chains into figures; false where the crossings do not pair up (the old outline was
  // not the trace of a region that differs from this one only in the band).
  bool Join() {
    if (!Pair(l_.kept, l_.traced, l_.keptExits, l_.tracedEntries, l_.tracedAfter) ||
        !Pair(l_.traced, l_.kept, l_.tracedExits, l_.keptEntries, l_.keptAfter))
      return false;
    // Each chain is joined once: meeting one already joined means the crossings do not close.
    l_.seen.assign(l_.kept.size(), 0);
    for (std::uint32_t first = 0; first < l_.kept.size(); ++first) {
      if (l_.seen[first] != 0) continue;
      const std::size_t begin = l_.joined.size();
      std::uint32_t k = first;
      do {
        if (l_.seen[k] != 0) return false;
        l_.seen[k] = 1;
        Append(l_.keptPoints, l_.kept[k]);
        const std::uint32_t t = l_.tracedAfter[k];
        Append(l_.tracedPoints, l_.traced[t]);
        k = l_.keptAfter[t];
      } while (k != first);
      AddJoined(begin);
    }
    return true;
  }

  // The new figures in the order of their starts.
  void Sort() {
    std::sort(l_.figures.begin(), l_.figures.end(),
              [this](const Lists::Joined& a, const Lists::Joined& b) {
                return Key(l_.joined[a.start]) < Key(l_.joined[b.start]);
              });
  }

  // Appends a new figure to the path: from its start, or backwards to it.
  void Emit(const Lists::Joined& f, bool reversed, TPath& out) const {
    const std::size_t m = f.end - f.begin, offset = f.start - f.begin;
    for (std::size_t t = 0; t < m; ++t) {
      const std::size_t j = reversed ? (offset + m - 1 - t) % m : (offset + t) % m;
      out.Points.push_back(l_.joined[f.begin + j]);
      out.Types.push_back(t == 0 ? PT_MOVETO : t + 1 == m ? PT_LINETO | PT_CLOSEFIGURE : PT_LINETO);
    }
  }

 private:
  Side SideOf(std::int64_t y) const {
    return y < band_.first ? kAbove : y > band_.last ? kBelow : kIn;
  }

  // A crossing of the cut line above the band (from a side above) or below it, at x.
  static std::int64_t Crossing(Side side, std::int32_t x) {
    return (side == kAbove ? 0 : std::int64_t(1) << 33) + x;
  }

  // Calls piece(side, side before, side after, p, q) for every run of points [p, q] (cyclic
  // indices) on one side; true where the whole figure lies on one side (no call).
  template <class At, class Piece>
  bool Cut(std::size_t m, At at, Piece&& piece) {
    std::vector<Side>& side = l_.sides;
    side.resize(m);
    for (std::size_t j = 0; j < m; ++j)
      side[j] = SideOf(at(j).Y);
    // A run begins where the side changes.
    std::size_t j0 = 0;
    while (j0 < m && side[j0] == side[j0 == 0 ? m - 1 : j0 - 1])
      ++j0;
    if (j0 == m) return true;
    const auto wrap = [m](std::size_t j) { return j >= m ? j - m : j; };
    for (std::size_t t = 0; t < m;) {
      const std::size_t p = wrap(j0 + t);
      std::size_t length = 1;
      while (length < m && side[wrap(p + length)] == side[p])
        ++length;
      const std::size_t q = wrap(p + length - 1);
      piece(side[p], side[p == 0 ? m - 1 : p - 1], side[wrap(q + 1)], p, q);
      t += length;
    }
    return false;
  }

  template <class At>
  static void AddChain(std::vector<Lists::Chain>& chains, std::vector<TPoint>& points, At at,
                       std::size_t p, std::size_t q, std::int64_t entry, std::int64_t exit,
                       std::size_t m) {
    const std::size_t begin = points.size();
    for (std::size_t j = p;; j = j + 1 == m ? 0 : j + 1) {
      points.push_back(at(j));
      if (j == q) break;
    }
    chains.push_back({begin, points.size(), entry, exit});
  }

  // Which chain of `to` each chain of `from` leads into: the one entering where it exits.
  static bool Pair(const std::vector<Lists::Chain>& from, const std::vector<Lists::Chain>& to,
                   std::vector<Lists::Crossing>& exits, std::vector<Lists::Crossing>& entries,
                   std::vector<std::uint32_t>& after) {
    if (from.size() != to.size()) return false;
    exits.clear();
    entries.clear();
    for (std::uint32_t i = 0; i < from.size(); ++i)
      exits.push_back({from[i].exit, i});
    for (std::uint32_t i = 0; i < to.size(); ++i)
      entries.push_back({to[i].entry, i});
    std::sort(exits.begin(), exits.end());
    std::sort(entries.begin(), entries.end());
    after.resize(from.size());
    for (std::size_t i = 0; i < exits.size(); ++i) {
      if (exits[i].key != entries[i].key) return false;
      after[exits[i].chain] = entries[i].chain;
    }
    return true;
  }

  void Append(const std::vector<TPoint>& points, const Lists::Chain& c) {
    l_.joined.insert(l_.joined.end(), points.begin() + std::ptrdiff_t(c.begin),
                     points.begin() + std::ptrdiff_t(c.end));
  }

  // The figure [begin, end of joined) starts at its topmost, leftmost point.
  void AddJoined(std::size_t begin) {
    std::size_t start = begin;
    for (std::size_t j = begin + 1; j < l_.joined.size(); ++j)
      if (Key(l_.joined[j]) < Key(l_.joined[start])) start = j;
    l_.figures.push_back({begin, l_.joined.size(), start});
  }

  Lists& l_;
  TOutlineTracer::TRows band_;
};

}  // namespace

TOutlineTracer::TOutlineTracer()
    : corners_(std::make_unique<detail::TraceCorners>()),
      lists_(std::make_unique<detail::RetraceLists>()) {}
TOutlineTracer::~TOutlineTracer() = default;

TOutlineTracer::TRows TOutlineTracer::Retrace(HRGN region, TRows changed, TPath& path,
                                              bool reversed) {
  Lists& l = *lists_;
  ListFigures(path, l.old);
  TraceBoxes(
      detail::BoxesInRows(gdi::RegionBoxes(region), changed.first - 1, changed.last + 1, l.boxes),
      window_, true);
  ListFigures(window_, l.band);

  Splicer splicer(l, changed);
  const auto key = [&](const Figure& f) {
    return Key(reversed ? path.Points[f.end - 1] : path.Points[f.begin]);
  };
  bool any = false;
  std::pair<std::int32_t, std::int32_t> low{INT32_MAX, INT32_MAX}, high{INT32_MIN, INT32_MIN};
  for (const Figure& f : l.old) {
    if (!Reaches(f, changed.first, changed.last)) continue;
    const std::size_t m = f.end - f.begin;
    if (reversed)
      splicer.CutOld(m, [&](std::size_t j) { return path.Points[f.end - 1 - j]; });
    else
      splicer.CutOld(m, [&](std::size_t j) { return path.Points[f.begin + j]; });
    low = std::min(low, key(f));
    high = std::max(high, key(f));
    any = true;
  }
  for (const Figure& f : l.band)
    splicer.CutTraced(f.end - f.begin, [&](std::size_t j) { return window_.Points[f.begin + j]; });
  if (!splicer.Join()) {  // not the outline of a region that changed only there: all of it again
    Trace(region, path);
    if (reversed) ReverseTPathArray(path);
    return changed;
  }
  splicer.Sort();
  for (const Lists::Joined& f : l.figures) {
    low = std::min(low, Key(l.joined[f.start]));
    high = std::max(high, Key(l.joined[f.start]));
    any = true;
  }
  if (!any) return changed;

  // The old figures whose starts lie among the changed ones are copied with the new ones merged
  // in; those before and after stay where they are.
  const auto from = std::partition_point(l.old.begin(), l.old.end(),
                                         [&](const Figure& f) { return key(f) < low; });
  const auto to =
      std::partition_point(from, l.old.end(), [&](const Figure& f) { return key(f) <= high; });
  TPath& middle = merged_;
  middle.Points.clear();
  middle.Types.clear();
  const std::size_t begin = from == l.old.end() ? path.Points.size() : from->begin;
  const std::size_t end = to == l.old.end() ? path.Points.size() : to->begin;
  // Old figures that stay one after another are copied as one run.
  std::size_t run = end;
  const auto copy = [&](std::size_t upTo) {
    if (run >= upTo) return;
    middle.Points.insert(middle.Points.end(), path.Points.begin() + std::ptrdiff_t(run),
                         path.Points.begin() + std::ptrdiff_t(upTo));
    middle.Types.insert(middle.Types.end(), path.Types.begin() + std::ptrdiff_t(run),
                        path.Types.begin() + std::ptrdiff_t(upTo));
    run = end;
  };
  auto next = l.figures.begin();
  for (auto f = from; f != to; ++f) {
    if (Reaches(*f, changed.first, changed.last)) {
      copy(f->begin);
      continue;
    }
    if (next != l.figures.end() && Key(l.joined[next->start]) < key(*f)) {
      copy(f->begin);
      for (; next != l.figures.end() && Key(l.joined[next->start]) < key(*f); ++next)
        splicer.Emit(*next, reversed, middle);
    }
    run = std::min(run, f->begin);
  }
  copy(end);
  for (; next != l.figures.end(); ++next)
    splicer.Emit(*next, reversed, middle);
  Splice(path.Points, begin, end, middle.Points);
  Splice(path.Types, begin, end, middle.Types);
  return changed;
}

}  // namespace glintrail
