/*
 * Holds the max-flow solver to answers found by slower, simpler means: every possible split on
 * small graphs, shortest augmenting paths on grids. Graph keeps the capacities in a full table,
 * Load hands them to the solver in a shuffled form, and Solve's value is compared with the
 * table's. SidesOf then reads the split the solver chose, and Graph::Cut prices it, which must
 * give the flow again because the greatest flow equals the least cut. Sides mean something only
 * after Solve, and what is added later needs another Solve.
 */
#include "glintrail/segmentation/max_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <queue>
#include <random>
#include <stdexcept>
#include <vector>

namespace glintrail {
namespace {

// A graph as its capacities: links i -> j (both ways given separately), and each node's link
// from the source and to the sink.
struct Graph {
  std::size_t n = 0;
  std::vector<std::int64_t> link;  // n x n, link[i * n + j] from i to j
  std::vector<std::int64_t> source, sink;

  explicit Graph(std::size_t nodes)
      : n(nodes), link(nodes * nodes, 0), source(nodes, 0), sink(nodes, 0) {}
  // Gives a reference, so both directions can be set in one chained assignment.
  std::int64_t& Link(std::size_t i, std::size_t j) { return link[i * n + j]; }
  std::int64_t Link(std::size_t i, std::size_t j) const { return link[i * n + j]; }

  // What cutting the graph costs with `onSource` on the source's side.
  std::int64_t Cut(const std::vector<bool>& onSource) const {
    std::int64_t cut = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A node on the source's side cuts its link to the sink, one on the sink's side its link
      // from the source. Links between nodes count only from the source's side to the sink's: with
      // 0 -> 1 of 3 and 1 -> 0 of 7, keeping just node 0 on the source's side adds 3.
      cut += onSource[i] ? sink[i] : source[i];
      for (std::size_t j = 0; j < n; ++j)
        if (onSource[i] && !onSource[j]) cut += Link(i, j);
    }
    return cut;
  }
  // The least cut over every split of the nodes.
  std::int64_t BruteForceCut() const {
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    std::vector<bool> side(n);
    // Each bit puts one node on the source's side, so 13 nodes make 8,192 splits. The shift needs
    // n below 32, and the time doubles with each node.
    for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
      for (std::size_t i = 0; i < n; ++i)
        side[i] = ((mask >> i) & 1u) != 0;
      least = std::min(least, Cut(side));
    }
    return least;
  }
  // Edmonds and Karp's shortest augmenting paths over the same capacities.
  std::int64_t ShortestPathsFlow() const {
    // The source and sink become two more nodes after the graph's own. As no node has the number
    // m, it also marks a node not reached in `from`.
    const std::size_t s = n, t = n + 1, m = n + 2;
    std::vector<std::int64_t> residual(m * m, 0);
    for (std::size_t i = 0; i < n; ++i) {
      residual[s * m + i] = source[i];
      residual[i * m + t] = sink[i];
      for (std::size_t j = 0; j < n; ++j)
        residual[i * m + j] = Link(i, j);
    }
    std::int64_t flow = 0;
    for (;;) {
      std::vector<std::size_t> from(m, m);
      std::queue<std::size_t> queue;
      queue.push(s);
      // The source is its own predecessor: it counts as reached, so no path leads back into it.
      from[s] = s;
      while (!queue.empty() && from[t] == m) {
        const std::size_t v = queue.front();
        queue.pop();
        for (std::size_t w = 0; w < m; ++w)
          if (from[w] == m && residual[v * m + w] > 0) from[w] = v, queue.push(w);
      }
      // No way to the sink has capacity left, which is when the flow is the greatest.
      if (from[t] == m) return flow;
      std::int64_t push = std::numeric_limits<std::int64_t>::max();
      for (std::size_t v = t; v != s; v = from[v])
        push = std::min(push, residual[from[v] * m + v]);
      // What is pushed one way is added to the way back, so a later path can undo a poor choice.
      for (std::size_t v = t; v != s; v = from[v])
        residual[from[v] * m + v] -= push, residual[v * m + from[v]] += push;
      flow += push;
    }
  }
};

