/*
 * Drives the showcase window through a scripted session of synthetic mouse and key events, checks
 * the selection, picture and screen after the steps, and saves numbered screenshots. Run covers
 * the basic features and then hands on in a chain: SelectionTools, EdgeTools, SoftSelections,
 * Reshaping. Steps build on the selection, tool and settings left by earlier ones, so their order
 * matters. Begin names the current step; a failed Check throws with that name, which ends the tour
 * and makes RunTour return 1. Pump runs the event loop between actions so that timers and painting
 * can catch up.
 */
#include "tour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "glintrail/geometry/transform.h"
#include "uExtractData.h"
#include "uInsertText.h"
#include "uShowcase.h"

namespace glintrail::demo {
namespace {

// A type of its own lets RunTour catch failed checks without taking other runtime errors for them.
class TourFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Tour {
 public:
  // The window is held by reference and must outlive the tour.
  Tour(TfrmShowcase& w, QString dir) : w_(w), dir_(std::move(dir)) {}

  void Run();

 private:
  // --- input, as the window system would deliver it ---
  qt::SurfaceView* Surface() { return &w_.ScrollBox1View->Surface(); }
  // The point is in the target's own coordinates, and the global position is derived from the same
  // widget. Delivery is synchronous: the handlers have run when this returns. As in Qt's own
  // events, button is the one that changed and buttons the state afterwards, so a release passes
  // NoButton for the latter and a move passes it for the former.
  void Mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers, QWidget* target = nullptr) {
    QWidget* t = target != nullptr ? target : Surface();
    QMouseEvent e(type, p, t->mapToGlobal(p), button, buttons, modifiers);
    QApplication::sendEvent(t, &e);
  }
  // The event goes straight to the target, whether or not it has the focus.
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, QWidget* target = nullptr) {
    QKeyEvent e(type, key, modifiers);
    QApplication::sendEvent(target != nullptr ? target : Surface(), &e);
  }
  void Click(QWidget* widget) {
    const QPointF c = QRectF(widget->rect()).center();
    Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, widget);
    Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, widget);
    Pump(20);
  }
  // A drag in picture coordinates, as the pointer moves over the scroll box.
  void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, ToWidget(from), Qt::LeftButton, Qt::LeftButton, modifiers);
    for (int i = 1; i <= 8; ++i) {
      // Multiplying before dividing makes the eighth step land exactly on the end point: x from 40
      // to 140 passes 52, 65 and 77 and ends at 140.
      const TPoint p{from.X + (to.X - from.X) * i / 8, from.Y + (to.Y - from.Y) * i / 8};
      Mouse(QEvent::MouseMove, ToWidget(p), Qt::NoButton, Qt::LeftButton, modifiers);
      Pump(10);
    }
    Mouse(QEvent::MouseButtonRelease, ToWidget(to), Qt::LeftButton, Qt::NoButton, modifiers);
    Pump(20);
  }
  // The pointer's steps one at a time, in picture coordinates.
  void Press(TPoint at) {
    Mouse(QEvent::MouseButtonPress, ToWidget(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Pump(10);
  }
  void MoveHeld(TPoint to) {
    Mouse(QEvent::MouseMove, ToWidget(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    Pump(10);
  }
  void Release(TPoint at) {
    Mouse(QEvent::MouseButtonRelease, ToWidget(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    Pump(10);
  }
  // Every picture pixel, to see what a step changed.
  std::vector<TColor> PicturePixels() {
    std::vector<TColor> all;
    for (std::int32_t y = 0; y < w_.Image1->Picture().Height(); ++y)
      for (std::int32_t x = 0; x < w_.Image1->Picture().Width(); ++x)
        all.push_back(PictureAt({x, y}));
    return all;
  }
  // The modifiers are those the event itself reports, so a Shift press passes ShiftModifier and
  // its release NoModifier. Mouse events carry their own modifiers, so a Drag made while the key
  // is held must be given them too.
  void HoldKey(int key, Qt::KeyboardModifiers modifiers, bool down) {
    Key(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers);
  }
  // Chooses a combo box item with the arrow keys, as a user with the keyboard would.
  void Choose(QComboBox* combo, int index) {
    combo->setFocus();
    // The loops end only when the index is reached, so it must be one the arrow keys can get to in
    // this list.
    while (combo->currentIndex() < index)
      Key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, combo);
    while (combo->currentIndex() > index)
      Key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, combo);
    Pump(20);
  }
  // A picture pixel on the scroll box's surface, and where the pointer must be to hit it (at any
  // device pixel ratio, through the backend's own mapping).
  TPoint ToSurface(TPoint p) { return {p.X + w_.Image1->Left(), p.Y + w_.Image1->Top()}; }
  QPointF ToWidget(TPoint p) { return Surface()->WidgetPosition(ToSurface(p)); }
  // Lets real time pass, so the animation timer ticks.
  static void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // The events are processed at least once, even for a wait of zero. The time is a minimum: a
    // slow handler makes the wait longer.
    do
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
  }

  // --- looking at the outcome ---
  void Shot(const QString& name, QWidget* of = nullptr) {
    // The counter is raised before use and padded to two digits, so the first shot is 01-start.png
    // and the files sort in the order of the tour. Save draws its numbers from the same counter.
    const QString file = QDir(dir_).filePath(
        QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name));
    (of != nullptr ? of : static_cast<QWidget*>(&w_))->grab().save(file);
    std::printf("tour: %s\n", file.toLocal8Bit().constData());
  }
  // An image the showcase made (not a screenshot), saved with the shots.
  void Save(const QString& name, const QImage& image) {
    const QString file = QDir(dir_).filePath(
        QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name));
    image.save(file);
    std::printf("tour: %s\n", file.toLocal8Bit().constData());
  }
  // The text states what should hold, since it is reported when it does not.
  void Check(bool ok, const std::string& what) {
    if (!ok) throw TourFailure(step_ + ": " + what);
  }
  // The rectangles keep the region's own order, and callers compare the lists exactly, so equal
  // lists mean the same region cut up in the same way.
  std::vector<TRect> Selection() {
    TRegion r;
    ExtractRegionData(w_.SelectionManager1->GetRegion(), r);
    return r.Rects;
  }
  // A copy of the selection's region, the caller's.
  gdi::UniqueRgn SelectionCopy() {
    // Later edits can replace the manager's region, so a step that compares before and after needs
    // a copy with a life of its own.
    HRGN copy = nullptr;
    CopyRegion(copy, w_.SelectionManager1->GetRegion());
    return gdi::UniqueRgn(copy);
  }
  TRect Bounds() {
    TRect b{};
    ExtractRegionBounds(w_.SelectionManager1->GetRegion(), b);
    return b;
  }
  // Reads the scroll box's screen, where the dashes and tool lines appear, while PictureAt reads
  // the picture's own canvas. A difference between the two at one point shows that something is
  // drawn over the picture.
  TColor ScreenAt(TPoint picture) {
    const TPoint p = ToSurface(picture);
    return gdi::PixelToColor(w_.ScrollBox1->Screen().At(p.X, p.Y));
  }
  TColor PictureAt(TPoint p) { return w_.Image1->Picture().Canvas().Pixels(p.X, p.Y); }
  // The colours along the outline's top edge, in picture coordinates.
  std::vector<TColor> TopEdge(TRect r) {
    std::vector<TColor> out;
    // The last column is left out: for the edge from 40 to 140 this reads x = 40 to 138, 99
    // pixels.
    for (int x = r.Left; x < r.Right - 1; ++x)
      out.push_back(ScreenAt({x, r.Top}));
    return out;
  }
  void ExpectDashes(TRect r) {
    const std::vector<TColor> edge = TopEdge(r);
    int black = 0, white = 0;
    for (TColor c : edge) {
      black += c == clBlack;
      white += c == clWhite;
    }
    // The sum must equal the number of pixels read, so a single pixel of another colour fails the
    // check, as does an edge all black or all white.
    Check(black > 0 && white > 0 && black + white == int(edge.size()),
          "the outline shows black and white dashes");
  }
  void Begin(const std::string& step) { step_ = step; }
  // The steps of the selection tools beyond the designed shapes.
  void SelectionTools(std::uint32_t tick);
  // Antialiased shapes, feathering and the quick mask.
  void SoftSelections(std::uint32_t tick);
  // The magnetic lasso, refine edge and quick selection, which follow the picture's edges.
  void EdgeTools(std::uint32_t tick);
  // How strongly the picture changes at a pixel: the largest of the channels' differences
  // across it.
  int EdgeAt(TPoint p) {
    const auto channel = [&](TPoint q, int shift) { return int((PictureAt(q) >> shift) & 0xFF); };
    // Pixels one step away on each side are read, so the point must lie at least one pixel inside
    // the picture. A channel of 40 on the left and 200 on the right gives 160, whatever the pixel
    // itself holds.
    int most = 0;
    for (const int shift : {0, 8, 16})
      most =
          std::max({most, std::abs(channel({p.X + 1, p.Y}, shift) - channel({p.X - 1, p.Y}, shift)),
                    std::abs(channel({p.X, p.Y + 1}, shift) - channel({p.X, p.Y - 1}, shift))});
    return most;
  }
  // The mean of EdgeAt over a region's edge pixels (those with a neighbour outside it).
  double EdgeAlong(HRGN region) {
    // What a shrink by one pixel takes away is the edge. The empty region made next is there for
    // CombineRgn to write its result into.
    gdi::UniqueRgn inner(ShrinkRegion(region, 1));
    gdi::UniqueRgn edge(gdi::CreateRectRgn(0, 0, 0, 0));
    gdi::CombineRgn(edge.get(), region, inner.get(), gdi::RGN_DIFF);
    double sum = 0;
    int n = 0;
    const std::int32_t w = w_.Image1->Picture().Width(), h = w_.Image1->Picture().Height();
    // The ranges are cut to leave out the picture's outermost rows and columns, where EdgeAt would
    // read beyond the picture. If no pixel remains the mean is 0, which avoids a division by zero.
    for (const pixman_box32_t& b : gdi::RegionBoxes(edge.get()))
      for (std::int32_t y = std::max(b.y1, 1); y < std::min(b.y2, h - 1); ++y)
        for (std::int32_t x = std::max(b.x1, 1); x < std::min(b.x2, w - 1); ++x, ++n)
          sum += EdgeAt({x, y});
    return n > 0 ? sum / n : 0;
  }
  // Flips, a quarter turn and the interactive transform.
  void Reshaping(std::uint32_t tick);
  // The modify menu's entry of this text.
  void Trigger(const QString& text) {
    // The text must match exactly, and an entry that is not found ends the tour, so a renamed menu
    // entry shows up here.
    for (QAction* a : w_.btnModify->menu()->actions())
      if (a->text() == text) {
        a->trigger();
        Pump(20);
        return;
      }
    throw TourFailure(step_ + ": no menu entry " + text.toStdString());
  }
  std::int64_t Area() { return AreaOf(w_.SelectionManager1->GetRegion()); }
  // The boxes of a region do not overlap and their right and bottom sides are exclusive, so the
  // plain sum of width times height is the pixel count. It is formed in 64 bits.
  static std::int64_t AreaOf(HRGN region) {
    std::int64_t n = 0;
    for (const pixman_box32_t& b : gdi::RegionBoxes(region))
      n += std::int64_t(b.x2 - b.x1) * (b.y2 - b.y1);
    return n;
  }
  // How many pixels the selection holds in part.
  int PartlySelected() {
    const TCoverage* c = w_.SelectionManager1->GetCoverage();
    int n = 0;
    // Without a coverage the selection has no partly selected pixels, and the count stays 0.
    // Values 0 and 255 mean wholly outside and wholly inside.
    if (c != nullptr)
      for (const std::uint8_t v : c->Values())
        n += v != 0 && v != 255;
    return n;
  }
  // The polygon's pixels within the drawing bounds (winding rule), in picture coordinates.
  std::vector<TRect> Polygon(const std::vector<TPoint>& points);

  TfrmShowcase& w_;
  QString dir_;
  int shots_ = 0;
  std::string step_;

  friend int RunTour(TfrmShowcase&, const QString&);
};

