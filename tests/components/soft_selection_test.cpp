// Soft selections in the manager: random sequences of every operation, plain and soft pieces
// mixed, against a model that keeps only a coverage per pixel of the bounds. After every step the
// region is exactly the model's pixels of 128 and more, and the manager's coverage (when it has
// one) holds the model's values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

#include "support/selection_fixture.h"

namespace glintrail {
namespace {

using testing::PixelSet;

constexpr std::int32_t kW = 120, kH = 100;  // the fixture's bounds

class SoftSelectionTest : public testing::SelectionFixture {
 protected:
  struct Model {
    std::vector<int> v = std::vector<int>(std::size_t(kW * kH), 0);
    int& At(int x, int y) { return v[std::size_t(y * kW + x)]; }
    int Get(int x, int y) const {
      return x >= 0 && y >= 0 && x < kW && y < kH ? v[std::size_t(y * kW + x)] : 0;
    }
  };

  void ExpectAgrees(const Model& m, const std::string& step) {
    SCOPED_TRACE(step);
    HRGN region = manager->GetRegion();
    const TCoverage* c = manager->GetCoverage();
    for (int y = -2; y < kH + 2; ++y)
      for (int x = -2; x < kW + 2; ++x) {
        const int want = m.Get(x, y);
        ASSERT_EQ(region != nullptr && gdi::PtInRegion(region, x, y), want >= 128) << x << "," << y;
        if (c != nullptr) {
          ASSERT_EQ(c->At(x, y), want) << x << "," << y;
        } else {
          ASSERT_TRUE(want == 0 || want == 255) << "values between, but no coverage";
        }
      }
  }

  // Moving and inverting need an outline (a selection of lines one pixel thin has none).
  bool Outlined() const { return !manager->GetTPath(wtNormal_WK_TL).Points.empty(); }

