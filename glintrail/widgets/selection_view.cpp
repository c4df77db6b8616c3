// The selection view: the components wired once, in the right order, behind a Qt widget.
#include "glintrail/widgets/selection_view.h"

#include <climits>
#include <cmath>

#include <QByteArray>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <deque>
#include <utility>
#include <vector>

#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {
namespace {

// The backend a view installed for the process, shared by the views made while it lives.
std::shared_ptr<QtBackend> SharedBackend() {
  // A weak pointer, so that the views alone keep the backend alive: it goes with the last of them,
  // and the next view made installs a new one.
  static std::weak_ptr<QtBackend> installed;
  if (auto backend = installed.lock()) return backend;
  if (QtBackend::Current() != nullptr) return nullptr;  // the host's own
  // The deleter takes the backend out only if it is still the current one; a backend the host has
  // installed since stays in place.
  std::shared_ptr<QtBackend> backend(new QtBackend, [](QtBackend* b) {
    if (QtBackend::Current() == b) vcl::SetBackend(nullptr);
    delete b;
  });
  vcl::SetBackend(backend.get());
  installed = backend;
  return backend;
}

}  // namespace

namespace detail {

QRegion ToQRegion(HRGN region) {
  std::vector<QRect> rects;
  // A region's box ends one past its last pixel, while a QRect built from two points includes
  // both: a box from 0 to 10 becomes a rectangle from 0 to 9.
  for (const pixman_box32_t& b : gdi::RegionBoxes(region))
    rects.emplace_back(QPoint(b.x1, b.y1), QPoint(b.x2 - 1, b.y2 - 1));
  QRegion out;
  out.setRects(rects.data(), int(rects.size()));
  return out;
}

// Regions end before INT_MAX: a rectangle reaching it keeps what a region can hold.
gdi::UniqueRgn FromQRegion(const QRegion& region) {
  // The way back from a QRect's last pixel to the end of a box: 9 becomes 10. Adding one to
  // INT_MAX would overflow.
  const auto end = [](int last) { return last < INT_MAX ? last + 1 : INT_MAX; };
  std::vector<TRect> rects;
  for (const QRect& r : region)
    rects.push_back({r.left(), r.top(), end(r.right()), end(r.bottom())});
  const std::vector<std::byte> data = gdi::PackRegionData(rects);
  return gdi::UniqueRgn(gdi::ExtCreateRegion(nullptr, std::uint32_t(data.size()),
                                             reinterpret_cast<const gdi::RGNDATA*>(data.data())));
}

}  // namespace detail

using detail::FromQRegion;
using detail::ToQRegion;

