// Soft selections: the coverage's making, combining, moving and morphology.
#include "glintrail/geometry/coverage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

using detail::Intersection;
using detail::IsEmpty;

// The largest box a coverage takes (2 GiB), so that sizes stay well inside every index type.
constexpr std::int64_t kMostPixels = std::int64_t(1) << 31;

// Calls f(row, x1, x2) for every run of the region's boxes inside the coverage's box, in box
// coordinates.
template <class F>
void ForEachRun(HRGN region, const TRect& box, F&& f) {
  for (const pixman_box32_t& b : gdi::RegionBoxes(region)) {
    const std::int32_t x1 = std::max(b.x1, box.Left), x2 = std::min(b.x2, box.Right);
    if (x1 >= x2) continue;
    for (std::int32_t y = std::max(b.y1, box.Top); y < std::min(b.y2, box.Bottom); ++y)
      f(y - box.Top, x1 - box.Left, x2 - box.Left);
  }
}

// One line of grey morphology, van Herk / Gil-Werman: out[i] is op over in[i - n .. i + n],
// outside the line counting as 0. `lane` elements are processed side by side (the columns of a
// whole row at once for the vertical pass), element i of lane l at base[i * step + l].
template <class Op>
void RunningExtreme(std::uint8_t* base, std::int32_t length, std::size_t step, std::size_t lanes,
                    std::int32_t n, Op op) {
  const std::int32_t k = 2 * n + 1, padded = length + 2 * n;
  std::vector<std::uint8_t> g(std::size_t(padded) * lanes), h(std::size_t(padded) * lanes);
  const auto in = [&](std::int32_t j, std::size_t l) -> std::uint8_t {
    const std::int32_t i = j - n;
    return i >= 0 && i < length ? base[std::size_t(i) * step + l] : 0;
  };
  for (std::int32_t j = 0; j < padded; ++j) {
    std::uint8_t* gj = &g[std::size_t(j) * lanes];
    const std::uint8_t* gp = j % k == 0 ? nullptr : gj - lanes;
    for (std::size_t l = 0; l < lanes; ++l)
      gj[l] = gp == nullptr ? in(j, l) : op(gp[l], in(j, l));
  }
  for (std::int32_t j = padded - 1; j >= 0; --j) {
    std::uint8_t* hj = &h[std::size_t(j) * lanes];
    const std::uint8_t* hn = (j % k == k - 1 || j == padded - 1) ? nullptr : hj + lanes;
    for (std::size_t l = 0; l < lanes; ++l)
      hj[l] = hn == nullptr ? in(j, l) : op(hn[l], in(j, l));
  }
  // The window of output i is padded [i, i + k): the end of one block and the start of the next.
  for (std::int32_t i = 0; i < length; ++i) {
    const std::uint8_t* hi = &h[std::size_t(i) * lanes];
    const std::uint8_t* gi = &g[std::size_t(i + k - 1) * lanes];
    std::uint8_t* out = base + std::size_t(i) * step;
    for (std::size_t l = 0; l < lanes; ++l)
      out[l] = op(hi[l], gi[l]);
  }
}

}  // namespace

TCoverage::TCoverage(const TRect& box) {
  if (IsEmpty(box)) return;
  const std::int64_t pixels =
      (std::int64_t(box.Right) - box.Left) * (std::int64_t(box.Bottom) - box.Top);
  if (pixels > kMostPixels) throw std::length_error("a coverage of more than 2^31 pixels");
  box_ = box;
  bytes_.assign(std::size_t(pixels), 0);
}

TCoverage TCoverage::FromRegion(HRGN region, const TRect& box) {
  TCoverage c(box);
  if (region == nullptr || c.bytes_.empty()) return c;
  ForEachRun(region, c.box_, [&c](std::int32_t y, std::int32_t x1, std::int32_t x2) {
    std::memset(c.Row(y) + x1, 0xFF, std::size_t(x2 - x1));
  });
  return c;
}