  static void Morphology(Model& m, int n, int kind) {
    Model out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int most = 0, least = 255;
        for (int v = y - n; v <= y + n; ++v)
          for (int u = x - n; u <= x + n; ++u) {
            most = std::max(most, m.Get(u, v));
            least = std::min(least, m.Get(u, v));
          }
        out.At(x, y) = kind == 0 ? most : kind == 1 ? least : most - least;
      }
    m = out;
  }
};

TEST_F(SoftSelectionTest, TheRegionIsAlwaysTheCoverageAtHalf) {
  std::mt19937 rng(19);
  std::uniform_int_distribution<int> coin(0, 9), level(0, 255), px(-10, kW), py(-10, kH),
      step(-7, 7), n(1, 4);
  Model m;
  int softSteps = 0;
  for (int round = 0; round < 1000; ++round) {
    const int op = coin(rng);
    const TSelectionMode mode = TSelectionMode(coin(rng) % 4);
    const auto combine = [&](int x, int y, int b) {
      if (x < 0 || y < 0 || x >= kW || y >= kH) return;
      int& a = m.At(x, y);
      a = mode == smReplace    ? b
          : mode == smAdd      ? std::max(a, b)
          : mode == smSubtract ? std::min(a, 255 - b)
                               : std::min(a, b);
    };
    std::string name;
    if (op <= 2) {  // a plain piece
      PixelSet shape(px(rng), py(rng), 4 + coin(rng) * 5, 4 + coin(rng) * 4);
      testing::PaintRandomShapes(shape, rng);
      gdi::UniqueRgn piece(testing::RegionOf(shape));
      manager->LoadRegionWith(piece.get(), mode);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          combine(x, y, shape.Get(x, y) ? 255 : 0);
      name = "plain piece";
    } else if (op <= 4) {  // a soft piece
      const int w = 1 + coin(rng) * 6, h = 1 + coin(rng) * 5, stride = w + coin(rng);
      const TPoint at{px(rng), py(rng)};
      std::vector<std::uint8_t> bytes(std::size_t(stride * h));
      const int flat = level(rng);
      for (auto& b : bytes)
        b = std::uint8_t(coin(rng) < 3 ? level(rng) : flat);
      manager->LoadMask(bytes.data(), w, h, stride, at, mode);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int u = x - at.X, v = y - at.Y;
          combine(x, y,
                  u >= 0 && v >= 0 && u < w && v < h ? bytes[std::size_t(v * stride + u)] : 0);
        }
      name = "soft piece";
      ++softSteps;
    } else if (op == 5) {
      const double radius = 0.5 + coin(rng) * 1.3;
      const bool any =
          manager->GetRegion() != nullptr && !testing::RectsOf(manager->GetRegion()).empty();
      EXPECT_EQ(manager->FeatherSelection(radius), any);
      if (any) {
        // The blur itself is checked against a double-precision convolution elsewhere.
        std::vector<std::uint8_t> values(std::size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            values[std::size_t(y * kW + x)] = std::uint8_t(m.At(x, y));
        TCoverage c = TCoverage::FromBytes(values.data(), kW, kH, kW, {});
        c.Feather(radius);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            m.At(x, y) = c.At(x, y);
      }
      name = "feather";
    } else if (op == 6) {
      const int kind = coin(rng) % 3, k = n(rng);
      if (kind == 0) manager->GrowSelection(k);
      if (kind == 1) manager->ShrinkSelection(k);
      if (kind == 2) manager->BorderSelection(k);
      Morphology(m, k, kind);
      name = "morphology " + std::to_string(kind);
    } else if (op == 7) {
      const int dx = step(rng), dy = step(rng);
      const bool any = Outlined();
      manager->ShiftSelection(dx, dy);
      if (any) {
        Model moved;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            moved.At(x, y) = m.Get(x - dx, y - dy);
        m = moved;
      }
      name = "move";
      if (manager->GetCoverage() == nullptr) {
        // A plain selection is not cut while it moves: the model's bounds do not hold it, so
        // both start again from a clipped copy.
        control->DrawingBounds().Refresh();
      }
    } else if (op == 8) {
      const bool any = Outlined();
      manager->InverseSelection();
      if (any)
        for (int& a : m.v)
          a = 255 - a;
      name = "invert";
    } else {
      if (coin(rng) < 5) {
        manager->SelectAll();
        std::fill(m.v.begin(), m.v.end(), 255);
        name = "select all";
      } else {
        manager->LoadRegion(nullptr, {});
        std::fill(m.v.begin(), m.v.end(), 0);
        name = "clear";
      }
    }
    ExpectAgrees(m, "round " + std::to_string(round) + ": " + name);
  }
  EXPECT_GT(softSteps, 50);
}

// Plain operations never make a coverage; a bad mask or radius changes nothing.
TEST_F(SoftSelectionTest, PlainSelectionsStayPlainAndBadInputChangesNothing) {
  gdi::UniqueRgn piece(gdi::CreateRectRgn(10, 10, 60, 50));
  manager->LoadRegion(piece.get(), {});
  manager->LoadRegionWith(piece.get(), smIntersect);
  manager->GrowSelection(2);
  manager->InverseSelection();
  manager->ShiftSelection(3, 4);
  manager->SelectAll();
  EXPECT_EQ(manager->GetCoverage(), nullptr);

  manager->LoadRegion(piece.get(), {});
  const std::vector<TRect> before = Selection();
  const std::uint64_t rebuilds = manager->RebuildCount();
  const std::vector<std::uint8_t> bytes(100, 255);
  EXPECT_THROW(manager->LoadMask(bytes.data(), 10, 10, 9, {0, 0}, smAdd), std::invalid_argument);
  EXPECT_THROW(manager->LoadMask(nullptr, 10, 10, 10, {0, 0}, smAdd), std::invalid_argument);
  EXPECT_THROW(manager->LoadMask(bytes.data(), -1, 10, 10, {0, 0}, smAdd), std::invalid_argument);
  for (const double bad : {0.0, -3.0, std::nan("")})
    EXPECT_FALSE(manager->FeatherSelection(bad));
  EXPECT_EQ(Selection(), before);
  EXPECT_EQ(manager->RebuildCount(), rebuilds);
  EXPECT_EQ(manager->GetCoverage(), nullptr);

  // A replace with a plain shape drops the coverage again.
  EXPECT_TRUE(manager->FeatherSelection(4));
  ASSERT_NE(manager->GetCoverage(), nullptr);
  EXPECT_GT(manager->GetCoverage()->At(10, 30), 0);
  EXPECT_LT(manager->GetCoverage()->At(10, 30), 255);
  manager->LoadRegion(piece.get(), {});
  EXPECT_EQ(manager->GetCoverage(), nullptr);
  EXPECT_EQ(Selection(), before);
}

// With Antialias the creator's curved shapes and lassos arrive soft, exactly the piece the shape
// functions make; rectangles stay whole pixels; Shift adds and Ctrl cuts as for plain shapes.
TEST_F(SoftSelectionTest, AntialiasedShapesArriveAsTheirAreaCoverage) {
  creator->Antialias = true;
  const TRect bounds{0, 0, kW, kH};
  creator->SelectionShapeType = ssRectangle;
  Drag({10, 10}, {40, 30});
  EXPECT_EQ(manager->GetCoverage(), nullptr);

  creator->SelectionShapeType = ssRoundRect;
  Drag({5, 8}, {60, 50});
  ASSERT_NE(manager->GetCoverage(), nullptr);
  // The ideal shape of the plain piece's box: to the end point's pixel included.
  const TCoverage expected =
      ShapeCoverage(ssRoundRect, {5, 8}, {61, 51}, creator->RoundValue() / 100.0L, bounds);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(manager->GetCoverage()->At(x, y), expected.At(x, y)) << x << "," << y;

  // Ctrl cuts a soft lasso out of it: min(a, 255 - b).
  creator->SelectionShapeType = ssLasso;
  const std::vector<TPoint> stroke{{20, 20}, {50, 25}, {30, 45}};
  Key(vcl::VK_CONTROL, true);
  Press(stroke[0].X, stroke[0].Y, vcl::MK_CONTROL);
  Move(stroke[1].X, stroke[1].Y, vcl::MK_LBUTTON | vcl::MK_CONTROL);
  Release(stroke[2].X, stroke[2].Y, vcl::MK_CONTROL);
  Key(vcl::VK_CONTROL, false);
  const TCoverage cut = PolygonCoverage(stroke, bounds);
  const TCoverage* c = manager->GetCoverage();
  ASSERT_NE(c, nullptr);
  int partial = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(c->At(x, y), std::min(expected.At(x, y), std::uint8_t(255 - cut.At(x, y))));
      ASSERT_EQ(gdi::PtInRegion(manager->GetRegion(), x, y) != 0, c->At(x, y) >= 128);
      partial += c->At(x, y) > 0 && c->At(x, y) < 255;
    }
  EXPECT_GT(partial, 100);
  creator->Antialias = false;
}