SelectionView::SelectionView(QWidget* parent) : QWidget(parent), parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.backend = SharedBackend();
  // The order the components need: the control's window, the picture in it, the three
  // components linked, the bounds sized once the manager is attached, then the engine on.
  p.form = std::make_unique<vcl::TComponent>(nullptr);
  // The components are made with the form as their owner; the destructor releases them by
  // resetting the form, so none is deleted by itself.
  p.box = new vcl::TScrollBox(p.form.get());
  p.picture = new detail::ScaledPicture(p.form.get());
  p.picture->SetParent(p.box);
  p.manager = new TSelectionManager(p.form.get());
  p.creator = new TSelectionCreator(p.form.get());
  p.control = new TSelectionControl(p.form.get());
  // The view hands the creator's shapes to the manager itself, with the way they combine.
  p.control->SetSelectionCreator(p.creator);
  p.control->SetSelectionManager(p.manager);
  p.control->SetWinControl(p.box);
  p.creator->SetEnabled(true);
  p.manager->SetEnabled(true);
  p.control->SetRunEngine(true);
  p.manager->DrawOnChange = true;  // no blink: the outline is back in the same frame
  // Changes the manager reports arrive here and are passed on as one step, under the name set for
  // the operation or a general one. While showing or previewing is set they are passed over: quick
  // selection's previews load a result many times before the stroke ends.
  p.manager->OnSelectionChange = [this](vcl::TObject*, HRGN) {
    if (parts_->showing || parts_->previewing) return;
    Changed(parts_->changeName.isEmpty() ? tr("Selection Change") : parts_->changeName);
  };
  p.creator->OnSelectionChange = [this](vcl::TObject*, HRGN piece) {
    // Indexed by the creator's shape type, so the order must match that enum. QT_TR_NOOP marks the
    // texts for translation; tr() looks them up when the shape is finished.
    static const char* const kNames[] = {QT_TR_NOOP("Rectangle Select"),
                                         QT_TR_NOOP("Ellipse Select"),
                                         QT_TR_NOOP("Square Select"),
                                         QT_TR_NOOP("Circle Select"),
                                         QT_TR_NOOP("Rounded Rectangle Select"),
                                         QT_TR_NOOP("Rounded Square Select"),
                                         QT_TR_NOOP("Lasso"),
                                         QT_TR_NOOP("Polygon Lasso")};
    Parts& q = *parts_;
    const Qt::KeyboardModifiers keys = q.pressKeys;  // a key pressed since changes nothing here
    q.Named(tr(kNames[std::min<int>(q.creator->SelectionShapeType, 7)]), [&] {
      // A piece with soft edges is loaded as coverage; the region alone would lose its partly
      // covered pixels.
      if (const TCoverage* soft = q.creator->SoftPiece())
        q.manager->LoadCoverage(*soft, q.ModeFor(keys));
      else
        q.manager->LoadRegionWith(piece, q.ModeFor(keys));
    });
  };
  p.creator->DragRule = [this](TSelectionShapeType shape, TPoint& start, TPoint& end) {
    return parts_->ShapeDrag(shape, start, end);
  };
  // A press on the selection may begin a move. The region is copied now, because the release
  // handler in eventFilter can tell whether it moved only by comparing it with the region of this
  // moment.
  p.manager->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                  std::int32_t) {
    parts_->manager->MouseTracking = true;
    HRGN copy = nullptr;
    CopyRegion(copy, parts_->manager->GetRegion());
    parts_->atPress.reset(copy);
  };
  p.view = new ScrollBoxView(*p.box, this);
  p.view->Surface().installEventFilter(this);
  // The surface's positions are the view's; work coordinates are the picture's.
  p.lasso = std::make_unique<MagneticLasso>(
      p.view->Surface(),
      MagneticLasso::Mapping{[this](QPointF at) { return SurfaceToPicture(at); },
                             [this](QPointF at) { return PictureToSurface(at); }},
      [this](const std::vector<TPoint>& points, Qt::KeyboardModifiers keys) {
        parts_->MagneticClosed(points, keys);
      });
  p.brush = std::make_unique<QuickSelectBrush>(
      p.view->Surface(),
      QuickSelectBrush::Mapping{[this](QPointF at) { return SurfaceToPicture(at); },
                                [this](QPointF at) { return PictureToSurface(at); }},
      [this](Qt::KeyboardModifiers keys) { return parts_->QuickBegin(keys); },
      [this](const TQuickSelect& quick, bool done) {
        Parts& q = *parts_;
        q.QuickFound(quick);
        if (!done) return;
        q.quickStroke = true;  // the stroke's own change: the quick selection goes on
        Changed(tr("Quick Selection"));
        q.quickStroke = false;
      });
  // Moves must arrive with no button held too: the lasso's live path, the brush's circle and
  // pointerMoved all follow them.
  p.view->Surface().setMouseTracking(true);
  // The view takes the focus by a click or the host's setFocus(); the keys reach the surface,
  // whose events this view filters.
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(&p.view->Surface());
  setAccessibleName(tr("Picture selection"));
  setAccessibleDescription(
      tr("A picture with a selection: drag to select (Shift adds, Ctrl cuts out, both "
         "intersect), drag inside to move, arrow keys nudge the selection"));
  // The scroll bars move with the wheel, a drag of theirs or setScroll: each a new position.
  for (QScrollBar* bar : {p.view->horizontalScrollBar(), p.view->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      // The bar's own value is not used: the position is read from the box and compared with the
      // last one reported, so a bar that changes without moving the picture sends no signal.
      const QPoint now = scroll();
      ShowOverlays();
      if (now != parts_->lastScroll) emit scrollChanged(parts_->lastScroll = now);
    });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(p.view);
}

// The view pointer is cleared first, which is what eventFilter tests before it touches the
// surface. The lasso and the brush are still there when the surface goes: they hold it and their
// overlays by QPointer, which turns null as the surface deletes its children, so nothing is
// deleted twice.
SelectionView::~SelectionView() {
  // The widget that shows the scroll box goes before the box and the components, and its
  // events (the leave its destruction sends) no longer reach this view.
  ScrollBoxView* view = std::exchange(parts_->view, nullptr);
  view->Surface().removeEventFilter(this);
  delete view;
  parts_->form.reset();
}

