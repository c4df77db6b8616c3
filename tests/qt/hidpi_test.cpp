// The selection view's dashes on screens of any device pixel ratio: one thickness on all four
// edges, and one device pixel at whole ratios. Run under QT_SCALE_FACTOR 1, 1.25, 1.5 and 2; a
// screenshot is left in the working folder as selection-view-<ratio>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cmath>

#include "glintrail/platform/qt/surface_view.h"
#include "glintrail/widgets/selection_view.h"

namespace glintrail::qt {
namespace {

bool IsDash(QRgb c) {
  return (qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0) ||
         (qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255);
}

// The dash pixels met along a line of the image from `from`, `steps` device pixels in `step`.
int DashPixelsAcross(const QImage& image, QPoint from, QPoint step, int steps) {
  int count = 0;
  for (int i = 0; i < steps; ++i) {
    const QPoint p = from + step * i;
    if (image.rect().contains(p) && IsDash(image.pixel(p))) ++count;
  }
  return count;
}

TEST(SelectionViewHiDpiTest, DashesAreEquallyThickOnEveryEdge) {
  QImage picture(120, 90, QImage::Format_ARGB32);
  picture.fill(qRgba(40, 90, 200, 255));
  SelectionView view;
  view.setImage(picture);
  view.setSpeed(10);
  view.resize(140, 110);
  view.show();
  view.setSelection(QRegion(20, 20, 60, 40));
  QTest::qWait(60);  // a few ticks
  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const double ratio = view.devicePixelRatioF();
  shot.save(QStringLiteral("selection-view-%1.png").arg(ratio));
  // Picture pixel p lies at device pixel p * n: n the whole part of the ratio.
  const int n = std::max(1, int(std::floor(ratio + 1e-6)));
  const int left = 20 * n, top = 20 * n, right = 80 * n, bottom = 60 * n, midX = 50 * n,
            midY = 40 * n, reach = 4 * n;
  const int thickness[] = {
      DashPixelsAcross(shot, {midX, top - reach}, {0, 1}, 2 * reach),
      DashPixelsAcross(shot, {midX, bottom - reach}, {0, 1}, 2 * reach),
      DashPixelsAcross(shot, {left - reach, midY}, {1, 0}, 2 * reach),
      DashPixelsAcross(shot, {right - reach, midY}, {1, 0}, 2 * reach),
  };
  for (const int t : thickness)
    EXPECT_EQ(t, thickness[0]) << "at ratio " << ratio;
  if (ratio == std::floor(ratio)) EXPECT_EQ(thickness[0], 1) << "one device pixel at a whole ratio";
  // The picture stays pixel-exact: a picture pixel is an n x n block of one colour.
  EXPECT_EQ(shot.pixel(5 * n, 5 * n), shot.pixel(5 * n + n - 1, 5 * n + n - 1));
}

// The pointer's one mapping: a surface pixel's centre maps back to that pixel, and a position
// maps to the pixel whose device pixels it falls in, at this run's ratio, with and without
// device resolution.
TEST(SelectionViewHiDpiTest, WidgetPositionsAndSurfacePixelsRoundTrip) {
  vcl::TScrollBox box(nullptr);
  box.SetBounds(0, 0, 100, 80);
  SelectionView host;  // installs the backend
  ScrollBoxView view(box);
  view.resize(120, 90);
  view.show();
  SurfaceView& surface = view.Surface();
  for (const bool device : {false, true}) {
    surface.SetDeviceResolution(device);
    const double scale = surface.SurfaceScale();
    for (std::int32_t y = 0; y < 40; ++y)
      for (std::int32_t x = 0; x < 40; ++x) {
        const TPoint back = surface.SurfacePixel(surface.WidgetPosition({x, y}));
        ASSERT_TRUE(back.X == x && back.Y == y) << x << "," << y << " at " << scale;
      }
    // A position just inside a pixel's far edge still maps to that pixel.
    const QPointF edge((7 + 0.999) / scale, (3 + 0.001) / scale);
    EXPECT_EQ(surface.SurfacePixel(edge).X, 7);
    EXPECT_EQ(surface.SurfacePixel(edge).Y, 3);
    EXPECT_EQ(surface.SurfacePixel(QPointF(-0.25 / scale, 0)).X, -1);
  }
}

// The view's own mapping, at this run's ratio and at zooms 0 and 3, scrolled or not: a picture
// pixel's centre maps back to that pixel, the picture's area covers what it shows, and a click
// through the mapping selects the pixel the mapping names.
TEST(SelectionViewHiDpiTest, PicturePositionsRoundTripAtEveryZoom) {
  QImage picture(90, 70, QImage::Format_ARGB32);
  picture.fill(qRgba(40, 90, 200, 255));
  SelectionView view;
  view.setImage(picture);
  view.resize(160, 120);
  view.show();
  QTest::qWait(10);
  for (const int zoom : {-3, 0, 3}) {
    view.setZoom(zoom);
    for (const QPoint scroll : {QPoint(0, 0), QPoint(13, 7)}) {
      view.setScroll(scroll);
      for (int y = 0; y < 70; y += 3)
        for (int x = 0; x < 90; x += 3) {
          const QPointF at = view.mapFromPicture(QPointF(x + 0.5, y + 0.5));
          ASSERT_EQ(view.mapToPicture(at), QPoint(x, y))
              << "zoom " << zoom << " at " << x << "," << y;
        }
      const QRectF area = view.pictureRect();
      EXPECT_TRUE(area.contains(view.mapFromPicture(QPointF(0.5, 0.5))) &&
                  area.contains(view.mapFromPicture(QPointF(89.5, 69.5))))
          << "zoom " << zoom;
    }
  }
  view.setZoom(0);
  view.setScroll({0, 0});
  view.setShape(SelectionView::Shape::MagicWand);
  QWidget* surface = &view;
  for (QWidget* w : view.findChildren<QWidget*>())
    if (w->hasMouseTracking()) surface = w;
  const QPointF at = surface->mapFrom(&view, view.mapFromPicture(QPointF(40.5, 30.5)));
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  EXPECT_EQ(view.selection(), QRegion(0, 0, 90, 70));  // one colour: the whole picture
}

}  // namespace
}  // namespace glintrail::qt
