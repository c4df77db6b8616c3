// A band's edges as sort keys (internal): what the outline tracer and the outline pixels merge.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <span>
#include <vector>

namespace glintrail::detail {

// After the last edge: larger than every key.
inline constexpr std::int64_t kEdgesEnd = INT64_MAX;

// One band's edges left to right: 2x + 1 for a left edge, 2x for a right one, so that at one x a
// right edge comes first and equal keys are the same edge of the same side; then kEdgesEnd. A
// merge of two bands then needs one comparison per step and no bounds checks.
struct BandEdges {
  std::vector<std::int64_t> keys{kEdgesEnd};

  void Load(std::span<const pixman_box32_t> rects) {
    keys.resize(rects.size() * 2 + 1);
    std::int64_t* k = keys.data();
    for (const pixman_box32_t& r : rects) {
      *k++ = 2 * std::int64_t(r.x1) + 1;
      *k++ = 2 * std::int64_t(r.x2);
    }
    *k = kEdgesEnd;
  }
  static std::int64_t X(std::int64_t key) { return key >> 1; }
  static bool Left(std::int64_t key) { return (key & 1) != 0; }
};

}  // namespace glintrail::detail
