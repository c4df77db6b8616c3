// The live wire's search: Dijkstra from the anchor over a bucket queue, kept between paths.
#include "glintrail/segmentation/live_wire.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "glintrail/segmentation/live_wire_p.h"

namespace glintrail {
namespace detail {
namespace {

constexpr std::size_t kArenaBlock = std::size_t(1) << 21;
constexpr std::size_t kTilesPerBlock = kArenaBlock / sizeof(WireTile);

TPoint OntoPicture(const WirePicture& picture, TPoint p) {
  return {std::clamp(p.X, 0, picture.width - 1), std::clamp(p.Y, 0, picture.height - 1)};
}

}  // namespace

void WireTileArena::Free::operator()(void* p) const {
  std::free(p);
}

WireTile* WireTileArena::Take() {
  if (blocks_.empty() || usedInLast_ == kTilesPerBlock) {
    void* block = std::aligned_alloc(kArenaBlock, kArenaBlock);
    if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(block, kArenaBlock, MADV_HUGEPAGE);
#endif
    blocks_.emplace_back(block);
    usedInLast_ = 0;
  }
  auto* at = static_cast<WireTile*>(blocks_.back().get()) + usedInLast_++;
  auto* tile = new (at) WireTile;
  tile->generation = 0;
  return tile;
}

WireTile& LiveWireState::Tile(std::int32_t tx, std::int32_t ty) {
  WireTile*& slot = tiles[std::size_t(ty) * std::size_t(tilesX) + std::size_t(tx)];
  if (slot == nullptr) {
    slot = arena.Take();
    ComputeWireCosts(picture, tx, ty, *slot, costScratch);
  }
  if (slot->generation != generation) {
    std::fill(std::begin(slot->dist), std::end(slot->dist), UINT32_MAX);
    std::fill(std::begin(slot->from), std::end(slot->from), kUnreached);
    slot->generation = generation;
  }
  return *slot;
}

void LiveWireState::StartSearch(TPoint at) {
  if (++generation == 0) {  // after 2^32 anchors: every tile's search is stale
    for (WireTile* t : tiles)
      if (t != nullptr) t->generation = 0;
    generation = 1;
  }
  for (auto& b : buckets)
    b.clear();
  hasAnchor = true;
  anchor = OntoPicture(picture, at);
  level = 0;
  settled = 0;
  WireTile& t = Tile(anchor.X >> kWireTileBits, anchor.Y >> kWireTileBits);
  const std::size_t i =
      std::size_t(anchor.Y & (kWireTile - 1)) * kWireTile + std::size_t(anchor.X & (kWireTile - 1));
  t.dist[i] = 0;
  t.from[i] = kFromAnchor;
  buckets[0].push_back(std::uint32_t(anchor.Y) * std::uint32_t(picture.width) +
                       std::uint32_t(anchor.X));
  queued = 1;
}

bool LiveWireState::Step() {
  const auto& directions = DirectionCosts();
  for (;;) {
    if (queued == 0) return false;
    auto& bucket = buckets[level % kBuckets];
    if (bucket.empty()) {
      ++level;
      continue;
    }
    const std::uint32_t node = bucket.back();
    bucket.pop_back();
    --queued;
    const std::int32_t x = std::int32_t(node % std::uint32_t(picture.width));
    const std::int32_t y = std::int32_t(node / std::uint32_t(picture.width));
    WireTile& t = Tile(x >> kWireTileBits, y >> kWireTileBits);
    const std::size_t i =
        std::size_t(y & (kWireTile - 1)) * kWireTile + std::size_t(x & (kWireTile - 1));
    // A pixel queued again at a lower distance leaves its older entries behind.
    if ((t.from[i] & kSettled) != 0 || t.dist[i] != level) continue;
    t.from[i] |= kSettled;
    ++settled;
    const std::uint32_t d = t.dist[i];
    const std::size_t ap = std::size_t(t.angle[i]) * kAngleSteps;
    for (std::int32_t dir = 0; dir < 8; ++dir) {
      const std::int32_t nx = x + kWireDx[dir], ny = y + kWireDy[dir];
      if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
      WireTile& n = Tile(nx >> kWireTileBits, ny >> kWireTileBits);
      const std::size_t j =
          std::size_t(ny & (kWireTile - 1)) * kWireTile + std::size_t(nx & (kWireTile - 1));
      if ((n.from[j] & kSettled) != 0) continue;
      const std::uint32_t step = ((dir & 1) != 0 ? n.diagonal[j] : n.straight[j]) +
                                 directions[(ap + n.angle[j]) * 8 + std::size_t(dir)];
      if (d + step >= n.dist[j]) continue;
      n.dist[j] = d + step;
      n.from[j] = std::uint8_t(dir);
      buckets[(level + step) % kBuckets].push_back(
          std::uint32_t(ny) * std::uint32_t(picture.width) + std::uint32_t(nx));
      ++queued;
    }
    return true;
  }
}

void LiveWireState::SettleUpTo(std::int32_t x, std::int32_t y) {
  for (;;) {
    const WireTile& t = Tile(x >> kWireTileBits, y >> kWireTileBits);
    const std::size_t i =
        std::size_t(y & (kWireTile - 1)) * kWireTile + std::size_t(x & (kWireTile - 1));
    if ((t.from[i] & kSettled) != 0 || !Step()) return;
  }
}

std::uint32_t LiveWireState::Link(std::int32_t x, std::int32_t y, std::int32_t dir) {
  const std::int32_t nx = x + kWireDx[dir], ny = y + kWireDy[dir];
  const WireTile& p = Tile(x >> kWireTileBits, y >> kWireTileBits);
  const WireTile& n = Tile(nx >> kWireTileBits, ny >> kWireTileBits);
  const std::size_t i =
      std::size_t(y & (kWireTile - 1)) * kWireTile + std::size_t(x & (kWireTile - 1));
  const std::size_t j =
      std::size_t(ny & (kWireTile - 1)) * kWireTile + std::size_t(nx & (kWireTile - 1));
  return ((dir & 1) != 0 ? n.diagonal[j] : n.straight[j]) +
         DirectionCosts()[(std::size_t(p.angle[i]) * kAngleSteps + n.angle[j]) * 8 +
                          std::size_t(dir)];
}

}  // namespace detail

TLiveWire::TLiveWire(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                     std::ptrdiff_t stride)
    : state_(std::make_unique<detail::LiveWireState>()) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width)
    throw std::invalid_argument("TLiveWire: no picture");
  // Pixels are numbered in 32 bits; a least cost is at most kMostLinkCost a pixel of the longer
  // side, so it stays in 32 bits below 10 million.
  if (std::uint64_t(width) * std::uint64_t(height) > UINT32_MAX ||
      std::max(width, height) >= 10'000'000)
    throw std::length_error("TLiveWire: picture too large");
  auto& s = *state_;
  s.picture = {pixels, width, height, stride};
  s.tilesX = (width + detail::kWireTile - 1) >> detail::kWireTileBits;
  s.tilesY = (height + detail::kWireTile - 1) >> detail::kWireTileBits;
  s.tiles.assign(std::size_t(s.tilesX) * std::size_t(s.tilesY), nullptr);
}

