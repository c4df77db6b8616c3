/*
 * Holds the live wire's paths to a plain Dijkstra run over the same link costs, then measures how
 * far they stray from outlines known in advance. The two checks complement each other: the
 * Dijkstra takes its costs from LinkCost, so it can tell a wrong search but not a poor cost, which
 * the straying tests would show. The wire keeps its search between questions, so the order of the
 * points asked matters, and several tests mix near and far ones on purpose. An anchor has to be
 * set before a path can be had. The path cooling tests feed whole paths, one per pointer move, and
 * check the answer to the last.
 */
#include "glintrail/segmentation/live_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <queue>
#include <random>
#include <stdexcept>

#include "glintrail/segmentation/live_wire_p.h"
#include "support/synthetic_pictures.h"

namespace glintrail {
namespace {

using testing::DiscMatte;
using testing::MakePicture;
using testing::PolygonMatte;
using testing::SyntheticPicture;

// Textbook Dijkstra over the wire's own link costs: the least cost from the anchor to every pixel.
std::vector<std::uint64_t> ReferenceCosts(TLiveWire& wire, TPoint anchor) {
  const std::int32_t w = wire.Width(), h = wire.Height();
  // The largest value stands for a pixel not reached yet, so the first cost found for it is taken.
  std::vector<std::uint64_t> dist(std::size_t(w) * std::size_t(h), UINT64_MAX);
  using Entry = std::pair<std::uint64_t, std::int64_t>;
  // With std::greater the top is the least pair, compared by cost first and by pixel index on a
  // tie.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  dist[std::size_t(anchor.Y) * std::size_t(w) + std::size_t(anchor.X)] = 0;
  queue.push({0, std::int64_t(anchor.Y) * w + anchor.X});
  while (!queue.empty()) {
    const auto [d, node] = queue.top();
    queue.pop();
    // A pixel is queued again whenever its cost drops, and the older entry stays behind. Its cost
    // no longer matches, so it is passed over here.
    if (d != dist[std::size_t(node)]) continue;
    const TPoint p{std::int32_t(node % w), std::int32_t(node / w)};
    for (std::int32_t dy = -1; dy <= 1; ++dy)
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const TPoint q{p.X + dx, p.Y + dy};
        // The bounds have to be checked before the index is formed: with w = 150, the pixel (-1,
        // 1) would give 149, the end of the row above.
        if ((dx == 0 && dy == 0) || q.X < 0 || q.Y < 0 || q.X >= w || q.Y >= h) continue;
        const std::uint64_t nd = d + wire.LinkCost(p, q);
        auto& slot = dist[std::size_t(q.Y) * std::size_t(w) + std::size_t(q.X)];
        // Only a strictly lower cost is queued, so links that cost nothing cannot send the search
        // round in circles.
        if (nd < slot) slot = nd, queue.push({nd, std::int64_t(q.Y) * w + q.X});
      }
  }
  return dist;
}

// The path runs from the anchor to the point by neighbours, and its links add up to its cost.
void ExpectPathOfCost(TLiveWire& wire, TPoint anchor, TPoint point, std::uint64_t cost) {
  const auto path = wire.PathTo(point);
  // Guards front() and back(), which need a pixel to read. A failed ASSERT leaves this helper
  // only; the calling test goes on.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), anchor);
  EXPECT_EQ(path.back(), point);
  std::uint64_t sum = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    // The larger of the two offsets is at most 1 for the eight neighbours. LinkCost answers 0 for
    // pixels further apart, so without this check a jump would add nothing to the sum.
    ASSERT_LE(std::max(std::abs(path[i].X - path[i - 1].X), std::abs(path[i].Y - path[i - 1].Y)),
              1);
    ASSERT_NE(path[i], path[i - 1]);
    sum += wire.LinkCost(path[i - 1], path[i]);
  }
  // Costs are compared and not pixels, since different paths may share the least cost.
  EXPECT_EQ(sum, cost) << "to (" << point.X << ", " << point.Y << ")";
  EXPECT_EQ(wire.CostTo(point), cost);
}

