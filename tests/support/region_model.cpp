/*
 * Moves shapes between the pixel window, rectangle lists and region handles, so tests can compare
 * region operations with plain pixels. A set goes to a handle by way of its row runs and packed
 * region data, and comes back by point queries or as the stored rectangles. Apart from these
 * conversions there is a check of rectangle banding and a generator of random shapes.
 */
#include "support/region_model.h"

#include <algorithm>

namespace glintrail::testing {

// Right and Bottom are exclusive, and Set ignores pixels outside the window, so rectangles may
// overhang it.
void PixelSet::Fill(const TRect& r, bool on) {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y)
    for (std::int32_t x = r.Left; x < r.Right; ++x)
      Set(x, y, on);
}

std::size_t PixelSet::Count() const {
  // Counting ones is enough because Set stores only 0 or 1.
  return std::size_t(std::count(bits_.begin(), bits_.end(), std::uint8_t{1}));
}

std::vector<TRect> RowRuns(const PixelSet& set) {
  std::vector<TRect> runs;
  for (std::int32_t y = set.Top(); y < set.Top() + set.Height(); ++y) {
    std::int32_t x = set.Left();
    const std::int32_t end = set.Left() + set.Width();
    while (x < end) {
      if (!set.Get(x, y)) {
        ++x;
        continue;
      }
      const std::int32_t start = x;
      while (x < end && set.Get(x, y))
        ++x;
      // x has stopped one past the run, giving an exclusive right edge: pixels 2, 3 and 4 on row 5
      // become {2, 5, 5, 6}.
      runs.push_back({start, y, x, y + 1});
    }
  }
  return runs;
}

gdi::HRGN RegionOf(const PixelSet& set) {
  return RegionOfRects(RowRuns(set));
}

gdi::HRGN RegionOfRects(const std::vector<TRect>& rects, const gdi::XFORM* transform) {
  const std::vector<std::byte> data = gdi::PackRegionData(rects);
  return gdi::ExtCreateRegion(transform, std::uint32_t(data.size()),
                              reinterpret_cast<const gdi::RGNDATA*>(data.data()));
}

// Only the window of like is used, not its pixels; parts of the region outside that window are
// lost.
PixelSet PixelsOf(gdi::HRGN region, const PixelSet& like) {
  PixelSet out(like.Left(), like.Top(), like.Width(), like.Height());
  for (std::int32_t y = like.Top(); y < like.Top() + like.Height(); ++y)
    for (std::int32_t x = like.Left(); x < like.Left() + like.Width(); ++x)
      out.Set(x, y, gdi::PtInRegion(region, x, y));
  return out;
}

std::vector<TRect> RectsOf(gdi::HRGN region) {
  // The first call asks for the size, the second fills the buffer. A zero size or a mismatch
  // yields an empty list, the same result as a region without rectangles.
  const std::uint32_t size = gdi::GetRegionData(region, 0, nullptr);
  std::vector<std::byte> buffer(size);
  auto* data = reinterpret_cast<gdi::RGNDATA*>(buffer.data());
  if (size == 0 || gdi::GetRegionData(region, size, data) != size) return {};
  return {data->Rects(), data->Rects() + data->rdh.nCount};
}

bool IsCanonicalBanding(const std::vector<TRect>& rects) {
  std::size_t previousStart = 0, previousEnd = 0;  // the band above, [start, end)
  std::size_t i = 0;
  while (i < rects.size()) {
    const std::size_t start = i;
    for (; i < rects.size() && rects[i].Top == rects[start].Top; ++i) {
      const TRect& r = rects[i];
      if (r.Left >= r.Right || r.Top >= r.Bottom || r.Bottom != rects[start].Bottom) return false;
      // Touching counts as a failure too: spans 0 to 3 and 3 to 5 should have been one rectangle.
      if (i > start && rects[i - 1].Right >= r.Left) return false;
    }
    // A finished band ends at index 1 or later, so zero means there is no band above yet.
    if (previousEnd > 0) {
      const TRect& above = rects[previousStart];
      if (above.Bottom > rects[start].Top) return false;
      // The counts are compared first, which keeps std::equal from reading past the band above.
      const bool sameSpans =
          previousEnd - previousStart == i - start &&
          std::equal(rects.begin() + std::ptrdiff_t(start), rects.begin() + std::ptrdiff_t(i),
                     rects.begin() + std::ptrdiff_t(previousStart),
                     [](const TRect& a, const TRect& b) {
                       return a.Left == b.Left && a.Right == b.Right;
                     });
      // Equal spans are allowed across a vertical gap; only touching bands had to be merged.
      if (sameSpans && above.Bottom == rects[start].Top) return false;
    }
    previousStart = start;
    previousEnd = i;
  }
  return true;
}

// The window must be at least one pixel each way, since coord(0) would give an invalid range.
// Every draw comes from rng in a fixed order, so adding or moving one changes the shapes a seed
// produces.
void PaintRandomShapes(PixelSet& set, std::mt19937& rng) {
  const std::int32_t w = set.Width(), h = set.Height();
  auto coord = [&](std::int32_t n) {
    return std::uniform_int_distribution<std::int32_t>(0, n - 1)(rng);
  };
  auto randomRect = [&](std::int32_t maxSide) {
    const std::int32_t x = set.Left() + coord(w), y = set.Top() + coord(h);
    return TRect{x, y, x + 1 + coord(maxSide), y + 1 + coord(maxSide)};
  };
  const int style = coord(4);
  if (style == 0) {  // noise: many one-pixel parts, pinches and corner contacts
    // The density runs from 0.25 to 0.745, as coord(100) stops at 99.
    std::bernoulli_distribution on(0.25 + 0.5 * (coord(100) / 100.0));
    for (std::int32_t y = set.Top(); y < set.Top() + h; ++y)
      for (std::int32_t x = set.Left(); x < set.Left() + w; ++x)
        set.Set(x, y, on(rng));
    return;
  }
  // blocks with holes cut out, and pieces put back inside the holes
  const int blocks = 1 + coord(12);
  // Both sides are limited by the width, even in a tall window; Set clips the overhang.
  for (int i = 0; i < blocks; ++i)
    set.Fill(randomRect(std::max(2, w / 2)), true);
  const int holes = coord(10);
  for (int i = 0; i < holes; ++i)
    set.Fill(randomRect(std::max(2, w / 4)), false);
  const int islands = coord(6);
  for (int i = 0; i < islands; ++i)
    set.Fill(randomRect(3), true);
  if (style == 3) {  // diagonal touching single pixels
    const int pixels = coord(20);
    for (int i = 0; i < pixels; ++i) {
      // A maximum side of 1 makes this just a random position. Of the 2 x 2 block there, one
      // diagonal is set and the other cleared, so the two pixels meet only at a corner.
      const TRect r = randomRect(1);
      set.Set(r.Left, r.Top, true);
      set.Set(r.Left + 1, r.Top + 1, true);
      set.Set(r.Left + 1, r.Top, false);
      set.Set(r.Left, r.Top + 1, false);
    }
  }
}

}  // namespace glintrail::testing
