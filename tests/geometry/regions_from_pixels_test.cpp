// Regions from pixels against plain models: the mask pixel by pixel, and the magic wand against
// a breadth-first flood over random pictures.
#include <gtest/gtest.h>

#include <random>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::PixelSet;

// A fixture with no members of its own; what it adds to each test comes from LiveObjectsTest.
class RegionsFromPixelsTest : public testing::LiveObjectsTest {};

TEST_F(RegionsFromPixelsTest, AMaskGivesExactlyItsPixelsAtOrAboveTheThreshold) {
  std::mt19937 rng(31);
  for (int round = 0; round < 200; ++round) {
    // The sizes repeat every 37 and 23 rounds, so 200 rounds never repeat a width and height pair.
    // A stride up to 4 bytes wider than the row makes rows start off y * w, and the padding holds
    // random bytes too.
    const std::int32_t w = 1 + round % 37, h = 1 + round % 23, stride = w + round % 5;
    std::vector<std::uint8_t> buffer(std::size_t(stride * h));
    for (auto& v : buffer)
      v = std::uint8_t(rng() % 4 == 0 ? rng() : (rng() % 2) * 255);
    // At threshold 1 every nonzero byte is in. The other rounds may also draw 0, which lets even
    // zero bytes in.
    const auto threshold = std::uint8_t(round % 3 == 0 ? 1 : rng());
    gdi::UniqueRgn region(RegionFromMask(buffer.data(), w, h, stride, threshold));
    PixelSet expected(0, 0, w, h);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        expected.Set(x, y, buffer[std::size_t(y * stride + x)] >= threshold);
    ASSERT_EQ(testing::PixelsOf(region.get(), expected), expected) << "round " << round;
    // Equal pixels can be cut into rectangles in many ways, so the banding is checked apart from
    // the pixels.
    EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(region.get())));
  }
  // A null buffer gives an empty region even though the size is valid.
  gdi::UniqueRgn none(RegionFromMask(nullptr, 5, 5, 5, 1));
  EXPECT_EQ(gdi::GetRgnBox(none.get(), nullptr), gdi::NULLREGION);
}

TEST_F(RegionsFromPixelsTest, TheWandMatchesAFloodAndAFilterOnRandomPictures) {
  std::mt19937 rng(32);
  for (int round = 0; round < 240; ++round) {
    const std::int32_t w = 3 + round % 29, h = 2 + round % 19;
    vcl::TBitmap picture;
    picture.SetSize(w, h);
    // The model reads this copy, so its answer does not depend on reading the bitmap back.
    std::vector<TColor> colours(std::size_t(w * h));
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        // Within a family red varies by up to 2 and blue by up to 1, while green differs by 100
        // between families. Tolerances 0 and 1 therefore split a family, 2 takes it whole, and 255
        // takes every colour.
        const int base = int(rng() % 3) * 100;  // a few colour families, with noise
        const TColor c = RGB(base + rng() % 3, base, 200 - base / 2 + rng() % 2);
        colours[std::size_t(y * w + x)] = c;
        picture.Canvas().SetPixels(x, y, c);
      }
    const TPoint seed{std::int32_t(rng() % std::uint32_t(w)),
                      std::int32_t(rng() % std::uint32_t(h))};
    // Both choices follow the round, so 0 and 2 run contiguous, and 1 and 255 run over the whole
    // picture.
    const int tolerance = std::array{0, 1, 2, 255}[std::size_t(round % 4)];
    const bool contiguous = round % 2 == 0;
    // Each channel is compared with the seed, not with the neighbour the flood came from, so small
    // steps cannot add up to a drift.
    auto near = [&](std::int32_t x, std::int32_t y) {
      const TColor a = colours[std::size_t(y * w + x)],
                   b = colours[std::size_t(seed.Y * w + seed.X)];
      for (const int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
      return true;
    };
    PixelSet expected(0, 0, w, h);
    if (contiguous) {
      // The vector grows while q walks it, hence access by index: push_back may move the elements.
      std::vector<TPoint> queue{seed};
      expected.Set(seed.X, seed.Y, true);
      for (std::size_t q = 0; q < queue.size(); ++q)
        for (const TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
          const TPoint n{queue[q].X + d.X, queue[q].Y + d.Y};
          // Contains comes first so that Get is asked only about pixels of the picture. Marking a
          // pixel when it is queued lets it in once, which bounds the loop by w * h.
          if (!expected.Contains(n.X, n.Y) || expected.Get(n.X, n.Y) || !near(n.X, n.Y)) continue;
          expected.Set(n.X, n.Y, true);
          queue.push_back(n);
        }
    } else {
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          expected.Set(x, y, near(x, y));
    }
    gdi::UniqueRgn wand(RegionFromColor(picture, seed, tolerance, contiguous));
    ASSERT_EQ(testing::PixelsOf(wand.get(), expected), expected)
        << "round " << round << " tolerance " << tolerance << (contiguous ? " contiguous" : "");
    EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(wand.get())));
  }
  vcl::TBitmap empty;
  gdi::UniqueRgn nothing(RegionFromColor(empty, {0, 0}, 10, true));
  EXPECT_EQ(gdi::GetRgnBox(nothing.get(), nullptr), gdi::NULLREGION);
}

}  // namespace
}  // namespace glintrail
