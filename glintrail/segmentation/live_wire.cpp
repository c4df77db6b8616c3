// The live wire's search: A* from the anchor over a bucket queue, kept between paths.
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

// Finds least-cost pixel paths from an anchor, doing only as much of the search as each question
// needs. SetAnchor starts a search, and each successful Step settles one pixel and relaxes its
// neighbours; PathTo and CostTo first steer the queue at their target, while Extend carries on
// under whatever aim is set. Tiles are made when first touched: their link costs last as long as
// the wire, but their search states are reset when the generation changes. Separately,
// TPathCooling watches successive paths for a beginning that has stopped changing.
constexpr std::size_t kArenaBlock = std::size_t(1) << 21;
// Whole tiles only; what is left at the end of a block stays unused.
constexpr std::size_t kTilesPerBlock = kArenaBlock / sizeof(WireTile);

// The upper bounds need a picture of at least one pixel each way, which TLiveWire's constructor
// checks.
TPoint OntoPicture(const WirePicture& picture, TPoint p) {
  return {std::clamp(p.X, 0, picture.width - 1), std::clamp(p.Y, 0, picture.height - 1)};
}

}  // namespace

void WireTileArena::Free::operator()(void* p) const {
  // Memory from aligned_alloc must go back through free, not delete.
  std::free(p);
}

