// Soft selections: the coverage's making, combining, moving and morphology.
#include "glintrail/geometry/coverage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glintrail {
namespace {

using detail::Intersection;
using detail::IsEmpty;

// The largest box a coverage takes (2 GiB), so that sizes stay well inside every index type.
constexpr std::int64_t kMostPixels = std::int64_t(1) << 31;

enum class Cover { kOut, kPart, kIn };

// Walks the tiles of a box (kTile x kTile from its corner) against a region: calls
// f(tx, ty, cover, mask) for every tile, cover telling whether the region holds all of the
// tile's pixels inside the box, none, or part, and for part a mask of the tile (kTile bytes a
// row, 255 on the region's pixels). Each of the region's rectangles is visited once for each
// tile row it reaches.
template <class F>
void ForEachTileAgainst(HRGN region, const TRect& box, std::int32_t tilesX, std::int32_t tilesY,
                        F&& f) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  const std::span<const pixman_box32_t> boxes = gdi::RegionBoxes(region);
  const auto n = static_cast<std::size_t>(tilesX);
  std::vector<std::int32_t> rowsFull(n), slot(n);
  std::vector<std::uint8_t> touched(n);
  std::vector<std::uint8_t> masks;
  std::size_t first = 0;  // the first rectangle reaching below the tile row's top
  for (std::int32_t ty = 0; ty < tilesY; ++ty) {
    const std::int32_t y0 = box.Top + ty * kTile, y1 = std::min(y0 + kTile, box.Bottom);
    // Bands do not overlap, so the rectangles' bottoms never decrease.
    while (first < boxes.size() && boxes[first].y2 <= y0)
      ++first;
    std::fill(rowsFull.begin(), rowsFull.end(), 0);
    std::fill(touched.begin(), touched.end(), std::uint8_t(0));
    // Calls g(tx, b, x1, x2) for each tile the rectangle b reaches, with its columns in it.
    const auto forEachReached = [&](auto&& g) {
      for (std::size_t k = first; k < boxes.size() && boxes[k].y1 < y1; ++k) {
        const pixman_box32_t& b = boxes[k];
        const std::int32_t x1 = std::max(b.x1, box.Left), x2 = std::min(b.x2, box.Right);
        if (x1 >= x2) continue;
        for (std::int32_t tx = (x1 - box.Left) / kTile; tx <= (x2 - 1 - box.Left) / kTile; ++tx)
          g(tx, b, x1, x2);
      }
    };
    forEachReached([&](std::int32_t tx, const pixman_box32_t& b, std::int32_t x1, std::int32_t x2) {
      const std::int32_t left = box.Left + tx * kTile, right = std::min(left + kTile, box.Right);
      touched[std::size_t(tx)] = 1;
      if (x1 <= left && x2 >= right)  // rows inside bands never overlap: each counts once
        rowsFull[std::size_t(tx)] += std::min(b.y2, y1) - std::max(b.y1, y0);
    });
    std::int32_t parts = 0;
    for (std::int32_t tx = 0; tx < tilesX; ++tx)
      slot[std::size_t(tx)] =
          touched[std::size_t(tx)] != 0 && rowsFull[std::size_t(tx)] < y1 - y0 ? parts++ : -1;
    masks.assign(std::size_t(parts) * TCoverage::kTile * TCoverage::kTile, 0);
    if (parts > 0)
      forEachReached(
          [&](std::int32_t tx, const pixman_box32_t& b, std::int32_t x1, std::int32_t x2) {
            if (slot[std::size_t(tx)] < 0) return;
            const std::int32_t left = box.Left + tx * kTile;
            std::uint8_t* mask = &masks[std::size_t(slot[std::size_t(tx)]) * kTile * kTile];
            const std::int32_t c1 = std::max(x1 - left, 0), c2 = std::min(x2 - left, kTile);
            for (std::int32_t y = std::max(b.y1, y0); y < std::min(b.y2, y1); ++y)
              std::memset(mask + std::size_t(y - y0) * kTile + c1, 0xFF, std::size_t(c2 - c1));
          });
    for (std::int32_t tx = 0; tx < tilesX; ++tx) {
      const std::int32_t s = slot[std::size_t(tx)];
      const Cover cover = s >= 0                          ? Cover::kPart
                          : touched[std::size_t(tx)] != 0 ? Cover::kIn
                                                          : Cover::kOut;
      f(tx, ty, cover, s >= 0 ? &masks[std::size_t(s) * kTile * kTile] : nullptr);
    }
  }
}

