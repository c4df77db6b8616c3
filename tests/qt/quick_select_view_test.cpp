// Quick selection through the view, as a user paints with the brush.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "selection_view_fixture.h"
#include "support/synthetic_scenes.h"

namespace glintrail::qt {
namespace {

class QuickSelectViewTest : public testing::SelectionViewTest {
 protected:
  void SetUp() override {
    SelectionViewTest::SetUp();
    // A two-coloured square and a small green one on a pale ground.
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(230, 220, 200, 255));
    for (int y = square.top(); y <= square.bottom(); ++y)
      for (int x = square.left(); x <= square.right(); ++x)
        picture.setPixel(x, y, x < 70 ? qRgba(40, 60, 120, 255) : qRgba(170, 40, 50, 255));
    for (int y = small.top(); y <= small.bottom(); ++y)
      for (int x = small.left(); x <= small.right(); ++x)
        picture.setPixel(x, y, qRgba(60, 170, 70, 255));
    view->setImage(picture);
    view->setShape(SelectionView::Shape::QuickSelect);
    view->setBrushSize(8);
    spy->clear();
  }
  // A stroke across the square, through both its colours.
  void AcrossTheSquare(Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Stroke({{50, 60}, {60, 60}, {70, 60}, {80, 60}, {100, 60}}, keys);
  }

  const QRect square{40, 30, 80, 60};
  const QRect small{135, 10, 16, 16};
};

TEST_F(QuickSelectViewTest, AStrokeSelectsTheObjectAsOneStep) {
  QUndoStack stack;
  view->setUndoStack(&stack);
  EXPECT_EQ(view->shape(), SelectionView::Shape::QuickSelect);
  AcrossTheSquare();
  EXPECT_EQ(view->selection(), QRegion(square));
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.undoText(), QString("Quick Selection"));
  stack.undo();
  EXPECT_TRUE(view->selection().isEmpty());
  stack.redo();
  EXPECT_EQ(view->selection(), QRegion(square));
  view->setUndoStack(nullptr);
}

TEST_F(QuickSelectViewTest, TheFirstStrokesKeysCombineTheObject) {
  const QRegion before(0, 0, 60, 120);
  struct Case {
    Qt::KeyboardModifiers keys;
    QRegion after;
  };
  const Case cases[] = {
      {Qt::NoModifier, QRegion(square)},
      {Qt::ShiftModifier, before.united(square)},
      {Qt::ControlModifier, before.subtracted(square)},
      {Qt::ShiftModifier | Qt::ControlModifier, before.intersected(square)},
  };
  for (const Case& c : cases) {
    view->setSelection(before);  // a change another way: the next stroke starts afresh
    AcrossTheSquare(c.keys);
    EXPECT_EQ(view->selection(), c.after) << int(c.keys);
  }
  // The mode stands for keys.
  view->setSelection(before);
  view->setCombineMode(SelectionView::CombineMode::Add);
  AcrossTheSquare();
  EXPECT_EQ(view->selection(), before.united(square));
}

TEST_F(QuickSelectViewTest, LaterStrokesAddObjectOrMarkBackgroundEachAStep) {
  AcrossTheSquare();
  // More object: the small square joins, without a key.
  Click(small.center());
  EXPECT_EQ(view->selection(), QRegion(square).united(small));
  // Ctrl marks background: the small square goes again (the brush covers it).
  view->setBrushSize(30);
  Click(small.center(), Qt::ControlModifier);
  EXPECT_EQ(view->selection(), QRegion(square));
  EXPECT_EQ(spy->count(), 3);
  view->undo();
  EXPECT_EQ(view->selection(), QRegion(square).united(small));
  // After the undo the quick selection starts afresh: a plain stroke replaces.
  view->setBrushSize(8);
  Click(small.center());
  EXPECT_EQ(view->selection(), QRegion(small));
}

