// Region data and polygons from any bytes: regions that keep their invariants, whatever the
// coordinates, transforms and combinations.
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

void Check(HRGN region) {
  if (region != nullptr && !pixman_region32_selfcheck(region->Pixman())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // Rectangles as region data, with or without a transform.
  std::vector<TRect> rects(in.Below(24));
  for (TRect& r : rects)
    r = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
  std::vector<std::byte> bytes = gdi::PackRegionData(rects);
  auto* header = reinterpret_cast<gdi::RGNDATA*>(bytes.data());
  if (in.Below(4) == 0) header->rdh.nCount = in.Take<std::uint32_t>();  // lying counts
  const gdi::XFORM transform{in.Take<float>(), 0, 0, in.Take<float>(), in.Take<float>(),
                             in.Take<float>()};
  gdi::UniqueRgn a(gdi::ExtCreateRegion(in.Below(2) == 0 ? nullptr : &transform,
                                        std::uint32_t(bytes.size()), header));
  Check(a.get());
  // Polygons under either rule.
  std::vector<TPoint> points(in.Below(40));
  for (TPoint& p : points)
    p = {in.Coordinate(), in.Coordinate()};
  std::vector<int> counts;
  for (std::size_t left = points.size(); left > 0;) {
    const int n = int(std::min<std::size_t>(left, 1 + in.Below(12)));
    counts.push_back(n);
    left -= std::size_t(n);
  }
  gdi::UniqueRgn b(gdi::CreatePolyPolygonRgn(points.data(), counts.data(), int(counts.size()),
                                             in.Below(2) == 0 ? gdi::WINDING : gdi::ALTERNATE));
  Check(b.get());
  // A polygon spanning millions of rows is millions of bands: sound, but combining and moving
  // such regions under the sanitizers outlasts a fuzzing run's time limit; those inputs end here.
  if (gdi::RegionBoxes(b.get()).size() > (std::size_t(1) << 18)) return 0;
  if (a && b) {
    gdi::CombineRgn(a.get(), a.get(), b.get(), 1 + int(in.Below(5)));
    Check(a.get());
  }
  gdi::OffsetRgn(a.get(), in.Coordinate(), in.Coordinate());
  Check(a.get());
  gdi::UniqueRgn zoomed(
      TransformRegion(a.get(), in.Take<std::int8_t>(), {in.Coordinate(), in.Coordinate()}));
  Check(zoomed.get());
  return 0;
}
