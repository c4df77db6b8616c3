// The outline tracer's working memory (internal), shared by the whole trace and the retrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "glintrail/geometry/huge_pages_p.h"

namespace glintrail::detail {

// Gives back a block made by operator new with this alignment.
struct AlignedFree {
  std::size_t align = 1;
  void operator()(std::byte* p) const { ::operator delete(p, std::align_val_t(align)); }
};

// The tracer's corners, by columns, in the order they are made: one block, its columns one
// after another. The block is not written before use (only the corners made touch memory), and a
// large one is laid on 2 MiB boundaries so that all of it may take huge pages.
struct TraceCorners {
  struct Point {
    std::int32_t x, y;
  };
  Point* point = nullptr;
  std::int32_t* next = nullptr;
  std::uint8_t* type = nullptr;
  std::size_t capacity = 0;

  // Room for `needed` corners, with a quarter to spare when it grows; a far larger room kept
  // from an earlier trace is given back, unless asked to keep it.
  void Fit(std::size_t needed, bool keep) {
    if (needed <= capacity && (keep || capacity / 4 <= needed)) return;
    capacity = needed + needed / 4;
    const std::size_t bytes = capacity * (sizeof(Point) + sizeof(std::int32_t) + 1);
    const std::size_t align = bytes >= kHugePage ? kHugePage : alignof(Point);
    block_.reset(static_cast<std::byte*>(::operator new(bytes, std::align_val_t(align))));
    block_.get_deleter().align = align;
    PreferHugePages(block_.get(), bytes);
    point = reinterpret_cast<Point*>(block_.get());
    next = reinterpret_cast<std::int32_t*>(point + capacity);
    type = reinterpret_cast<std::uint8_t*>(next + capacity);
  }

 private:
  std::unique_ptr<std::byte, AlignedFree> block_;
};

}  // namespace glintrail::detail
