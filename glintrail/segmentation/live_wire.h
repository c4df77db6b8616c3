// Intelligent scissors (the magnetic lasso's live wire): the path of least cost from an anchor to
// a point, where stepping onto a pixel costs little on the picture's edges.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail {
namespace detail {
struct LiveWireState;
}

// The cost of the link from a pixel p to one of its eight neighbours q is
//   (45 + G(q)) x length + Z(q) + D(p, q),
// integers, with the weights of the published live wire (0.43, 0.43 and 0.14 of 400) and a
// length term (45 a diagonal step, 32 a straight one): of two routes along like edges the
// shorter wins, and a path does not wander along every edge it meets, which also spares the
// search the pixels such detours would reach (on a noisy photograph half of them):
// - Z(q) = 0 where the second derivative across the edge crosses zero, 172 elsewhere: the
//   crossing taken where the gradient's size peaks along its own direction (Canny's thin edges,
//   which place it to the pixel where the Laplacian's sign changes only near it), above 4
//   levels a pixel, below which the peaks are noise's;
// - G(q) = 172 x (1 - min(g, 32) / 32), g being the gradient's size at q (Sobel of the picture
//   smoothed by the 5-tap binomial, in levels a pixel, of whichever channel changes most), and
//   length 1 on a diagonal link and 1/sqrt(2) on a straight one, so that a path's G and length
//   terms follow its Euclidean length;
// - D(p, q) = h(dp) + h(dq), h(d) = 56 x (2 / 3 pi) x max(0, acos(d) - pi / 6) rounded: how
//   far the link turns from the edges' directions at p and at q (directions in 64 steps of the
//   circle), beyond the 30 degrees by which eight directions may have to miss a slanted edge
//   (without that allowance a slanted edge costs more than a detour along straight ones).
// Costs are worked out a tile of 32 x 32 pixels at a time, where the search first reaches. The
// search from an anchor is kept: a point it has reached gives its path at once, a point farther
// on extends it only as far as needed. It is A* over a bucket queue, aimed at the point asked for
// by the least a path there can cost (32 a straight step, 45 a diagonal one): every distance it
// settles is exact whatever the aim, so a new point only re-sorts what is queued, and the search
// keeps away from pixels no path to the point can cross.
class GLINTRAIL_API TLiveWire {
 public:
  static constexpr std::uint32_t kMostLinkCost = 45 + 172 + 172 + 56;

  // The picture (32-bit pixels 0xAARRGGBB, rows `stride` pixels apart, alpha ignored) is read
  // where paths go, not copied: it must outlive the object, unchanged. Throws std::length_error
  // for a picture of 2^32 pixels or more or a side of 300,000 or more (a path's cost is kept in
  // 27 bits beside its direction), std::invalid_argument for a null or empty one.
  TLiveWire(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
            std::ptrdiff_t stride);
  ~TLiveWire();
  TLiveWire(const TLiveWire&) = delete;
  TLiveWire& operator=(const TLiveWire&) = delete;

  std::int32_t Width() const;
  std::int32_t Height() const;
  // Starts a new search from the anchor, brought onto the picture (the nearest pixel).
  void SetAnchor(TPoint anchor);
  bool HasAnchor() const;
  TPoint Anchor() const;
  // The 8-connected path of least cost from the anchor to the point (brought onto the picture),
  // both ends included; empty without an anchor.
  std::vector<TPoint> PathTo(TPoint point);
  // That path's cost (0 without an anchor).
  std::uint64_t CostTo(TPoint point);
  // The cost of the link from p to q, neighbours on the picture (else 0).
  std::uint32_t LinkCost(TPoint p, TPoint q);
  // How many pixels the search from the anchor has settled (what a move has cost).
  std::size_t Settled() const;
  // Settles up to `pixels` more pixels beyond what paths have needed so far, in the search's
  // order (nearest first, aimed at the last point asked for): what a host does while the user
  // pauses, so that the next moves near that point find their paths ready.
  // Returns how many it settled (0 without an anchor or once every pixel is).
  std::size_t Extend(std::size_t pixels);

 private:
  std::unique_ptr<detail::LiveWireState> state_;
};

// Where a live path has stayed put, it may become an anchor by itself (the live wire's "path
// cooling"): given each new live path (from the anchor to the pointer), Update answers the
// place along it of the farthest point that has lain on the path, with the whole path before
// it unchanged, for kMoves pointer moves in a row, that lies at least kFromAnchor points from
// the anchor and kFromPointer from the pointer; or -1. After an answer, or a new anchor, Reset.
class GLINTRAIL_API TPathCooling {
 public:
  static constexpr int kMoves = 8;
  static constexpr std::size_t kFromAnchor = 24, kFromPointer = 8;

  std::ptrdiff_t Update(const std::vector<TPoint>& path);
  void Reset();

 private:
  std::vector<TPoint> last_;
  std::vector<int> still_;  // moves each point of last_ has stayed, with all before it
};

}  // namespace glintrail