SyntheticPicture NoisyDisc(std::int32_t w, std::int32_t h, std::uint32_t seed) {
  // The middle and radius scale with the picture: 300 x 200 gives a disc about (135, 110) of
  // radius 60, the numbers another test takes its points from.
  return MakePicture(w, h, DiscMatte(w * 0.45, h * 0.55, std::min(w, h) * 0.3, 0), {200, 60, 40},
                     {40, 90, 160}, 1, 10, seed);
}

TEST(LiveWire, PathsCostWhatPlainDijkstraFindsFromAnyAnchor) {
  struct Case {
    std::int32_t w, h;
    TPoint anchor;
  };
  // Pictures that cross tiles, anchors inside, on the sides and in the corners.
  const Case cases[] = {{150, 90, {70, 40}}, {150, 90, {0, 0}},   {150, 90, {149, 89}},
                        {150, 90, {149, 0}}, {150, 90, {64, 89}}, {7, 130, {3, 64}},
                        {130, 1, {5, 0}},    {1, 1, {0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.w << "x" << c.h << " from (" << c.anchor.X << ", " << c.anchor.Y << ")");
    const auto picture = NoisyDisc(c.w, c.h, 7);
    TLiveWire wire(picture.pixels.data(), c.w, c.h, c.w);
    // Taken before the anchor is set: link costs depend on the picture and not on the search.
    const auto expected = ReferenceCosts(wire, c.anchor);
    wire.SetAnchor(c.anchor);
    // Near and far points in turn: the kept search answers the near ones, extends for the far.
    std::mt19937 random(3);
    for (int k = 0; k < 60; ++k) {
      // Braces fix the order of the two draws, x before y, so the points are the same with every
      // compiler.
      const TPoint p{std::int32_t(random() % std::uint32_t(c.w)),
                     std::int32_t(random() % std::uint32_t(c.h))};
      ExpectPathOfCost(wire, c.anchor, p,
                       expected[std::size_t(p.Y) * std::size_t(c.w) + std::size_t(p.X)]);
    }
    const TPoint corner{c.w - 1, c.h - 1};
    // The last entry in row order is the bottom right pixel. In the 1 x 1 picture that is the
    // anchor itself, with a path of one pixel and a cost of 0.
    ExpectPathOfCost(wire, c.anchor, corner, expected.back());
  }
}

TEST(LiveWire, PointsOffThePictureComeOntoIt) {
  const auto picture = NoisyDisc(40, 30, 1);
  TLiveWire wire(picture.pixels.data(), 40, 30, 40);
  EXPECT_TRUE(wire.PathTo({5, 5}).empty()) << "no anchor yet";
  EXPECT_EQ(wire.CostTo({5, 5}), 0u);
  // Each coordinate is brought to the nearest one on the picture: -10 becomes 0 and 100 becomes
  // 29, the last of 30 rows.
  wire.SetAnchor({-10, 100});
  EXPECT_EQ(wire.Anchor(), (TPoint{0, 29}));
  const auto path = wire.PathTo({1000, -1000});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), (TPoint{0, 29}));
  EXPECT_EQ(path.back(), (TPoint{39, 0}));
  EXPECT_EQ(wire.PathTo({0, 29}), (std::vector<TPoint>{{0, 29}}));
  EXPECT_EQ(wire.LinkCost({0, 0}, {2, 0}), 0u) << "not neighbours";
  EXPECT_EQ(wire.LinkCost({-1, 0}, {0, 0}), 0u) << "off the picture";
}