// Whether every value of a w x h block (rows `stride` apart) is v. Differences are gathered
// without a branch, so that the compiler checks a whole row at once.
bool OneValue(const std::uint8_t* from, std::size_t stride, std::int32_t w, std::int32_t h,
              std::uint8_t v) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = from + std::size_t(y) * stride;
    std::uint8_t differ = 0;
    if (w == kTile) {
      for (std::int32_t x = 0; x < kTile; ++x)
        differ |= std::uint8_t(row[x] ^ v);
    } else {
      for (std::int32_t x = 0; x < w; ++x)
        differ |= std::uint8_t(row[x] ^ v);
    }
    if (differ != 0) return false;
  }
  return true;
}

// Columns [c1, c2) of a tile's row into out: from its bytes, or its one value where it has none.
inline void CopyTileRow(const std::uint8_t* block, std::uint8_t value, std::int32_t row,
                        std::int32_t c1, std::int32_t c2, std::uint8_t* out) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  if (block == nullptr)
    std::memset(out, value, std::size_t(c2 - c1));
  else if (c2 - c1 == kTile)  // a whole row: a fixed size the compiler copies inline
    std::memcpy(out, block + row * kTile, kTile);
  else
    std::memcpy(out, block + row * kTile + c1, std::size_t(c2 - c1));
}

// Bit x set where row[x] >= 128, for a tile's row of kTile values: the values' top bits.
std::uint64_t HalfOrMore(const std::uint8_t* row) {
#if defined(__SSE2__)
  static_assert(TCoverage::kTile == 32);
  const auto lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const auto hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  return std::uint64_t(std::uint32_t(_mm_movemask_epi8(lo))) |
         std::uint64_t(std::uint32_t(_mm_movemask_epi8(hi))) << 16;
#else
  std::uint64_t bits = 0;
  for (std::int32_t x = 0; x < TCoverage::kTile; ++x)
    bits |= std::uint64_t(row[x] >> 7) << x;
  return bits;
#endif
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
  const std::int64_t w = std::int64_t(box.Right) - box.Left, h = std::int64_t(box.Bottom) - box.Top;
  if (w * h > kMostPixels || w > INT32_MAX || h > INT32_MAX)
    throw std::length_error("a coverage of more than 2^31 pixels, or a side beyond 32 bits");
  box_ = box;
  tilesX_ = (Width() + kTile - 1) / kTile;
  tilesY_ = (Height() + kTile - 1) / kTile;
  fill_.assign(std::size_t(tilesX_) * std::size_t(tilesY_), 0);
  blocks_.resize(fill_.size());
}

TCoverage::TCoverage(const TCoverage& other)
    : box_(other.box_), tilesX_(other.tilesX_), tilesY_(other.tilesY_), fill_(other.fill_) {
  blocks_.resize(other.blocks_.size());
  for (std::size_t t = 0; t < blocks_.size(); ++t)
    if (other.blocks_[t]) {
      blocks_[t] = std::make_unique_for_overwrite<std::uint8_t[]>(kTileBytes);
      std::memcpy(blocks_[t].get(), other.blocks_[t].get(), kTileBytes);
    }
}

TCoverage& TCoverage::operator=(const TCoverage& other) {
  if (this != &other) *this = TCoverage(other);
  return *this;
}

TCoverage::TCoverage(TCoverage&& other) noexcept
    : box_(std::exchange(other.box_, TRect{})),
      tilesX_(std::exchange(other.tilesX_, 0)),
      tilesY_(std::exchange(other.tilesY_, 0)),
      fill_(std::move(other.fill_)),
      blocks_(std::move(other.blocks_)) {
  other.fill_.clear();
  other.blocks_.clear();
}