void Tour::Run() {
  // The manager's speed serves throughout as the time in milliseconds between two frames of the
  // dashes.
  const std::uint32_t tick = w_.SelectionManager1->Speed();
  Begin("start");
  Pump(100);
  Check(!w_.pnlSelection->isVisible() && !w_.SelectionControl1->RunEngine(),
        "selecting is off at start");
  // The expected position assumes a picture 300 pixels wide: a client width of 500 puts its left
  // side at 100.
  Check(w_.Image1->Left() == (w_.ScrollBox1->ClientWidth() - 300) / 2, "the picture is centred");
  Shot("start");

  Begin("selecting on");
  Click(w_.btnSelectionOnOff);
  Check(w_.pnlSelection->isVisible() && w_.SelectionControl1->RunEngine(),
        "the settings show and selecting is on");
  Shot("selecting-on");

  Begin("rectangle");
  Drag({40, 40}, {140, 110});
  Check(Selection() == std::vector<TRect>{{40, 40, 140, 110}},
        "a rectangle from (40, 40) to (140, 110)");
  // Two frame times and a margin, so the dashes have been drawn on the new outline before the
  // screen is read.
  Pump(int(tick) * 2 + 50);
  ExpectDashes({40, 40, 140, 110});
  Shot("rectangle");

  Begin("crawling dashes");
  // Both readings cover the same pixels in the same order, so any shift of the pattern between
  // them makes the lists differ.
  const std::vector<TColor> before = TopEdge({40, 40, 140, 110});
  Shot("frame-a");
  Pump(int(tick));
  const std::vector<TColor> after = TopEdge({40, 40, 140, 110});
  Shot("frame-b");
  Check(before != after, "the dashes moved between two frames");

  const struct {
    int index;
    const char* name;
  } shapes[] = {
      {1, "ellipse"}, {2, "square"}, {3, "circle"}, {4, "round-rectangle"}, {5, "round-square"}};
  for (const auto& shape : shapes) {
    Begin(shape.name);
    Choose(w_.cbToolShape, shape.index);
    Check(w_.SelectionCreator1->SelectionShapeType == TSelectionShapeType(shape.index),
          "the tool shape follows the list");
    // Ellipse and circle grow from their centre, so their drag starts in the middle of the shape;
    // the others start at a corner.
    const bool fromCentre = shape.index == 1 || shape.index == 3;
    Drag(fromCentre ? TPoint{150, 100} : TPoint{60, 50},
         fromCentre ? TPoint{200, 140} : TPoint{150, 120});
    const TRect b = Bounds();
    Check(b.Right > b.Left && b.Bottom > b.Top, "the shape is selected");
    Pump(int(tick) + 50);
    Shot(shape.name);
  }
  Check(w_.seRoundCorner->isEnabled(), "corner rounding is on for rounded shapes");

  Begin("add with shift");
  Choose(w_.cbToolShape, 0);
  Drag({20, 20}, {80, 70});
  HoldKey(Qt::Key_Shift, Qt::ShiftModifier, true);
  Drag({150, 100}, {260, 170}, Qt::ShiftModifier);
  HoldKey(Qt::Key_Shift, Qt::NoModifier, false);
  // The two rectangles share no rows, so the region holds exactly two boxes, and the bounds run
  // from the first one's top left to the second one's bottom right.
  Check(Bounds() == TRect{20, 20, 260, 170} && Selection().size() == 2,
        "Shift adds a second rectangle");
  Pump(int(tick) + 50);
  Shot("add-shift");

  Begin("cut with ctrl");
  HoldKey(Qt::Key_Control, Qt::ControlModifier, true);
  // The press falls inside the second rectangle, where without Ctrl it would start a move.
  Drag({170, 110}, {240, 150}, Qt::ControlModifier);
  HoldKey(Qt::Key_Control, Qt::NoModifier, false);
  const HRGN cut = w_.SelectionManager1->GetRegion();
  // The point (200, 130) lies in the part cut out, (155, 105) in the rim that must remain.
  Check(!gdi::PtInRegion(cut, 200, 130) && gdi::PtInRegion(cut, 155, 105), "Ctrl cuts a hole");
  Pump(int(tick) + 50);
  Shot("cut-ctrl");

  Begin("move the outline");
  Drag({100, 20}, {130, 50});  // a fresh rectangle to move, started outside the selection
  Click(w_.chkLockToImage);
  Check(!w_.chkLockToImage->isChecked(), "Lock to Image is off");
  // This pixel lies within the outline's destination, (140, 30) to (170, 60), so it would show if
  // pixels had been carried along with the outline.
  const TColor under = PictureAt({140, 40});
  Drag({110, 30}, {150, 40});
  {
    const TRect b = Bounds();
    Check(b == TRect{140, 30, 170, 60}, "the outline moved by (40, 10), bounds now " +
                                            std::to_string(b.Left) + "," + std::to_string(b.Top) +
                                            "," + std::to_string(b.Right) + "," +
                                            std::to_string(b.Bottom));
  }
  Check(PictureAt({140, 40}) == under, "the picture did not change");
  Pump(int(tick) + 50);
  Shot("move-outline");

  Begin("lift and carry pixels");
  Click(w_.btnRefresh);  // the original picture back (castle.bmp, when it is here)
  Drag({100, 60}, {140, 100});
  Click(w_.chkLockToImage);
  Check(w_.chkLockToImage->isChecked(), "Lock to Image is on");
  // The drag moves by (60, 20), so this pixel must turn up at (170, 90), where the pointer stops.
  // The hole is tested at (102, 62), which the piece no longer covers after the move.
  const TColor lifted = PictureAt({110, 70});
  Drag({110, 70}, {170, 90});
  Check(w_.Floating(), "a piece is lifted");
  Check(PictureAt({102, 62}) == clBlack, "a black hole where the piece was");
  Check(PictureAt({170, 90}) == lifted, "the piece's pixels moved with the pointer");
  Check(Bounds() == TRect{160, 80, 200, 120}, "the selection moved with the piece");
  Pump(int(tick) + 50);
  Shot("lift-carry");

  Begin("a new drag right after a release outside");
  Click(w_.btnRefresh);
  Drag({40, 40}, {80, 70});
  Press({50, 50});  // inside: the piece is lifted
  MoveHeld({70, 60});
  Check(w_.Floating(), "a piece is lifted");
  Release({250, 180});  // outside the selection: no OnMouseUp
  // Taken after the release and before the next press, so the comparison below shows whether the
  // new drag still carries the old piece.
  const std::vector<TColor> dropped = PicturePixels();
  Press({250, 180});  // at once, without moving: a new shape
  for (int i = 1; i <= 4; ++i)
    MoveHeld({250 - 25 * i, 180 - 15 * i});
  Check(PicturePixels() == dropped, "the dropped piece stays where it was released");
  Release({150, 120});
  // The new rectangle runs from (150, 120) to (250, 180): (200, 150) is its middle, and (50, 50)
  // belongs to the earlier selection, which must be gone.
  Check(gdi::PtInRegion(w_.SelectionManager1->GetRegion(), 200, 150) &&
            !gdi::PtInRegion(w_.SelectionManager1->GetRegion(), 50, 50),
        "the new drag made a new rectangle");
  Pump(int(tick) + 50);
  Shot("release-outside-then-drag");

  Begin("insert text");
  // The timer is set before the click because the click opens a modal dialog and does not return
  // until it is closed. The callback then runs inside the dialog's own event loop, fills it in and
  // presses OK.
  QTimer::singleShot(200, [this] {
    auto* dialog = dynamic_cast<TfrmInsertText*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->edtText->setText(QStringLiteral("Glint"));
    Shot("insert-text-dialog", dialog);
    Click(dialog->btnOK);
  });
  Click(w_.btnText);
  Pump(100);
  const TRect text = Bounds();
  // Ranges and not exact bounds, because the outline of the letters depends on the font in use.
  Check(text.Left >= 10 && text.Top >= 30 && text.Left < 30 && text.Right > 60,
        "the text's letters lie right of and below (10, 30)");
  Pump(int(tick) + 50);
  Shot("insert-text");

  Begin("extract data");
  Drag({24, 51}, {124, 101});  // the rectangle (24, 51, 124, 101)
  // The callback records its finding here and the check follows once the dialog has closed: an
  // exception thrown inside the callback would have to pass through Qt's event loop, which does
  // not support that.
  bool listed = false;
  QTimer::singleShot(200, [this, &listed] {
    auto* dialog = dynamic_cast<TfrmExtractData*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    const TPoint o{w_.Image1->Left(), w_.Image1->Top()};
    // The dialog lists surface coordinates, so the picture's position is added: with the picture
    // at (100, 20) the entry reads L: 124, T: 71, R: 224, B: 121). The lone closing parenthesis is
    // part of the dialog's format.
    const QString expected = QStringLiteral("L: %1, T: %2, R: %3, B: %4)")
                                 .arg(24 + o.X)
                                 .arg(51 + o.Y)
                                 .arg(124 + o.X)
                                 .arg(101 + o.Y);
    listed = dialog->ListBoxRegion->count() == 1 &&
             dialog->ListBoxRegion->item(0)->text() == expected &&
             dialog->ListBoxPath->item(0)->text().startsWith(QStringLiteral("MoveTo ")) &&
             dialog->lblRectCount->text() == QStringLiteral("1");
    // The mismatch is printed here while the dialog is still open, because the check made later
    // can only say that the listing was wrong.
    if (!listed && dialog->ListBoxRegion->count() > 0)
      std::fprintf(stderr, "tour: expected %s, listed %s (%d entries)\n",
                   expected.toLocal8Bit().constData(),
                   dialog->ListBoxRegion->item(0)->text().toLocal8Bit().constData(),
                   dialog->ListBoxRegion->count());
    dialog->ListBoxRegion->setCurrentRow(0);
    Pump(50);
    Shot("extract-data");
    Shot("extract-data-dialog", dialog);
    Click(dialog->btnOK);
  });
  Click(w_.btnExtractData);
  Pump(50);
  Check(listed, "the dialog lists the rectangle and its outline points");

  Begin("pattern and direction");
  Choose(w_.cbLinePattern, 4);
  Check(w_.SelectionManager1->LinesPattern() == TLinesPattern::Dash_8px,
        "the pattern follows the list");
  Choose(w_.cbDirection, 1);
  Check(w_.SelectionManager1->Direction() == dReverse, "the direction follows the list");
  Pump(int(tick) + 50);
  Shot("pattern-direction");
  // The later steps run with pattern 3 and direction 0.
  Choose(w_.cbLinePattern, 3);
  Choose(w_.cbDirection, 0);

  SelectionTools(tick);
}

