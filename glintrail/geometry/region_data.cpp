// Reading a region's data into records, and copying, scaling and shifting regions.
#include <limits>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"

namespace glintrail {
namespace {

using gdi::RGNDATA;

// A region's data, read with the two-call protocol into a buffer that frees itself.
class RegionDataBuffer {
 public:
  explicit RegionDataBuffer(HRGN region) {
    const std::uint32_t size = gdi::GetRegionData(region, 0, nullptr);
    if (size == 0) return;
    bytes_.resize(size);
    if (gdi::GetRegionData(region, size, Data()) != size) bytes_.clear();
  }

  bool Valid() const { return !bytes_.empty(); }
  RGNDATA* Data() { return reinterpret_cast<RGNDATA*>(bytes_.data()); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }

 private:
  std::vector<std::byte> bytes_;
};

// The scale of a zoom factor as a single-precision factor: z + 1, or 1 / (1 - z) below zero.
float ScaleFactor(std::int32_t zoomFactor) {
  if (zoomFactor >= 0) return static_cast<float>(detail::Add32(zoomFactor, 1));
  return 1.0f / static_cast<float>(detail::Sub32(1, zoomFactor));
}

}  // namespace

void ExtractRegionData(HRGN region, TRegion& dest) {
  if (region == nullptr) return;
  RegionDataBuffer data(region);
  if (!data.Valid()) return;
  const gdi::RGNDATAHEADER& header = data.Data()->rdh;
  dest.Bounds = header.rcBound;
  const TRect* rects = data.Data()->Rects();
  dest.Rects.assign(rects, rects + header.nCount);
}

void ExtractRegionBounds(HRGN region, TRect& dest) {
  if (region == nullptr) return;
  RegionDataBuffer data(region);
  if (data.Valid()) dest = data.Data()->rdh.rcBound;
}

void CopyRegion(HRGN& dest, HRGN source) {
  dest = gdi::CreateScaledRgn(source, 1, 0, 0);
}

HRGN TransformRegion(HRGN region, std::int32_t zoomFactor, TPoint shift) {
  if (region == nullptr) return nullptr;
  // Whole scales map every edge exactly: one pass over the bands.
  if (zoomFactor >= 0 && zoomFactor < std::numeric_limits<std::int32_t>::max())
    if (HRGN scaled = gdi::CreateScaledRgn(region, zoomFactor + 1, shift.X, shift.Y)) return scaled;
  RegionDataBuffer data(region);
  if (!data.Valid()) return nullptr;
  const float f = ScaleFactor(zoomFactor);
  const gdi::XFORM transform{f, 0, 0, f, static_cast<float>(shift.X), static_cast<float>(shift.Y)};
  return gdi::ExtCreateRegion(&transform, data.Size(), data.Data());
}

}  // namespace glintrail

namespace glintrail {

void ViewRegion(gdi::HDC dc, HRGN region, TColor color) {
  gdi::UniqueObject<gdi::BrushObject> brush(gdi::CreateSolidBrush(color));
  gdi::FillRgn(dc, region, brush.get());
}

}  // namespace glintrail