TEST(LiveWire, AimingAtPointsFarApartKeepsEveryCostExact) {
  // Far corners in turn: after the first, the queued pixels' keys spread over thousands, beyond
  // the bucket queue's reach, and the search must take them in order from there.
  const std::int32_t w = 300, h = 200;
  const auto picture = NoisyDisc(w, h, 9);
  TLiveWire wire(picture.pixels.data(), w, h, w);
  // On the disc's edge (centre (135, 110), radius 60), to a quarter of the way round it.
  const TPoint anchor{75, 110};
  const auto expected = ReferenceCosts(wire, anchor);
  const auto cost = [&](TPoint p) {
    return expected[std::size_t(p.Y) * std::size_t(w) + std::size_t(p.X)];
  };
  wire.SetAnchor(anchor);
  // The top of the disc, 60 above its middle, as the anchor is 60 to the left of it.
  const TPoint first{135, 50};
  ExpectPathOfCost(wire, anchor, first, cost(first));
  // Aimed, the search keeps away from pixels no path to the point crosses.
  const auto nearer = std::size_t(std::count_if(expected.begin(), expected.end(),
                                                [&](std::uint64_t d) { return d < cost(first); }));
  // A Dijkstra without an aim settles the pixels counted in `nearer` before it gets to the point.
  // Fewer than three quarters of them shows that aiming spares work, while the cost above stays
  // exact.
  EXPECT_LT(wire.Settled(), nearer * 3 / 4);
  // Settled ahead, aimed at that point; then the far corners and back.
  wire.Extend(5'000);
  // (76, 111) touches the anchor and comes after two far corners, so a near point is asked of a
  // search that has already gone far past it.
  for (const TPoint p : {TPoint{0, 0}, TPoint{299, 0}, TPoint{76, 111}, TPoint{0, 199},
                         TPoint{290, 190}, TPoint{10, 100}})
    ExpectPathOfCost(wire, anchor, p, cost(p));
}

TEST(LiveWire, ANewAnchorStartsANewSearch) {
  const auto picture = NoisyDisc(100, 80, 2);
  TLiveWire wire(picture.pixels.data(), 100, 80, 100);
  wire.SetAnchor({10, 10});
  wire.PathTo({90, 70});
  const auto before = wire.Settled();
  wire.SetAnchor({90, 70});
  // The count starts over with the anchor. Were the old search kept, its costs would still be
  // measured from (10, 10).
  EXPECT_LT(wire.Settled(), before);
  const auto expected = ReferenceCosts(wire, {90, 70});
  ExpectPathOfCost(wire, {90, 70}, {10, 10}, expected[10 * 100 + 10]);
}

TEST(LiveWire, RowsMayBeWiderThanThePicture) {
  const auto picture = NoisyDisc(30, 20, 4);
  // The 20 columns past the picture are filled with white, so that reading them as picture, or
  // stepping rows by the width, would disturb the costs.
  std::vector<std::uint32_t> wide(std::size_t(50) * 20, 0xffffffffu);
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 30; ++x)
      wide[std::size_t(y) * 50 + std::size_t(x)] = picture.At(x, y);
  TLiveWire packed(picture.pixels.data(), 30, 20, 30), strided(wide.data(), 30, 20, 50);
  packed.SetAnchor({2, 3});
  strided.SetAnchor({2, 3});
  // Whole paths can be compared here: both wires see the same pixels and are asked the same things
  // in the same order.
  EXPECT_EQ(packed.PathTo({28, 17}), strided.PathTo({28, 17}));
  EXPECT_EQ(packed.CostTo({28, 17}), strided.CostTo({28, 17}));
}

TEST(LiveWire, RefusesWhatIsNoPicture) {
  const std::uint32_t pixel = 0;
  // One pixel is all the memory behind these calls, so the sizes have to be refused before any
  // pixel beyond it is read.
  EXPECT_THROW(TLiveWire(nullptr, 1, 1, 1), std::invalid_argument);
  EXPECT_THROW(TLiveWire(&pixel, 0, 1, 1), std::invalid_argument);
  EXPECT_THROW(TLiveWire(&pixel, 2, 1, 1), std::invalid_argument) << "stride below the width";
  EXPECT_THROW(TLiveWire(&pixel, 70000, 70000, 70000), std::length_error);
  // Only 300,000 pixels in all, far fewer than above: a side has a limit of its own, apart from
  // the area's.
  EXPECT_THROW(TLiveWire(&pixel, 1, 300000, 1), std::length_error) << "a side too long";
}