TCoverage TCoverage::FromBytes(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                               std::ptrdiff_t stride, TPoint at) {
  const std::int64_t right = std::int64_t(at.X) + width, bottom = std::int64_t(at.Y) + height;
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || right > INT32_MAX ||
      bottom > INT32_MAX)
    throw std::invalid_argument(
        "a mask needs pixels, a positive size, a stride of at least its "
        "width, and a place inside 32-bit coordinates");
  TCoverage c({at.X, at.Y, std::int32_t(right), std::int32_t(bottom)});
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(c.Row(y), pixels + stride * y, std::size_t(width));
  return c;
}

std::uint8_t TCoverage::At(std::int32_t x, std::int32_t y) const {
  if (x < box_.Left || x >= box_.Right || y < box_.Top || y >= box_.Bottom) return 0;
  return Row(y - box_.Top)[x - box_.Left];
}

HRGN TCoverage::Region() const {
  if (bytes_.empty()) return gdi::CreateRectRgn(0, 0, 0, 0);
  HRGN region = RegionFromMask(bytes_.data(), Width(), Height(), Width(), 128);
  if (region != nullptr) gdi::OffsetRgn(region, box_.Left, box_.Top);
  return region;
}

std::uint64_t TCoverage::Sum() const {
  std::uint64_t sum = 0;
  for (const std::uint8_t v : bytes_)
    sum += v;
  return sum;
}

void TCoverage::Reframe(const TRect& box) {
  if (box == box_) return;
  TCoverage fresh(box);
  const TRect common = Intersection(box, box_);
  for (std::int32_t y = common.Top; y < common.Bottom; ++y)
    std::memcpy(fresh.Row(y - box.Top) + (common.Left - box.Left),
                Row(y - box_.Top) + (common.Left - box_.Left),
                std::size_t(common.Right - common.Left));
  *this = std::move(fresh);
}

void TCoverage::CombineRegion(HRGN piece, int mode) {
  if (bytes_.empty()) return;
  if (mode == gdi::RGN_AND) {  // every pixel outside the piece to 0: the gaps between its runs
    std::int32_t y = 0;        // the rows above y are done
    const auto clearRows = [this](std::int32_t from, std::int32_t to) {
      for (std::int32_t r = std::max(from, 0); r < std::min(to, Height()); ++r)
        std::memset(Row(r), 0, std::size_t(Width()));
    };
    const std::span<const pixman_box32_t> boxes = gdi::RegionBoxes(piece);
    for (std::size_t i = 0; i < boxes.size();) {
      std::size_t end = i + 1;
      while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
        ++end;
      const std::int32_t top = std::max(boxes[i].y1 - box_.Top, y),
                         bottom = std::min(boxes[i].y2 - box_.Top, Height());
      clearRows(y, top);
      for (std::int32_t r = std::max(top, 0); r < bottom; ++r) {
        std::int32_t x = 0;
        for (std::size_t k = i; k < end; ++k) {
          const std::int32_t x1 = std::clamp(boxes[k].x1 - box_.Left, 0, Width());
          if (x1 > x) std::memset(Row(r) + x, 0, std::size_t(x1 - x));
          x = std::max(x, std::clamp(boxes[k].x2 - box_.Left, 0, Width()));
        }
        std::memset(Row(r) + x, 0, std::size_t(Width() - x));
      }
      y = std::max(y, bottom);
      i = end;
    }
    clearRows(y, Height());
    return;
  }
  if (piece == nullptr || (mode != gdi::RGN_OR && mode != gdi::RGN_DIFF)) return;
  const int fill = mode == gdi::RGN_OR ? 0xFF : 0;
  ForEachRun(piece, box_, [this, fill](std::int32_t y, std::int32_t x1, std::int32_t x2) {
    std::memset(Row(y) + x1, fill, std::size_t(x2 - x1));
  });
}

