// Grey morphology on a coverage: the largest or smallest value over a square, done only where it
// changes something.
//
// The square is separable: a horizontal pass (each row's running extreme) and a vertical one
// over its results. Both work tile by tile where some value within reach differs (see
// TileReach): the horizontal pass on the tiles the vertical one reads, into a coverage of their
// own, and the vertical pass on the tiles that change, a tile row and a stretch of columns at a
// time, with the rows within reach above and below.
#include <algorithm>
#include <cstring>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/tile_reach_p.h"

namespace glintrail {
namespace {

constexpr std::int32_t kTile = TCoverage::kTile;
// Columns the vertical pass takes at once: its rows stay in cache.
constexpr std::int32_t kChunk = 8 * kTile;

// Lines of grey morphology: out[i] is op over in[i - n .. i + n], outside the line counting as
// 0. `lanes` lines are processed side by side (the columns of a stretch at once for the vertical
// pass), element i of lane l at base[i * step + l]. The line is first laid out with n zeros
// either side; then a single line, or a narrow window, doubles its reach pass by pass (each pass
// a loop the compiler vectorises), and a wide window over many lanes takes van Herk /
// Gil-Werman's block extremes (three passes whatever its width). The room is kept from line to
// line.
class RunningExtreme {
 public:
  template <class Op>
  void operator()(std::uint8_t* base, std::int32_t length, std::size_t step, std::size_t lanes,
                  std::int32_t n, Op op) {
    // A window wider than the line sees all of it and the 0 beyond: as one just as wide.
    n = std::min(n, length);
    const auto k = std::size_t(2 * n + 1), padded = std::size_t(length) + 2 * std::size_t(n);
    p_.assign(padded * lanes, 0);
    for (std::int32_t i = 0; i < length; ++i)
      std::memcpy(&p_[(std::size_t(i) + std::size_t(n)) * lanes], base + std::size_t(i) * step,
                  lanes);
    if (lanes == 1 || k <= 8)
      Doubling(base, std::size_t(length), step, lanes, k, padded, op);
    else
      Blocks(base, std::size_t(length), step, lanes, k, padded, op);
  }

 private:
  // After the pass of reach `size`, p_[j] holds op over the padded [j, j + 2 size).
  template <class Op>
  void Doubling(std::uint8_t* base, std::size_t length, std::size_t step, std::size_t lanes,
                std::size_t k, std::size_t padded, Op op) {
    std::size_t size = 1;
    std::uint8_t* p = p_.data();
    for (; 2 * size <= k; size *= 2) {
      const std::size_t count = (padded - size) * lanes, shift = size * lanes;
      for (std::size_t j = 0; j < count; ++j)  // ascending: p[j + shift] is still the old one
        p[j] = op(p[j], p[j + shift]);
    }
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t* a = p + i * lanes;
      const std::uint8_t* b = p + (i + k - size) * lanes;
      std::uint8_t* out = base + i * step;
      for (std::size_t l = 0; l < lanes; ++l)
        out[l] = op(a[l], b[l]);
    }
  }

  // Running extremes within blocks of k, forward (g) and backward (h): the window of output i,
  // the padded [i, i + k), is the end of one block and the start of the next.
  template <class Op>
  void Blocks(std::uint8_t* base, std::size_t length, std::size_t step, std::size_t lanes,
              std::size_t k, std::size_t padded, Op op) {
    g_.resize(padded * lanes);
    h_.resize(padded * lanes);
    const std::uint8_t* p = p_.data();
    for (std::size_t start = 0; start < padded; start += k) {
      const std::size_t end = std::min(padded, start + k);
      std::memcpy(&g_[start * lanes], p + start * lanes, lanes);
      for (std::size_t j = start + 1; j < end; ++j)
        for (std::size_t l = 0; l < lanes; ++l)
          g_[j * lanes + l] = op(g_[(j - 1) * lanes + l], p[j * lanes + l]);
      std::memcpy(&h_[(end - 1) * lanes], p + (end - 1) * lanes, lanes);
      for (std::size_t j = end - 1; j-- > start;)
        for (std::size_t l = 0; l < lanes; ++l)
          h_[j * lanes + l] = op(h_[(j + 1) * lanes + l], p[j * lanes + l]);
    }
    for (std::size_t i = 0; i < length; ++i) {
      std::uint8_t* out = base + i * step;
      for (std::size_t l = 0; l < lanes; ++l)
        out[l] = op(h_[i * lanes + l], g_[(i + k - 1) * lanes + l]);
    }
  }

