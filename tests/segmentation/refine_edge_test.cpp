/*
 * Checks the refinement that rewrites a selection's coverage in a band along its border, using the
 * picture's colours. ReferenceRefine computes the expected band values slowly in doubles, and the
 * first test holds RefineEdge to them within rounding. The other tests measure the gain on a soft
 * edge with a known matte, and cover calls that must change nothing, an oversized radius and a
 * selection without background. DiscRegion supplies most of the selections.
 */
#include "glintrail/segmentation/refine_edge.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/synthetic_pictures.h"

namespace glintrail {
namespace {

using testing::DiscMatte;
using testing::MakePicture;
using testing::SyntheticPicture;

// Tests pixel centres, hence the added halves: with centre x 20 and radius 8, pixel 27 (centre
// 27.5) is in on the middle rows and pixel 28 is out. The caller owns the region through the
// returned handle.
gdi::UniqueRgn DiscRegion(double cx, double cy, double radius, std::int32_t w, std::int32_t h) {
  std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius ? 255 : 0;
  return gdi::UniqueRgn(RegionFromMask(mask.data(), w, h, w, 128));
}

// The refinement as its header states it, in doubles and by plain loops over every window.
std::vector<double> ReferenceRefine(const SyntheticPicture& p, HRGN region, std::int32_t radius) {
  const std::int32_t w = p.width, h = p.height;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  std::vector<std::uint8_t> inside(n), band(n);
  RegionToMask(region, inside.data(), w, h, w);
  gdi::UniqueRgn border(BorderRegion(region, radius));
  RegionToMask(border.get(), band.data(), w, h, w);
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return std::size_t(y) * std::size_t(w) + std::size_t(x);
  };
  const auto channel = [&](std::int32_t x, std::int32_t y, int k) {
    // Shifts of 16, 8 and 0 bits for k = 0, 1, 2: the pixel 0xff336699 gives 0x33, 0x66 and 0x99.
    return double((p.At(x, y) >> (16 - 8 * k)) & 0xff);
  };
  // Colours are summed over square cells of side c, and reach is 2 * radius in cells, rounded up.
  // Radius 8 gives c = 4 and reach = 4; radius 1 gives c = 1 and reach = 2. The radius must be at
  // least 1, or c would be 0 and divide by zero.
  const std::int32_t c = std::min(16, (radius + 1) / 2), reach = (2 * radius + c - 1) / c;
  // Sums over the cells within reach of node (i, j): object count and channels, background's.
  const auto node = [&](std::int32_t i, std::int32_t j) {
    // Slots 0 to 3 hold the object's count and three channel sums, slots 4 to 7 the same for the
    // background.
    std::array<double, 8> s{};
    for (std::int32_t y = (j - reach) * c; y < (j + reach + 1) * c; ++y)
      for (std::int32_t x = (i - reach) * c; x < (i + reach + 1) * c; ++x) {
        // Band pixels are left out because their side is what is being worked out; only pixels
        // clear of the border describe the two colours.
        if (x < 0 || y < 0 || x >= w || y >= h || band[at(x, y)] != 0) continue;
        const std::size_t o = inside[at(x, y)] != 0 ? 0 : 4;
        s[o] += 1;
        for (int k = 0; k < 3; ++k)
          s[o + 1 + std::size_t(k)] += channel(x, y, k);
      }
    return s;
  };
  std::vector<double> share(n);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const bool in = inside[at(x, y)] != 0;
      // The selection's own answer, 0 or 1, is the starting value. It stays for pixels outside the
      // band and for band pixels where the colours cannot decide.
      share[at(x, y)] = in;
      if (band[at(x, y)] == 0) continue;
      // Position measured between cell centres. With c = 4, x = 5 gives u = 0.875, so cell 0
      // weighs 0.125 and cell 1 weighs 0.875. At x = 0, u is -0.375, and floor gives cell -1 with
      // weight 0.375; plain truncation would give a negative fraction.
      const double u = (x + 0.5) / c - 0.5, v = (y + 0.5) / c - 0.5;
      const auto i = std::int32_t(std::floor(u)), j = std::int32_t(std::floor(v));
      const double fx = u - i, fy = v - j;
      std::array<double, 8> s{};
      const auto add = [&](std::int32_t di, std::int32_t dj, double weight) {
        const auto t = node(i + di, j + dj);
        for (std::size_t k = 0; k < 8; ++k)
          s[k] += weight * t[k];
      };
      add(0, 0, (1 - fx) * (1 - fy));
      add(1, 0, fx * (1 - fy));
      add(0, 1, (1 - fx) * fy);
      add(1, 1, fx * fy);
      // With only one side's colour within reach there is nothing to compare with; this also keeps
      // the divisions below from a zero count.
      if (s[0] <= 0 || s[4] <= 0) continue;
      double along = 0, span = 0;
      for (int k = 0; k < 3; ++k) {
        const double f = s[1 + std::size_t(k)] / s[0], b = s[5 + std::size_t(k)] / s[4];
        // Projects the pixel's colour onto the line from the background mean b to the object mean
        // f. In one channel, with f = 200, b = 60 and a pixel of 130, it is 70 * 140 / (140 * 140)
        // = 0.5.
        along += (channel(x, y, k) - b) * (f - b);
        span += (f - b) * (f - b);
      }
      // Both sides are squared, so no root is needed. When the two means are too alike the share
      // would be mostly noise, so the selection's answer is kept.
      if (span >= kRefineLeastContrast * kRefineLeastContrast)
        share[at(x, y)] = std::clamp(along / span, 0.0, 1.0);
    }
  // Smoothing reach in pixels. Radii below 16 all give 1, a 3 by 3 window.
  const std::int32_t g = std::max(1, radius / 8);
  // The weights 77, 150 and 29 add up to 256, so luma runs from 0 for black to 1 for white.
  std::vector<double> luma(n), a(n), b(n);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      luma[at(x, y)] =
          (77.0 * channel(x, y, 0) + 150.0 * channel(x, y, 1) + 29.0 * channel(x, y, 2)) /
          (256.0 * 255.0);
  // In each window the share is fitted as a * luma + b by least squares. This runs over the whole
  // picture, since the windows of band pixels reach outside the band.
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      double k = 0, si = 0, sii = 0, sp = 0, sip = 0;
      for (std::int32_t yy = std::max(0, y - g); yy <= std::min(h - 1, y + g); ++yy)
        for (std::int32_t xx = std::max(0, x - g); xx <= std::min(w - 1, x + g); ++xx) {
          const double i = luma[at(xx, yy)], s = share[at(xx, yy)];
          // Windows are cut at the picture's sides, so k counts the pixels really visited: 4 in a
          // corner when g is 1, not 9.
          k += 1, si += i, sii += i * i, sp += s, sip += i * s;
        }
      const double mi = si / k, mp = sp / k;
      // Covariance over variance, with the epsilon keeping the divisor above zero. In a window of
      // even brightness a becomes 0 and b the mean share, which is plain averaging.
      a[at(x, y)] = (sip / k - mi * mp) / (sii / k - mi * mi + kRefineEpsilon);
      b[at(x, y)] = mp - a[at(x, y)] * mi;
    }
  std::vector<double> out(n);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      // Real results lie between 0 and 255, so -1 can mark the pixels that must keep their earlier
      // coverage.
      if (band[at(x, y)] == 0) {
        out[at(x, y)] = -1;  // not the refinement's
        continue;
      }
      double k = 0, sa = 0, sb = 0;
      for (std::int32_t yy = std::max(0, y - g); yy <= std::min(h - 1, y + g); ++yy)
        for (std::int32_t xx = std::max(0, x - g); xx <= std::min(w - 1, x + g); ++xx)
          k += 1, sa += a[at(xx, yy)], sb += b[at(xx, yy)];
      // The fits of all windows covering the pixel are averaged and then applied to its own luma,
      // so the result follows the picture's edges rather than blurring across them.
      out[at(x, y)] = 255 * std::clamp((sa * luma[at(x, y)] + sb) / k, 0.0, 1.0);
    }
  return out;
}

