// Turning paths back into regions, and combining two outlines through their regions.
#include <vector>

#include "geometry/uGLRoutines.h"

namespace glintrail {

// The caller owns the returned handle. It is null when no point carries PT_CLOSEFIGURE, because a
// figure that is never closed adds nothing.
HRGN TPathToHRGN(const TPath& path, std::int32_t mode) {
  gdi::UniqueRgn result;
  std::vector<TPoint> polygon;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A closing line point has type 3, PT_LINETO with the close flag; masking the flag leaves 2,
    // so its point still joins the polygon.
    const std::uint8_t kind = path.Types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_LINETO) polygon.push_back(path.Points[i]);
    if (kind == PT_MOVETO) polygon.assign(1, path.Points[i]);
    if ((path.Types[i] & PT_CLOSEFIGURE) == 0) continue;
    gdi::UniqueRgn figure(
        gdi::CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), gdi::WINDING));
    // The first figure is copied, not combined: with RGN_AND, starting from an empty region would
    // leave the result empty.
    if (!result) {
      HRGN copy = nullptr;
      CopyRegion(copy, figure.get());
      result.reset(copy);
    } else {
      gdi::CombineRgn(result.get(), result.get(), figure.get(), mode);
    }
  }
  return result.release();
}

TRegion TPathToTRegion(const TPath& path, std::int32_t mode) {
  TRegion result;
  gdi::UniqueRgn region(TPathToHRGN(path, mode));
  ExtractRegionData(region.get(), result);
  return result;
}

TPath CombineTPaths(const TPath& first, const TPath& second, std::int32_t mode) {
  // XOR within each path turns a figure nested in another into a hole.
  gdi::UniqueRgn a(TPathToHRGN(first, gdi::RGN_XOR));
  gdi::UniqueRgn b(TPathToHRGN(second, gdi::RGN_XOR));
  gdi::CombineRgn(a.get(), a.get(), b.get(), mode);
  return RegionToTPath(a.get(), false);
}

}  // namespace glintrail