  std::vector<std::uint8_t> p_, g_, h_;
};

}  // namespace

template <class Op>
void TCoverage::Extreme(std::int32_t n, Op op) {
  if (n <= 0 || Empty()) return;
  const std::int32_t w = Width(), h = Height();
  // A window wider than the line sees all of it: the same as one just as wide.
  const std::int32_t nx = std::min(n, w), ny = std::min(n, h);
  const detail::TileReach reach(*this, std::max(nx, ny));
  const std::vector<bool>& work = reach.Work();
  const std::vector<bool> needed = reach.Needed();
  RunningExtreme extreme;

  // The horizontal pass, for the tiles the vertical one reads: a stretch's rows with the
  // columns within reach either side that lie in the box (beyond it the line's 0).
  TCoverage across = Blank(box_);
  std::vector<std::uint8_t> line;
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    reach.ForEachStretch(needed, ty, [&](std::int32_t x0, std::int32_t x1) {
      const auto from = std::int32_t(std::max<std::int64_t>(0, std::int64_t(x0) - nx)),
                 to = std::int32_t(std::min<std::int64_t>(w, std::int64_t(x1) + nx));
      const auto stride = std::size_t(to - from);
      line.resize(stride * std::size_t(TileHeight(ty)));
      for (std::int32_t r = 0; r < TileHeight(ty); ++r) {
        std::uint8_t* row = line.data() + std::size_t(r) * stride;
        ReadSpan(ty * kTile + r, from, to, row);
        extreme(row, to - from, 1, 1, nx, op);
      }
      for (std::int32_t x = x0; x < x1; x += kTile)
        across.StoreTile(x / kTile, ty, line.data() + (x - from), stride);
    });

  // The vertical pass, for the tiles that change: a chunk of columns with the rows within reach
  // above and below that lie in the box (beyond it the line's 0).
  std::vector<std::uint8_t> column;
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    reach.ForEachStretch(work, ty, [&](std::int32_t x0, std::int32_t x1) {
      const std::int64_t top = std::int64_t(ty) * kTile;
      const auto r0 = std::int32_t(std::max<std::int64_t>(0, top - ny)),
                 r1 = std::int32_t(std::min<std::int64_t>(h, top + TileHeight(ty) + ny));
      for (std::int32_t c0 = x0; c0 < x1; c0 += kChunk) {
        const std::int32_t c1 = std::min(x1, c0 + kChunk);
        const auto cw = std::size_t(c1 - c0);
        column.resize(std::size_t(r1 - r0) * cw);
        for (std::int32_t y = r0; y < r1; ++y)
          across.ReadSpan(y, c0, c1, column.data() + std::size_t(y - r0) * cw);
        extreme(column.data(), r1 - r0, cw, cw, ny, op);
        const std::uint8_t* own = column.data() + std::size_t(top - r0) * cw;
        for (std::int32_t x = c0; x < c1; x += kTile)
          StoreTile(x / kTile, ty, own + (x - c0), cw);
      }
    });
  ChooseForm();
}

void TCoverage::Grow(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
}

void TCoverage::Shrink(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); });
}

void TCoverage::Border(std::int32_t n) {
  if (n <= 0 || Empty()) return;
  TCoverage shrunk = *this;
  shrunk.Shrink(n);
  Grow(n);
  // Grown >= shrunk everywhere: the difference, tile by tile.
  std::uint8_t row[kTile];
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      if (Bytes(t) == nullptr && shrunk.Bytes(t) == nullptr) {
        fill_[t] = std::uint8_t(fill_[t] - shrunk.fill_[t]);
        continue;
      }
      std::uint8_t* b = Block(t);
      const std::int32_t x1 = tx * kTile, w = TileWidth(tx);
      for (std::int32_t y = 0; y < TileHeight(ty); ++y) {
        shrunk.ReadSpan(ty * kTile + y, x1, x1 + w, row);
        std::uint8_t* to = b + std::size_t(y) * Stride();
        for (std::int32_t x = 0; x < w; ++x)
          to[x] = std::uint8_t(to[x] - row[x]);
      }
      Settle(t);
    }
  ChooseForm();
}

}  // namespace glintrail