// Hands out tiles one after another and takes none back singly. Blocks do not move, so a tile's
// address holds while the arena lives.
WireTile* WireTileArena::Take() {
  if (blocks_.empty() || usedInLast_ == kTilesPerBlock) {
    // Aligned to its own 2 MiB size, so that one huge page can back the whole block; aligned_alloc
    // also wants the size to be a multiple of the alignment.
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
  // StartSearch never leaves the search's number at 0, so a new tile counts as stale and has its
  // states reset on its first use in a search.
  tile->generation = 0;
  return tile;
}

WireTile& LiveWireState::Tile(std::int32_t tx, std::int32_t ty) {
  WireTile*& slot = tiles[std::size_t(ty) * std::size_t(tilesX) + std::size_t(tx)];
  if (slot == nullptr) {
    slot = arena.Take();
    slot->tx = tx;
    slot->ty = ty;
    // Tiles in the last column and row may be cut short: with tiles of T pixels and a picture 2T +
    // 5 wide, the third is 5 wide.
    slot->width = std::min(kWireTile, picture.width - tx * kWireTile);
    slot->height = std::min(kWireTile, picture.height - ty * kWireTile);
    ComputeWireCosts(picture, tx, ty, *slot, costScratch);
  }
  // Resetting here rather than in StartSearch means a new anchor costs nothing for tiles it never
  // reaches.
  if (slot->generation != generation) {
    for (WirePixel& p : slot->pixels)
      p.state = kUnreachedState;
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
  later.clear();
  // Zero also tells SettleUpTo that no aim is set, so it aims again even if goal still holds the
  // same point from the previous search.
  aimStraight = aimDiagonal = 0;
  hasAnchor = true;
  anchor = OntoPicture(picture, at);
  level = 0;
  settled = 0;
  WireTile& t = TileOf(anchor.X, anchor.Y);
  const std::size_t i = Place(anchor.X, anchor.Y);
  t.pixels[i].state = Reached(0, kFromAnchor);
  // A node number is the tile's index times kWireTilePixels plus the place within the tile, so
  // division and remainder recover both.
  buckets[0].push_back(std::uint32_t(
      (std::size_t(t.ty) * std::size_t(tilesX) + std::size_t(t.tx)) * kWireTilePixels + i));
  queued = 1;
}

// Offers pixel j of tile n a path through the pixel at x, y, whose distance is d. On a tie the
// link found first stays. nodeBase is the node number of n's first pixel.
inline void LiveWireState::Relax(std::uint32_t d, std::int32_t x, std::int32_t y,
                                 const std::uint8_t* from, std::int32_t dir, WireTile& n,
                                 std::size_t j, std::uint32_t nodeBase) {
  // A settled pixel's distance is already the least: no link improves on it, no test needed.
  WirePixel& q = n.pixels[j];
  const std::uint32_t step = StepOnto(q.costs, dir, from[dir], directions);
  if (d + step >= DistOf(q.state)) return;
  q.state = Reached(d + step, std::uint32_t(dir));
  // Aim falls by at most a link's least cost, 45: the key lies in [level, level + 490].
  const std::uint32_t key =
      d + step + Aim(x + kWireDx[std::size_t(dir)], y + kWireDy[std::size_t(dir)]);
  // The ring has one bucket per remainder, so keys stay distinct only while all of them lie within
  // kBuckets of level. A pixel's older entry is left in place, and counts in queued until Step
  // throws it out.
  buckets[key % kBuckets].push_back(nodeBase + std::uint32_t(j));
  ++queued;
}

// The key a queued pixel has now, under the present aim. An entry filed under another key is out
// of date; a settled pixel answers a value that no entry's key can equal.
std::uint64_t LiveWireState::KeyOf(std::uint32_t node) const {
  const WireTile& t = TileOfNode(node);
  const std::uint32_t i = node % kWireTilePixels;
  const std::uint32_t state = t.pixels[i].state;
  if ((state & kSettled) != 0) return UINT64_MAX;
  return std::uint64_t(DistOf(state)) + Aim(t.tx * kWireTile + std::int32_t(i % kWireTile),
                                            t.ty * kWireTile + std::int32_t(i / kWireTile));
}

// Turns the running search towards a new goal. Settled pixels stay as they are, since their
// distance from the anchor does not depend on the goal; only the queue's keys change.
void LiveWireState::AimAt(TPoint at) {
  // The pixels still queued, each once: older entries of a pixel since reached closer carry
  // keys it no longer has.
  scratch.clear();
  for (std::size_t k = 0; k < kBuckets; ++k) {
    // Within the ring, the bucket k places after the current one can hold only key level + k, so
    // the key need not be stored.
    auto& bucket = buckets[(level + k) % kBuckets];
    for (const std::uint32_t node : bucket)
      if (KeyOf(node) == level + k) scratch.push_back(node);
    bucket.clear();
  }
  for (const std::uint64_t entry : later)
    if (KeyOf(std::uint32_t(entry)) == entry >> 32) scratch.push_back(std::uint32_t(entry));
  later.clear();
  // The aim may change only now: the filtering above compares against keys made with the old one,
  // and the loop below needs the new one.
  goal = at;
  aimStraight = kLengthCost;
  aimDiagonal = kDiagonalLengthCost - kLengthCost;
  queued = scratch.size();
  if (queued == 0) return;
  // Packs the new key above the node number, so that comparing entries compares keys first.
  for (std::uint64_t& node : scratch)
    node |= KeyOf(std::uint32_t(node)) << 32;
  // The new level may be lower than the old one, as the keys have all been worked out afresh.
  level = *std::min_element(scratch.begin(), scratch.end()) >> 32;
  for (const std::uint64_t entry : scratch) {
    // A key of exactly level + kBuckets would share a bucket with level itself, so it has to wait
    // in later.
    if ((entry >> 32) < level + kBuckets)
      buckets[(entry >> 32) % kBuckets].push_back(std::uint32_t(entry));
    else
      later.push_back(entry);
  }
  // Largest first, so that the least key is at the back and can be popped cheaply. Nothing is
  // added to later until the next aim, so the order holds.
  std::sort(later.begin(), later.end(), std::greater<>());
}

// Called only with the current bucket empty and something still queued; so if queued equals
// later's size, later has an entry to read.
void LiveWireState::NextLevel() {
  // With nothing in the buckets, the next key is `later`'s least.
  level = queued == later.size() ? later.back() >> 32 : level + 1;
  // Moving up one level makes room for one new key, level + kBuckets - 1, which takes the bucket
  // just emptied. Entries only change place, so queued stays the same.
  while (!later.empty() && (later.back() >> 32) < level + kBuckets) {
    buckets[(later.back() >> 32) % kBuckets].push_back(std::uint32_t(later.back()));
    later.pop_back();
  }
}

void LiveWireState::Prefetch(std::uint32_t node) const {
  // In whole numbers: the rows above and below may lie beyond the tile's own pixels.
  const auto at =
      reinterpret_cast<std::uintptr_t>(TileOfNode(node).pixels + node % kWireTilePixels);
  constexpr std::uintptr_t kRow = sizeof(WirePixel) * kWireTile;
  // A prefetch is only a hint and does not fault, so an address outside the tile does no harm.
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at - kRow));
  __builtin_prefetch(reinterpret_cast<const void*>(at + kRow));
}

