// The outline tracer's working memory (internal), shared by the whole trace and the retrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace glintrail::detail {

// The tracer's corners, by columns, in the order they are made. The arrays are made without
// member initialisers, so that room for the most corners a region can have is not written
// before use: only the corners made touch memory.
struct TraceCorners {
  struct Point {
    std::int32_t x, y;
  };
  std::unique_ptr<Point[]> point;
  std::unique_ptr<std::int32_t[]> next;
  std::unique_ptr<std::uint8_t[]> type;
  std::size_t capacity = 0;

  // Room for `needed` corners, with a quarter to spare when it grows; a far larger room kept
  // from an earlier trace is given back, unless asked to keep it.
  void Fit(std::size_t needed, bool keep) {
    if (needed <= capacity && (keep || capacity / 4 <= needed)) return;
    capacity = needed + needed / 4;
    point = std::make_unique_for_overwrite<Point[]>(capacity);
    next = std::make_unique_for_overwrite<std::int32_t[]>(capacity);
    type = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  }
};

}  // namespace glintrail::detail
