/*
 * Keeps a row-major pixel buffer and one bounding box of what changed in it: drawing grows the
 * box, and a presenter takes it and leaves it empty.
 */
#include "glintrail/platform/gdi/surface.h"

#include <algorithm>

namespace glintrail::gdi {

void Surface::Resize(std::int32_t width, std::int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(std::size_t(width_) * std::size_t(height_), ColorToPixel(clWhite));
  changed_ = {0, 0, width_, height_};
}

TRect Surface::Clip(const TRect& r) const {
  TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width_),
          std::min(r.Bottom, height_)};
  if (c.Left >= c.Right || c.Top >= c.Bottom) return {};
  return c;
}

void Surface::MarkChanged(const TRect& r) {
  const TRect c = Clip(r);
  if (c.Left >= c.Right) return;
  // An empty box is replaced, not merged: merging with {0, 0, 0, 0} would stretch the area to the
  // origin.
  if (changed_.Left >= changed_.Right) {
    changed_ = c;
    return;
  }
  changed_ = {std::min(changed_.Left, c.Left), std::min(changed_.Top, c.Top),
              std::max(changed_.Right, c.Right), std::max(changed_.Bottom, c.Bottom)};
}

TRect Surface::TakeChanged() {
  const TRect r = changed_;
  changed_ = {};
  return r;
}

}  // namespace glintrail::gdi