void TCoverage::Combine(const TCoverage& piece, int mode) {
  if (mode == gdi::RGN_COPY) {
    TCoverage taken = piece;
    taken.Reframe(box_);
    *this = std::move(taken);
    return;
  }
  if (bytes_.empty()) return;
  if (mode == gdi::RGN_AND) {  // 0 outside the piece's box
    TCoverage framed = piece;
    framed.Reframe(box_);
    for (std::size_t i = 0; i < bytes_.size(); ++i)
      bytes_[i] = std::min(bytes_[i], framed.bytes_[i]);
    return;
  }
  const TRect common = Intersection(box_, piece.box_);
  for (std::int32_t y = common.Top; y < common.Bottom; ++y) {
    std::uint8_t* a = Row(y - box_.Top) + (common.Left - box_.Left);
    const std::uint8_t* b = piece.Row(y - piece.box_.Top) + (common.Left - piece.box_.Left);
    const std::int32_t n = common.Right - common.Left;
    if (mode == gdi::RGN_OR) {
      for (std::int32_t x = 0; x < n; ++x)
        a[x] = std::max(a[x], b[x]);
    } else if (mode == gdi::RGN_DIFF) {
      for (std::int32_t x = 0; x < n; ++x)
        a[x] = std::min<std::uint8_t>(a[x], std::uint8_t(255 - b[x]));
    }
  }
}

void TCoverage::Shift(std::int32_t dx, std::int32_t dy) {
  if (bytes_.empty() || (dx == 0 && dy == 0)) return;
  const std::int32_t w = Width(), h = Height();
  if (std::abs(std::int64_t(dx)) >= w || std::abs(std::int64_t(dy)) >= h) {
    std::fill(bytes_.begin(), bytes_.end(), 0);
    return;
  }
  // Rows are walked away from where they move, so that none is overwritten before it is read.
  const std::int32_t n = w - std::abs(dx);
  const auto moveRow = [&](std::int32_t y) {
    std::uint8_t* to = Row(y);
    const std::int32_t from = y - dy;
    if (from < 0 || from >= h) {
      std::memset(to, 0, std::size_t(w));
      return;
    }
    const std::uint8_t* src = Row(from);
    std::memmove(to + std::max(dx, 0), src + std::max(-dx, 0), std::size_t(n));
    if (dx > 0) std::memset(to, 0, std::size_t(dx));
    if (dx < 0) std::memset(to + n, 0, std::size_t(-dx));
  };
  if (dy > 0) {
    for (std::int32_t y = h - 1; y >= 0; --y)
      moveRow(y);
  } else {
    for (std::int32_t y = 0; y < h; ++y)
      moveRow(y);
  }
}

void TCoverage::Offset(std::int32_t dx, std::int32_t dy) {
  if (bytes_.empty()) return;
  const std::int64_t l = std::int64_t(box_.Left) + dx, r = std::int64_t(box_.Right) + dx;
  const std::int64_t t = std::int64_t(box_.Top) + dy, b = std::int64_t(box_.Bottom) + dy;
  if (l < INT32_MIN || r > INT32_MAX || t < INT32_MIN || b > INT32_MAX) {
    *this = TCoverage();
    return;
  }
  box_ = {std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
}

void TCoverage::Invert(HRGN within) {
  if (bytes_.empty()) return;
  if (within == nullptr) {
    for (std::uint8_t& v : bytes_)
      v = std::uint8_t(255 - v);
    return;
  }
  ForEachRun(within, box_, [this](std::int32_t y, std::int32_t x1, std::int32_t x2) {
    std::uint8_t* row = Row(y);
    for (std::int32_t x = x1; x < x2; ++x)
      row[x] = std::uint8_t(255 - row[x]);
  });
}

// Both passes of grey morphology: rows, then all columns at once.
template <class Op>
void TCoverage::Extreme(std::int32_t n, Op op) {
  if (n <= 0 || bytes_.empty()) return;
  const std::int32_t w = Width(), h = Height();
  // A window wider than the line sees all of it: the same as one just as wide.
  for (std::int32_t y = 0; y < h; ++y)
    RunningExtreme(Row(y), w, 1, 1, std::min(n, w), op);
  RunningExtreme(bytes_.data(), h, std::size_t(w), std::size_t(w), std::min(n, h), op);
}

void TCoverage::Grow(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
}

void TCoverage::Shrink(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); });
}

void TCoverage::Border(std::int32_t n) {
  if (n <= 0 || bytes_.empty()) return;
  TCoverage shrunk = *this;
  shrunk.Shrink(n);
  Grow(n);
  for (std::size_t i = 0; i < bytes_.size(); ++i)
    bytes_[i] = std::uint8_t(bytes_[i] - shrunk.bytes_[i]);  // grown >= shrunk everywhere
}

}  // namespace glintrail
