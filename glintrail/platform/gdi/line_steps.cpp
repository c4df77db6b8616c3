// Which steps of a line fall inside a rectangle.
#include "glintrail/platform/gdi/line_steps.h"

namespace glintrail::gdi {

std::int64_t SegmentSteps::FirstWithOffset(std::int64_t offset) const {
  if (offset <= 0) return 0;
  if (minor_ == 0) return n_;
  // 2 i minor + n - 1 >= 2 n offset, for the least such i.
  const Int128 need = Int128{2} * n_ * offset - n_ + 1, per = Int128{2} * minor_;
  return std::int64_t(std::min<Int128>((need + per - 1) / per, n_));
}

namespace {

// The steps i of a coordinate start + sign * f(i) with f non-decreasing that land in [lo, hi),
// as a range of f's values [a, b).
std::pair<std::int64_t, std::int64_t> ValuesInside(std::int64_t start, int sign, std::int64_t lo,
                                                   std::int64_t hi) {
  return sign > 0 ? std::pair{lo - start, hi - start} : std::pair{start - hi + 1, start - lo + 1};
}

}  // namespace

std::pair<std::int64_t, std::int64_t> SegmentSteps::Inside(const TRect& clip) const {
  const TPoint lo{clip.Left, clip.Top}, hi{clip.Right, clip.Bottom};
  auto along = [this](TPoint p) { return std::int64_t(xMajor_ ? p.X : p.Y); };
  auto across = [this](TPoint p) { return std::int64_t(xMajor_ ? p.Y : p.X); };
  if (minor_ == 0 && (across(from_) < across(lo) || across(from_) >= across(hi))) return {0, 0};
  // The major coordinate is start + sign * i.
  auto [first, last] = ValuesInside(along(from_), majorSign_, along(lo), along(hi));
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, n_);
  // The minor coordinate is start + sign * Offset(i), and Offset never decreases.
  const auto [a, b] = ValuesInside(across(from_), minorSign_, across(lo), across(hi));
  first = std::max(first, FirstWithOffset(a));
  last = std::min(last, FirstWithOffset(b));
  if (first >= last) return {0, 0};
  return {first, last};
}

}  // namespace glintrail::gdi