TEST(LiveWire, AngleStepsFollowTheGradientsDirection) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi);
  for (int k = 0; k < 20000; ++k) {
    const double t = turn(random);
    // The gradient is scaled by a million before rounding, so that whole numbers still hold the
    // direction closely.
    const auto gx = std::int64_t(std::lround(1e6 * std::cos(t)));
    const auto gy = std::int64_t(std::lround(1e6 * std::sin(t)));
    double a = std::atan2(double(gy), double(gx));
    // atan2 answers from -pi to pi, while steps count from 0 round the full circle: -45 degrees
    // becomes 315, seven eighths of the way through the steps.
    if (a < 0) a += 2 * std::numbers::pi;
    const double step = a / (2 * std::numbers::pi / detail::kAngleSteps);
    // Exactly on a step's boundary either side may be taken.
    if (std::abs(step - std::round(step)) < 1e-4) continue;
    EXPECT_EQ(detail::AngleStep<std::int64_t>(gx, gy), std::int32_t(step) % detail::kAngleSteps)
        << gx << ", " << gy;
  }
}

// Two anchors on a shape's edge: how far the path between them strays from the true edge.
double WorstStray(const SyntheticPicture& picture, TPoint from, TPoint to,
                  const std::function<double(double, double)>& distance) {
  TLiveWire wire(picture.pixels.data(), picture.width, picture.height, picture.width);
  wire.SetAnchor(from);
  // Distances are measured from the middle of a pixel, half a pixel in from its coordinates,
  // because the outlines are given in continuous ones.
  double worst = 0;
  for (const TPoint p : wire.PathTo(to))
    worst = std::max(worst, distance(p.X + 0.5, p.Y + 0.5));
  return worst;
}

TEST(LiveWire, PathsBetweenAnchorsOnAnEdgeKeepToIt) {
  // A disc and a pentagon, noise of sigma 10 and a blur of a pixel: every path between two
  // anchors on the edge, a sixth of the way round apart, keeps within 1.5 pixels of it.
  const double cx = 100, cy = 95, radius = 60;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const auto disc = MakePicture(200, 190, DiscMatte(cx, cy, radius, 0), {180, 170, 60},
                                  {70, 80, 150}, 1, 10, seed);
    for (int k = 0; k < 6; ++k) {
      const double a = k * std::numbers::pi / 3, b = a + std::numbers::pi / 3;
      // The cast rounds down, as the coordinates are positive, so the pixel's middle lies within
      // half a pixel of the edge point each way. For k = 0 the path goes from (160, 95) to (130,
      // 146).
      const TPoint from{std::int32_t(cx + radius * std::cos(a)),
                        std::int32_t(cy + radius * std::sin(a))};
      const TPoint to{std::int32_t(cx + radius * std::cos(b)),
                      std::int32_t(cy + radius * std::sin(b))};
      EXPECT_LE(WorstStray(disc, from, to,
                           [&](double x, double y) {
                             return std::abs(std::hypot(x - cx, y - cy) - radius);
                           }),
                1.5)
          << "seed " << seed << ", arc " << k;
    }
  }
  const std::vector<std::pair<double, double>> corners{
      {100, 20}, {175, 75}, {150, 165}, {50, 165}, {25, 75}};
  const auto pentagon =
      MakePicture(200, 190, PolygonMatte(corners), {60, 160, 90}, {150, 60, 120}, 1, 10, 9);
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const auto [ax, ay] = corners[k];
    const auto [bx, by] = corners[(k + 1) % corners.size()];
    // Starts a quarter along one side and ends halfway along the next, so the path has to round
    // the corner between them. For k = 0 that is from (118, 33) past (175, 75) to (162, 120).
    const TPoint from{std::int32_t(ax + 0.25 * (bx - ax)), std::int32_t(ay + 0.25 * (by - ay))};
    const TPoint end{std::int32_t(bx + 0.5 * (corners[(k + 2) % 5].first - bx)),
                     std::int32_t(by + 0.5 * (corners[(k + 2) % 5].second - by))};
    EXPECT_LE(
        WorstStray(pentagon, from, end,
                   [&](double x, double y) { return testing::DistanceToOutline(corners, x, y); }),
        1.5)
        << "side " << k << " round its corner";
  }
}

}  // namespace
}  // namespace glintrail

