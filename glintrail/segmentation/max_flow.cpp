// Boykov and Kolmogorov's maximum flow: growth, augmentation and adoption of orphans.
#include "glintrail/segmentation/max_flow.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace glintrail {

namespace {

// Marks a node cut from its tree by a saturated link, until it is adopted or freed.
constexpr std::uint32_t kOrphan = UINT32_MAX - 2;
constexpr std::size_t kMostIndex = kOrphan - 1;

}  // namespace

TMaxFlow::TMaxFlow(std::size_t nodes, std::size_t linksHint) {
  if (nodes > kMostIndex || linksHint > kMostIndex / 2)
    throw std::length_error("TMaxFlow: too many nodes or links");
  nodes_.resize(nodes);
  arcs_.reserve(linksHint * 2);
}

void TMaxFlow::AddTerminals(std::size_t node, Capacity source, Capacity sink) {
  if (node >= nodes_.size()) throw std::out_of_range("TMaxFlow: no such node");
  if (source < 0 || sink < 0) throw std::invalid_argument("TMaxFlow: negative capacity");
  // What is left of the node's earlier terminals joins the new ones; the flow through both at
  // once goes straight from source to sink.
  Node& n = nodes_[node];
  const std::int64_t toSource = std::int64_t(source) + std::max<std::int64_t>(n.terminal, 0);
  const std::int64_t toSink = std::int64_t(sink) + std::max<std::int64_t>(-n.terminal, 0);
  flow_ += std::min(toSource, toSink);
  n.terminal = toSource - toSink;
}

void TMaxFlow::AddLink(std::size_t i, std::size_t j, Capacity forward, Capacity backward) {
  if (i >= nodes_.size() || j >= nodes_.size()) throw std::out_of_range("TMaxFlow: no such node");
  if (forward < 0 || backward < 0) throw std::invalid_argument("TMaxFlow: negative capacity");
  if (std::int64_t(forward) + backward > std::numeric_limits<Capacity>::max())
    throw std::invalid_argument("TMaxFlow: a link's capacities overflow");
  if (i == j) return;  // a loop crosses no cut
  if (arcs_.size() + 2 > kMostIndex) throw std::length_error("TMaxFlow: too many links");
  const auto at = std::uint32_t(arcs_.size());
  arcs_.push_back({std::uint32_t(j), nodes_[i].first, forward});
  nodes_[i].first = at;
  arcs_.push_back({std::uint32_t(i), nodes_[j].first, backward});
  nodes_[j].first = at + 1;
}

void TMaxFlow::Activate(std::uint32_t node) {
  Node& n = nodes_[node];
  if (n.active) return;
  n.active = true;
  n.nextActive = kNone;
  if (activeLast_ == kNone)
    activeFirst_ = node;
  else
    nodes_[activeLast_].nextActive = node;
  activeLast_ = node;
}

std::uint32_t TMaxFlow::NextActive() {
  while (activeFirst_ != kNone) {
    const std::uint32_t node = activeFirst_;
    Node& n = nodes_[node];
    activeFirst_ = n.nextActive;
    if (activeFirst_ == kNone) activeLast_ = kNone;
    n.nextActive = kNone;
    n.active = false;
    if (n.parent != kNone) return node;  // freed since it was queued
  }
  return kNone;
}

std::uint32_t TMaxFlow::Grow() {
  for (;;) {
    // The node a path was last found from may have more to give.
    std::uint32_t node = current_;
    current_ = kNone;
    if (node == kNone || nodes_[node].parent == kNone) node = NextActive();
    if (node == kNone) return kNone;
    const Node& n = nodes_[node];
    for (std::uint32_t a = n.first; a != kNone; a = arcs_[a].next) {
      // The source's tree grows along arcs out of its nodes, the sink's along arcs into them.
      if ((n.sinkTree ? arcs_[Sister(a)].residual : arcs_[a].residual) == 0) continue;
      const std::uint32_t to = arcs_[a].head;
      Node& m = nodes_[to];
      if (m.parent == kNone) {
        m.sinkTree = n.sinkTree;
        m.parent = Sister(a);
        m.stamp = n.stamp;
        m.distance = n.distance + 1;
        Activate(to);
      } else if (m.sinkTree != n.sinkTree) {
        current_ = node;
        return n.sinkTree ? Sister(a) : a;
      } else if (m.stamp <= n.stamp && m.distance > n.distance) {
        // A shorter way to the terminal: paths stay short.
        m.parent = Sister(a);
        m.stamp = n.stamp;
        m.distance = n.distance + 1;
      }
    }
  }
}