// The graph given to the solver: the links in a shuffled order, some terminals split in two.
TMaxFlow Load(const Graph& g, std::mt19937& random) {
  TMaxFlow flow(g.n);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < g.n; ++i)
    for (std::size_t j = i + 1; j < g.n; ++j)
      if (g.Link(i, j) != 0 || g.Link(j, i) != 0) pairs.emplace_back(i, j);
  std::shuffle(pairs.begin(), pairs.end(), random);
  for (const auto& [i, j] : pairs) {
    // Swapping the ends swaps the capacities with them, so the graph is the same and only the
    // order of the call's arguments varies.
    if (random() % 2 == 0)
      flow.AddLink(i, j, TMaxFlow::Capacity(g.Link(i, j)), TMaxFlow::Capacity(g.Link(j, i)));
    else
      flow.AddLink(j, i, TMaxFlow::Capacity(g.Link(j, i)), TMaxFlow::Capacity(g.Link(i, j)));
  }
  for (std::size_t i = 0; i < g.n; ++i) {
    // The second part takes the remainder, so odd capacities stay whole: 7 goes in as 3 and 4. The
    // solver has to add up repeated calls for a node.
    const auto half = TMaxFlow::Capacity(g.source[i] / 2);
    flow.AddTerminals(i, half, TMaxFlow::Capacity(g.sink[i]));
    flow.AddTerminals(i, TMaxFlow::Capacity(g.source[i] - half), 0);
  }
  return flow;
}

Graph RandomGraph(std::size_t n, double density, std::int64_t most, std::mt19937& random) {
  Graph g(n);
  std::uniform_real_distribution<double> u(0, 1);
  // From 0 to `most`, both included, so a link that was drawn may still have no capacity.
  const auto capacity = [&] { return std::int64_t(random() % std::uint32_t(most + 1)); };
  for (std::size_t i = 0; i < n; ++i) {
    if (u(random) < 0.4) g.source[i] = capacity();
    if (u(random) < 0.4) g.sink[i] = capacity();
    for (std::size_t j = 0; j < n; ++j)
      if (i != j && u(random) < density) g.Link(i, j) = capacity();
  }
  return g;
}

std::vector<bool> SidesOf(const TMaxFlow& flow) {
  std::vector<bool> side(flow.Nodes());
  for (std::size_t i = 0; i < side.size(); ++i)
    side[i] = flow.OnSourceSide(i);
  return side;
}

TEST(MaxFlow, EqualsTheLeastCutOnSmallGraphs) {
  struct Case {
    std::size_t nodes;
    double density;
    std::int64_t most;
  };
  const Case cases[] = {{1, 0, 9},    {2, 1, 9},      {5, 0.5, 3},    {8, 0.3, 20},
                        {10, 0.6, 5}, {12, 0.2, 100}, {13, 0.9, 1000}};
  std::mt19937 random(17);
  for (const auto& c : cases)
    for (int k = 0; k < 40; ++k) {
      SCOPED_TRACE(::testing::Message() << c.nodes << " nodes, graph " << k);
      const Graph g = RandomGraph(c.nodes, c.density, c.most, random);
      TMaxFlow flow = Load(g, random);
      const std::int64_t value = flow.Solve();
      ASSERT_EQ(value, g.BruteForceCut());
      // The sides it answers cut exactly that much.
      ASSERT_EQ(g.Cut(SidesOf(flow)), value);
    }
}

TEST(MaxFlow, EqualsShortestAugmentingPathsOnPictureLikeGrids) {
  // 4-connected grids with like capacities each way, as a picture's links are, and terminals
  // on a few nodes only: long paths, many orphans.
  std::mt19937 random(5);
  // The largest grid has 900 nodes, far too many to try every split.
  for (const std::size_t side : {7u, 16u, 30u}) {
    Graph g(side * side);
    for (std::size_t y = 0; y < side; ++y)
      for (std::size_t x = 0; x < side; ++x) {
        const std::size_t v = y * side + x;
        const auto c = std::int64_t(1 + random() % 50);
        // The last column and row have no neighbour beyond them; without the check, v + 1 would
        // join a row's end to the start of the next.
        if (x + 1 < side) g.Link(v, v + 1) = g.Link(v + 1, v) = c;
        if (y + 1 < side) g.Link(v, v + side) = g.Link(v + side, v) = 1 + random() % 50;
        if (random() % 6 == 0) g.source[v] = random() % 200;
        if (random() % 6 == 0) g.sink[v] = random() % 200;
      }
    TMaxFlow flow = Load(g, random);
    const std::int64_t value = flow.Solve();
    EXPECT_EQ(value, g.ShortestPathsFlow()) << side;
    EXPECT_EQ(g.Cut(SidesOf(flow)), value) << side;
  }
}

