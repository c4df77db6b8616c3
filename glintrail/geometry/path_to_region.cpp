// Turning paths back into regions, and combining two outlines through their regions.
#include <vector>

#include "glintrail/geometry/box_union_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {

namespace {

// Combines the regions pairwise, then pairs of pairs: each level costs the size of its regions,
// so n figures cost n log n rather than n^2. For union, intersection and exclusive or the order
// of combining leaves the pixels the same.
gdi::UniqueRgn CombineBalanced(std::vector<gdi::UniqueRgn> regions, std::int32_t mode) {
  while (regions.size() > 1) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < regions.size(); i += 2) {
      if (i + 1 < regions.size())
        gdi::CombineRgn(regions[i].get(), regions[i].get(), regions[i + 1].get(), mode);
      regions[out++] = std::move(regions[i]);
    }
    regions.resize(out);
  }
  return regions.empty() ? gdi::UniqueRgn() : std::move(regions.front());
}

// The union of the regions in one sweep of all their rectangles: combining them in pairs would
// copy the growing result at every step (most of all where memory cannot grow in place).
gdi::UniqueRgn UnionOf(const std::vector<gdi::UniqueRgn>& regions, std::size_t first) {
  std::vector<pixman_box32_t> boxes;
  for (std::size_t i = first; i < regions.size(); ++i) {
    const auto rects = gdi::RegionBoxes(regions[i].get());
    boxes.insert(boxes.end(), rects.begin(), rects.end());
  }
  return gdi::UniqueRgn(detail::UnionOfBoxes(boxes));
}

}  // namespace

HRGN TPathToHRGN(const TPath& path, std::int32_t mode) {
  // Each closed figure a polygon region, as they come (a figure without a region is skipped).
  std::vector<gdi::UniqueRgn> figures;
  std::vector<TPoint> polygon;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t kind = path.Types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_LINETO) polygon.push_back(path.Points[i]);
    if (kind == PT_MOVETO) polygon.assign(1, path.Points[i]);
    if ((path.Types[i] & PT_CLOSEFIGURE) == 0) continue;
    gdi::UniqueRgn figure(
        gdi::CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), gdi::WINDING));
    if (figure) figures.push_back(std::move(figure));
  }
  if (figures.empty()) return nullptr;
  // The first figure combined with each following one in turn: the same pixels as combining
  // them in a balanced order, or for a union all at once (a difference takes away the union of
  // the others).
  switch (mode) {
    case gdi::RGN_OR:
      return UnionOf(figures, 0).release();
    case gdi::RGN_AND:
    case gdi::RGN_XOR:
      return CombineBalanced(std::move(figures), mode).release();
    case gdi::RGN_DIFF: {
      if (figures.size() == 1) return figures.front().release();
      const gdi::UniqueRgn rest = UnionOf(figures, 1);
      if (!rest) return nullptr;
      gdi::UniqueRgn first = std::move(figures.front());
      gdi::CombineRgn(first.get(), first.get(), rest.get(), gdi::RGN_DIFF);
      return first.release();
    }
    default:  // a copy, or an unknown mode, leaves the first figure
      return figures.front().release();
  }
}

TRegion TPathToTRegion(const TPath& path, std::int32_t mode) {
  TRegion result;
  gdi::UniqueRgn region(TPathToHRGN(path, mode));
  ExtractRegionData(region.get(), result);
  return result;
}

TPath CombineTPaths(const TPath& first, const TPath& second, std::int32_t mode) {
  gdi::UniqueRgn a(TPathToHRGN(first, gdi::RGN_XOR));
  gdi::UniqueRgn b(TPathToHRGN(second, gdi::RGN_XOR));
  gdi::CombineRgn(a.get(), a.get(), b.get(), mode);
  return RegionToTPath(a.get(), false);
}

}  // namespace glintrail
