// The selection view as a Qt developer uses it, under the offscreen platform with QTest input.
#include <gtest/gtest.h>

#include <climits>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "glintrail/platform/qt/qt.h"
#include "glintrail/widgets/selection_view.h"

namespace glintrail::qt {
namespace {

class SelectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(40, 90, 200, 255));
    view = std::make_unique<SelectionView>();
    view->setImage(picture);
    view->resize(200, 160);
    view->show();
    surface = view->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively);
    // The widget that takes the pointer: the innermost one with mouse tracking.
    for (QWidget* w : view->findChildren<QWidget*>())
      if (w->hasMouseTracking()) surface = w;
    spy = std::make_unique<QSignalSpy>(view.get(), &SelectionView::selectionChanged);
  }
  // A drag in picture coordinates, with the modifiers held throughout.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent hover(QEvent::MouseMove, QPointF(from), surface->mapToGlobal(QPointF(from)),
                      Qt::NoButton, Qt::NoButton, keys);  // the pointer arrives first
    QApplication::sendEvent(surface, &hover);
    QTest::mousePress(surface, Qt::LeftButton, keys, from);
    for (int i = 1; i <= 4; ++i) {
      const QPointF p = from + (to - from) * i / 4;
      QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       keys);
      QApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, keys, to);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<SelectionView> view;
  QWidget* surface = nullptr;
  std::unique_ptr<QSignalSpy> spy;
};

TEST_F(SelectionViewTest, DragsMakeAddCutAndMoveTheSelectionAndReportEachChangeOnce) {
  Drag({20, 20}, {80, 60});
  EXPECT_EQ(view->selection(), QRegion(20, 20, 60, 40));
  EXPECT_EQ(spy->count(), 1);
  Drag({100, 70}, {140, 100}, Qt::ShiftModifier);
  EXPECT_EQ(view->selection(), QRegion(20, 20, 60, 40) + QRegion(100, 70, 40, 30));
  EXPECT_EQ(spy->count(), 2);
  Drag({30, 30}, {50, 40}, Qt::ControlModifier);
  EXPECT_EQ(view->selection(),
            QRegion(20, 20, 60, 40) + QRegion(100, 70, 40, 30) - QRegion(30, 30, 20, 10));
  EXPECT_EQ(spy->count(), 3);
  const QRegion before = view->selection();
  Drag({110, 80}, {115, 90});  // inside: the whole selection moves
  EXPECT_EQ(view->selection(), before.translated(5, 10));
  EXPECT_EQ(spy->count(), 4);
}

TEST_F(SelectionViewTest, APolygonLassoTakesClicksClosesOnADoubleClickAndEscapeDropsIt) {
  view->setShape(SelectionView::Shape::PolygonLasso);
  EXPECT_EQ(view->shape(), SelectionView::Shape::PolygonLasso);
  for (const QPoint p : {QPoint(20, 20), QPoint(100, 20), QPoint(100, 80)})
    QTest::mouseClick(surface, Qt::LeftButton, {}, p);
  QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(20, 80));
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(view->selection(), QRegion(20, 20, 80, 60));
  QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(110, 90));
  QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 90));
  QTest::keyClick(surface, Qt::Key_Escape);
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 110));
  EXPECT_EQ(spy->count(), 1);  // the dropped lasso changed nothing, the new one goes on
  view->grow(2);
  EXPECT_EQ(view->selection(), QRegion(18, 18, 84, 64));
  view->shrink(4);
  EXPECT_EQ(view->selection(), QRegion(22, 22, 76, 56));
  EXPECT_EQ(spy->count(), 3);
}

TEST_F(SelectionViewTest, TheMaskAndThePathAgreeWithTheRegion) {
  view->setSelection(QRegion(10, 10, 50, 40) - QRegion(20, 20, 10, 10));
  EXPECT_EQ(spy->count(), 1);
  const QRegion region = view->selection();
  const QImage mask = view->selectionMask();
  ASSERT_EQ(mask.format(), QImage::Format_Alpha8);
  const QPainterPath path = view->selectionPath();
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool in = region.contains(QPoint(x, y));
      ASSERT_EQ(qAlpha(mask.pixel(x, y)) == 255, in) << x << "," << y;
      ASSERT_EQ(path.contains(QPointF(x + 0.5, y + 0.5)), in) << x << "," << y;
    }
}

// Rectangles reaching the end of the integer range are cut to the picture like any other.
TEST_F(SelectionViewTest, ASelectionReachingTheEndOfTheRangeIsCutToThePicture) {
  const QRect cases[] = {QRect(QPoint(100, 50), QPoint(INT_MAX, INT_MAX)),
                         QRect(QPoint(-5, 20), QPoint(INT_MAX, 30)),
                         QRect(QPoint(150, 110), QPoint(INT_MAX - 1, INT_MAX - 1))};
  const QRect expected[] = {QRect(100, 50, 60, 70), QRect(0, 20, 160, 11), QRect(150, 110, 10, 10)};
  for (int i = 0; i < 3; ++i) {
    view->setSelection(QRegion(cases[i]));
    EXPECT_EQ(view->selection(), QRegion(expected[i])) << i;
  }
}

TEST_F(SelectionViewTest, SelectAllInvertAndClearReportOnce) {
  view->selectAll();
  EXPECT_EQ(view->selection(), QRegion(0, 0, 160, 120));
  view->setSelection(QRegion(0, 0, 40, 120));
  view->invert();
  EXPECT_EQ(view->selection(), QRegion(40, 0, 120, 120));
  view->clear();
  EXPECT_TRUE(view->selection().isEmpty());
  EXPECT_EQ(spy->count(), 4);
}

TEST_F(SelectionViewTest, PictureFilesByFormat) {
  const QString dir = QDir::tempPath();
  EXPECT_TRUE(view->save(dir + QStringLiteral("/glintrail-view.png")));
  EXPECT_TRUE(view->load(dir + QStringLiteral("/glintrail-view.png")));
  EXPECT_FALSE(view->save(dir + QStringLiteral("/glintrail-view.gif")));
  EXPECT_TRUE(view->errorString().contains(QStringLiteral("Unknown picture format")));
  EXPECT_FALSE(view->load(dir + QStringLiteral("/no-such-picture.png")));
}

// A view made with no backend installed would show nothing, silently: it says so.
TEST(SurfaceViewTest, AViewWithoutABackendWarns) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
      });
  vcl::Backend& before = vcl::CurrentBackend();
  vcl::SetBackend(nullptr);  // the headless one: not a Qt backend
  {
    vcl::TComponent form(nullptr);
    auto* box = new vcl::TScrollBox(&form);
    ScrollBoxView view(*box);
  }
  vcl::SetBackend(&before);
  qInstallMessageHandler(previous);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("no QtBackend installed")));
}

}  // namespace
}  // namespace glintrail::qt
