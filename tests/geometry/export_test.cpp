// Outlines out and back: SVG path data and JSON filled back even-odd give the region exactly, and
// a mask round-trips through RegionFromMask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string_view>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::PixelSet;
using Figures = std::vector<std::vector<TPoint>>;

class ExportTest : public testing::LiveObjectsTest {};

// Reads SVG path data of M, H, V, L and Z commands back into figures.
Figures ParseSvgPath(const std::string& data) {
  Figures figures;
  std::istringstream in(data);
  char command = 0;
  TPoint at{};
  while (in >> command) {
    if (command == 'Z') continue;
    std::int32_t a = 0, b = 0;
    in >> a;
    if (command == 'M' || command == 'L') in >> b;
    if (command == 'M') figures.emplace_back();
    at = command == 'H' ? TPoint{a, at.Y} : command == 'V' ? TPoint{at.X, a} : TPoint{a, b};
    figures.back().push_back(at);
  }
  return figures;
}

// Reads the JSON's points back into figures: every "[x,y]" pair, a figure per "points" list.
Figures ParseJson(const std::string& json, std::vector<bool>& holes) {
  Figures figures;
  for (std::size_t at = json.find("\"hole\":"); at != std::string::npos;
       at = json.find("\"hole\":", at + 1)) {
    holes.push_back(json.compare(at + 7, 4, "true") == 0);
    figures.emplace_back();
    const std::size_t end = json.find("]]", at);
    for (std::size_t p = json.find("[[", at) + 1; p < end; p = json.find('[', p + 1)) {
      TPoint point{};
      char comma = 0;
      std::istringstream(json.substr(p + 1, 32)) >> point.X >> comma >> point.Y;
      figures.back().push_back(point);
    }
  }
  return figures;
}

gdi::HRGN FillBack(const Figures& figures) {
  std::vector<TPoint> points;
  std::vector<int> counts;
  for (const auto& f : figures) {
    points.insert(points.end(), f.begin(), f.end());
    counts.push_back(int(f.size()));
  }
  return gdi::CreatePolyPolygonRgn(points.data(), counts.data(), int(counts.size()),
                                   gdi::ALTERNATE);
}

TEST_F(ExportTest, SvgAndJsonOfTracedRegionsFillBackExactly) {
  std::mt19937 rng(51);
  for (int round = 0; round < 150; ++round) {
    PixelSet shapes(-7, 3, 10 + round % 31, 6 + round % 19);
    testing::PaintRandomShapes(shapes, rng);
    gdi::UniqueRgn region(testing::RegionOf(shapes));
    if (shapes.Count() == 0) continue;
    const TPath outline = RegionToTPath(region.get(), false);
    const std::string svg = TPathToSvgPath(outline);
    gdi::UniqueRgn fromSvg(FillBack(ParseSvgPath(svg)));
    ASSERT_TRUE(gdi::EqualRgn(fromSvg.get(), region.get())) << "round " << round << ": " << svg;
    std::vector<bool> holes;
    const Figures figures = ParseJson(TPathToJson(outline), holes);
    gdi::UniqueRgn fromJson(FillBack(figures));
    ASSERT_TRUE(gdi::EqualRgn(fromJson.get(), region.get())) << "round " << round;
    // Figures start at their top-left vertex: the pixel there is selected for a piece and
    // unselected for a hole.
    for (std::size_t f = 0; f < figures.size(); ++f) {
      const TPoint p = figures[f][0];
      EXPECT_EQ(holes[f], !gdi::PtInRegion(region.get(), p.X, p.Y)) << round << " figure " << f;
    }
  }
}