// Settles exactly one pixel and returns true, or returns false once nothing is queued. Out-of-date
// entries are passed over within the call and do not count as a step.
bool LiveWireState::Step() {
  // A neighbour's place in the same tile, by direction.
  static constexpr std::array<std::int32_t, 8> kInTile = [] {
    std::array<std::int32_t, 8> a{};
    for (std::size_t d = 0; d < 8; ++d)
      a[d] = kWireDy[d] * kWireTile + kWireDx[d];
    return a;
  }();
  for (;;) {
    if (queued == 0) return false;
    auto& bucket = buckets[level % kBuckets];
    if (bucket.empty()) {
      NextLevel();
      continue;
    }
    // Entries of one bucket share a key, so taking the last is as good as taking the first, and
    // cheaper.
    const std::uint32_t node = bucket.back();
    bucket.pop_back();
    --queued;
    // The next pixel of the bucket and its rows above and below are fetched while this one is
    // worked: pixels come out of the queue in no order the caches could guess.
    if (bucket.size() >= kAhead) Prefetch(bucket[bucket.size() - kAhead]);
    WireTile& t = TileOfNode(node);
    const std::size_t i = node % kWireTilePixels;
    const auto lx = std::int32_t(i % kWireTile), ly = std::int32_t(i / kWireTile);
    const std::int32_t x = t.tx * kWireTile + lx, y = t.ty * kWireTile + ly;
    // A pixel queued again at a lower key leaves its older entries behind.
    WirePixel& p = t.pixels[i];
    const std::uint32_t d = DistOf(p.state);
    // The entry counts only if the pixel is unsettled and its present key is the level being
    // worked.
    if ((p.state & kSettled) != 0 || d + Aim(x, y) != level) continue;
    p.state |= kSettled;
    ++settled;
    const std::uint8_t* const from = &directions.from[AngleOf(p.costs) * 8];
    // Compares with the tile's own width and height, not kWireTile, so that a cut-off tile at the
    // picture's edge also takes the slow path at its last column and row.
    if (lx > 0 && ly > 0 && lx < t.width - 1 && ly < t.height - 1) {
      // Inside the tile's pixels on the picture: so is every neighbour.
      const std::uint32_t base = node - std::uint32_t(i);
      // Unrolled: each direction's shift and table place become constants.
#pragma GCC unroll 8
      for (std::int32_t dir = 0; dir < 8; ++dir)
        Relax(d, x, y, from, dir, t, std::size_t(std::int32_t(i) + kInTile[std::size_t(dir)]),
              base);
      return true;
    }
    // On the tile's border a neighbour may be off the picture or in another tile, so each one's
    // tile, place and node base are looked up separately.
    for (std::int32_t dir = 0; dir < 8; ++dir) {
      const std::int32_t nx = x + kWireDx[std::size_t(dir)], ny = y + kWireDy[std::size_t(dir)];
      if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
      WireTile& n = TileOf(nx, ny);
      const auto base = std::uint32_t(
          (std::size_t(n.ty) * std::size_t(tilesX) + std::size_t(n.tx)) * kWireTilePixels);
      Relax(d, x, y, from, dir, n, Place(nx, ny), base);
    }
    return true;
  }
}

// A pixel already settled returns at once and leaves the aim alone, so asking again about explored
// ground costs no search.
void LiveWireState::SettleUpTo(std::int32_t x, std::int32_t y) {
  const WireTile& t = TileOf(x, y);
  const std::size_t i = Place(x, y);
  if ((t.pixels[i].state & kSettled) != 0) return;
  // Asking for the same goal again carries on with the queue as it is; rebuilding it would give
  // the same keys.
  if (aimStraight == 0 || goal != TPoint{x, y}) AimAt({x, y});
  while ((t.pixels[i].state & kSettled) == 0 && Step()) {
  }
}

// Both pixels must be on the picture, which LinkCost checks. The cost depends on the angle at the
// first pixel, the costs at the second and the direction, and needs no anchor.
std::uint32_t LiveWireState::Link(std::int32_t x, std::int32_t y, std::int32_t dir) {
  const std::int32_t nx = x + kWireDx[dir], ny = y + kWireDy[dir];
  const WireTile& p = Tile(x >> kWireTileBits, y >> kWireTileBits);
  const WireTile& n = Tile(nx >> kWireTileBits, ny >> kWireTileBits);
  const std::size_t i =
      std::size_t(y & (kWireTile - 1)) * kWireTile + std::size_t(x & (kWireTile - 1));
  const std::size_t j =
      std::size_t(ny & (kWireTile - 1)) * kWireTile + std::size_t(nx & (kWireTile - 1));
  return StepOnto(n.pixels[j].costs, dir,
                  directions.from[AngleOf(p.pixels[i].costs) * 8 + std::size_t(dir)], directions);
}

}  // namespace detail