TCoverage& TCoverage::operator=(TCoverage&& other) noexcept {
  if (this != &other) {
    box_ = std::exchange(other.box_, TRect{});
    tilesX_ = std::exchange(other.tilesX_, 0);
    tilesY_ = std::exchange(other.tilesY_, 0);
    fill_ = std::move(other.fill_);
    blocks_ = std::move(other.blocks_);
    other.fill_.clear();
    other.blocks_.clear();
  }
  return *this;
}

std::uint8_t* TCoverage::Block(std::size_t tile) {
  if (!blocks_[tile]) {
    blocks_[tile] = std::make_unique_for_overwrite<std::uint8_t[]>(kTileBytes);
    std::memset(blocks_[tile].get(), fill_[tile], kTileBytes);
  }
  return blocks_[tile].get();
}

void TCoverage::SetValue(std::size_t tile, std::uint8_t value) {
  fill_[tile] = value;
  blocks_[tile].reset();
}

void TCoverage::Settle(std::size_t tile) {
  const std::uint8_t* b = blocks_[tile].get();
  if (b == nullptr) return;
  const auto tx = std::int32_t(tile % std::size_t(tilesX_)),
             ty = std::int32_t(tile / std::size_t(tilesX_));
  if (OneValue(b, kTile, TileWidth(tx), TileHeight(ty), b[0])) SetValue(tile, b[0]);
}

void TCoverage::StoreTile(std::int32_t tx, std::int32_t ty, const std::uint8_t* from,
                          std::size_t stride) {
  const std::int32_t w = TileWidth(tx), h = TileHeight(ty);
  const std::uint8_t v = from[0];
  const std::size_t t = TileAt(tx, ty);
  if (OneValue(from, stride, w, h, v)) {
    SetValue(t, v);
    return;
  }
  std::uint8_t* b = Block(t);
  for (std::int32_t y = 0; y < h; ++y) {
    if (w == kTile)  // a fixed size the compiler copies inline
      std::memcpy(b + y * kTile, from + std::size_t(y) * stride, kTile);
    else
      std::memcpy(b + y * kTile, from + std::size_t(y) * stride, std::size_t(w));
  }
}

void TCoverage::StoreBand(std::int32_t top, const std::uint8_t* band) {
  for (std::int32_t tx = 0; tx < tilesX_; ++tx)
    StoreTile(tx, top / kTile, band + std::size_t(tx) * kTile, std::size_t(Width()));
}

void TCoverage::ReadSpan(std::int32_t y, std::int32_t x1, std::int32_t x2,
                         std::uint8_t* out) const {
  const std::int32_t ty = y / kTile;
  for (std::int32_t x = x1; x < x2;) {
    const std::int32_t tx = x / kTile, end = std::min(x2, (tx + 1) * kTile);
    const std::size_t t = TileAt(tx, ty);
    CopyTileRow(blocks_[t].get(), fill_[t], y % kTile, x - tx * kTile, end - tx * kTile, out);
    out += end - x;
    x = end;
  }
}

void TCoverage::ReadTiles(std::int32_t ty, std::int32_t x1, std::int32_t x2, std::uint8_t* out,
                          std::size_t stride) const {
  for (std::int32_t tx = x1 / kTile; tx * kTile < x2; ++tx) {
    const std::int32_t c1 = std::max(x1, tx * kTile), c2 = std::min(x2, tx * kTile + kTile);
    const std::size_t t = TileAt(tx, ty);
    const std::uint8_t* b = blocks_[t].get();
    std::uint8_t* to = out + c1;
    for (std::int32_t y = 0; y < TileHeight(ty); ++y, to += stride)
      CopyTileRow(b, fill_[t], y, c1 - tx * kTile, c2 - tx * kTile, to);
  }
}

bool TCoverage::UniformOver(const TRect& rect, std::uint8_t& value) const {
  const TRect inside = Intersection(rect, box_);
  const bool whole = inside == rect;
  value = 0;
  if (IsEmpty(inside)) return true;
  bool first = true;
  for (std::int32_t ty = (inside.Top - box_.Top) / kTile;
       ty <= (inside.Bottom - 1 - box_.Top) / kTile; ++ty)
    for (std::int32_t tx = (inside.Left - box_.Left) / kTile;
         tx <= (inside.Right - 1 - box_.Left) / kTile; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      if (blocks_[t] || (!first && fill_[t] != value)) return false;
      value = fill_[t];
      first = false;
    }
  return whole || value == 0;  // what lies outside the box counts 0
}