// Sees the surface's events before the surface does, and returning true keeps them from it. The
// order matters: Ctrl with the wheel and the pointer reports come first, so they work under every
// tool; then the transform's frame, the magnetic lasso and the brush may take the event; what they
// leave goes to the shape keys, the wand and the keyboard. The rest reaches the surface, where the
// creator and the manager work.
bool SelectionView::eventFilter(QObject* watched, QEvent* event) {
  Parts& p = *parts_;
  SurfaceView* surface = p.view != nullptr ? &p.view->Surface() : nullptr;
  if (surface == nullptr || watched != surface) return QWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Each wheel event counts as one zoom step, whatever its angle. A sideways turn has no
    // vertical angle and is passed on.
    if ((wheel->modifiers() & Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
      // One step about the pointer: the picture position under it stays under it.
      ZoomAbout(surface->mapTo(this, wheel->position()),
                p.zoom + (wheel->angleDelta().y() > 0 ? 1 : -1));
      return true;
    }
  }
  if (type == QEvent::MouseMove) {
    // Wheel and mouse positions are the surface's own, while mapToPicture expects this widget's,
    // hence the mapTo.
    const QPoint at =
        mapToPicture(surface->mapTo(this, static_cast<QMouseEvent*>(event)->position()));
    PointerAt(at, QRect(QPoint(0, 0), p.image.size()).contains(at));
  }
  // Leaving the surface ends the pointer's stay on the picture even when no last move outside it
  // was seen.
  if (type == QEvent::Leave) PointerAt({}, false);
  if (p.transforming && TransformEvent(event)) return true;  // the frame takes the pointer
  if (p.magnetic && p.lasso->Event(event)) return true;
  if (p.quickSelect && p.brush->Event(event)) return true;
  // Qt sends a double click in place of the second press, so a quick second click has to count as
  // a press too.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  // While a shape is being made, further presses leave the keys alone: a shape of several clicks
  // combines by the keys of its first.
  if (press && !p.creator->Creating()) {  // a new shape: its keys say how it combines
    const Qt::KeyboardModifiers keys = static_cast<QMouseEvent*>(event)->modifiers();
    p.pressKeys = keys;
    p.constrain = false;  // a Shift held at the press adds; pressed again, it constrains
    p.fromCentre = keys & Qt::AltModifier;
  }
  // A held key repeats, and each repeat looks like another release and press; DragKey is given
  // just the real ones.
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
      !static_cast<QKeyEvent*>(event)->isAutoRepeat())
    DragKey(static_cast<QKeyEvent*>(event)->key(), type == QEvent::KeyPress);
  if (p.wand && (press || type == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (press && mouse->button() == Qt::LeftButton)
      WandClick(mapToPicture(surface->mapTo(this, mouse->position())), mouse->modifiers());
    return true;  // neither a shape nor a move starts under the wand
  }
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl: with Shift held as well, the key is left for others.
    if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
      setOutlineVisible(!p.outlineVisible);
      return true;
    }
    const int step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
    int dx = 0, dy = 0;
    switch (key->key()) {
      case Qt::Key_Left:
        dx = -step;
        break;
      case Qt::Key_Right:
        dx = step;
        break;
      case Qt::Key_Up:
        dy = -step;
        break;
      case Qt::Key_Down:
        dy = step;
        break;
      default:
        break;
    }
    if (dx != 0 || dy != 0) {
      // With nothing selected there is nothing to move and no change to report, yet the arrow key
      // is still taken below.
      if (p.manager->GetRegion() != nullptr &&
          !p.manager->GetTPath(wtNormal_WK_TL).Points.empty()) {
        p.manager->ShiftSelection(dx, dy);
        Changed(tr("Nudge Selection"));
      }
      return true;
    }
  }
  // Every release ends a drag to move the selection; once the release has been handled, a
  // selection that moved reports the change.
  if (type == QEvent::MouseButtonRelease && p.atPress) {
    // This filter runs before the surface handles the release, so the check is queued to run after
    // it. With the view as its context, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          Parts& q = *parts_;
          // Two releases may each have queued this call; the first one clears atPress, and the
          // second then does nothing.
          if (!q.atPress) return;
          q.manager->MouseTracking = false;
          // Comparing the regions means that a plain click, or a drag that ends where it began,
          // reports no change.
          const bool moved = !gdi::EqualRgn(q.atPress.get(), q.manager->GetRegion());
          q.atPress.reset();
          if (moved) Changed(tr("Move Selection"));
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

// Reports every move over the picture, but the leaving once: pointerLeft goes out when the last
// report was on the picture and this one is not.
void SelectionView::PointerAt(QPoint pixel, bool overPicture) {
  Parts& p = *parts_;
  if (overPicture) emit pointerMoved(pixel);
  if (std::exchange(p.pointerOnPicture, overPicture) && !overPicture) emit pointerLeft();
}

// Notes the picture position under the point, zooms, then scrolls by as much as that position has
// drifted. If it was at 100 and lands at 200, at a surface scale of 1, scrolling 100 further
// brings it back under the pointer. The position must be read before setZoom, which changes the
// mapping.
void SelectionView::ZoomAbout(QPointF at, int zoom) {
  const QPointF before = PicturePosition(at);
  setZoom(zoom);
  // The drift is in the widget's logical pixels and the scroll in the surface's own, hence the
  // factor.
  const QPointF drift = (mapFromPicture(before) - at) * parts_->view->Surface().SurfaceScale();
  setScroll(scroll() + drift.toPoint());
}

void SelectionView::zoomIn() {
  ZoomAbout(ViewCentre(), parts_->zoom + 1);
}

void SelectionView::zoomOut() {
  ZoomAbout(ViewCentre(), parts_->zoom - 1);
}

QPointF SelectionView::ViewCentre() const {
  const SurfaceView& surface = parts_->view->Surface();
  return surface.mapTo(this, QRectF(surface.rect()).center());
}

QPoint SelectionView::mapToPicture(QPointF widgetPosition) const {
  // The pixel under the position; zoomed in, this is the picture pixel under the surface pixel
  // the pointer takes (whole scales and a whole origin round the same way).
  const QPointF at = PicturePosition(widgetPosition);
  const auto pixel = [](double v) {
    // Rounding down keeps a point just left of the picture outside it: -0.5 gives -1, where a
    // plain cast would give column 0. The clamp comes before the cast, since converting a double
    // outside int's range is undefined.
    return int(std::clamp(std::floor(v), double(INT_MIN), double(INT_MAX)));
  };
  return {pixel(at.x()), pixel(at.y())};
}

// Goes from the picture to the surface's own pixels, then to logical ones, then to this widget.
// With 2 surface pixels per picture pixel, the origin at 10 and a scale of 1, picture position 5
// lands at 5 * 2 + 10 = 20. PicturePosition takes the same steps backwards, (20 - 10) / 2 = 5, so
// the two must be changed together.
QPointF SelectionView::mapFromPicture(QPointF picturePosition) const {
  const Parts& p = *parts_;
  const SurfaceView& surface = p.view->Surface();
  const double per = p.PerPicturePixel(), k = surface.SurfaceScale();
  const QPointF onSurface = picturePosition * per + p.Origin();
  return surface.mapTo(this, onSurface / k);
}

// This and PictureToSurface are the pair of mappings given to the magnetic lasso and the brush,
// whose events and overlays use the surface's coordinates.
QPointF SelectionView::SurfaceToPicture(QPointF surfacePosition) const {
  return PicturePosition(parts_->view->Surface().mapTo(this, surfacePosition));
}

QPointF SelectionView::PictureToSurface(QPointF picturePosition) const {
  return parts_->view->Surface().mapFrom(this, mapFromPicture(picturePosition));
}

QPointF SelectionView::PicturePosition(QPointF widgetPosition) const {
  const Parts& p = *parts_;
  const SurfaceView& surface = p.view->Surface();
  const QPointF at = surface.mapFrom(this, widgetPosition) * surface.SurfaceScale();
  const double per = p.PerPicturePixel();
  return (at - p.Origin()) / per;
}

// The result is widened outward to whole pixels, so a picture that ends part way through one is
// still covered.
QRect SelectionView::pictureRect() const {
  const QSize size = parts_->image.size();
  return QRectF(mapFromPicture({0, 0}), mapFromPicture(QPointF(size.width(), size.height())))
      .toAlignedRect();
}

QRect SelectionView::selectionBounds() const {
  TRect box{};
  // GetRgnBox returns 0 for an error and NULLREGION, which is 1, for an empty region; both give an
  // empty rectangle.
  if (gdi::GetRgnBox(parts_->manager->GetRegion(), &box) <= gdi::NULLREGION) return {};
  return QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1));
}