TLiveWire::TLiveWire(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                     std::ptrdiff_t stride)
    : state_(std::make_unique<detail::LiveWireState>()) {
  // The stride test also turns away negative strides, since the width is positive by then.
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width)
    throw std::invalid_argument("TLiveWire: no picture");
  // Pixels are numbered in 32 bits, by whole tiles; a least cost is at most kMostLinkCost a
  // pixel of the longer side, so it stays in a state's 27 bits below 300,000.
  const std::int64_t tilesX =
      (std::int64_t(width) + detail::kWireTile - 1) >> detail::kWireTileBits;
  const std::int64_t tilesY =
      (std::int64_t(height) + detail::kWireTile - 1) >> detail::kWireTileBits;
  if (tilesX * tilesY * std::int64_t(detail::kWireTilePixels) > std::int64_t(UINT32_MAX) ||
      std::max(width, height) >= 300'000)
    throw std::length_error("TLiveWire: picture too large");
  auto& s = *state_;
  s.picture = {pixels, width, height, stride};
  s.tilesX = std::int32_t(tilesX);
  s.tilesY = std::int32_t(tilesY);
  // Only empty slots: a tile's costs are computed when something first asks for it.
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

// Carries the search on without a target and returns how many pixels were settled, which is fewer
// than asked only when the queue runs out.
std::size_t TLiveWire::Extend(std::size_t pixels) {
  auto& s = *state_;
  if (!s.hasAnchor) return 0;
  const std::size_t before = s.settled;
  while (s.settled - before < pixels && s.Step()) {
  }
  return s.settled - before;
}

// Returns the pixels from the anchor to the point, both included; the anchor itself gives a path
// of one. A point off the picture is moved to the nearest pixel on it.
std::vector<TPoint> TLiveWire::PathTo(TPoint point) {
  auto& s = *state_;
  if (!s.hasAnchor) return {};
  const TPoint target = detail::OntoPicture(s.picture, point);
  // The walk below follows stored directions, which are final only once the target is settled.
  s.SettleUpTo(target.X, target.Y);
  std::vector<TPoint> path;
  TPoint at = target;
  for (;;) {
    path.push_back(at);
    const std::uint32_t dir =
        detail::FromOf(s.TileOf(at.X, at.Y).pixels[detail::LiveWireState::Place(at.X, at.Y)].state);
    if (dir >= 8) break;  // the anchor
    // The direction is that of the link that led here, so going back subtracts it: a pixel at (5,
    // 3) reached by a step of (1, 0) came from (4, 3).
    at = {at.X - detail::kWireDx[dir], at.Y - detail::kWireDy[dir]};
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// Without an anchor the answer is 0, the same as for the anchor itself, so callers who must tell
// them apart should ask HasAnchor.
std::uint64_t TLiveWire::CostTo(TPoint point) {
  auto& s = *state_;
  if (!s.hasAnchor) return 0;
  const TPoint target = detail::OntoPicture(s.picture, point);
  s.SettleUpTo(target.X, target.Y);
  return detail::DistOf(
      s.TileOf(target.X, target.Y).pixels[detail::LiveWireState::Place(target.X, target.Y)].state);
}

// Gives 0 when either point is off the picture or no single link leads from p to q. The order of
// the points matters, as the angle is read at p.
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

// Returns the index of the farthest point that has held still long enough to be fixed, or -1 for
// none.
std::ptrdiff_t TPathCooling::Update(const std::vector<TPoint>& path) {
  std::size_t same = 0;
  while (same < path.size() && same < last_.size() && path[same] == last_[same])
    ++same;
  still_.resize(path.size());
  // Points in the shared beginning gain one and the rest start at 1: counts 3, 3, 2, 1 followed by
  // a path that shares two points and adds one become 4, 4, 1.
  for (std::size_t i = 0; i < path.size(); ++i)
    still_[i] = i < same ? still_[i] + 1 : 1;
  last_ = path;
  // The counts fall along the path: the farthest point held long enough ends the run of them.
  std::size_t held = 0;
  while (held < same && still_[held] >= kMoves)
    ++held;
  // The length test also keeps the unsigned subtraction below from wrapping round.
  if (held == 0 || path.size() <= kFromPointer) return -1;
  // Leaves at least kFromPointer points after the chosen one, even when more of the path has held
  // still.
  const std::size_t at = std::min(held - 1, path.size() - kFromPointer - 1);
  return at >= kFromAnchor ? std::ptrdiff_t(at) : -1;
}

// With no last path there is no shared beginning, so the next Update starts every count at 1.
void TPathCooling::Reset() {
  last_.clear();
  still_.clear();
}

}  // namespace glintrail