TLiveWire::~TLiveWire() = default;

std::int32_t TLiveWire::Width() const {
  return state_->picture.width;
}
std::int32_t TLiveWire::Height() const {
  return state_->picture.height;
}
void TLiveWire::SetAnchor(TPoint anchor) {
  state_->StartSearch(anchor);
}
bool TLiveWire::HasAnchor() const {
  return state_->hasAnchor;
}
TPoint TLiveWire::Anchor() const {
  return state_->anchor;
}
std::size_t TLiveWire::Settled() const {
  return state_->settled;
}

std::vector<TPoint> TLiveWire::PathTo(TPoint point) {
  auto& s = *state_;
  if (!s.hasAnchor) return {};
  const TPoint target = detail::OntoPicture(s.picture, point);
  s.SettleUpTo(target.X, target.Y);
  std::vector<TPoint> path;
  TPoint at = target;
  for (;;) {
    path.push_back(at);
    const auto& t = s.Tile(at.X >> detail::kWireTileBits, at.Y >> detail::kWireTileBits);
    const std::size_t i = std::size_t(at.Y & (detail::kWireTile - 1)) * detail::kWireTile +
                          std::size_t(at.X & (detail::kWireTile - 1));
    const std::uint8_t dir = t.from[i] & ~detail::kSettled;
    if (dir >= 8) break;  // the anchor
    at = {at.X - detail::kWireDx[dir], at.Y - detail::kWireDy[dir]};
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::uint64_t TLiveWire::CostTo(TPoint point) {
  auto& s = *state_;
  if (!s.hasAnchor) return 0;
  const TPoint target = detail::OntoPicture(s.picture, point);
  s.SettleUpTo(target.X, target.Y);
  const auto& t = s.Tile(target.X >> detail::kWireTileBits, target.Y >> detail::kWireTileBits);
  return t.dist[std::size_t(target.Y & (detail::kWireTile - 1)) * detail::kWireTile +
                std::size_t(target.X & (detail::kWireTile - 1))];
}

std::uint32_t TLiveWire::LinkCost(TPoint p, TPoint q) {
  auto& s = *state_;
  const auto on = [&](TPoint a) {
    return a.X >= 0 && a.Y >= 0 && a.X < s.picture.width && a.Y < s.picture.height;
  };
  if (!on(p) || !on(q)) return 0;
  for (std::int32_t dir = 0; dir < 8; ++dir)
    if (q.X - p.X == detail::kWireDx[dir] && q.Y - p.Y == detail::kWireDy[dir])
      return s.Link(p.X, p.Y, dir);
  return 0;
}

}  // namespace glintrail