TEST_F(ExportTest, TheSvgDocumentAndTheFormsOfEachSegment) {
  TPath path;
  path.Points = {{0, 0}, {10, 0}, {10, 5}, {3, 9}, {20, 20}, {1, 2}, {3, 4}, {5, 6}};
  path.Types = {PT_MOVETO, PT_LINETO,   PT_LINETO,   PT_LINETO | PT_CLOSEFIGURE,
                PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
  EXPECT_EQ(TPathToSvgPath(path), "M0 0H10V5L3 9ZM20 20C 1 2 3 4 5 6");
  EXPECT_EQ(TPathToJson(path),
            "{\"fillRule\":\"evenodd\",\"figures\":["
            "{\"closed\":true,\"hole\":false,\"points\":[[0,0],[10,0],[10,5],[3,9]]},"
            "{\"closed\":false,\"hole\":false,\"points\":[[20,20],[1,2],[3,4],[5,6]]}]}");
  const std::string svg = TPathToSvg(path, 64, 48);
  EXPECT_NE(svg.find("viewBox=\"0 0 64 48\""), std::string::npos);
  EXPECT_NE(svg.find("fill-rule=\"evenodd\" d=\"M0 0H10"), std::string::npos);
  EXPECT_EQ(TPathToSvgPath({}), "");
  EXPECT_EQ(TPathToJson({}), "{\"fillRule\":\"evenodd\",\"figures\":[]}");
}

// A strict reader of SVG path data as we write it (absolute M, L, H, V, C and Z with integer
// arguments): the number of curves, or -1 when a command lacks arguments or a number stands where
// the grammar has none.
int StrictSvgCurves(const std::string& d) {
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < d.size() && (d[i] == ' ' || d[i] == ','))
      ++i;
  };
  const auto number = [&] {
    skip();
    const std::size_t start = i;
    if (i < d.size() && (d[i] == '-' || d[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9')
      ++i;
    if (i == digits) i = start;
    return i > digits;
  };
  int curves = 0;
  bool first = true;
  for (skip(); i < d.size(); skip()) {
    const char command = d[i++];
    if (first != (command == 'M')) return -1;
    first = false;
    const std::string_view arities = "M2L2H1V1C6Z0";
    const std::size_t at = arities.find(command);
    if (at == std::string_view::npos || at % 2 != 0) return -1;
    const int arity = arities[at + 1] - '0';
    for (int group = 0;; ++group) {  // one group at least, then as many as follow
      if (arity == 0) break;
      const std::size_t before = i;
      if (group > 0 && !number()) {
        i = before;
        break;
      }
      for (int k = group > 0 ? 1 : 0; k < arity; ++k)
        if (!number()) return -1;
      if (command == 'C') ++curves;
    }
  }
  return first ? 0 : curves;
}

TEST_F(ExportTest, CurvesAreCountedFromTheFirstPointOfEachRun) {
  constexpr std::uint8_t M = PT_MOVETO, L = PT_LINETO, B = PT_BEZIERTO, Z = PT_CLOSEFIGURE;
  struct Case {
    std::vector<TPoint> points;
    std::vector<std::uint8_t> types;
    const char* svg;  // nullptr: only that it parses, with the curves counted
    int curves;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}},
       {M, L, B, B, B | Z},
       "M0 0H10C 20 0 20 10 10 10Z",
       1},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, {M, B, B, B, B, B, B}, nullptr, 2},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {8, 8}, {9, 9}, {1, 1}, {0, 5}},
       {M, B, B, B, L, B, B, B, L | Z},
       "M0 0C 1 1 2 2 3 3H7C 8 8 9 9 1 1L0 5Z",
       2},
      {{{0, 0}, {5, 0}, {1, 1}, {2, 2}, {3, 4}}, {M, L, B, B, L}, nullptr, 0},  // a short run
      {{{0, 0}, {5, 0}, {6, 1}, {7, 2}, {8, 3}, {9, 4}, {0, 9}}, {M, L, B, B, B, B, L}, nullptr, 1},
  };
  for (const Case& c : cases) {
    TPath path;
    path.Points = c.points;
    path.Types = c.types;
    const std::string svg = TPathToSvgPath(path);
    if (c.svg != nullptr) {
      EXPECT_EQ(svg, c.svg);
    }
    EXPECT_EQ(StrictSvgCurves(svg), c.curves) << svg;
  }
  EXPECT_EQ(StrictSvgCurves("M0 0H10 20 0 20 10C 10 10Z"), -1);  // the reader does refuse
}

// A figure wider and taller than 2^31.5 has a doubled area past 64 bits; its turn still decides.
TEST_F(ExportTest, AHugeFigureKeepsItsHoleFlag) {
  constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  TPath path;
  path.Types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  path.Points = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};  // clockwise on the screen: a piece
  EXPECT_NE(TPathToJson(path).find("\"hole\":false"), std::string::npos);
  std::reverse(path.Points.begin(), path.Points.end());
  EXPECT_NE(TPathToJson(path).find("\"hole\":true"), std::string::npos);
}

TEST_F(ExportTest, AMaskRoundTripsAndLeavesOutWhatIsOffTheBuffer) {
  std::mt19937 rng(52);
  PixelSet shapes(-4, -3, 40, 30);
  testing::PaintRandomShapes(shapes, rng);
  gdi::UniqueRgn region(testing::RegionOf(shapes));
  const std::int32_t w = 31, h = 22, stride = 35;
  std::vector<std::uint8_t> mask(std::size_t(stride * h), 0x77);
  RegionToMask(region.get(), mask.data(), w, h, stride);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < stride; ++x) {
      const std::uint8_t v = mask[std::size_t(y * stride + x)];
      if (x >= w)
        ASSERT_EQ(v, 0x77) << "padding written at " << x;  // the padding stays
      else
        ASSERT_EQ(v, shapes.Get(x, y) ? 255 : 0) << x << "," << y;
    }
  gdi::UniqueRgn back(RegionFromMask(mask.data(), w, h, stride, 128));
  gdi::UniqueRgn clipped(gdi::CreateRectRgn(0, 0, w, h));
  gdi::CombineRgn(clipped.get(), clipped.get(), region.get(), gdi::RGN_AND);
  EXPECT_TRUE(gdi::EqualRgn(back.get(), clipped.get()));
}

}  // namespace
}  // namespace glintrail
