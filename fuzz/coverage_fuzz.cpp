// Soft selections' coverage from any bytes, placed anywhere in 32 bits and mostly near either
// end: pieces combined, moved, inverted, grown, shrunk, bordered and feathered. Every step is
// taken twice, on the coverage where the bytes place it and on the same values at the origin;
// the two must hold the same values, and each one's region must be its pixels of 128 and more.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

// Where the box's corner lies: at either end of 32 bits (so that the box ends there), or near 0.
std::int32_t Corner(fuzz::Input& in, std::int32_t side) {
  switch (in.Below(4)) {
    case 0:
      return INT32_MAX - side - std::int32_t(in.Below(40));
    case 1:
      return INT32_MIN + std::int32_t(in.Below(40));
    case 2:
      return in.Take<std::int32_t>() / 2;
    default:
      return std::int32_t(in.Below(64)) - 32;
  }
}

// A region of rectangles inside the box [0, w) x [0, h), moved to `at`.
HRGN Piece(fuzz::Input& in, std::int32_t w, std::int32_t h, TPoint at) {
  HRGN region = gdi::CreateRectRgn(0, 0, 0, 0);
  for (int k = 1 + int(in.Below(4)); k > 0; --k) {
    const auto x = std::int32_t(in.Below(std::uint32_t(w))),
               y = std::int32_t(in.Below(std::uint32_t(h)));
    const auto r = x + 1 + std::int32_t(in.Below(std::uint32_t(w - x))),
               b = y + 1 + std::int32_t(in.Below(std::uint32_t(h - y)));
    gdi::UniqueRgn rect(gdi::CreateRectRgn(at.X + x, at.Y + y, at.X + r, at.Y + b));
    gdi::CombineRgn(region, region, rect.get(), gdi::RGN_OR);
  }
  return region;
}

void CheckRegion(const TCoverage& c) {
  gdi::UniqueRgn region(c.Region());
  const TRect& b = c.Box();
  for (std::int64_t y = b.Top; y < b.Bottom; y += 3)
    for (std::int64_t x = b.Left; x < b.Right; x += 3)
      if ((gdi::PtInRegion(region.get(), std::int32_t(x), std::int32_t(y)) != 0) !=
          (c.At(std::int32_t(x), std::int32_t(y)) >= 128))
        std::abort();
  if (c.StoredBytes() > std::size_t(c.Width()) * std::size_t(c.Height()) + 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const auto w = std::int32_t(1 + in.Below(90)), h = std::int32_t(1 + in.Below(70));
  // A few blocks of a level each, some of them shaded: a handful of bytes make the values.
  std::vector<std::uint8_t> values(std::size_t(w) * std::size_t(h));
  for (int k = int(in.Below(5)); k > 0; --k) {
    const auto x0 = std::int32_t(in.Below(std::uint32_t(w))),
               y0 = std::int32_t(in.Below(std::uint32_t(h)));
    const auto x1 = std::min(w, x0 + 1 + std::int32_t(in.Below(60))),
               y1 = std::min(h, y0 + 1 + std::int32_t(in.Below(60)));
    const std::uint8_t level = in.Take<std::uint8_t>(), shade = in.Take<std::uint8_t>() % 8;
    for (std::int32_t y = y0; y < y1; ++y)
      for (std::int32_t x = x0; x < x1; ++x)
        values[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
            std::uint8_t(level + shade * (x + 2 * y));
  }
  const TPoint at{Corner(in, w), Corner(in, h)};
  TCoverage far = TCoverage::FromBytes(values.data(), w, h, w, at);
  TCoverage home = TCoverage::FromBytes(values.data(), w, h, w, {0, 0});
  for (int step = 0; step < 12 && !in.Empty(); ++step) {
    const int op = int(in.Below(9));
    if (op <= 2) {  // a plain piece, the same at both places
      const int mode = op == 0 ? gdi::RGN_OR : op == 1 ? gdi::RGN_DIFF : gdi::RGN_AND;
      fuzz::Input again = in;  // the same rectangles, at the origin
      gdi::UniqueRgn a(Piece(in, w, h, at)), b(Piece(again, w, h, {0, 0}));
      far.CombineRegion(a.get(), mode);
      home.CombineRegion(b.get(), mode);
    } else if (op == 3) {
      const auto dx = std::int32_t(in.Below(41)) - 20, dy = std::int32_t(in.Below(41)) - 20;
      far.Shift(dx, dy);
      home.Shift(dx, dy);
    } else if (op == 4) {
      const bool whole = in.Below(2) == 0;
      fuzz::Input again = in;
      gdi::UniqueRgn a(Piece(in, w, h, at)), b(Piece(again, w, h, {0, 0}));
      far.Invert(whole ? nullptr : a.get());
      home.Invert(whole ? nullptr : b.get());
    } else if (op <= 7) {
      const auto n = std::int32_t(in.Below(6));
      void (TCoverage::*grey)(std::int32_t) = op == 5   ? &TCoverage::Grow
                                              : op == 6 ? &TCoverage::Shrink
                                                        : &TCoverage::Border;
      (far.*grey)(n);
      (home.*grey)(n);
    } else {
      const double radius = 0.25 * double(in.Below(40));
      far.Feather(radius);
      home.Feather(radius);
    }
    if (far.Width() != home.Width() || far.Height() != home.Height()) std::abort();
    if (far.Values() != home.Values()) std::abort();
    CheckRegion(far);
    CheckRegion(home);
  }
  return 0;
}