// The boxes of a region do not overlap, so their areas add up to the exact count. Each side is
// widened before multiplying: 50000 x 50000 would not fit in 32 bits.
qint64 SelectionView::selectedPixelCount() const {
  qint64 count = 0;
  for (const pixman_box32_t& b : gdi::RegionBoxes(parts_->manager->GetRegion()))
    count += qint64(b.x2 - b.x1) * qint64(b.y2 - b.y1);
  return count;
}

qreal SelectionView::selectedCoverage() const {
  // A fully covered pixel holds 255 and counts as one: two pixels of 255 and 102 make 1.4. Without
  // coverage every selected pixel counts in full.
  if (const TCoverage* c = parts_->manager->GetCoverage()) return qreal(c->Sum()) / 255;
  return qreal(selectedPixelCount());
}

void SelectionView::showEvent(QShowEvent* event) {
  parts_->Crawl(true);
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();  // a screen of another ratio
  QWidget::showEvent(event);
}

void SelectionView::resizeEvent(QResizeEvent* event) {
  // A change of the screen's ratio needs the picture made anew; otherwise a resize has just the
  // overlays to place again.
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();
  ShowOverlays();
  QWidget::resizeEvent(event);
}

void SelectionView::hideEvent(QHideEvent* event) {
  parts_->Crawl(false);  // a hidden view does not crawl
  QWidget::hideEvent(event);
}