TEST(MaxFlow, SolvingAgainGoesOnFromTheFlowSoFar) {
  // Links and terminals added after a solve: the second answer is the whole graph's.
  std::mt19937 random(8);
  for (int k = 0; k < 60; ++k) {
    Graph first = RandomGraph(9, 0.3, 30, random);
    TMaxFlow flow = Load(first, random);
    flow.Solve();
    Graph more = RandomGraph(9, 0.15, 30, random);
    // Keeps the sum of both graphs, the reference for a solver that is given only the additions.
    Graph both = first;
    for (std::size_t i = 0; i < 9; ++i) {
      flow.AddTerminals(i, TMaxFlow::Capacity(more.source[i]), TMaxFlow::Capacity(more.sink[i]));
      both.source[i] += more.source[i];
      both.sink[i] += more.sink[i];
      for (std::size_t j = i + 1; j < 9; ++j) {
        if (more.Link(i, j) == 0 && more.Link(j, i) == 0) continue;
        // Where the first graph already joined i and j, this is a second link beside it, and its
        // capacity has to count on top.
        flow.AddLink(i, j, TMaxFlow::Capacity(more.Link(i, j)),
                     TMaxFlow::Capacity(more.Link(j, i)));
        both.Link(i, j) += more.Link(i, j);
        both.Link(j, i) += more.Link(j, i);
      }
    }
    const std::int64_t value = flow.Solve();
    ASSERT_EQ(value, both.BruteForceCut()) << k;
    ASSERT_EQ(both.Cut(SidesOf(flow)), value) << k;
  }
}

TEST(MaxFlow, NodesReachedFromNeitherLieOnTheSinksSide) {
  TMaxFlow flow(3);
  flow.AddTerminals(0, 5, 0);
  flow.AddLink(0, 1, 3, 0);
  EXPECT_FALSE(flow.OnSourceSide(0)) << "not solved yet";
  // Node 0 has 5 from the source and can pass 3 to node 1, but nothing leads to the sink, so no
  // flow arrives. Both nodes can still be reached from the source; node 2 cannot, and falls to the
  // sink's side.
  EXPECT_EQ(flow.Solve(), 0);
  EXPECT_TRUE(flow.OnSourceSide(0));
  EXPECT_TRUE(flow.OnSourceSide(1));
  EXPECT_FALSE(flow.OnSourceSide(2));
}

TEST(MaxFlow, RefusesWhatIsNoGraph) {
  TMaxFlow flow(2);
  EXPECT_THROW(flow.AddLink(0, 2, 1, 1), std::out_of_range);
  EXPECT_THROW(flow.AddTerminals(2, 1, 1), std::out_of_range);
  EXPECT_THROW(flow.AddLink(0, 1, -1, 1), std::invalid_argument);
  EXPECT_THROW(flow.AddTerminals(0, 1, -1), std::invalid_argument);
  // Each capacity is valid alone, but their sum is one more than the type holds.
  EXPECT_THROW(flow.AddLink(0, 1, std::numeric_limits<TMaxFlow::Capacity>::max(), 1),
               std::invalid_argument);
  EXPECT_THROW(flow.OnSourceSide(5), std::out_of_range);
  EXPECT_THROW(TMaxFlow(std::size_t(1) << 33), std::length_error);
  flow.AddLink(1, 1, 5, 5);  // a loop: no cut crosses it
  flow.AddTerminals(1, 4, 4);
  // Node 1 passes 4 from the source straight to the sink, and the loop's 5 adds nothing.
  EXPECT_EQ(flow.Solve(), 4);
}

}  // namespace
}  // namespace glintrail
