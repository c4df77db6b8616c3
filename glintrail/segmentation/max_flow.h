// The maximum flow and minimum cut of a graph with a source and a sink: the solver under the
// segmentations that label every pixel object or background at once.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glintrail {

// Boykov and Kolmogorov's augmenting paths (2004): two search trees, one grown from the source
// and one from the sink, kept from one path to the next rather than searched anew, which on the
// grid graphs of pictures beats push-relabel and plain augmenting paths by far. Capacities are
// whole numbers, so that a cut's value is exact. Nodes are numbered from 0; each undirected link
// is a pair of arcs with a capacity each way.
class GLINTRAIL_API TMaxFlow {
 public:
  using Capacity = std::int32_t;

  // Throws std::length_error for more than 2^31 - 1 nodes or links.
  explicit TMaxFlow(std::size_t nodes, std::size_t linksHint = 0);

  std::size_t Nodes() const { return nodes_.size(); }
  // Adds to the node's links from the source and to the sink (both at least 0; only their
  // difference matters to the cut, their least to the flow, which it adds at once).
  void AddTerminals(std::size_t node, Capacity source, Capacity sink);
  // Links i and j, capacity `forward` from i to j and `backward` from j to i (both at least 0).
  void AddLink(std::size_t i, std::size_t j, Capacity forward, Capacity backward);

  // Pushes the largest flow from source to sink and answers its value, that of the least cut.
  // Links and terminals may be added after a solve; solving again goes on from the flow so far.
  std::int64_t Solve();
  // After Solve: whether the node lies on the source's side of the least cut (the side of the
  // nodes still reached from the source; the rest, the sink's, includes nodes reached from
  // neither).
  bool OnSourceSide(std::size_t node) const;

 private:
  struct Arc {
    std::uint32_t head;  // the node it points to
    std::uint32_t next;  // the next arc out of the same node, or kNone
    Capacity residual;
  };
  struct Node {
    std::uint32_t first = kNone;   // the first arc out of it
    std::uint32_t parent = kNone;  // the arc to its parent in its tree, kTerminal, or kNone
    std::uint32_t nextActive = kNone;
    std::uint32_t stamp = 0;     // when `distance` was last known right
    std::uint32_t distance = 0;  // links from its terminal
    std::int64_t terminal = 0;   // residual from the source (> 0) or to the sink (< 0)
    bool sinkTree = false;
    bool active = false;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kTerminal = UINT32_MAX - 1;
  static std::uint32_t Sister(std::uint32_t arc) { return arc ^ 1u; }

  void Activate(std::uint32_t node);
  std::uint32_t NextActive();
  // Grows the trees from the active nodes until they touch: the arc from the source's tree to
  // the sink's, or kNone when no path is left.
  std::uint32_t Grow();
  void Augment(std::uint32_t middle);
  void Adopt();
  void AdoptOrphan(std::uint32_t orphan);
  // Whether the node's parents lead to a terminal, the length of the way if so (kNone if not).
  std::uint32_t DistanceToTerminal(std::uint32_t node);

  std::vector<Node> nodes_;
  std::vector<Arc> arcs_;
  std::uint32_t activeFirst_ = kNone, activeLast_ = kNone;
  std::vector<std::uint32_t> orphans_;
  std::uint32_t current_ = kNone;  // the node a path was last found from
  std::uint32_t time_ = 0;
  std::int64_t flow_ = 0;
  bool solved_ = false;
};

}  // namespace glintrail
