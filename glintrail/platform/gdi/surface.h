// A pixel surface: what bitmaps and windowed controls draw into.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <vector>

#include "glintrail/platform/gdi/color.h"
#include "glintrail/platform/gdi/types.h"

namespace glintrail::gdi {

class GLINTRAIL_API Surface {
 public:
  Surface() = default;
  // A new surface is white.
  Surface(std::int32_t width, std::int32_t height) { Resize(width, height); }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }
  Pixel* Row(std::int32_t y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const Pixel* Row(std::int32_t y) const {
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }
  Pixel At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
  std::vector<Pixel>& Pixels() { return pixels_; }
  const std::vector<Pixel>& Pixels() const { return pixels_; }

  // Resizes to a white surface; negative sizes count as 0.
  void Resize(std::int32_t width, std::int32_t height);
  // The part of r inside the surface (possibly empty).
  TRect Clip(const TRect& r) const;

  // Drawing marks what it changed, so that a screen can present just that area.
  void MarkChanged(const TRect& r);
  // The same for one pixel known to be on the surface: the hot path of single-pixel drawing.
  void MarkPixelChanged(std::int32_t x, std::int32_t y) {
    if (changed_.Left < changed_.Right && x >= changed_.Left && x < changed_.Right &&
        y >= changed_.Top && y < changed_.Bottom)
      return;
    MarkChanged({x, y, x + 1, y + 1});
  }
  TRect TakeChanged();

 private:
  std::int32_t width_ = 0, height_ = 0;
  std::vector<Pixel> pixels_;
  TRect changed_{};
};

}  // namespace glintrail::gdi