namespace glintrail {
namespace {

// Points run along a row from (0, 0). Past `bendAt` they go off diagonally, so with 40 the point
// 40 is still (40, 0) and the next is (41, 1); -1 means no bend.
std::vector<TPoint> Straight(std::int32_t length, std::int32_t bendAt = -1) {
  std::vector<TPoint> path;
  for (std::int32_t i = 0; i < length; ++i)
    path.push_back({i, bendAt >= 0 && i > bendAt ? i - bendAt : 0});
  return path;
}

TEST(PathCooling, APathThatStaysPutBecomesAnAnchorWhereItHasStayed) {
  struct Case {
    const char* what;
    std::vector<std::vector<TPoint>> moves;
    std::ptrdiff_t expected;  // after the last move
  };
  const auto repeat = [](const std::vector<TPoint>& path, int times) {
    return std::vector<std::vector<TPoint>>(std::size_t(times), path);
  };
  auto grown = repeat(Straight(60), 7);
  grown.push_back(Straight(64));  // the pointer moved on; the first 60 points stayed 8 moves
  auto bent = repeat(Straight(60), 7);
  bent.push_back(Straight(60, 40));  // the path changed after point 40
  // Answers are indices into the last path, -1 for none. Of 60 points the last is 59, and 8 back
  // from it is 51. The grown path holds to 59 but its own limit is 63 - 8 = 55, the lower of the
  // two. For 30 points the limit would be 21, which is refused as too near the anchor, while 40 is
  // accepted.
  const Case cases[] = {
      {"still for fewer moves than it takes", repeat(Straight(60), 7), -1},
      {"still long enough: the farthest point far enough from the pointer", repeat(Straight(60), 8),
       60 - 8 - 1},
      {"grown at the pointer's end: held to 59, kept 8 from the pointer", grown, 64 - 8 - 1},
      {"changed beyond a point: it holds up to there", bent, 40},
      {"too near the anchor", repeat(Straight(30), 8), -1},
      {"a path of one point", repeat(Straight(1), 9), -1},
  };
  for (const auto& c : cases) {
    // A fresh object for each case, as the count of moves carries over from one Update to the
    // next.
    TPathCooling cooling;
    std::ptrdiff_t answer = -1;
    for (const auto& path : c.moves)
      answer = cooling.Update(path);
    EXPECT_EQ(answer, c.expected) << c.what;
  }
}

TEST(PathCooling, AResetForgetsHowLongItStayed) {
  TPathCooling cooling;
  // Seven moves are one short of enough, so without the reset the eighth would answer 51.
  for (int i = 0; i < 7; ++i)
    cooling.Update(Straight(60));
  cooling.Reset();
  EXPECT_EQ(cooling.Update(Straight(60)), -1);
}

}  // namespace
}  // namespace glintrail

namespace glintrail {
namespace {

TEST(LiveWire, ExtendingAheadChangesNoPath) {
  const auto picture =
      MakePicture(120, 90, DiscMatte(60, 45, 25, 0), {200, 60, 40}, {40, 90, 160}, 1, 10, 8);
  TLiveWire ahead(picture.pixels.data(), 120, 90, 120), plain(picture.pixels.data(), 120, 90, 120);
  EXPECT_EQ(ahead.Extend(100), 0u) << "no anchor";
  ahead.SetAnchor({10, 10});
  plain.SetAnchor({10, 10});
  // The answer counts pixels newly settled. It equals the total here, so setting the anchor had
  // settled none, and the anchor is one of the 500.
  EXPECT_EQ(ahead.Extend(500), 500u);
  EXPECT_EQ(ahead.Settled(), 500u);
  for (const TPoint p : {TPoint{100, 80}, TPoint{12, 11}, TPoint{60, 20}}) {
    // Costs must agree exactly, but paths only in length, as equal costs leave room for different
    // pixels.
    EXPECT_EQ(ahead.CostTo(p), plain.CostTo(p));
    EXPECT_EQ(ahead.PathTo(p).size(), plain.PathTo(p).size());
  }
  // Everything settled: nothing more to do.
  const std::size_t before = ahead.Settled();
  // Asked for more than there is, it stops when the picture's 10,800 pixels are settled and
  // answers only what was left.
  EXPECT_EQ(ahead.Extend(1'000'000), 120u * 90u - before);
  EXPECT_EQ(ahead.Settled(), 120u * 90u);
  EXPECT_EQ(ahead.Extend(10), 0u);
}

}  // namespace
}  // namespace glintrail
