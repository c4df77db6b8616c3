// Outlines out and back: SVG path data and JSON filled back even-odd give the region exactly, and
// a mask round-trips through RegionFromMask.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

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
