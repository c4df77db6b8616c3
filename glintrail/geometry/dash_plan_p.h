// The dash plan (internal): an animation step's pixels, by strip of rows, kept for the next step.
//
// A step walked in point order writes every pixel of a vertical edge on another row, and so on
// another page: on a large surface nearly every write misses the caches. The plan keeps each
// pixel the walk writes, as its place within a strip of rows about the size of the second-level
// cache and its pattern entry counted from the walk's start, in walk order within each strip;
// drawing it strip after strip keeps the writes within the caches, and a pixel the walk visits
// twice still ends with the colour of its last visit. A plan costs a little more than a walk
// that writes at once, so it is made at the second step of the same outline (the first is walked
// and the path remembered); from the third on, steps are drawn from it without walking again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/surface.h"

namespace glintrail::detail {

// A strip's entries: appended a run at a time without clearing what is about to be written.
class DashEntries {
 public:
  std::uint32_t* Append(std::size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    std::uint32_t* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  // Empties it; what it held beyond four times its last use goes back, so that a selection that
  // shrank does not keep the memory of its largest outline.
  void Clear() {
    if (capacity_ > 4 * size_ + 1024) {
      data_.reset();
      capacity_ = 0;
    }
    size_ = 0;
  }
  const std::uint32_t* begin() const { return data_.get(); }
  const std::uint32_t* end() const { return data_.get() + size_; }

 private:
  void Grow(std::size_t need) {
    const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t(256)});
    auto data = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
    if (size_ > 0) std::copy(data_.get(), data_.get() + size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint32_t[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

struct DashPlan {
  // About what the second-level cache holds: a strip's rows stay there while it is written.
  static constexpr std::int64_t kStripBytes = 128 * 1024;
  // A pixel's place within its strip and its entry share 32 bits.
  static constexpr std::int64_t kMaxStripPixels = std::int64_t(1) << 28;

  // Starts the plan of the remembered path on its surface; false (no plan) where a strip would
  // not fit its entries, a surface more than 2^28 pixels wide.
  bool Begin() {
    if (width_ <= 0 || height_ <= 0 || width_ >= kMaxStripPixels) return false;
    const std::int64_t rowBytes = std::int64_t(width_) * std::int64_t(sizeof(gdi::Pixel));
    // A power of two, so that a row's strip is a shift away.
    const std::int64_t most = std::min(kStripBytes / rowBytes, (kMaxStripPixels - 1) / width_);
    shift = 0;
    while ((std::int64_t(2) << shift) <= most && (std::int64_t(1) << shift) < height_)
      ++shift;
    strips.resize(std::size_t((std::int64_t(height_) + Rows() - 1) >> shift));
    for (DashEntries& strip : strips)
      strip.Clear();
    return true;
  }

  std::int32_t Rows() const { return std::int32_t(1) << shift; }

  // n pixels on the surface from `from` on, each a unit step from the last; the first takes
  // pattern entry k counted from the walk's start. Written a strip's part at a time.
  void Add(TPoint from, TPoint unit, std::int64_t n, std::uint32_t k) {
    const std::int32_t rows = Rows();
    std::int32_t strip = from.Y >> shift, row = from.Y & (rows - 1), x = from.X;
    const std::int64_t stride = std::int64_t(unit.Y) * width_ + unit.X;
    while (n > 0) {
      const std::int64_t room = unit.Y > 0 ? rows - row : unit.Y < 0 ? row + 1 : n;
      const std::int64_t length = std::min(n, room);
      std::uint32_t* at = strips[std::size_t(strip)].Append(std::size_t(length));
      const std::int64_t place = std::int64_t(row) * width_ + x;
      for (std::int64_t i = 0; i < length; ++i)
        at[i] = std::uint32_t(place + i * stride) << 4 | ((k + std::uint32_t(i)) & 15);
      n -= length;
      if (n == 0) break;
      // On into the next strip up or down.
      k += std::uint32_t(length);
      x += std::int32_t(length) * unit.X;
      strip += unit.Y;
      row = unit.Y > 0 ? 0 : rows - 1;
    }
  }

  // The plan's pixels in the colours of a step starting at pattern entry `start`.
  void Draw(gdi::Surface& surface, const std::array<gdi::Pixel, 16>& colors,
            std::uint32_t start) const {
    for (std::size_t s = 0; s < strips.size(); ++s) {
      gdi::Pixel* base = surface.Row(std::int32_t(s) << shift);
      for (const std::uint32_t entry : strips[s])
        base[entry >> 4] = colors[(entry + start) & 15];
    }
  }

  // Whether the plan was made for (or remembers) this path on this surface.
  bool Describes(const TPath& p, const gdi::Surface& surface) const {
    return state != State::None && &surface == surface_ && surface.Width() == width_ &&
           surface.Height() == height_ && SameBytes(p.Points, path.Points) &&
           SameBytes(p.Types, path.Types);
  }
  // The same test as ==, at the speed of memcmp: every step asks it of the whole path.
  template <class T>
  static bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::has_unique_object_representations_v<T>);
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
  }
  // A step of this path walked without a plan: the next one makes it.
  void Remember(const TPath& p, const gdi::Surface& surface) {
    state = State::Seen;
    path = p;
    surface_ = &surface;
    width_ = surface.Width();
    height_ = surface.Height();
  }

  enum class State : std::uint8_t { None, Seen, Planned };
  State state = State::None;
  std::vector<DashEntries> strips;
  std::int32_t shift = 0;  // a strip is 2^shift rows
  // What the plan was made for, and what drawing it changes besides its pixels.
  TPath path;
  const gdi::Surface* surface_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  TRect changed{};
  bool moved = false;
  TPoint lastMove{};
};

}  // namespace glintrail::detail
