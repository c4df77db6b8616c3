// Outline tracing on regions from any bytes: the traced outline fills back to the region, and
// the pixels its dashes cover are the same whether read off the path or off the bands, and the
// reduced region read straight from the bands is the reduced transformed copy.
#include <algorithm>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glintrail;
  fuzz::Input in(data, size);
  const bool extreme = in.Below(4) == 0;
  std::vector<TRect> rects(in.Below(32));
  for (TRect& r : rects) {
    const std::int32_t x = extreme ? in.Coordinate() : in.Take<std::int8_t>();
    const std::int32_t y = extreme ? in.Coordinate() : in.Take<std::int8_t>();
    const std::int64_t right = std::int64_t(x) + 1 + in.Take<std::uint8_t>() % 40;
    const std::int64_t bottom = std::int64_t(y) + 1 + in.Take<std::uint8_t>() % 40;
    r = {x, y, std::int32_t(std::min<std::int64_t>(right, INT32_MAX)),
         std::int32_t(std::min<std::int64_t>(bottom, INT32_MAX))};
  }
  const std::vector<std::byte> bytes = gdi::PackRegionData(rects);
  gdi::UniqueRgn region(gdi::ExtCreateRegion(nullptr, std::uint32_t(bytes.size()),
                                             reinterpret_cast<const gdi::RGNDATA*>(bytes.data())));
  if (!region) return 0;
  const TPath outline = RegionToTPath(region.get(), false);
  gdi::UniqueRgn back(TPathToHRGN(outline, gdi::RGN_XOR));
  if (!outline.Points.empty() && !gdi::EqualRgn(back.get(), region.get())) __builtin_trap();
  const TRect clip{in.Take<std::int8_t>(), in.Take<std::int8_t>(), 40 + in.Take<std::int8_t>(),
                   30 + in.Take<std::int8_t>()};
  gdi::UniqueRgn fromPath(OutlineDashRegion(outline, clip));
  gdi::UniqueRgn fromBands(RegionOutlinePixels(region.get(), clip));
  if (!gdi::EqualRgn(fromPath.get(), fromBands.get())) __builtin_trap();
  const TPath combined = CombineTPaths(outline, RectToTPath({0, 0, 8, 8}), 1 + int(in.Below(4)));
  gdi::UniqueRgn zoomed(TransformRegion(region.get(), in.Take<std::int8_t>(), {0, 0}));
  (void)RegionToTPath(zoomed.get(), true);
  // Reduced straight from the region: what the scaled, moved copy reduces to, or nothing.
  const std::int32_t scale =
      in.Below(8) == 0 ? in.Take<std::int32_t>() : 1 + std::int32_t(in.Below(4));
  const TPoint shift{in.Coordinate(), in.Coordinate()};
  gdi::UniqueRgn direct(ReducedRegion(region.get(), scale, shift));
  if (direct) {
    gdi::UniqueRgn copy(TransformRegion(region.get(), scale - 1, shift));
    (void)RegionToTPath(copy.get(), true);
    if (!gdi::EqualRgn(direct.get(), copy.get())) __builtin_trap();
  }
  return 0;
}
