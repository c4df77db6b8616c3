// A plain pixel model of regions for tests: a window of booleans, and conversions to and from
// region handles.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "glintrail/platform/gdi/gdi.h"

namespace glintrail::testing {

class PixelSet {
 public:
  PixelSet(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
      : left_(left),
        top_(top),
        width_(width),
        height_(height),
        bits_(std::size_t(width) * std::size_t(height), 0) {}

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_;
  }
  bool Get(std::int32_t x, std::int32_t y) const {
    return Contains(x, y) && bits_[Index(x, y)] != 0;
  }
  void Set(std::int32_t x, std::int32_t y, bool on) {
    if (Contains(x, y)) bits_[Index(x, y)] = on ? 1 : 0;
  }
  void Fill(const TRect& r, bool on);
  std::size_t Count() const;

  bool operator==(const PixelSet& other) const = default;

 private:
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return std::size_t(y - top_) * std::size_t(width_) + std::size_t(x - left_);
  }
  std::int32_t left_, top_, width_, height_;
  std::vector<std::uint8_t> bits_;
};

// The row runs of the set as rectangles, one per run, rows top to bottom.
std::vector<TRect> RowRuns(const PixelSet& set);
// A new region holding exactly the set's pixels.
gdi::HRGN RegionOf(const PixelSet& set);
// A new region from rectangles as region data, unioned (or mapped by the transform).
gdi::HRGN RegionOfRects(const std::vector<TRect>& rects, const gdi::XFORM* transform = nullptr);
// The region's pixels inside the window of `like`, read through PtInRegion.
PixelSet PixelsOf(gdi::HRGN region, const PixelSet& like);
// The rectangles of a region, read with GetRegionData.
std::vector<TRect> RectsOf(gdi::HRGN region);
// Whether the rectangles follow the banded rules: bands top to bottom sharing top and bottom,
// rectangles left to right never touching, and no band equal to the touching band above it.
bool IsCanonicalBanding(const std::vector<TRect>& rects);

// Random shapes for property tests: blobs of rectangles and noise, with holes, pinches, corner
// contacts and single pixels, inside the set's window.
void PaintRandomShapes(PixelSet& set, std::mt19937& rng);

}  // namespace glintrail::testing
