/*
 * Checks the drawing calls of the gdi layer pixel by pixel on small canvases that start out white.
 * Expected pixels are either worked out by hand or computed by a slow, plain model inside the
 * test, such as a division per pixel or a breadth-first search. Models of blits read from a
 * snapshot of the colours taken before the call, since the call changes the surface they describe.
 * Random cases use fixed seeds, so a failing round comes back on the next run. Tests that select a
 * pen or brush call ResetSelection before its owner goes out of scope, because a selected object
 * cannot be deleted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "glintrail/platform/gdi/gdi.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"
#include "support/surfaces.h"

namespace glintrail::gdi {
namespace {

using testing::Canvas;
using Points = std::vector<TPoint>;

class DrawingTest : public glintrail::testing::LiveObjectsTest {};

// LineDDA hands its last argument back untouched as data; here it is the address of the vector in
// Dda.
void Collect(std::int32_t x, std::int32_t y, void* data) {
  static_cast<Points*>(data)->push_back({x, y});
}

// Returns the points in the order of the calls, so comparing the result checks the direction of
// travel as well as the pixels.
Points Dda(TPoint a, TPoint b) {
  Points out;
  LineDDA(a.X, a.Y, b.X, b.Y, Collect, &out);
  return out;
}

TEST_F(DrawingTest, LineDdaStepsTheMajorAxisAndRoundsHalvesTowardTheStart) {
  // Ten steps along x give y = round(i * 4 / 10): i = 2 gives 0.8 and so 1, i = 6 gives 2.4 and so
  // 2. The end point (10, 4) is not reported, which is also why a line of no length yields
  // nothing.
  EXPECT_EQ(
      Dda({0, 0}, {10, 4}),
      (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 4}}));
  EXPECT_EQ(Dda({0, 0}, {3, 7}), (Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}}));
  EXPECT_EQ(Dda({0, 0}, {0, 0}), Points{});
  // At x 1 the exact y is 0.5. Starting from y 0 it rounds to 0, and in the next case, starting
  // from y 1, it stays 1. A line and its reverse can therefore cover different pixels.
  EXPECT_EQ(Dda({0, 0}, {2, 1}), (Points{{0, 0}, {1, 0}}));
  EXPECT_EQ(Dda({2, 1}, {0, 0}), (Points{{2, 1}, {1, 1}}));  // the half goes back to the start
  EXPECT_EQ(Dda({5, 5}, {5, 2}), (Points{{5, 5}, {5, 4}, {5, 3}}));
}

// The stepping rule written out with a division per pixel, against the incremental stepper.
TEST_F(DrawingTest, LineDdaFollowsTheRoundingRuleOnRandomLines) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::int32_t> coord(-300, 300);
  for (int round = 0; round < 2000; ++round) {
    const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    // n is the length of the longer axis and the number of points. When both ends coincide it is
    // 0, the loop is skipped and the division by n is not reached.
    const std::int64_t dx = b.X - a.X, dy = b.Y - a.Y, n = std::max(std::abs(dx), std::abs(dy));
    Points expected;
    for (std::int64_t i = 0; i < n; ++i) {
      auto along = [&](std::int64_t d) {  // round(i * |d| / n), halves toward the start
        // Works on the size of d and puts the sign back at the end, so halves go toward the start
        // in both directions. With i = 4, d = 4, n = 10: q = 16, whole = 1, twice = 12, which
        // exceeds 10, so the result is 2. With i = 1, d = 1, n = 2, twice equals n and the result
        // stays 0.
        const std::int64_t q = i * std::abs(d), whole = q / n, twice = 2 * (q % n);
        const std::int64_t r = whole + (twice > n ? 1 : 0);
        return d < 0 ? -r : r;
      };
      expected.push_back({std::int32_t(a.X + along(dx)), std::int32_t(a.Y + along(dy))});
    }
    ASSERT_EQ(Dda(a, b), expected) << a.X << "," << a.Y << " -> " << b.X << "," << b.Y;
  }
}

TEST_F(DrawingTest, MixModesCombinePenAndSurfaceBitByBit) {
  struct Case {
    int mode;
    TColor result;  // pen 0x00F0F0 over surface 0x0F0FF0
  };
  // The digits of the two colours pair up as 0 with 0, 0 with F, F with 0 and F with F, so one
  // pixel covers every combination of pen bit and surface bit. XOR, for example, gives 0x00F0F0 ^
  // 0x0F0FF0 = 0x0FFF00.
  const Case cases[] = {
      {R2_COPYPEN, 0x00F0F0}, {R2_NOT, 0xF0F00F},      {R2_XORPEN, 0x0FFF00},
      {R2_MASKPEN, 0x0000F0}, {R2_MERGEPEN, 0x0FFFF0}, {R2_BLACK, 0x000000},
      {R2_WHITE, 0xFFFFFF},   {R2_NOP, 0x0F0FF0},      {R2_NOTCOPYPEN, 0xFF0F0F},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 4);
    SetPixel(canvas.dc(), 1, 1, 0x0F0FF0);
    UniqueObject<PenObject> pen(CreatePen(PS_SOLID, 1, 0x00F0F0));
    SelectObject(canvas.dc(), pen.get());
    SetROP2(canvas.dc(), c.mode);
    MoveToEx(canvas.dc(), 1, 1, nullptr);
    // A line from (1, 1) to (2, 1) leaves out its end, so exactly one pixel is mixed.
    LineTo(canvas.dc(), 2, 1);
    EXPECT_EQ(canvas.At(1, 1), c.result) << "mode " << c.mode;
    EXPECT_EQ(canvas.At(2, 1), clWhite) << "the end point is not drawn";
    // The pen is destroyed before the canvas, as it was declared later, so it has to be out of the
    // context by then.
    ResetSelection(canvas.dc(), ObjectKind::Pen);
  }
}

TEST_F(DrawingTest, PixelsOutsideTheSurfaceAreIgnored) {
  Canvas canvas(3, 3);
  // On a surface 3 wide, -1 and 3 are the first columns beyond either edge. Both calls report
  // CLR_INVALID, while a successful SetPixel returns the colour.
  EXPECT_EQ(SetPixel(canvas.dc(), -1, 0, clBlack), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(canvas.dc(), 2, 2, clRed), clRed);
  EXPECT_EQ(canvas.At(2, 2), clRed);
  // The borders of both figures lie far off the surface, so only their fill can reach the pixel
  // checked below.
  Rectangle(canvas.dc(), -100, -100, 100, 100);  // clipped, never written outside
  Ellipse(canvas.dc(), -5000, -5000, 5000, 5000);
  EXPECT_EQ(canvas.At(1, 1), clWhite);
}

TEST_F(DrawingTest, RectangleFillsWithTheBrushAndBordersWithThePen) {
  Canvas canvas(12, 12);
  UniqueObject<BrushObject> brush(CreateSolidBrush(clRed));
  SelectObject(canvas.dc(), brush.get());
  // No pen was selected, so the border comes from the context's initial black one. Scanning all
  // 144 pixels also shows that nothing outside the rectangle changed: (2, 5) is black, (4, 5) red
  // and (7, 5) still white.
  Rectangle(canvas.dc(), 2, 3, 7, 9);  // covers x 2..6, y 3..8
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 8;
      const bool border = inside && (x == 2 || x == 6 || y == 3 || y == 8);
      EXPECT_EQ(canvas.At(x, y), border ? clBlack : inside ? clRed : clWhite) << x << "," << y;
    }
  ResetSelection(canvas.dc(), ObjectKind::Brush);
}

TEST_F(DrawingTest, FillRgnThroughXorTwiceRestoresTheSurface) {
  Canvas canvas(10, 10);
  SetPixel(canvas.dc(), 4, 4, 0x123456);
  UniqueRgn region(CreateRectRgn(2, 2, 6, 6));
  UniqueObject<BrushObject> brush(CreateSolidBrush(0x00FF00));
  // FillRgn follows the context's mix mode. XOR with 0x00FF00 flips the middle byte, so 0x34
  // becomes 0xCB, and the second fill flips it back. The brush is passed as an argument and not
  // selected, so nothing needs resetting.
  SetROP2(canvas.dc(), R2_XORPEN);
  FillRgn(canvas.dc(), region.get(), brush.get());
  EXPECT_EQ(canvas.At(3, 3), 0xFF00FF);
  EXPECT_EQ(canvas.At(4, 4), 0x12CB56);
  FillRgn(canvas.dc(), region.get(), brush.get());
  EXPECT_EQ(canvas.At(3, 3), clWhite);
  EXPECT_EQ(canvas.At(4, 4), 0x123456);
}

TEST_F(DrawingTest, DiagonalCrossHatchPaintsItsPatternOnly) {
  Canvas canvas(16, 16);
  UniqueObject<BrushObject> brush(CreateHatchBrush(HS_DIAGCROSS, clBlack));
  // Leaves the gaps between the hatch lines unpainted instead of filling them with the background
  // colour.
  SetBkMode(canvas.dc(), TRANSPARENT);
  UniqueRgn all(CreateRectRgn(0, 0, 16, 16));
  FillRgn(canvas.dc(), all.get(), brush.get());
  EXPECT_EQ(canvas.At(0, 0), clBlack);
  EXPECT_EQ(canvas.At(3, 3), clBlack);
  EXPECT_EQ(canvas.At(7, 0), clBlack);
  EXPECT_EQ(canvas.At(1, 0), clWhite);
  // In each 8 x 8 tile the pattern covers x == y and x + y == 7. These share no pixel, as 2x = 7
  // has no whole solution, so a tile has 16 black pixels and the four tiles have 64.
  EXPECT_EQ(canvas.PixelsOf(clBlack).size(), 16u * 16u / 4u);  // two diagonals of 8 in each 8x8
}

TEST_F(DrawingTest, BlitsCombineBitByBitAndStretch) {
  Canvas image(4, 4), mask(2, 2), target(4, 4);
  SetPixel(mask.dc(), 0, 0, clBlack);  // top-left quarter kept
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x)
      SetPixel(image.dc(), x, y, RGB(std::uint8_t(x * 60), 10, std::uint8_t(y * 60)));
  // Each mask pixel grows to a 2 x 2 block. AND turns the block under the black pixel to 0 and
  // leaves the rest white; the OR that follows then puts the image into the zeroed block, while
  // white stays white.
  StretchBlt(target.dc(), 0, 0, 4, 4, mask.dc(), 0, 0, 2, 2, SRCAND);
  BitBlt(target.dc(), 0, 0, 4, 4, image.dc(), 0, 0, SRCPAINT);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(target.At(x, y), x < 2 && y < 2 ? image.At(x, y) : clWhite) << x << "," << y;
  // Only 2 x 2 of the 4 x 4 pixels fit, and target (3, 3) takes image (3 - 2, 3 - 2).
  BitBlt(target.dc(), 2, 2, 4, 4, image.dc(), 0, 0, SRCCOPY);  // clipped at the edge
  EXPECT_EQ(target.At(3, 3), image.At(1, 1));
}

// A same-size blit between two surfaces through a clip of many thin boxes and bands (the
// repaint's case) changes exactly the clipped pixels whose source lies on the source surface.
TEST_F(DrawingTest, ClippedBlitsBetweenSurfacesChangeExactlyTheClippedPixels) {
  std::mt19937 random(7);
  Canvas source(23, 17);
  for (std::int32_t y = 0; y < 17; ++y)
    for (std::int32_t x = 0; x < 23; ++x)
      SetPixel(source.dc(), x, y, RGB(std::uint8_t(random()), std::uint8_t(random()), 90));
  // Starts as an empty region, so that the pieces can be joined to it one by one with RGN_OR.
  UniqueRgn clip(CreateRectRgn(0, 0, 0, 0));
  for (int i = 0; i < 40; ++i) {  // columns, runs and single pixels
    // Positions reach x 23 and y 19 while the targets are 20 x 18, so some pieces may lie partly
    // or wholly off the surface.
    const auto x = std::int32_t(random() % 24), y = std::int32_t(random() % 20);
    const bool column = i % 2 == 0;
    UniqueRgn piece(CreateRectRgn(x, y, x + (column ? 1 : 5), y + (column ? 7 : 1)));
    CombineRgn(clip.get(), clip.get(), piece.get(), RGN_OR);
  }
  for (const std::uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT})
    for (const TPoint at : {TPoint{0, 0}, TPoint{3, -2}, TPoint{-4, 5}}) {
      Canvas target(20, 18);
      for (std::int32_t y = 0; y < 18; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
          SetPixel(target.dc(), x, y, RGB(std::uint8_t(x * 12), std::uint8_t(y * 14), 200));
      const std::vector<TColor> before = target.Colors();
      SelectClipRgn(target.dc(), clip.get());
      // Asks for 30 x 30 pixels, more than either surface has, with the source starting at (1, 2).
      // The call has to cut the copy to the source, the target and the clip.
      BitBlt(target.dc(), at.X, at.Y, 30, 30, source.dc(), 1, 2, rop);
      for (std::int32_t y = 0; y < 18; ++y)
        for (std::int32_t x = 0; x < 20; ++x) {
          // Maps a target pixel back to its source: with at = (3, -2), target (5, 0) reads source
          // (3, 4). Because x >= at.X and y >= at.Y are tested, sx and sy cannot be negative and
          // only the upper limits need checking. The 30 x 30 size needs no test either, as the
          // target ends before it.
          const std::int32_t sx = x - at.X + 1, sy = y - at.Y + 2;
          const TColor d = before[std::size_t(y * 20 + x)];
          TColor want = d;
          if (PtInRegion(clip.get(), x, y) && x >= at.X && y >= at.Y && sx < 23 && sy < 17) {
            const TColor s = source.At(sx, sy);
            want = rop == SRCAND ? (s & d) : rop == SRCPAINT ? (s | d) : s;
          }
          ASSERT_EQ(target.At(x, y), want) << "rop " << rop << " at " << x << "," << y;
        }
    }
}

// A surface copied onto itself, shifted every way, is the copy of a snapshot; same-size blits
// take the row path and scaled ones the per-pixel path, so both are held to one model.
TEST_F(DrawingTest, BlitsOntoTheirOwnSurfaceReadEverySourcePixelBeforeWritingIt) {
  for (const std::uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT})
    for (const TPoint shift : {TPoint{3, 2}, TPoint{-3, -2}, TPoint{2, -3}, TPoint{-2, 0}})
      for (const std::int32_t size : {6, 4}) {  // 6: the same size; 4: stretched from 6
        Canvas c(12, 10);
        for (std::int32_t y = 0; y < 10; ++y)
          for (std::int32_t x = 0; x < 12; ++x)
            SetPixel(c.dc(), x, y, RGB(std::uint8_t(x * 20), std::uint8_t(y * 25), 77));
        // Source and target overlap on one surface. With shift (3, 2), a plain copy from the top
        // down would overwrite row 5 before reading it, so the model takes every source pixel from
        // this snapshot.
        const std::vector<TColor> before = c.Colors();
        auto old = [&](std::int32_t x, std::int32_t y) { return before[std::size_t(y * 12 + x)]; };
        const TPoint to{3 + shift.X, 3 + shift.Y};
        StretchBlt(c.dc(), to.X, to.Y, size, size, c.dc(), 3, 3, 6, 6, rop);
        for (std::int32_t y = 0; y < 10; ++y)
          for (std::int32_t x = 0; x < 12; ++x) {
            const bool inside = x >= to.X && y >= to.Y && x < to.X + size && y < to.Y + size;
            TColor want = old(x, y);
            if (inside) {
              // For size 4 the offsets 0, 1, 2, 3 become 0, 1, 3, 4 through * 6 / 4, so source
              // columns 3, 4, 6 and 7 are read. For size 6 the offset is unchanged.
              const TColor s = old(3 + (x - to.X) * 6 / size, 3 + (y - to.Y) * 6 / size);
              want = rop == SRCCOPY ? s : rop == SRCAND ? (s & want) : (s | want);
            }
            ASSERT_EQ(c.At(x, y), want) << "rop " << rop << " shift " << shift.X << "," << shift.Y
                                        << " size " << size << " at " << x << "," << y;
          }
      }
}

// A clip region limits every drawing call to its pixels.
TEST_F(DrawingTest, DrawingReachesOnlyTheClipRegion) {
  Canvas source(20, 20), c(20, 20);
  UniqueObject<BrushObject> red(CreateSolidBrush(clRed));
  const TRect all{0, 0, 20, 20};
  FillRect(source.dc(), &all, red.get());
  UniqueRgn clip(CreateRectRgn(2, 2, 8, 8));
  UniqueRgn second(CreateRectRgn(12, 5, 15, 16));
  CombineRgn(clip.get(), clip.get(), second.get(), RGN_OR);
  // The return value tells the kind of region: two separate rectangles make it complex.
  EXPECT_EQ(SelectClipRgn(c.dc(), clip.get()), COMPLEXREGION);
  // Each entry tries to change all 20 x 20 pixels, so whatever stays white was held back by the
  // clip.
  const std::function<void()> draws[] = {
      [&] { FillRect(c.dc(), &all, red.get()); },
      [&] { BitBlt(c.dc(), 0, 0, 20, 20, source.dc(), 0, 0, SRCCOPY); },
      [&] { StretchBlt(c.dc(), 0, 0, 20, 20, source.dc(), 0, 0, 10, 10, SRCCOPY); },
      [&] {
        for (std::int32_t y = 0; y < 20; ++y)
          for (std::int32_t x = 0; x < 20; ++x)
            SetPixel(c.dc(), x, y, clRed);
      },
      [&] {
        // Inverting turns the white surface black in both border and fill, so the change shows
        // whatever pen and brush are selected. The mode is then put back to plain copying.
        SetROP2(c.dc(), R2_NOT);
        Rectangle(c.dc(), 0, 0, 20, 20);
        SetROP2(c.dc(), R2_COPYPEN);
      },
  };
  for (const auto& draw : draws) {
    const TRect white{0, 0, 20, 20};
    UniqueObject<BrushObject> blank(CreateSolidBrush(clWhite));
    // The clip is lifted while the canvas is blanked; otherwise a stray pixel outside it would
    // stay and be blamed on the next draw.
    SelectClipRgn(c.dc(), nullptr);
    FillRect(c.dc(), &white, blank.get());
    SelectClipRgn(c.dc(), clip.get());
    draw();
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 20; ++x)
        if (!PtInRegion(clip.get(), x, y)) {
          ASSERT_EQ(c.At(x, y), clWhite) << x << "," << y;
        }
    // Guards against a call that draws nothing at all: one probe lies in each rectangle, the
    // second in the last row of its own, since bottom 16 is exclusive.
    EXPECT_NE(c.At(3, 3), clWhite);
    EXPECT_NE(c.At(13, 15), clWhite);
  }
}

// Figures and lines far larger than the surface draw what is visible, as their moderate
// equivalents do, without stepping the rest.
TEST_F(DrawingTest, FiguresFarLargerThanTheSurfaceDrawTheirVisiblePart) {
  // The span from -big to big is 2^31, one more than a signed 32-bit integer can hold, so the
  // cases also test the arithmetic on widths.
  const std::int32_t big = 1 << 30;
  const struct {
    const char* name;
    std::function<void(HDC)> huge, moderate;
  } cases[] = {
      {"rectangle", [&](HDC dc) { Rectangle(dc, -big, 5, big, 15); },
       [](HDC dc) { Rectangle(dc, -100, 5, 100, 15); }},
      {"line", [&](HDC dc) { MoveToEx(dc, -big, 7, nullptr), LineTo(dc, big, 7); },
       [](HDC dc) { MoveToEx(dc, -50, 7, nullptr), LineTo(dc, 70, 7); }},
      {"ellipse around the surface",
       [](HDC dc) { Ellipse(dc, -100000000, -100000000, 100000000, 100000000); },
       [](HDC dc) {
         // With a radius of 100000000 the outline is far away and the whole surface lies inside
         // the ellipse, so a plain fill is its equivalent.
         const TRect all{0, 0, 20, 20};
         FillRect(dc, &all, nullptr);  // the context's brush everywhere
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas huge(20, 20), moderate(20, 20);
    UniqueObject<BrushObject> blue(CreateSolidBrush(clBlue));
    SelectObject(huge.dc(), blue.get());
    SelectObject(moderate.dc(), blue.get());
    c.huge(huge.dc());
    c.moderate(moderate.dc());
    // Two blank canvases would match each other too, so at least one of the 400 pixels must have
    // changed.
    EXPECT_NE(huge.PixelsOf(clWhite).size(), 400u) << "something is visible";
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 20; ++x)
        ASSERT_EQ(huge.At(x, y), moderate.At(x, y)) << x << "," << y;
    ResetSelection(huge.dc(), ObjectKind::Brush);
    ResetSelection(moderate.dc(), ObjectKind::Brush);
  }
}

// The fill against a plain breadth-first search over 4-connected pixels on random pictures.
TEST_F(DrawingTest, FloodFillMatchesABreadthFirstSearch) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> coin(0, 2);
  for (int round = 0; round < 200; ++round) {
    // Widths run from 6 to 35 and heights from 5 to 21, mostly out of step with each other, so the
    // shapes vary from round to round.
    const std::int32_t w = 6 + round % 30, h = 5 + round % 17;
    Canvas c(w, h);
    std::vector<TColor> picture(std::size_t(w * h));
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const TColor colour = coin(rng) == 0 ? clBlack : clWhite;
        picture[std::size_t(y * w + x)] = colour;
        SetPixel(c.dc(), x, y, colour);
      }
    const int type = round % 2 == 0 ? FLOODFILLSURFACE : FLOODFILLBORDER;
    // The seed may fall on a pixel outside the area. The queue then stays empty, and the call must
    // return false and change nothing.
    const TPoint seed{std::int32_t(rng() % std::uint32_t(w)),
                      std::int32_t(rng() % std::uint32_t(h))};
    auto inArea = [&](std::int32_t x, std::int32_t y) {
      const bool white = picture[std::size_t(y * w + x)] == clWhite;
      return type == FLOODFILLSURFACE ? white : !white;  // the area colour, or up to white
    };
    std::vector<bool> filled(std::size_t(w * h), false);
    std::vector<TPoint> queue;
    if (inArea(seed.X, seed.Y))
      queue.push_back(seed), filled[std::size_t(seed.Y * w + seed.X)] = true;
    // The queue grows while it is walked, hence the index instead of iterators, which push_back
    // could invalidate. Pixels are marked when they are queued, so none enters twice and the loop
    // ends.
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (const TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
        const TPoint n{queue[q].X + d.X, queue[q].Y + d.Y};
        if (n.X < 0 || n.Y < 0 || n.X >= w || n.Y >= h || filled[std::size_t(n.Y * w + n.X)] ||
            !inArea(n.X, n.Y))
          continue;
        filled[std::size_t(n.Y * w + n.X)] = true;
        queue.push_back(n);
      }
    UniqueObject<BrushObject> red(CreateSolidBrush(clRed));
    SelectObject(c.dc(), red.get());
    EXPECT_EQ(ExtFloodFill(c.dc(), seed.X, seed.Y, clWhite, type), !queue.empty());
    ResetSelection(c.dc(), ObjectKind::Brush);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        ASSERT_EQ(c.At(x, y),
                  filled[std::size_t(y * w + x)] ? clRed : picture[std::size_t(y * w + x)])
            << "round " << round << " at " << x << "," << y;
  }
}

TEST_F(DrawingTest, FloodFillStopsAtTheSurfaceColour) {
  Canvas canvas(8, 8);
  UniqueObject<PenObject> pen(CreatePen(PS_SOLID, 1, clBlack));
  // A hollow brush draws the frame without painting its inside, which stays white for the fill to
  // find.
  UniqueObject<BrushObject> hollow(CreateBrushIndirect({BS_NULL, 0, 0}));
  SelectObject(canvas.dc(), hollow.get());
  Rectangle(canvas.dc(), 1, 1, 6, 6);  // a closed black frame
  UniqueObject<BrushObject> red(CreateSolidBrush(clRed));
  SelectObject(canvas.dc(), red.get());
  EXPECT_TRUE(ExtFloodFill(canvas.dc(), 3, 3, clWhite, FLOODFILLSURFACE));
  // The frame covers 1 to 5 on both axes, which leaves 2 to 4 inside it.
  EXPECT_EQ(canvas.PixelsOf(clRed).size(), 9u);  // the 3 x 3 inside
  EXPECT_EQ(canvas.At(0, 0), clWhite);
  // The seed is on the black frame, not on the given white, so there is nothing to fill.
  EXPECT_FALSE(ExtFloodFill(canvas.dc(), 1, 1, clWhite, FLOODFILLSURFACE));
  ResetSelection(canvas.dc(), ObjectKind::Brush);
}

TEST_F(DrawingTest, ObjectsSelectedIntoAContextCannotBeDeleted) {
  UniqueObject<DeviceContext> dc(CreateCompatibleDC(nullptr));
  // Held as a plain handle because the test makes the DeleteObject calls itself. The refused call
  // leaves the pen intact, so the second one succeeds once the context has let go of it.
  HPEN pen = CreatePen(PS_SOLID, 1, clRed);
  SelectObject(dc.get(), pen);
  EXPECT_FALSE(DeleteObject(pen));
  ResetSelection(dc.get(), ObjectKind::Pen);
  EXPECT_TRUE(DeleteObject(pen));
}

}  // namespace
}  // namespace glintrail::gdi
