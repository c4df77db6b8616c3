// The steps of a line as LineDDA takes them, and which of them fall inside a rectangle.
//
// A line from a to b takes n = max(|dx|, |dy|) steps, the start included and the end excluded;
// step i lies i pixels along the major axis and round(i * minor / n) along the minor one, exact
// halves toward the start. SegmentSteps answers in constant time which steps lie inside a
// rectangle, so that drawing a line costs what is visible of it.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "glintrail/platform/gdi/types.h"

namespace glintrail::gdi {

__extension__ using Int128 = __int128;  // step arithmetic on lines up to 2^32 pixels long

class GLINTRAIL_API SegmentSteps {
 public:
  SegmentSteps(TPoint from, TPoint to) : from_(from) {
    const std::int64_t dx = std::int64_t(to.X) - from.X, dy = std::int64_t(to.Y) - from.Y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    xMajor_ = adx >= ady;
    n_ = xMajor_ ? adx : ady;
    minor_ = xMajor_ ? ady : adx;
    majorSign_ = (xMajor_ ? dx : dy) < 0 ? -1 : 1;
    minorSign_ = (xMajor_ ? dy : dx) < 0 ? -1 : 1;
  }

  std::int64_t Count() const { return n_; }
  // Horizontal or vertical: the visible steps form one run.
  bool Straight() const { return minor_ == 0; }
  // The steps [first, last) whose pixels lie inside clip; first == last when none do.
  std::pair<std::int64_t, std::int64_t> Inside(const TRect& clip) const;
  // The pixel of step i (0 <= i < Count()).
  TPoint At(std::int64_t i) const {
    const std::int64_t major = std::int64_t(majorSign_) * i, side = minorSign_ * Offset(i);
    return {std::int32_t(from_.X + (xMajor_ ? major : side)),
            std::int32_t(from_.Y + (xMajor_ ? side : major))};
  }
  // One step's move along the major axis.
  TPoint MajorStep() const { return xMajor_ ? TPoint{majorSign_, 0} : TPoint{0, majorSign_}; }

  // Visits the pixels of steps [first, last) in order, calling visit(x, y).
  template <class Visit>
  void ForEachPixel(std::int64_t first, std::int64_t last, Visit&& visit) const;

 private:
  // The minor-axis offset of step i.
  std::int64_t Offset(std::int64_t i) const {
    if (minor_ == 0) return 0;
    return std::int64_t((Int128{2} * i * minor_ + n_ - 1) / (Int128{2} * n_));
  }
  // The first step whose minor offset reaches at least `offset`.
  std::int64_t FirstWithOffset(std::int64_t offset) const;

  TPoint from_;
  std::int64_t n_ = 0, minor_ = 0;
  std::int32_t majorSign_ = 1, minorSign_ = 1;
  bool xMajor_ = true;
};

template <class Visit>
void SegmentSteps::ForEachPixel(std::int64_t first, std::int64_t last, Visit&& visit) const {
  if (first >= last) return;
  // The offset of step i is floor((2 i minor + n - 1) / 2n), kept as quotient and remainder.
  const std::int64_t twoN = 2 * n_;
  std::int64_t offset = Offset(first);
  std::int64_t rest =
      static_cast<std::int64_t>((Int128{2} * first * minor_ + n_ - 1) % Int128{twoN});
  for (std::int64_t i = first; i < last; ++i) {
    const std::int64_t major = std::int64_t(majorSign_) * i, side = minorSign_ * offset;
    visit(std::int32_t(from_.X + (xMajor_ ? major : side)),
          std::int32_t(from_.Y + (xMajor_ ? side : major)));
    rest += 2 * minor_;
    if (rest >= twoN) {
      rest -= twoN;
      ++offset;
    }
  }
}

}  // namespace glintrail::gdi