TCoverage TCoverage::FromRegion(HRGN region, const TRect& box) {
  TCoverage c(box);
  if (region == nullptr || c.fill_.empty()) return c;
  ForEachTileAgainst(region, c.box_, c.tilesX_, c.tilesY_,
                     [&c](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
                       const std::size_t t = c.TileAt(tx, ty);
                       if (cover == Cover::kIn) c.SetValue(t, 0xFF);
                       if (cover == Cover::kPart) std::memcpy(c.Block(t), mask, kTileBytes);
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
  return FromRows({at.X, at.Y, std::int32_t(right), std::int32_t(bottom)},
                  [&](std::int32_t top, std::int32_t count, std::uint8_t* band) {
                    for (std::int32_t y = 0; y < count; ++y)
                      std::memcpy(band + std::size_t(y) * std::size_t(width),
                                  pixels + stride * (top + y), std::size_t(width));
                  });
}

std::uint8_t TCoverage::At(std::int32_t x, std::int32_t y) const {
  if (x < box_.Left || x >= box_.Right || y < box_.Top || y >= box_.Bottom) return 0;
  x -= box_.Left;
  y -= box_.Top;
  const std::size_t t = TileAt(x / kTile, y / kTile);
  const std::uint8_t* b = blocks_[t].get();
  return b != nullptr ? b[(y % kTile) * kTile + x % kTile] : fill_[t];
}

void TCoverage::Read(const TRect& rect, std::uint8_t* out, std::ptrdiff_t stride) const {
  if (IsEmpty(rect)) return;
  const TRect inside = Intersection(rect, box_);
  const auto w = std::size_t(std::int64_t(rect.Right) - rect.Left);
  for (std::int64_t y = rect.Top; y < rect.Bottom; ++y, out += stride) {
    if (IsEmpty(inside) || y < inside.Top || y >= inside.Bottom) {
      std::memset(out, 0, w);
      continue;
    }
    const auto before = std::size_t(std::int64_t(inside.Left) - rect.Left);
    const auto n = std::size_t(inside.Right - inside.Left);
    std::memset(out, 0, before);
    ReadSpan(std::int32_t(y - box_.Top), inside.Left - box_.Left, inside.Right - box_.Left,
             out + before);
    std::memset(out + before + n, 0, w - before - n);
  }
}

std::vector<std::uint8_t> TCoverage::Values() const {
  std::vector<std::uint8_t> out(std::size_t(Width()) * std::size_t(Height()));
  if (!out.empty()) Read(box_, out.data(), Width());
  return out;
}

bool TCoverage::operator==(const TCoverage& other) const {
  if (!(box_ == other.box_)) return false;
  std::uint8_t a[kTile], b[kTile];
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      if (!blocks_[t] && !other.blocks_[t]) {
        if (fill_[t] != other.fill_[t]) return false;
        continue;
      }
      const std::int32_t x1 = tx * kTile, x2 = x1 + TileWidth(tx);
      for (std::int32_t y = ty * kTile; y < ty * kTile + TileHeight(ty); ++y) {
        ReadSpan(y, x1, x2, a);
        other.ReadSpan(y, x1, x2, b);
        if (std::memcmp(a, b, std::size_t(x2 - x1)) != 0) return false;
      }
    }
  return true;
}

std::size_t TCoverage::StoredBytes() const {
  std::size_t n = fill_.size() * (1 + sizeof(blocks_[0]));
  for (const auto& b : blocks_)
    n += b ? kTileBytes : 0;
  return n;
}

HRGN TCoverage::Region() const {
  gdi::BandBuilder bands;
  bool open = false;  // a run is open, begun at start
  std::int32_t start = 0;
  const auto mark = [&](bool in, std::int32_t x) {
    if (in && !open) start = x;
    if (!in && open) bands.Add(start, x);
    open = in;
  };
  for (std::int32_t ty = 0; ty < tilesY_; ++ty) {
    const std::int32_t top = ty * kTile, h = TileHeight(ty);
    bool blocks = false;
    for (std::int32_t tx = 0; tx < tilesX_ && !blocks; ++tx)
      blocks = blocks_[TileAt(tx, ty)] != nullptr;
    // A tile row of single values is one band.
    for (std::int32_t y = 0; y < (blocks ? h : 1); ++y) {
      bands.StartBand(box_.Top + top + y, box_.Top + top + (blocks ? y + 1 : h));
      for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
        const std::size_t t = TileAt(tx, ty);
        const std::int32_t left = box_.Left + tx * kTile;
        if (const std::uint8_t* b = blocks_[t].get()) {
          // Bit x: whether pixel x is at half or more; the runs change where the bits do.
          const std::int32_t w = TileWidth(tx);
          std::uint64_t half = HalfOrMore(b + y * kTile) & ((std::uint64_t(1) << w) - 1);
          for (std::int32_t x = 0; x < w;) {
            const bool in = (half >> x) & 1;
            mark(in, left + x);
            const std::uint64_t rest = (in ? ~half : half) >> x;  // where the run ends
            x = rest == 0 ? w : std::min<std::int32_t>(w, x + std::countr_zero(rest));
          }
        } else {
          mark(fill_[t] >= 128, left);
        }
      }
      mark(false, box_.Right);
    }
  }
  return bands.Finish();
}