TEST(RefineEdge, BandPixelsAreWhatTheDefinitionGivesAndOthersKeepTheirValues) {
  const auto picture =
      MakePicture(150, 110, DiscMatte(60, 50, 38, 5), {210, 180, 60}, {50, 70, 140}, 1, 10, 3);
  struct Case {
    std::int32_t radius;
    double cx, cy, r;  // the selection: a disc off the true one, cut by the picture's side
  };
  // The radii give cell sides of 4, 1, 2 and 6. The third disc reaches x = 155 and y = 115, past
  // the 150 by 110 picture.
  const Case cases[] = {{8, 58, 52, 36}, {1, 60, 50, 38}, {3, 100, 60, 55}, {12, 62, 48, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
    auto region = DiscRegion(c.cx, c.cy, c.r, 150, 110);
    // A soft selection beforehand: only the band may change.
    TCoverage coverage = TCoverage::FromRegion(region.get(), {0, 0, 150, 110});
    coverage.Feather(3);
    const TCoverage before = coverage;
    // Feathering may have moved the border, so the region is read back from the coverage, and both
    // RefineEdge and the reference are given this same one.
    gdi::UniqueRgn held(coverage.Region());
    ASSERT_TRUE(RefineEdge(picture.pixels.data(), 150, 110, 150, held.get(), c.radius, coverage));
    const auto expected = ReferenceRefine(picture, held.get(), c.radius);
    int band = 0;
    for (std::int32_t y = 0; y < 110; ++y)
      for (std::int32_t x = 0; x < 150; ++x) {
        const double e = expected[std::size_t(y) * 150 + std::size_t(x)];
        if (e < 0) {
          ASSERT_EQ(coverage.At(x, y), before.At(x, y)) << x << ", " << y;
        } else {
          ++band;
          // Coverage is a whole number and the reference is not: 127.5 may be stored as 127 or
          // 128, hence half a step plus a little for rounding in the doubles.
          ASSERT_NEAR(coverage.At(x, y), e, 0.5 + 1e-6) << x << ", " << y;
        }
      }
    // Makes sure the loop really compared band pixels; with an empty band the checks above would
    // pass without testing the refinement.
    EXPECT_GT(band, 100);
  }
}

TEST(RefineEdge, FollowsASoftEdgeFarBetterThanTheSelection) {
  // A disc of radius 60 blending into the background over 6 pixels, noise of sigma 10; the
  // selection is the disc shrunk by 2 pixels.
  const double cx = 100, cy = 95, radius = 60;
  const auto picture =
      MakePicture(200, 190, DiscMatte(cx, cy, radius, 6), {200, 150, 70}, {60, 90, 160}, 0, 10, 11);
  auto region = DiscRegion(cx, cy, radius - 2, 200, 190);
  TCoverage coverage = TCoverage::FromRegion(region.get(), {0, 0, 200, 190});
  ASSERT_TRUE(RefineEdge(picture.pixels.data(), 200, 190, 200, region.get(), 8, coverage));
  double binary = 0, refined = 0;
  int count = 0;
  for (std::int32_t y = 0; y < 190; ++y)
    for (std::int32_t x = 0; x < 200; ++x) {
      // Only pixels within 10 of the true edge count. Farther off both answers are nearly right,
      // and including them would shrink both averages.
      if (std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) > 10) continue;
      const double truth = picture.MatteAt(x, y);
      binary += std::abs(gdi::PtInRegion(region.get(), x, y) - truth);
      refined += std::abs(coverage.At(x, y) / 255.0 - truth);
      ++count;
    }
  binary /= count;
  refined /= count;
  RecordProperty("binary_error", std::to_string(binary));
  RecordProperty("refined_error", std::to_string(refined));
  // The refined coverage must have at most a third of the hard selection's mean error against the
  // true matte.
  EXPECT_LE(refined, binary / 3) << "binary " << binary << ", refined " << refined;
}