TEST_F(QuickSelectViewTest, TheObjectShowsWhileTheStrokeGoesAndTheReleaseMakesTheStep) {
  QUndoStack stack;
  view->setUndoStack(&stack);
  // The stroke's first part, in the square's blue half, is found as soon as no input waits.
  Press({50, 60});
  MoveTo({60, 60});
  const QRegion shown = view->selection();
  EXPECT_TRUE(shown.contains(QRect(50, 58, 11, 5))) << "shown before the release";
  EXPECT_TRUE(QRegion(square).subtracted(shown).contains(QPoint(100, 60)));
  EXPECT_EQ(stack.count(), 0);
  EXPECT_EQ(spy->count(), 0);
  MoveTo({90, 60});
  Release({100, 60});
  EXPECT_EQ(view->selection(), QRegion(square));
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(spy->count(), 1);
  view->setUndoStack(nullptr);
}

TEST_F(QuickSelectViewTest, AStrokeFindsTheSameObjectHoweverItsDragCameInParts) {
  // Textured scenes, one with a colour shared by object and background: whether the stroke is
  // found once at its release or as it goes, part by part, the end is the same.
  for (const bool shared : {false, true}) {
    const glintrail::testing::Scene scene = glintrail::testing::MakeScene(200, 150, 3, shared);
    QImage picture(200, 150, QImage::Format_ARGB32);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        picture.setPixel(x, y, scene.picture.At(x, y));
    view->setImage(picture);
    view->setBrushSize(2 * scene.brush + 1);
    std::vector<QPoint> points;
    for (const TPoint p : scene.stroke)
      points.push_back({p.X, p.Y});
    Stroke(points);  // the moves all come before the events are processed: found at the release
    const QRegion atOnce = view->selection();
    view->clear();
    Press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
      MoveTo(points[i]);  // each processed, the object found part by part
    Release(points.back());
    EXPECT_EQ(view->selection(), atOnce) << (shared ? "shared colour" : "no colour shared");
    EXPECT_FALSE(atOnce.isEmpty());
  }
}

TEST_F(QuickSelectViewTest, TheBrushIsDrawnUnderThePointer) {
  view->setBrushSize(20);
  const auto marks = [&](QPoint centre) {
    const QImage shot = Shot();
    int n = 0;
    for (int dy = -12; dy <= 12; ++dy)
      for (int dx = -12; dx <= 12; ++dx) {
        const QRgb c = Shown(shot, centre.x() + dx, centre.y() + dy);
        n += c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255);
      }
    return n;
  };
  const QPoint at(20, 100);  // over the pale ground: neither black nor white
  EXPECT_EQ(marks(at), 0);
  MoveTo(at, Qt::NoModifier, Qt::NoButton);
  EXPECT_GT(marks(at), 20);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(surface, &leave);
  QCoreApplication::processEvents();
  EXPECT_EQ(marks(at), 0);
}

TEST_F(QuickSelectViewTest, BrushSizeIsKeptWithinItsRange) {
  QSignalSpy sizes(view.get(), &SelectionView::brushSizeChanged);
  view->setBrushSize(0);
  EXPECT_EQ(view->brushSize(), 1);
  view->setBrushSize(5000);
  EXPECT_EQ(view->brushSize(), 1000);
  view->setBrushSize(1000);
  EXPECT_EQ(sizes.count(), 2);
}

TEST_F(QuickSelectViewTest, AntialiasedObjectsHaveSoftEdges) {
  // A disc whose edge blends into the ground over a few pixels.
  QImage picture(160, 120, QImage::Format_ARGB32);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const double t =
          std::clamp((std::hypot(x + 0.5 - 80, y + 0.5 - 60) - 35) / 3 + 0.5, 0.0, 1.0);
      picture.setPixel(x, y, qRgba(int(40 + t * 190), int(60 + t * 160), int(120 + t * 80), 255));
    }
  view->setImage(picture);
  const auto partial = [&] {
    const QImage mask = view->selectionMask();
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        n += qAlpha(mask.pixel(x, y)) > 0 && qAlpha(mask.pixel(x, y)) < 255;
    return n;
  };
  Stroke({{70, 60}, {90, 60}});
  EXPECT_EQ(partial(), 0);
  const QRegion hard = view->selection();
  view->setAntialias(true);
  view->clear();
  Stroke({{70, 60}, {90, 60}});
  EXPECT_GT(partial(), 100);
  // The soft selection's pixels of 50 % and more are about the hard one's.
  EXPECT_LT(view->selection().xored(hard).rectCount(), 200);
}

}  // namespace
}  // namespace glintrail::qt