std::uint64_t TCoverage::Sum() const {
  std::uint64_t sum = 0;
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      const std::int32_t w = TileWidth(tx), h = TileHeight(ty);
      if (const std::uint8_t* b = blocks_[t].get()) {
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x)
            sum += b[y * kTile + x];
      } else {
        sum += std::uint64_t(fill_[t]) * std::uint64_t(w) * std::uint64_t(h);
      }
    }
  return sum;
}

void TCoverage::Reframe(const TRect& box) {
  if (box == box_) return;
  const TCoverage old = std::move(*this);
  *this = FromRows(box, [&](std::int32_t top, std::int32_t count, std::uint8_t* band) {
    old.Read({box.Left, box.Top + top, box.Right, box.Top + top + count}, band,
             box.Right - box.Left);
  });
}

void TCoverage::CombineRegion(HRGN piece, int mode) {
  if (fill_.empty()) return;
  if (mode != gdi::RGN_AND && (piece == nullptr || (mode != gdi::RGN_OR && mode != gdi::RGN_DIFF)))
    return;
  ForEachTileAgainst(
      piece, box_, tilesX_, tilesY_,
      [this, mode](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
        const std::size_t t = TileAt(tx, ty);
        if (mode == gdi::RGN_AND) {
          if (cover == Cover::kOut) SetValue(t, 0);
        } else if (cover == Cover::kIn) {
          SetValue(t, mode == gdi::RGN_OR ? 0xFF : 0);
        }
        if (cover != Cover::kPart) return;
        // Nothing to do on a tile that already holds what the piece would give.
        if (!blocks_[t] && fill_[t] == (mode == gdi::RGN_OR ? 0xFF : 0)) return;
        std::uint8_t* b = Block(t);
        for (std::size_t i = 0; i < kTileBytes; ++i)
          b[i] = mode == gdi::RGN_OR    ? std::uint8_t(b[i] | mask[i])
                 : mode == gdi::RGN_AND ? std::uint8_t(b[i] & mask[i])
                                        : std::uint8_t(b[i] & ~mask[i]);
        Settle(t);
      });
}

void TCoverage::Combine(const TCoverage& piece, int mode) {
  if (mode == gdi::RGN_COPY) {
    TCoverage taken = piece;
    taken.Reframe(box_);
    *this = std::move(taken);
    return;
  }
  if (fill_.empty() || (mode != gdi::RGN_OR && mode != gdi::RGN_DIFF && mode != gdi::RGN_AND))
    return;
  const auto op = [mode](std::uint8_t a, std::uint8_t b) {
    return mode == gdi::RGN_OR    ? std::max(a, b)
           : mode == gdi::RGN_AND ? std::min(a, b)
                                  : std::min<std::uint8_t>(a, std::uint8_t(255 - b));
  };
  std::uint8_t span[kTile];
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      const std::int32_t x1 = tx * kTile, y1 = ty * kTile, w = TileWidth(tx), h = TileHeight(ty);
      const TRect rect{box_.Left + x1, box_.Top + y1, box_.Left + x1 + w, box_.Top + y1 + h};
      std::uint8_t v = 0;
      if (piece.UniformOver(rect, v)) {
        if (!blocks_[t]) {
          fill_[t] = op(fill_[t], v);
          continue;
        }
        std::uint8_t* b = Block(t);
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x)
            b[y * kTile + x] = op(b[y * kTile + x], v);
      } else {
        std::uint8_t* b = Block(t);
        for (std::int32_t y = 0; y < h; ++y) {
          piece.Read({rect.Left, rect.Top + y, rect.Right, rect.Top + y + 1}, span, kTile);
          for (std::int32_t x = 0; x < w; ++x)
            b[y * kTile + x] = op(b[y * kTile + x], span[x]);
        }
      }
      Settle(t);
    }
}