// The soft shape covers the ideal shape the plain one approximates, whichever way the drag
// goes: the same centre, and its pixels of half or more differ from the plain piece's only along
// the curve (each pixel in one and not the other touches a pixel that is not in the other).
TEST_F(SoftSelectionTest, AntialiasedShapesCoverThePlainShapesPixels) {
  struct Case {
    TSelectionShapeType shape;
    TPoint from, to;
  };
  const Case cases[] = {
      {ssEllipse, {10, 10}, {50, 40}},     {ssEllipse, {50, 40}, {10, 10}},
      {ssCircle, {60, 50}, {80, 70}},      {ssRoundRect, {90, 80}, {20, 15}},
      {ssRoundRect, {20, 80}, {90, 15}},   {ssRoundSquare, {15, 12}, {55, 60}},
      {ssRoundSquare, {70, 75}, {25, 20}}, {ssRoundSquare, {75, 20}, {30, 70}},
      {ssRoundSquare, {30, 70}, {75, 25}},
  };
  const auto in = [](HRGN region, int x, int y) {
    return region != nullptr && gdi::PtInRegion(region, x, y) != 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << int(c.shape) << " from " << c.from.X << ","
                                      << c.from.Y << " to " << c.to.X << "," << c.to.Y);
    creator->SelectionShapeType = c.shape;
    creator->Antialias = false;
    manager->LoadRegion(nullptr, {});  // a press inside a selection would move it
    Drag(c.from, c.to);
    HRGN copy = nullptr;
    CopyRegion(copy, manager->GetRegion());
    const gdi::UniqueRgn plain(copy);
    creator->Antialias = true;
    manager->LoadRegion(nullptr, {});
    Drag(c.from, c.to);
    const TCoverage* soft = manager->GetCoverage();
    ASSERT_NE(soft, nullptr);
    HRGN half = manager->GetRegion();
    double plainSum = 0, plainX = 0, plainY = 0, softSum = 0, softX = 0, softY = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (in(plain.get(), x, y)) {
          plainSum += 1;
          plainX += x;
          plainY += y;
        }
        const double v = soft->At(x, y) / 255.0;
        softSum += v;
        softX += v * x;
        softY += v * y;
        if (in(plain.get(), x, y) == in(half, x, y)) continue;
        // A pixel in one only lies on the other's edge.
        HRGN other = in(half, x, y) ? plain.get() : half;
        const bool inOther = in(other, x, y);
        bool edge = false;
        for (int v2 = y - 1; v2 <= y + 1; ++v2)
          for (int u = x - 1; u <= x + 1; ++u)
            edge = edge || in(other, u, v2) != inOther;
        EXPECT_TRUE(edge) << x << "," << y;
      }
    // The plain piece's path: the shape's box to the end point's pixel, less its last column
    // and row; the soft shape's centre is that box's (pixel x's area centred on the point x).
    const TPoint end{c.to.X + 1, c.to.Y + 1};
    const TRect raw = c.shape == ssCircle        ? CalculateCircleRgnBox(c.from, end)
                      : c.shape == ssRoundSquare ? CalculateSquareRgnBox(c.from, end)
                                                 : TRect{c.from.X, c.from.Y, end.X, end.Y};
    const double l = std::min(raw.Left, raw.Right), r = std::max(raw.Left, raw.Right) - 1,
                 t = std::min(raw.Top, raw.Bottom), b = std::max(raw.Top, raw.Bottom) - 1;
    EXPECT_NEAR(softX / softSum, (l + r) / 2, 0.01);
    EXPECT_NEAR(softY / softSum, (t + b) / 2, 0.01);
    // Its pixels of half or more are about as many as the plain piece's.
    EXPECT_NEAR(softSum, plainSum, (r - l + b - t) / 2);
  }
  creator->Antialias = false;
}

}  // namespace
}  // namespace glintrail