// The flags are tested before the creator's shape, because setShape leaves the creator at
// ssRectangle while one of these three tools is chosen.
SelectionView::Shape SelectionView::shape() const {
  if (parts_->magnetic) return Shape::MagneticLasso;
  if (parts_->quickSelect) return Shape::QuickSelect;
  return parts_->wand ? Shape::MagicWand : Shape(parts_->creator->SelectionShapeType);
}

// At most one of the three flags is set, the one matching the shape. Work in progress ends before
// the creator takes the new type: a magnetic figure or an unfinished shape is dropped, while a
// brush stroke is completed.
void SelectionView::setShape(Shape shape) {
  Parts& p = *parts_;
  const Shape was = this->shape();
  p.wand = shape == Shape::MagicWand;
  p.magnetic = shape == Shape::MagneticLasso;
  p.quickSelect = shape == Shape::QuickSelect;
  if (!p.magnetic) p.lasso->Drop();
  if (!p.quickSelect) {
    // Dropping the brush finishes a stroke under way, and its result is combined by the session's
    // mode and base, so the session may be closed only afterwards.
    p.brush->Drop();
    p.quickSession.active = false;
  }
  if (p.creator->Creating()) p.creator->CancelCreation();
  // Neither the wand, the magnetic lasso nor quick selection lets the creator start.
  p.creator->SelectionShapeType =
      p.wand || p.magnetic || p.quickSelect
          ? ssRectangle
          : TSelectionShapeType(std::clamp(int(shape), 0, int(ssPolygonLasso)));
  if (this->shape() != was) emit shapeChanged(this->shape());
}

SelectionView::CombineMode SelectionView::combineMode() const {
  return parts_->combineMode;
}

void SelectionView::setCombineMode(CombineMode mode) {
  if (std::exchange(parts_->combineMode, mode) != mode) emit combineModeChanged(mode);
}

int SelectionView::pattern() const {
  return int(parts_->manager->LinesPattern());
}

void SelectionView::setPattern(int pattern) {
  // Clamped first, so 9 asks for pattern 4 and sends no signal if that is already the current one.
  pattern = std::clamp(pattern, 0, 4);
  if (pattern == this->pattern()) return;
  parts_->manager->SetLinesPattern(TLinesPattern(pattern));
  emit patternChanged(pattern);
}

bool SelectionView::reverse() const {
  return parts_->manager->Direction() == dReverse;
}

void SelectionView::setReverse(bool reverse) {
  if (reverse == this->reverse()) return;
  parts_->manager->SetDirection(reverse ? dReverse : dForward);
  emit reverseChanged(reverse);
}