std::vector<TRect> Tour::Polygon(const std::vector<TPoint>& points) {
  gdi::UniqueRgn region(gdi::CreatePolygonRgn(points.data(), int(points.size()), gdi::WINDING));
  // The selection tools are expected to keep within the drawing bounds, so the polygon is clipped
  // to them before its rectangles are compared with the selection's.
  gdi::CombineRgn(region.get(), region.get(), w_.SelectionControl1->DrawingBounds().Region(),
                  gdi::RGN_AND);
  TRegion data;
  ExtractRegionData(region.get(), data);
  return data.Rects;
}

void Tour::SelectionTools(std::uint32_t tick) {
  Begin("magic wand");
  Choose(w_.cbToolShape, TfrmShowcase::kMagicWandTool);
  Check(w_.seTolerance->isVisible() && w_.chkContiguous->isVisible() &&
            !w_.seRoundCorner->isVisible(),
        "the wand's tolerance and contiguity take the corner rounding's place");
  const TPoint seed{60, 175};
  const TColor seedColour = PictureAt(seed);
  Press(seed);
  Release(seed);
  const int tolerance = w_.seTolerance->value();
  // An empty selection fails at once. Otherwise each third pixel in both directions is sampled,
  // and for those selected the three channels are compared one by one with the clicked pixel: with
  // a tolerance of 32, a channel of 100 accepts 68 to 132.
  bool near = !Selection().empty();
  gdi::HRGN wand = w_.SelectionManager1->GetRegion();
  for (std::int32_t y = 0; y < w_.Image1->Picture().Height(); y += 3)
    for (std::int32_t x = 0; x < w_.Image1->Picture().Width(); x += 3) {
      if (!gdi::PtInRegion(wand, x, y)) continue;
      const TColor c = PictureAt({x, y});
      for (const int shift : {0, 8, 16})
        near = near &&
               std::abs(int((c >> shift) & 0xFF) - int((seedColour >> shift) & 0xFF)) <= tolerance;
    }
  Check(near && gdi::PtInRegion(wand, seed.X, seed.Y),
        "the wand selects the clicked pixel and only colours within the tolerance");
  Check(!w_.SelectionManager1->Dragging, "a click inside the selection is a wand click, no drag");
  Pump(int(tick) * 2 + 50);
  Shot("magic-wand");

  Begin("lasso");
  Choose(w_.cbToolShape, TfrmShowcase::kLassoTool);
  const std::vector<TPoint> loop{{40, 60},   {90, 40},   {150, 70}, {200, 50},
                                 {230, 120}, {160, 170}, {80, 150}, {60, 110}};
  Press(loop[0]);
  for (std::size_t i = 1; i < loop.size(); ++i)
    MoveHeld(loop[i]);
  // The first side runs from (40, 60) to (90, 40), so its middle is (65, 50). Three neighbouring
  // pixels are tried, since the line may happen to match the picture's colour at one of them.
  Check(ScreenAt({65, 50}) != PictureAt({65, 50}) || ScreenAt({64, 50}) != PictureAt({64, 50}) ||
            ScreenAt({66, 50}) != PictureAt({66, 50}),
        "the lasso's line is drawn while the button is held");
  Shot("lasso-band");
  // The path need not return to its start: the polygon is closed from the last point back to the
  // first.
  Release(loop.back());
  Check(Selection() == Polygon(loop), "the lasso selects the polygon of the pointer's path");
  Pump(int(tick) + 50);
  Shot("lasso");

  Begin("polygon lasso");
  Choose(w_.cbToolShape, TfrmShowcase::kPolygonLassoTool);
  const std::vector<TPoint> corners{{120, 30}, {270, 60}, {250, 180}, {140, 150}, {100, 90}};
  for (const TPoint& c : corners) {
    // A move without a button goes before each click, as a real pointer would first travel to the
    // corner.
    Mouse(QEvent::MouseMove, ToWidget(c), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    Press(c);
    Release(c);
  }
  Mouse(QEvent::MouseMove, ToWidget({110, 40}), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Pump(20);
  Check(w_.SelectionCreator1->Creating(), "the polygon stays open between clicks");
  Shot("polygon-lasso-band");
  // In Qt the second press of a double click arrives as a double click event, so no further press
  // is sent. It falls on the last corner again, and the polygon expected below has just the five
  // corners.
  Mouse(QEvent::MouseButtonDblClick, ToWidget(corners.back()), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
  Release(corners.back());
  Check(!w_.SelectionCreator1->Creating() && Selection() == Polygon(corners),
        "a double click closes the polygon and selects it");
  Pump(int(tick) + 50);
  Shot("polygon-lasso");

  Begin("grow");
  gdi::UniqueRgn before = SelectionCopy();
  // The entry is picked by its position, so adding or moving entries above it changes what this
  // step runs.
  w_.btnModify->menu()->actions().at(1)->trigger();  // "Grow by 4 pixels"
  Pump(20);
  // The expected result is built from the copy with the same growing routine and clipped to the
  // drawing bounds, so the check covers the way from the menu to the selection, not the routine's
  // own arithmetic.
  gdi::UniqueRgn grown(GrowRegion(before.get(), 4));
  gdi::CombineRgn(grown.get(), grown.get(), w_.SelectionControl1->DrawingBounds().Region(),
                  gdi::RGN_AND);
  Check(gdi::EqualRgn(grown.get(), w_.SelectionManager1->GetRegion()),
        "the selection grows by four pixels every way");
  Pump(int(tick) + 50);
  Shot("grow");
  EdgeTools(tick);
  Choose(w_.cbToolShape, 0);
  SoftSelections(tick);
}

void Tour::EdgeTools(std::uint32_t tick) {
  Begin("magnetic lasso");
  Choose(w_.cbToolShape, TfrmShowcase::kMagneticLassoTool);
  // With nothing selected no dashes crawl between the two grabs, so the pixels that differ belong
  // to the figure.
  w_.SelectionManager1->LoadRegion(nullptr, {});
  const QImage plain = Surface()->grab().toImage();
  // Around the cup: an anchor on each side of its rim, the pointer moving between them.
  const std::vector<TPoint> rim{{87, 55}, {148, 10}, {206, 45}, {148, 101}};
  const auto hover = [&](TPoint at) {
    Mouse(QEvent::MouseMove, ToWidget(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    Pump(10);
  };
  for (std::size_t i = 0; i < rim.size(); ++i) {
    // The pointer passes the middle of each side on its way to the next anchor: between (87, 55)
    // and (148, 10) that is (117, 32).
    if (i > 0) hover({(rim[i - 1].X + rim[i].X) / 2, (rim[i - 1].Y + rim[i].Y) / 2});
    hover(rim[i]);
    Press(rim[i]);
    Release(rim[i]);
  }
  hover({110, 95});
  const QImage drawn = Surface()->grab().toImage();
  int marked = 0;
  // The smaller width and height bound the loops, so neither image is read outside its area.
  for (int y = 0; y < std::min(plain.height(), drawn.height()); ++y)
    for (int x = 0; x < std::min(plain.width(), drawn.width()); ++x)
      marked += plain.pixel(x, y) != drawn.pixel(x, y);
  Check(marked > 200 && Selection().empty(),
        "the figure is drawn over the picture, nothing selected until it closes");
  Shot("magnetic-lasso-figure");
  hover(rim[0]);
  Press(rim[0]);
  Release(rim[0]);
  const TPoint middle{148, 55};
  Check(gdi::PtInRegion(w_.SelectionManager1->GetRegion(), middle.X, middle.Y),
        "a click on the first anchor closes the figure around the cup");
  // Straight sides through the same four anchors serve as the measure: a figure that ignored the
  // picture would score about as they do, and the check asks for more than twice their mean edge
  // strength.
  gdi::UniqueRgn straight(gdi::CreatePolygonRgn(rim.data(), int(rim.size()), gdi::WINDING));
  const double alongFigure = EdgeAlong(w_.SelectionManager1->GetRegion());
  const double alongStraight = EdgeAlong(straight.get());
  Check(alongFigure > 2 * alongStraight,
        "the figure's sides follow the cup's edges (the picture changes more than twice as much "
        "across them as across straight sides through the same anchors)");
  Pump(int(tick) + 50);
  Shot("magnetic-lasso");

  Begin("refine edge");
  // Copied before the menu entry changes the selection, because both the band and the values
  // expected outside it come from the old outline.
  gdi::UniqueRgn before = SelectionCopy();
  Trigger(QStringLiteral("Refine Edge 4"));
  const TCoverage* refined = w_.SelectionManager1->GetCoverage();
  // A null coverage throws here, so the loop below can use the pointer without another test.
  Check(refined != nullptr && PartlySelected() > 50, "the refined edge is soft");
  // Refining may change pixels inside this band. Outside it each pixel must still be exactly 255
  // or 0, as the old region had it.
  gdi::UniqueRgn band(BorderRegion(before.get(), 4));
  bool kept = true;
  for (std::int32_t y = 0; y < w_.Image1->Picture().Height(); ++y)
    for (std::int32_t x = 0; x < w_.Image1->Picture().Width(); ++x)
      if (!gdi::PtInRegion(band.get(), x, y))
        kept = kept && refined->At(x, y) == (gdi::PtInRegion(before.get(), x, y) ? 255 : 0);
  Check(kept, "pixels farther than 4 from the outline keep their values");
  w_.actQuickMask->setChecked(true);
  Pump(20);
  Shot("refine-edge-quick-mask");
  w_.actQuickMask->setChecked(false);
  Pump(int(tick) + 50);
  Shot("refine-edge");

  Begin("quick selection");
  gdi::UniqueRgn figure = SelectionCopy();  // the cup's top as the magnetic lasso traced it
  Choose(w_.cbToolShape, TfrmShowcase::kQuickSelectTool);
  w_.seBrushSize->setValue(24);
  // One stroke to and fro over the cup's top, the brush drawn under the pointer as it goes.
  const std::vector<TPoint> stroke{{112, 60}, {150, 40}, {194, 55}, {150, 80}};
  Mouse(QEvent::MouseMove, ToWidget(stroke[0]), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Press(stroke[0]);
  // Each leg is walked in four steps, ending on its end point: from (112, 60) to (150, 40) the
  // pointer goes through (121, 55), (131, 50) and (140, 45).
  for (std::size_t i = 1; i < stroke.size(); ++i)
    for (int k = 1; k <= 4; ++k)
      MoveHeld({stroke[i - 1].X + (stroke[i].X - stroke[i - 1].X) * k / 4,
                stroke[i - 1].Y + (stroke[i].Y - stroke[i - 1].Y) * k / 4});
  Pump(int(tick) + 50);  // the dashes come at the next tick
  Shot("quick-selection-stroke");
  Release(stroke.back());
  HRGN found = w_.SelectionManager1->GetRegion();
  Check(found != nullptr && std::all_of(stroke.begin(), stroke.end(),
                                        [&](TPoint p) { return gdi::PtInRegion(found, p.X, p.Y); }),
        "the pixels under the stroke are selected");
  // The shared area is measured against the combined area, so pixels missed and pixels in excess
  // both lower the share. With 10000 pixels in either region, 8800 in both would pass and 8000
  // would fail.
  gdi::UniqueRgn both(gdi::CreateRectRgn(0, 0, 0, 0)), either(gdi::CreateRectRgn(0, 0, 0, 0));
  gdi::CombineRgn(both.get(), found, figure.get(), gdi::RGN_AND);
  gdi::CombineRgn(either.get(), found, figure.get(), gdi::RGN_OR);
  Check(AreaOf(both.get()) > 0.85 * double(AreaOf(either.get())),
        "the stroke grows to the cup's edges: what the magnetic lasso traced, and little more");
  Pump(int(tick) + 50);
  Shot("quick-selection");

  Begin("quick selection, background");
  // The spoon's highlights share the porcelain's white: a stroke with Ctrl marks it background.
  const auto onSpoon = [&] {
    // Counts the selected pixels within a fixed rectangle around the spoon. It reads the current
    // selection at each call, so the same count serves before and after the stroke.
    gdi::UniqueRgn spoon(gdi::CreateRectRgn(168, 128, 196, 162));
    gdi::CombineRgn(spoon.get(), spoon.get(), w_.SelectionManager1->GetRegion(), gdi::RGN_AND);
    return AreaOf(spoon.get());
  };
  Check(onSpoon() > 20, "the spoon's highlights are selected with the cup");
  Drag({172, 134}, {190, 156}, Qt::ControlModifier);
  // Not one pixel may be left in the rectangle, and a point of the first stroke must still be
  // selected, so clearing the whole selection would not pass.
  Check(onSpoon() == 0 &&
            gdi::PtInRegion(w_.SelectionManager1->GetRegion(), stroke[1].X, stroke[1].Y),
        "a stroke with Ctrl takes the spoon out and keeps the cup");
  Pump(int(tick) + 50);
  Shot("quick-selection-background");
}

void Tour::SoftSelections(std::uint32_t tick) {
  Begin("antialiased ellipse");
  Click(w_.chkAntialias);
  Check(w_.SelectionCreator1->Antialias, "the check box turns antialiasing on");
  Choose(w_.cbToolShape, 1);
  w_.SelectionManager1->LoadRegion(nullptr, {});  // a press in a selection would move it
  Drag({150, 100}, {220, 150});                   // from the centre
  Check(PartlySelected() > 100, "the ellipse's edge pixels are selected in part");
  const QImage cut = w_.SelectedCutOut();
  int soft = 0;
  // The cut-out carries the coverage as alpha, so an edge pixel selected in part has a value
  // strictly between 0 and 255.
  for (int y = 0; y < cut.height(); ++y)
    for (int x = 0; x < cut.width(); ++x)
      soft += qAlpha(cut.pixel(x, y)) != 0 && qAlpha(cut.pixel(x, y)) != 255;
  Check(soft > 100, "the cut-out's edge is translucent");
  Pump(int(tick) + 50);
  Shot("antialiased-ellipse");
  Save("antialiased-ellipse-cut-out", cut);

  Begin("feather and quick mask");
  // The count before feathering is the measure, so the check does not depend on the absolute size
  // of the soft edge.
  const int before = PartlySelected();
  w_.btnModify->menu()->actions().at(6)->trigger();  // "Feather 8"
  Check(PartlySelected() > 2 * before, "feathering widens the soft edge");
  // The ellipse reaches 70 across and 50 down from (150, 100). The inner point is off by 35 and
  // 25, and 0.25 + 0.25 = 0.5 is well below 1, so it lies clear of the feathered edge.
  const TPoint outside{20, 20}, inside{185, 125};
  const TColor plainOutside = PictureAt(outside), plainInside = PictureAt(inside);
  w_.actQuickMask->setChecked(true);
  Pump(20);
  // The low byte of a colour is its red part, which the veil must raise outside while the inner
  // pixel stays exactly as it was.
  Check(w_.QuickMask() && PictureAt(inside) == plainInside &&
            (PictureAt(outside) & 0xFF) > (plainOutside & 0xFF),
        "the quick mask veils what is not selected in red and leaves the selection");
  Shot("feathered-quick-mask");
  w_.actQuickMask->setChecked(false);
  Pump(20);
  Check(!w_.QuickMask() && PictureAt(outside) == plainOutside, "the picture comes back");

  Begin("dashes on a feathered selection");
  Pump(int(tick) * 2 + 50);
  const TPath path = w_.SelectionManager1->GetTPath(wtNormal_WK_TL);
  int dashes = 0;
  for (const TPoint& p : path.Points) {
    // The path is in surface coordinates and ScreenAt expects picture coordinates, so the
    // picture's position is taken off here and added again there.
    const TColor c = ScreenAt(SubtractPoints(p, {w_.Image1->Left(), w_.Image1->Top()}));
    dashes += c == clBlack || c == clWhite;
  }
  // More than half of the points must be pure black or white: of 300 points, at least 151.
  Check(!path.Points.empty() && dashes * 2 > int(path.Points.size()),
        "the dashes crawl along the half-selected edge");
  Shot("feathered-dashes");
  // A second click turns antialiasing off again, because the next steps compare areas and bounds
  // to the pixel.
  Click(w_.chkAntialias);
  Choose(w_.cbToolShape, 0);
  Reshaping(tick);
}

void Tour::Reshaping(std::uint32_t tick) {
  Begin("flip");
  w_.SelectionManager1->LoadRegion(nullptr, {});
  Drag({40, 40}, {60, 120});  // an L: a bar down and a bar along the bottom
  HoldKey(Qt::Key_Shift, Qt::ShiftModifier, true);
  Drag({40, 100}, {140, 120}, Qt::ShiftModifier);
  HoldKey(Qt::Key_Shift, Qt::NoModifier, false);
  Check(Bounds() == TRect{40, 40, 140, 120}, "an L from (40, 40) to (140, 120)");
  // The bars measure 20 x 80 and 100 x 20 and share a 20 x 20 corner, so the area is 1600 + 2000 -
  // 400 = 3200. A flip and a quarter turn must keep it.
  const std::int64_t area = Area();
  Trigger(QStringLiteral("Flip Horizontal"));
  const HRGN flipped = w_.SelectionManager1->GetRegion();
  // Mirrored about x = 90, the bar from 40 to 60 moves to 120 to 140. The bounds stay the same, so
  // it takes the two points to tell the sides apart.
  Check(gdi::PtInRegion(flipped, 125, 50) && !gdi::PtInRegion(flipped, 45, 50) &&
            Bounds() == TRect{40, 40, 140, 120} && Area() == area,
        "the bar down is now on the right, pixel for pixel");
  Pump(int(tick) + 50);
  Shot("flip-horizontal");

  Begin("rotate");
  Trigger(QString::fromUtf8("Rotate 90\u00B0 Clockwise"));
  Check(Bounds() == TRect{50, 30, 130, 130} && Area() == area,
        "a quarter turn about the middle (90, 80): 80 wide, 100 high");
  Pump(int(tick) + 50);
  Shot("rotate-90");

  Begin("transform: scale with a handle");
  Trigger(QStringLiteral("Transform Selection"));
  Check(w_.Transforming(), "the frame is up");
  // The drag adds 40 to the width and 20 to the height: 80 becomes 120 and 100 becomes 120.
  Drag({130, 130}, {170, 150});  // the bottom right handle; the top left one stays
  Check(w_.Transforming() && Bounds() == TRect{50, 30, 170, 150},
        "the selection follows the handle: 1.5 times as wide, 1.2 times as high");
  Pump(int(tick) + 50);
  Shot("transform-handles");
  Key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  Pump(20);
  Check(!w_.Transforming() && Bounds() == TRect{50, 30, 170, 150}, "Enter applies it");
  Check(w_.CanUndoSelection(), "one step of the history");
  Shot("transform-scaled");

  Begin("transform: turn");
  // The drag sends several moves, yet the result is compared with one turn of this copy, so
  // rounding that built up from move to move would fail the check.
  const gdi::UniqueRgn unturned = SelectionCopy();
  Trigger(QStringLiteral("Transform Selection"));
  HoldKey(Qt::Key_Shift, Qt::ShiftModifier, true);
  Drag({200, 90}, {200, 130}, Qt::ShiftModifier);  // outside, right of the middle (110, 90)
  HoldKey(Qt::Key_Shift, Qt::NoModifier, false);
  QTransform turn;  // 24 degrees dragged, Shift's steps of 15 make it 30
  // Qt applies the last call to a point first: the middle goes to the origin, the turn is made
  // there, and the first translation brings it back.
  turn.translate(110, 90);
  turn.rotate(30);
  turn.translate(-110, -90);
  gdi::UniqueRgn expected(TransformRegionByMap(unturned.get(), qt::AffineMapOf(turn)));
  Check(gdi::EqualRgn(expected.get(), w_.SelectionManager1->GetRegion()),
        "turned by 30 degrees about the middle, pixel for pixel");
  Pump(int(tick) + 50);
  Shot("transform-turn");
  Key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  Pump(20);

  Begin("transform: cancel");
  // Both the drag and Esc are compared with this list: the drag must make the selection differ, so
  // that its return proves something.
  const std::vector<TRect> kept = Selection();
  Trigger(QStringLiteral("Transform Selection"));
  Drag({110, 90}, {150, 100});  // inside: a move
  Check(Selection() != kept, "the selection moved with the pointer");
  Key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  Pump(20);
  Check(!w_.Transforming() && Selection() == kept, "Esc gives the selection back as it was");
  Pump(int(tick) + 50);
  Shot("transform-cancelled");
}

}  // namespace

// Creates the directory with any missing parents, runs the tour and returns 0, or 1 after printing
// the failed step. Shots saved before a failure stay on disk. Other exceptions pass through to the
// caller.
int RunTour(TfrmShowcase& window, const QString& dir) {
  QDir().mkpath(dir);
  Tour tour(window, dir);
  try {
    tour.Run();
  } catch (const TourFailure& e) {
    std::fprintf(stderr, "tour failed at %s\n", e.what());
    return 1;
  }
  std::printf("tour: every step passed; screenshots in %s\n", dir.toLocal8Bit().constData());
  return 0;
}

}  // namespace glintrail::demo