TEST(RefineEdge, ChangesNothingWithoutABandOrARadius) {
  const auto picture =
      MakePicture(40, 30, DiscMatte(20, 15, 8, 0), {255, 0, 0}, {0, 0, 255}, 0, 0, 1);
  auto disc = DiscRegion(20, 15, 8, 40, 30);
  gdi::UniqueRgn empty(gdi::CreateRectRgn(0, 0, 0, 0));
  gdi::UniqueRgn offPicture(gdi::CreateRectRgn(100, 100, 120, 120));
  TCoverage coverage = TCoverage::FromRegion(disc.get(), {0, 0, 40, 30});
  const TCoverage before = coverage;
  EXPECT_FALSE(RefineEdge(picture.pixels.data(), 40, 30, 40, disc.get(), 0, coverage));
  EXPECT_FALSE(RefineEdge(picture.pixels.data(), 40, 30, 40, empty.get(), 4, coverage));
  EXPECT_FALSE(RefineEdge(picture.pixels.data(), 40, 30, 40, offPicture.get(), 4, coverage));
  EXPECT_FALSE(RefineEdge(nullptr, 40, 30, 40, disc.get(), 4, coverage));
  EXPECT_FALSE(RefineEdge(picture.pixels.data(), 40, 30, 40, nullptr, 4, coverage));
  // One comparison serves all five refused calls, as each was given the same coverage object.
  EXPECT_TRUE(coverage == before);
}

TEST(RefineEdge, ARadiusBeyondTheMostIsTakenAsIt) {
  const auto picture =
      MakePicture(60, 50, DiscMatte(30, 25, 12, 3), {230, 40, 40}, {30, 40, 200}, 0, 6, 2);
  auto disc = DiscRegion(30, 25, 11, 60, 50);
  TCoverage huge = TCoverage::FromRegion(disc.get(), {0, 0, 60, 50}), most = huge;
  // Doubling this radius would overflow 32 bits, so it has to be brought down to the limit before
  // any such sum. Both coverages start equal, and so must end equal.
  ASSERT_TRUE(RefineEdge(picture.pixels.data(), 60, 50, 60, disc.get(), INT32_MAX, huge));
  ASSERT_TRUE(RefineEdge(picture.pixels.data(), 60, 50, 60, disc.get(), kRefineMostRadius, most));
  EXPECT_TRUE(huge == most);
}

TEST(RefineEdge, AWholePictureSelectionStaysWhole) {
  // No background anywhere near: the band keeps the selection's own answer.
  const auto picture =
      MakePicture(40, 30, DiscMatte(20, 15, 8, 0), {255, 0, 0}, {0, 0, 255}, 0, 5, 1);
  gdi::UniqueRgn all(gdi::CreateRectRgn(0, 0, 40, 30));
  TCoverage coverage = TCoverage::FromRegion(all.get(), {0, 0, 40, 30});
  // True although no value changes: there is a band to work on. Every share is 1, so the
  // covariance is 0, a is 0, b is 1, and each pixel comes out at 255.
  ASSERT_TRUE(RefineEdge(picture.pixels.data(), 40, 30, 40, all.get(), 6, coverage));
  EXPECT_EQ(coverage.Box(), (TRect{0, 0, 40, 30}));
  EXPECT_EQ(coverage.Sum(), 255u * 40 * 30);
}

}  // namespace
}  // namespace glintrail