void TCoverage::Shift(std::int32_t dx, std::int32_t dy) {
  if (fill_.empty() || (dx == 0 && dy == 0)) return;
  const TRect box = box_;
  Offset(dx, dy);
  Reframe(box);
}

void TCoverage::Offset(std::int32_t dx, std::int32_t dy) {
  if (fill_.empty()) return;
  const std::int64_t l = std::int64_t(box_.Left) + dx, r = std::int64_t(box_.Right) + dx;
  const std::int64_t t = std::int64_t(box_.Top) + dy, b = std::int64_t(box_.Bottom) + dy;
  if (l < INT32_MIN || r > INT32_MAX || t < INT32_MIN || b > INT32_MAX) {
    *this = TCoverage();
    return;
  }
  box_ = {std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
}

void TCoverage::Invert(HRGN within) {
  if (fill_.empty()) return;
  const auto invert = [this](std::size_t t, const std::uint8_t* mask) {
    if (!blocks_[t] && mask == nullptr) {
      fill_[t] = std::uint8_t(255 - fill_[t]);
      return;
    }
    std::uint8_t* b = Block(t);
    for (std::size_t i = 0; i < kTileBytes; ++i)  // 255 - a
      b[i] = std::uint8_t(b[i] ^ (mask != nullptr ? mask[i] : 0xFF));
  };
  if (within == nullptr) {
    for (std::size_t t = 0; t < TileCount(); ++t)
      invert(t, nullptr);
    return;
  }
  ForEachTileAgainst(within, box_, tilesX_, tilesY_,
                     [&](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
                       if (cover != Cover::kOut) invert(TileAt(tx, ty), mask);
                     });
}

// Both passes of grey morphology over the values laid out whole: rows, then all columns at once.
template <class Op>
void TCoverage::Extreme(std::int32_t n, Op op) {
  if (n <= 0 || fill_.empty()) return;
  const std::int32_t w = Width(), h = Height();
  std::vector<std::uint8_t> values = Values();
  // A window wider than the line sees all of it: the same as one just as wide.
  for (std::int32_t y = 0; y < h; ++y)
    RunningExtreme(values.data() + std::size_t(y) * std::size_t(w), w, 1, 1, std::min(n, w), op);
  RunningExtreme(values.data(), h, std::size_t(w), std::size_t(w), std::min(n, h), op);
  *this = FromBytes(values.data(), w, h, w, {box_.Left, box_.Top});
}

void TCoverage::Grow(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
}

void TCoverage::Shrink(std::int32_t n) {
  Extreme(n, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); });
}

void TCoverage::Border(std::int32_t n) {
  if (n <= 0 || fill_.empty()) return;
  TCoverage shrunk = *this;
  shrunk.Shrink(n);
  Grow(n);
  // Grown >= shrunk everywhere: the difference, tile by tile.
  for (std::size_t t = 0; t < TileCount(); ++t) {
    if (!blocks_[t] && !shrunk.blocks_[t]) {
      fill_[t] = std::uint8_t(fill_[t] - shrunk.fill_[t]);
      continue;
    }
    std::uint8_t* b = Block(t);
    const std::uint8_t* s = shrunk.Block(t);
    for (std::size_t i = 0; i < kTileBytes; ++i)
      b[i] = std::uint8_t(b[i] - s[i]);
    Settle(t);
  }
}

}  // namespace glintrail