int SelectionView::speed() const {
  return int(parts_->manager->Speed());
}

void SelectionView::setSpeed(int milliseconds) {
  milliseconds = std::max(0, milliseconds);
  if (milliseconds == speed()) return;
  parts_->manager->SetSpeed(std::uint32_t(milliseconds));
  emit speedChanged(speed());
}

int SelectionView::rounding() const {
  return parts_->creator->RoundValue();
}

void SelectionView::setRounding(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == rounding()) return;
  parts_->creator->SetRoundValue(std::uint8_t(percent));
  emit roundingChanged(percent);
}

int SelectionView::zoom() const {
  return parts_->zoom;
}

// An unchanged zoom still redraws the picture if the screen's scale has changed since it was
// shown, but zoomChanged is sent only for a new zoom.
void SelectionView::setZoom(int zoom) {
  zoom = std::clamp(zoom, -15, 15);
  if (zoom == parts_->zoom && parts_->shownScale == parts_->Scale()) return;
  const bool changed = std::exchange(parts_->zoom, zoom) != zoom;
  parts_->ShowPicture();
  ShowOverlays();
  if (changed) emit zoomChanged(zoom);
}

// Tries the zooms from the largest down and takes the first at which both sides fit. The smallest,
// -15, is taken even if the picture is still too big, so some zoom is always set.
void SelectionView::zoomToFit() {
  Parts& p = *parts_;
  const QSize room = p.view->viewport()->size();
  const double ratio = p.view->devicePixelRatioF();
  // Whole device pixels per picture pixel at zoom 0: a ratio of 1.5 gives 1, and 2 gives 2. The
  // small addition keeps a ratio stored as a hair under 2 from being rounded down to 1.
  const double n = std::max(1.0, std::floor(ratio + 1e-6));
  // A side of the picture on screen, in logical pixels, at zoom z.
  const auto shown = [&](int side, int z) {
    // Zoom z shows a pixel z + 1 times as large, and a negative one divides by 1 - z, rounding up.
    // At ratio 1 a side of 1000 takes 500 at zoom -1 and 334 at -2, so a room of 400 gets -2.
    return z >= 0 ? side * n * (z + 1) / ratio : std::ceil(double(side) / (1 - z)) * n / ratio;
  };
  for (int z = 15; z >= -15; --z) {
    if ((shown(p.image.width(), z) <= room.width() &&
         shown(p.image.height(), z) <= room.height()) ||
        z == -15) {
      setZoom(z);
      return setScroll({0, 0});
    }
  }
}

QPoint SelectionView::scroll() const {
  return {parts_->box->ScrollPos(vcl::SB_HORZ), parts_->box->ScrollPos(vcl::SB_VERT)};
}

// The box holds the position; the Qt scroll bars are brought into line with it afterwards, and the
// overlays are redrawn where the picture now lies.
void SelectionView::setScroll(QPoint position) {
  parts_->box->ScrollTo(vcl::SB_HORZ, position.x());
  parts_->box->ScrollTo(vcl::SB_VERT, position.y());
  parts_->view->SyncScrollBars();
  ShowOverlays();
}

QRegion SelectionView::selection() const {
  return ToQRegion(parts_->manager->GetRegion());
}