void TMaxFlow::Augment(std::uint32_t middle) {
  // The path: the source's tree down to the middle arc's tail, the arc, the sink's tree from
  // its head. First the least residual along it.
  const std::uint32_t sourceEnd = arcs_[Sister(middle)].head, sinkEnd = arcs_[middle].head;
  std::int64_t least = arcs_[middle].residual;
  for (std::uint32_t v = sourceEnd;;) {
    const std::uint32_t p = nodes_[v].parent;
    if (p == kTerminal) {
      least = std::min(least, nodes_[v].terminal);
      break;
    }
    least = std::min<std::int64_t>(least, arcs_[Sister(p)].residual);
    v = arcs_[p].head;
  }
  for (std::uint32_t v = sinkEnd;;) {
    const std::uint32_t p = nodes_[v].parent;
    if (p == kTerminal) {
      least = std::min(least, -nodes_[v].terminal);
      break;
    }
    least = std::min<std::int64_t>(least, arcs_[p].residual);
    v = arcs_[p].head;
  }
  const auto push = Capacity(least);
  arcs_[middle].residual -= push;
  arcs_[Sister(middle)].residual += push;
  // Then the flow, orphaning every node whose link to its parent it saturates.
  const auto orphan = [&](std::uint32_t v) {
    nodes_[v].parent = kOrphan;
    orphans_.push_back(v);
  };
  for (std::uint32_t v = sourceEnd;;) {
    const std::uint32_t p = nodes_[v].parent;
    if (p == kTerminal) {
      nodes_[v].terminal -= push;
      if (nodes_[v].terminal == 0) orphan(v);
      break;
    }
    arcs_[p].residual += push;
    arcs_[Sister(p)].residual -= push;
    if (arcs_[Sister(p)].residual == 0) orphan(v);
    v = arcs_[p].head;
  }
  for (std::uint32_t v = sinkEnd;;) {
    const std::uint32_t p = nodes_[v].parent;
    if (p == kTerminal) {
      nodes_[v].terminal += push;
      if (nodes_[v].terminal == 0) orphan(v);
      break;
    }
    arcs_[p].residual -= push;
    arcs_[Sister(p)].residual += push;
    if (arcs_[p].residual == 0) orphan(v);
    v = arcs_[p].head;
  }
  flow_ += push;
}

std::uint32_t TMaxFlow::DistanceToTerminal(std::uint32_t node) {
  std::uint32_t d = 0;
  for (std::uint32_t v = node;; ++d) {
    const Node& n = nodes_[v];
    if (n.stamp == time_) {
      d += n.distance;
      break;
    }
    if (n.parent == kTerminal) {
      d += 1;
      break;
    }
    if (n.parent == kOrphan || n.parent == kNone) return kNone;
    v = arcs_[n.parent].head;
  }
  // Known right for this round along the whole way: the next walks stop early.
  std::uint32_t left = d;
  for (std::uint32_t v = node; nodes_[v].stamp != time_; --left) {
    nodes_[v].stamp = time_;
    nodes_[v].distance = left;
    if (nodes_[v].parent == kTerminal) break;
    v = arcs_[nodes_[v].parent].head;
  }
  return d;
}

void TMaxFlow::AdoptOrphan(std::uint32_t orphan) {
  Node& o = nodes_[orphan];
  // A new parent in its own tree whose way to the terminal is whole, the shortest such.
  std::uint32_t best = kNone, bestDistance = kNone;
  for (std::uint32_t a = o.first; a != kNone; a = arcs_[a].next) {
    if ((o.sinkTree ? arcs_[a].residual : arcs_[Sister(a)].residual) == 0) continue;
    const Node& m = nodes_[arcs_[a].head];
    if (m.sinkTree != o.sinkTree || m.parent == kNone) continue;
    const std::uint32_t d = DistanceToTerminal(arcs_[a].head);
    if (d < bestDistance) best = a, bestDistance = d;
  }
  if (best != kNone) {
    o.parent = best;
    o.stamp = time_;
    o.distance = bestDistance + 1;
    return;
  }
  // None: the node leaves its tree; its neighbours in the tree may grow into it again, and its
  // children are orphans in their turn.
  for (std::uint32_t a = o.first; a != kNone; a = arcs_[a].next) {
    const std::uint32_t to = arcs_[a].head;
    Node& m = nodes_[to];
    if (m.sinkTree != o.sinkTree || m.parent == kNone) continue;
    if ((o.sinkTree ? arcs_[a].residual : arcs_[Sister(a)].residual) > 0) Activate(to);
    if (m.parent != kTerminal && m.parent != kOrphan && arcs_[m.parent].head == orphan) {
      m.parent = kOrphan;
      orphans_.push_back(to);
    }
  }
  o.parent = kNone;
}

void TMaxFlow::Adopt() {
  while (!orphans_.empty()) {
    const std::uint32_t orphan = orphans_.back();
    orphans_.pop_back();
    AdoptOrphan(orphan);
  }
}

std::int64_t TMaxFlow::Solve() {
  // The trees are grown afresh from the residual graph: what earlier solves pushed stays.
  activeFirst_ = activeLast_ = current_ = kNone;
  time_ = 0;
  for (std::uint32_t v = 0; v < nodes_.size(); ++v) {
    Node& n = nodes_[v];
    n.active = false;
    n.nextActive = kNone;
    n.parent = n.terminal == 0 ? kNone : kTerminal;
    n.sinkTree = n.terminal < 0;
    n.stamp = 0;
    n.distance = 1;
    if (n.terminal != 0) Activate(v);
  }
  for (std::uint32_t middle = Grow(); middle != kNone; middle = Grow()) {
    ++time_;
    Augment(middle);
    Adopt();
  }
  solved_ = true;
  return flow_;
}

bool TMaxFlow::OnSourceSide(std::size_t node) const {
  if (node >= nodes_.size()) throw std::out_of_range("TMaxFlow: no such node");
  const Node& n = nodes_[node];
  return solved_ && n.parent != kNone && !n.sinkTree;
}

}  // namespace glintrail