QPainterPath SelectionView::selectionPath() const {
  HRGN copy = nullptr;
  CopyRegion(copy, parts_->manager->GetRegion());
  gdi::UniqueRgn region(copy);
  const TPath outline = RegionToTPath(region.get(), false);
  QPainterPath path;
  // With the odd-even rule the outline of a hole leaves it empty, whichever way round it runs.
  path.setFillRule(Qt::OddEvenFill);
  for (std::size_t i = 0; i < outline.Points.size(); ++i) {
    const QPointF p(outline.Points[i].X, outline.Points[i].Y);
    // The close flag is combined with the point's type, so it is masked off to find the type and
    // tested by itself further down.
    if ((outline.Types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO)
      path.moveTo(p);
    else
      path.lineTo(p);
    if ((outline.Types[i] & PT_CLOSEFIGURE) != 0) path.closeSubpath();
  }
  return path;
}

QImage SelectionView::selectionMask() const {
  return parts_->Mask();
}

bool SelectionView::setSelectionMask(const QImage& mask, CombineMode mode) {
  Parts& p = *parts_;
  // The sizes are compared before the null test, so a null mask gets past here only when there is
  // no picture either, and that case then has its own message. On failure the selection stays as
  // it was and the reason is left in error.
  if (mask.size() != p.image.size()) {
    p.error = tr("The mask is %1 x %2 pixels, the picture %3 x %4")
                  .arg(mask.width())
                  .arg(mask.height())
                  .arg(p.image.width())
                  .arg(p.image.height());
    return false;
  }
  if (mask.isNull()) {
    p.error = tr("There is no picture to select in");
    return false;
  }
  // The manager reads one byte per pixel. Both formats named here have that layout and are used as
  // they are; others are converted.
  const QImage bytes =
      mask.format() == QImage::Format_Grayscale8 || mask.format() == QImage::Format_Alpha8
          ? mask
          : mask.convertToFormat(QImage::Format_Alpha8);
  p.Named(tr("Set Selection Mask"), [&] {
    // The row length goes along because QImage pads its rows. The mode is passed by number, so
    // CombineMode and TSelectionMode must keep the same values.
    p.manager->LoadMask(bytes.constBits(), bytes.width(), bytes.height(), bytes.bytesPerLine(),
                        {0, 0}, TSelectionMode(int(mode)));
  });
  return true;
}

void SelectionView::setSelection(const QRegion& region) {
  // This region belongs to the function and is freed at its end, after the manager has loaded it.
  gdi::UniqueRgn selection(FromQRegion(region));
  parts_->Named(tr("Set Selection"), [&] { parts_->manager->LoadRegion(selection.get(), {}); });
}

void SelectionView::selectAll() {
  parts_->manager->SelectAll();
  Changed(tr("Select All"));
}

void SelectionView::invert() {
  // With no region there is nothing to invert: the opposite of nothing is the whole picture, and
  // the step is recorded as Select All.
  if (parts_->manager->GetRegion() == nullptr) return selectAll();
  parts_->manager->InverseSelection();
  Changed(tr("Invert Selection"));
}

void SelectionView::clear() {
  parts_->Named(tr("Deselect"), [&] { parts_->manager->LoadRegion(nullptr, {}); });
}

// Each reports a change through the manager, which records it under its name.
void SelectionView::grow(int pixels) {
  parts_->Named(tr("Grow Selection"), [&] { parts_->manager->GrowSelection(pixels); });
}

void SelectionView::shrink(int pixels) {
  parts_->Named(tr("Shrink Selection"), [&] { parts_->manager->ShrinkSelection(pixels); });
}

void SelectionView::border(int pixels) {
  parts_->Named(tr("Border Selection"), [&] { parts_->manager->BorderSelection(pixels); });
}

// The manager's answer is caught in a variable because the work runs inside the function given to
// Named; refineEdge does the same.
bool SelectionView::feather(qreal radius) {
  bool done = false;
  parts_->Named(tr("Feather"), [&] { done = parts_->manager->FeatherSelection(double(radius)); });
  return done;
}

bool SelectionView::refineEdge(int radius) {
  Parts& p = *parts_;
  bool done = false;
  p.Named(tr("Refine Edge"), [&] {
    // The picture's pixels guide the new edge, so the image itself is handed over, its row step
    // again in pixels.
    done = p.manager->RefineSelection(reinterpret_cast<const std::uint32_t*>(p.image.constBits()),
                                      p.image.width(), p.image.height(), p.image.bytesPerLine() / 4,
                                      radius);
  });
  return done;
}

bool SelectionView::antialias() const {
  return parts_->creator->Antialias;
}

void SelectionView::setAntialias(bool on) {
  if (std::exchange(parts_->creator->Antialias, on) != on) emit antialiasChanged(on);
}

bool SelectionView::outlineVisible() const {
  return parts_->outlineVisible;
}

void SelectionView::setOutlineVisible(bool visible) {
  Parts& p = *parts_;
  if (visible == p.outlineVisible) return;
  // Set before Crawl and TimerTick, so that both act on the new state.
  p.outlineVisible = visible;
  p.Crawl(isVisible());
  // Hidden: the dashes leave the screen now; shown: they are back now, not a tick later.
  if (!visible) p.manager->ClearAll(false);
  if (visible) p.manager->TimerTick(nullptr);  // draws nothing while it may not crawl
  emit outlineVisibleChanged(visible);
}

}  // namespace glintrail::qt
