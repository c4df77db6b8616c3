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

#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/platform/qt/qt_backend.h"
#include "glintrail/platform/qt/surface_view.h"

namespace glintrail::qt {
namespace {

// The backend a view installed for the process, shared by the views made while it lives.
std::shared_ptr<QtBackend> SharedBackend() {
  static std::weak_ptr<QtBackend> installed;
  if (auto backend = installed.lock()) return backend;
  if (QtBackend::Current() != nullptr) return nullptr;  // the host's own
  std::shared_ptr<QtBackend> backend(new QtBackend, [](QtBackend* b) {
    if (QtBackend::Current() == b) vcl::SetBackend(nullptr);
    delete b;
  });
  vcl::SetBackend(backend.get());
  installed = backend;
  return backend;
}

// Transparent pixels over a checkerboard of 8-pixel squares, as image editors show them.
gdi::Pixel OverCheckerboard(QRgb rgba, int x, int y) {
  const int alpha = qAlpha(rgba);
  const int board = ((x / 8) + (y / 8)) % 2 == 0 ? 255 : 204;
  auto mix = [&](int c) { return (c * alpha + board * (255 - alpha) + 127) / 255; };
  return gdi::kOpaque | (gdi::Pixel(mix(qRed(rgba))) << 16) | (gdi::Pixel(mix(qGreen(rgba))) << 8) |
         gdi::Pixel(mix(qBlue(rgba)));
}

QRegion ToQRegion(HRGN region) {
  std::vector<QRect> rects;
  for (const pixman_box32_t& b : gdi::RegionBoxes(region))
    rects.emplace_back(QPoint(b.x1, b.y1), QPoint(b.x2 - 1, b.y2 - 1));
  QRegion out;
  out.setRects(rects.data(), int(rects.size()));
  return out;
}

// Regions end before INT_MAX: a rectangle reaching it keeps what a region can hold.
gdi::UniqueRgn FromQRegion(const QRegion& region) {
  const auto end = [](int last) { return last < INT_MAX ? last + 1 : INT_MAX; };
  std::vector<TRect> rects;
  for (const QRect& r : region)
    rects.push_back({r.left(), r.top(), end(r.right()), end(r.bottom())});
  const std::vector<std::byte> data = gdi::PackRegionData(rects);
  return gdi::UniqueRgn(gdi::ExtCreateRegion(nullptr, std::uint32_t(data.size()),
                                             reinterpret_cast<const gdi::RGNDATA*>(data.data())));
}

// The veil's colour over what is not selected, as opaque there as its alpha says: the quick
// mask's view of a pixel.
QRgb UnderQuickMask(QRgb rgba, int selected, QRgb colour) {
  const int veil = ((255 - selected) * qAlpha(colour) + 127) / 255;
  const auto mix = [veil](int c, int v) { return (c * (255 - veil) + v * veil + 127) / 255; };
  return qRgba(mix(qRed(rgba), qRed(colour)), mix(qGreen(rgba), qGreen(colour)),
               mix(qBlue(rgba), qBlue(colour)), std::max(qAlpha(rgba), veil));
}

// The picture as the view shows it: a bitmap (the picture at its own size, or reduced) drawn
// `scale` surface pixels a bitmap pixel. Only what is repainted is drawn, so a zoomed-in picture
// needs no bitmap of its zoomed size.
class ScaledPicture : public vcl::TGraphicControl {
 public:
  using vcl::TGraphicControl::TGraphicControl;
  vcl::TBitmap& Picture() { return picture_; }
  void SetScale(std::int32_t scale) {
    scale_ = std::max(1, scale);
    SetBounds(Left(), Top(), picture_.Width() * scale_, picture_.Height() * scale_);
  }
  void PaintOn(gdi::HDC dc, TPoint origin) override {
    if (picture_.Handle() == nullptr) return;
    gdi::StretchBlt(dc, origin.X, origin.Y, picture_.Width() * scale_, picture_.Height() * scale_,
                    picture_.Canvas().Handle(), 0, 0, picture_.Width(), picture_.Height(),
                    gdi::SRCCOPY);
  }
  bool Opaque() const override { return picture_.Handle() != nullptr; }

 private:
  vcl::TBitmap picture_;
  std::int32_t scale_ = 1;
};

// The picture over its checkerboard, reduced by k: each pixel the mean of a k x k block (fewer
// at the right and bottom edges).
void Reduce(const QImage& image, int k, vcl::TBitmap& out) {
  const int w = (image.width() + k - 1) / k, h = (image.height() + k - 1) / k;
  out.SetSize(w, h);
  if (image.isNull()) return;
  gdi::Surface& surface = out.Handle()->Pixels();
  std::vector<std::uint32_t> sums(std::size_t(w) * 4);
  for (int by = 0; by < h; ++by) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int y0 = by * k, y1 = std::min(image.height(), y0 + k);
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const gdi::Pixel p = OverCheckerboard(row[x], x, y);
        std::uint32_t* sum = &sums[std::size_t(x / k) * 4];
        sum[0] += (p >> 16) & 0xFF;
        sum[1] += (p >> 8) & 0xFF;
        sum[2] += p & 0xFF;
        sum[3] += 1;
      }
    }
    for (int bx = 0; bx < w; ++bx) {
      const std::uint32_t* sum = &sums[std::size_t(bx) * 4];
      const auto mean = [&](int c) { return (sum[c] + sum[3] / 2) / sum[3]; };
      surface.Row(by)[bx] = gdi::kOpaque | (mean(0) << 16) | (mean(1) << 8) | mean(2);
    }
  }
}

// Calls row(y, x1, x2) for each run of the region within a picture of this size.
template <class Row>
void ForEachRunInPicture(HRGN region, QSize size, Row&& row) {
  for (const pixman_box32_t& b : gdi::RegionBoxes(region)) {
    const int x1 = std::max(b.x1, 0), x2 = std::min(b.x2, size.width());
    if (x1 >= x2) continue;
    for (int y = std::max(b.y1, 0); y < std::min(b.y2, size.height()); ++y)
      row(y, x1, x2);
  }
}

bool KnownFormat(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QStringLiteral("png") || suffix == QStringLiteral("bmp");
}

}  // namespace

// The selection as a history step keeps it: its region, and a soft selection's coverage (its
// tiles: a step costs about the selection's edge).
struct SelectionView::Snapshot {
  QRegion region;
  std::shared_ptr<const TCoverage> coverage;  // none for a plain selection
  bool operator==(const Snapshot& other) const {
    if (region != other.region) return false;
    if (!coverage || !other.coverage) return !coverage && !other.coverage;
    return *coverage == *other.coverage;
  }

  static Snapshot Of(TSelectionManager& manager) {
    Snapshot s{ToQRegion(manager.GetRegion()), {}};
    if (const TCoverage* c = manager.GetCoverage(); c != nullptr && c->Width() > 0)
      s.coverage = std::make_shared<const TCoverage>(*c);
    return s;
  }
};

struct SelectionView::Parts {
  std::shared_ptr<QtBackend> backend;  // when this view's kind installed it
  std::unique_ptr<vcl::TComponent> form;
  vcl::TScrollBox* box = nullptr;
  ScaledPicture* picture = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;
  ScrollBoxView* view = nullptr;
  QImage image;
  QString error;
  gdi::UniqueRgn atPress;  // the selection when a drag to move it began
  int zoom = 0;        // the host's zoom: (zoom + 1) squared logical pixels a picture pixel, or a
                       // logical pixel a (1 - zoom) squared block below 0
  int shownScale = 0;  // the scale last shown (Scale()), to notice a screen of another ratio
  bool wand = false;   // the magic wand is the tool (the creator then never starts)
  int tolerance = 32;
  bool contiguous = true;
  CombineMode combineMode = CombineMode::Replace;
  QString changeName;  // what the change under way is called in the history
  bool quickMask = false;
  QColor quickMaskColor{255, 0, 0, 128};
  bool outlineVisible = true;
  bool showing = false;  // the picture is being shown anew: the selection stays
  bool pointerOnPicture = false;
  QPoint lastScroll;

  // The history: the selection after the last step, and the steps either way.
  struct Entry {
    std::shared_ptr<const Snapshot> before, after;
    QString name;
  };
  std::shared_ptr<const Snapshot> recorded = std::make_shared<Snapshot>();
  std::deque<Entry> undoSteps, redoSteps;
  int historyLimit = 100;
  QUndoStack* stack = nullptr;
  bool restoring = false;

  // Shift adds, Ctrl cuts, both intersect; without keys the view's mode.
  TSelectionMode ModeFor(Qt::KeyboardModifiers keys) const {
    const bool shift = keys & Qt::ShiftModifier, ctrl = keys & Qt::ControlModifier;
    if (shift && ctrl) return smIntersect;
    if (shift) return smAdd;
    if (ctrl) return smSubtract;
    return TSelectionMode(int(combineMode));
  }
  // A change made under a name for the history (the manager reports it).
  template <class Change>
  void Named(const QString& name, Change&& change) {
    changeName = name;
    change();
    changeName.clear();
  }
  // Where the picture's top-left corner lies on the surface: scrolling moves what the box
  // paints, not its children.
  QPointF Origin() const {
    return {double(picture->Left()) - box->ScrollPos(vcl::SB_HORZ),
            double(picture->Top()) - box->ScrollPos(vcl::SB_VERT)};
  }
  // Zoomed in (or at 1:1), a picture pixel is a whole block of device pixels: the whole part of
  // the device pixel ratio (at least 1) times (zoom + 1); the surface is in device pixels, so the
  // dashes are one device pixel wide. Zoomed out, the surface is in logical pixels (a whole
  // block of device pixels each) and each shows a (1 - zoom) squared block of the picture,
  // reduced smoothly. Scale() > 0 is surface pixels a picture pixel, < 0 picture pixels a
  // surface pixel (negated).
  int Scale() const {
    if (zoom < 0) return zoom - 1;
    const double ratio = view != nullptr ? view->devicePixelRatioF() : 1.0;
    return std::max(1, int(std::floor(ratio + 1e-6))) * (zoom + 1);
  }
  // Surface pixels a picture pixel, as a number.
  double PerPicturePixel() const {
    const int s = Scale();
    return s > 0 ? double(s) : 1.0 / double(-s);
  }
  void ShowPicture();
  // The dashes crawl while the view is shown, its outline is visible and no quick mask hides
  // them.
  void Crawl(bool shown) { manager->Animate = shown && outlineVisible && !quickMask; }
  // The picture with the quick mask's veil.
  QImage Veiled() const {
    QImage out = image;
    const QImage mask = Mask();
    for (int y = 0; y < out.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      const uchar* selected = mask.constScanLine(y);
      for (int x = 0; x < out.width(); ++x)
        row[x] = UnderQuickMask(row[x], selected[x], quickMaskColor.rgba());
    }
    return out;
  }
  // How much of each picture pixel is selected.
  QImage Mask() const {
    QImage mask(image.size(), QImage::Format_Alpha8);
    mask.fill(0);
    if (const TCoverage* c = manager->GetCoverage()) {
      c->Read({0, 0, mask.width(), mask.height()}, mask.bits(), mask.bytesPerLine());
      return mask;
    }
    RegionToMask(manager->GetRegion(), mask.bits(), mask.width(), mask.height(),
                 mask.bytesPerLine());
    return mask;
  }
};

// A step of the selection's history on the host's undo stack.
class SelectionView::Step : public QUndoCommand {
 public:
  Step(SelectionView* view, std::shared_ptr<const Snapshot> before,
       std::shared_ptr<const Snapshot> after, const QString& text)
      : QUndoCommand(text), view_(view), before_(std::move(before)), after_(std::move(after)) {}
  // A step of a view that is gone does nothing.
  void undo() override {
    if (view_) view_->Restore(*before_);
  }
  void redo() override {
    if (pushed_ && view_) view_->Restore(*after_);
    pushed_ = true;  // pushing calls redo: the change is already made
  }

 private:
  QPointer<SelectionView> view_;
  std::shared_ptr<const Snapshot> before_, after_;
  bool pushed_ = false;
};

void SelectionView::Parts::ShowPicture() {
  // Under the quick mask, the picture with its veil, shown as the picture is.
  const QImage veiled = quickMask ? Veiled() : QImage();
  const QImage& shown = quickMask ? veiled : image;
  const int s = Scale();
  shownScale = s;
  view->Surface().SetDeviceResolution(s > 0);
  showing = true;  // a new zoom redraws the selection; it does not change it
  control->SetZoomFactor(s > 0 ? s - 1 : s + 1);
  showing = false;
  vcl::TBitmap& bitmap = picture->Picture();
  if (s > 0) {
    bitmap.SetSize(shown.width(), shown.height());
    if (!shown.isNull()) {
      gdi::Surface& surface = bitmap.Handle()->Pixels();
      for (int y = 0; y < shown.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
          surface.Row(y)[x] = OverCheckerboard(row[x], x, y);
      }
    }
  } else {
    Reduce(shown, -s, bitmap);
  }
  picture->SetScale(s > 0 ? s : 1);
  // A smaller picture may leave the scroll position past its end.
  box->ScrollTo(vcl::SB_HORZ, box->ScrollPos(vcl::SB_HORZ));
  box->ScrollTo(vcl::SB_VERT, box->ScrollPos(vcl::SB_VERT));
  picture->Invalidate();
  box->Update();
  view->SyncScrollBars();
}

SelectionView::SelectionView(QWidget* parent) : QWidget(parent), parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.backend = SharedBackend();
  // The order the components need: the control's window, the picture in it, the three
  // components linked, the bounds sized once the manager is attached, then the engine on.
  p.form = std::make_unique<vcl::TComponent>(nullptr);
  p.box = new vcl::TScrollBox(p.form.get());
  p.picture = new ScaledPicture(p.form.get());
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
  p.manager->OnSelectionChange = [this](vcl::TObject*, HRGN) {
    if (parts_->showing) return;
    Changed(parts_->changeName.isEmpty() ? tr("Selection Change") : parts_->changeName);
  };
  p.creator->OnSelectionChange = [this](vcl::TObject*, HRGN piece) {
    static const char* const kNames[] = {QT_TR_NOOP("Rectangle Select"),
                                         QT_TR_NOOP("Ellipse Select"),
                                         QT_TR_NOOP("Square Select"),
                                         QT_TR_NOOP("Circle Select"),
                                         QT_TR_NOOP("Rounded Rectangle Select"),
                                         QT_TR_NOOP("Rounded Square Select"),
                                         QT_TR_NOOP("Lasso"),
                                         QT_TR_NOOP("Polygon Lasso")};
    Parts& q = *parts_;
    const Qt::KeyboardModifiers keys =
        (vcl::GetKeyState(vcl::VK_SHIFT) < 0 ? Qt::ShiftModifier : Qt::NoModifier) |
        (vcl::GetKeyState(vcl::VK_CONTROL) < 0 ? Qt::ControlModifier : Qt::NoModifier);
    q.Named(tr(kNames[std::min<int>(q.creator->SelectionShapeType, 7)]), [&] {
      if (const TCoverage* soft = q.creator->SoftPiece())
        q.manager->LoadCoverage(*soft, q.ModeFor(keys));
      else
        q.manager->LoadRegionWith(piece, q.ModeFor(keys));
    });
  };
  p.manager->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                  std::int32_t) {
    parts_->manager->MouseTracking = true;
    HRGN copy = nullptr;
    CopyRegion(copy, parts_->manager->GetRegion());
    parts_->atPress.reset(copy);
  };
  p.view = new ScrollBoxView(*p.box, this);
  p.view->Surface().installEventFilter(this);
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
      const QPoint now = scroll();
      if (now != parts_->lastScroll) emit scrollChanged(parts_->lastScroll = now);
    });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(p.view);
}

SelectionView::~SelectionView() {
  // The widget that shows the scroll box goes before the box and the components, and its
  // events (the leave its destruction sends) no longer reach this view.
  ScrollBoxView* view = std::exchange(parts_->view, nullptr);
  view->Surface().removeEventFilter(this);
  delete view;
  parts_->form.reset();
}

bool SelectionView::eventFilter(QObject* watched, QEvent* event) {
  Parts& p = *parts_;
  SurfaceView* surface = p.view != nullptr ? &p.view->Surface() : nullptr;
  if (surface == nullptr || watched != surface) return QWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if ((wheel->modifiers() & Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
      // One step about the pointer: the picture position under it stays under it.
      ZoomAbout(surface->mapTo(this, wheel->position()),
                p.zoom + (wheel->angleDelta().y() > 0 ? 1 : -1));
      return true;
    }
  }
  if (type == QEvent::MouseMove) {
    const QPoint at =
        mapToPicture(surface->mapTo(this, static_cast<QMouseEvent*>(event)->position()));
    PointerAt(at, QRect(QPoint(0, 0), p.image.size()).contains(at));
  }
  if (type == QEvent::Leave) PointerAt({}, false);
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (p.wand && (press || type == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (press && mouse->button() == Qt::LeftButton)
      WandClick(mapToPicture(surface->mapTo(this, mouse->position())), mouse->modifiers());
    return true;  // neither a shape nor a move starts under the wand
  }
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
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
    QMetaObject::invokeMethod(
        this,
        [this] {
          Parts& q = *parts_;
          if (!q.atPress) return;
          q.manager->MouseTracking = false;
          const bool moved = !gdi::EqualRgn(q.atPress.get(), q.manager->GetRegion());
          q.atPress.reset();
          if (moved) Changed(tr("Move Selection"));
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void SelectionView::PointerAt(QPoint pixel, bool overPicture) {
  Parts& p = *parts_;
  if (overPicture) emit pointerMoved(pixel);
  if (std::exchange(p.pointerOnPicture, overPicture) && !overPicture) emit pointerLeft();
}

void SelectionView::ZoomAbout(QPointF at, int zoom) {
  const QPointF before = PicturePosition(at);
  setZoom(zoom);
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

void SelectionView::WandClick(QPoint pixel, Qt::KeyboardModifiers keys) {
  Parts& p = *parts_;
  const QImage& image = p.image;
  if (!QRect(QPoint(0, 0), image.size()).contains(pixel)) return;
  gdi::UniqueRgn region(RegionFromColor(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                        image.width(), image.height(), image.bytesPerLine() / 4,
                                        {pixel.x(), pixel.y()}, p.tolerance, p.contiguous));
  p.Named(tr("Magic Wand"), [&] { p.manager->LoadRegionWith(region.get(), p.ModeFor(keys)); });
}

void SelectionView::Changed(const QString& name) {
  Parts& p = *parts_;
  if (p.quickMask) p.ShowPicture();  // the veil follows the selection
  if (!p.restoring) {
    auto after = std::make_shared<const Snapshot>(Snapshot::Of(*p.manager));
    if (!(*after == *p.recorded)) {
      std::shared_ptr<const Snapshot> before = std::exchange(p.recorded, after);
      if (p.stack != nullptr) {  // the stack signals what can be undone
        p.stack->push(new Step(this, std::move(before), std::move(after), name));
      } else {
        const bool couldUndo = canUndo(), couldRedo = canRedo();
        p.undoSteps.push_back({std::move(before), std::move(after), name});
        while (int(p.undoSteps.size()) > p.historyLimit)
          p.undoSteps.pop_front();
        p.redoSteps.clear();
        if (canUndo() != couldUndo) emit canUndoChanged(canUndo());
        if (couldRedo) emit canRedoChanged(false);
      }
    }
  }
  emit selectionChanged();
}

void SelectionView::Restore(const Snapshot& selection) {
  Parts& p = *parts_;
  p.restoring = true;
  // Exactly as it was: a selection nudged past the picture's edge keeps what lies beyond.
  gdi::UniqueRgn region(FromQRegion(selection.region));
  p.manager->RestoreSelection(
      selection.region.isEmpty() && !selection.coverage ? nullptr : region.get(),
      selection.coverage.get());
  p.recorded = std::make_shared<const Snapshot>(selection);  // reports the change
  p.restoring = false;
}

bool SelectionView::canUndo() const {
  return parts_->stack != nullptr ? parts_->stack->canUndo() : !parts_->undoSteps.empty();
}

bool SelectionView::canRedo() const {
  return parts_->stack != nullptr ? parts_->stack->canRedo() : !parts_->redoSteps.empty();
}

void SelectionView::undo() {
  if (parts_->stack != nullptr) return parts_->stack->undo();
  Walk(true);
}

void SelectionView::redo() {
  if (parts_->stack != nullptr) return parts_->stack->redo();
  Walk(false);
}

void SelectionView::Walk(bool back) {
  Parts& p = *parts_;
  std::deque<Parts::Entry>& from = back ? p.undoSteps : p.redoSteps;
  std::deque<Parts::Entry>& to = back ? p.redoSteps : p.undoSteps;
  if (from.empty()) return;
  Parts::Entry step = std::move(from.back());
  from.pop_back();
  Restore(back ? *step.before : *step.after);
  to.push_back(std::move(step));
  if (to.size() == 1) emit back ? canRedoChanged(true) : canUndoChanged(true);
  if (from.empty()) emit back ? canUndoChanged(false) : canRedoChanged(false);
}

int SelectionView::historyLimit() const {
  return parts_->historyLimit;
}

void SelectionView::setHistoryLimit(int steps) {
  Parts& p = *parts_;
  steps = std::max(0, steps);
  if (std::exchange(p.historyLimit, steps) == steps) return;
  const bool could = !p.undoSteps.empty();
  while (int(p.undoSteps.size()) > p.historyLimit)
    p.undoSteps.pop_front();
  if (could && p.undoSteps.empty() && p.stack == nullptr) emit canUndoChanged(false);
  emit historyLimitChanged(steps);
}

void SelectionView::setUndoStack(QUndoStack* stack) {
  Parts& p = *parts_;
  p.stack = stack;
  p.undoSteps.clear();
  p.redoSteps.clear();
  if (stack == nullptr) return;
  // The stack's own signals stand for the view's while it is set.
  connect(stack, &QUndoStack::canUndoChanged, this, [this, stack](bool can) {
    if (parts_->stack == stack) emit canUndoChanged(can);
  });
  connect(stack, &QUndoStack::canRedoChanged, this, [this, stack](bool can) {
    if (parts_->stack == stack) emit canRedoChanged(can);
  });
  connect(stack, &QObject::destroyed, this, [this, stack] {
    if (parts_->stack == stack) parts_->stack = nullptr;
  });
}

QPoint SelectionView::mapToPicture(QPointF widgetPosition) const {
  // The pixel under the position; zoomed in, this is the picture pixel under the surface pixel
  // the pointer takes (whole scales and a whole origin round the same way).
  const QPointF at = PicturePosition(widgetPosition);
  const auto pixel = [](double v) {
    return int(std::clamp(std::floor(v), double(INT_MIN), double(INT_MAX)));
  };
  return {pixel(at.x()), pixel(at.y())};
}

QPointF SelectionView::mapFromPicture(QPointF picturePosition) const {
  const Parts& p = *parts_;
  const SurfaceView& surface = p.view->Surface();
  const double per = p.PerPicturePixel(), k = surface.SurfaceScale();
  const QPointF onSurface = picturePosition * per + p.Origin();
  return surface.mapTo(this, onSurface / k);
}

QPointF SelectionView::PicturePosition(QPointF widgetPosition) const {
  const Parts& p = *parts_;
  const SurfaceView& surface = p.view->Surface();
  const QPointF at = surface.mapFrom(this, widgetPosition) * surface.SurfaceScale();
  const double per = p.PerPicturePixel();
  return (at - p.Origin()) / per;
}

QRect SelectionView::pictureRect() const {
  const QSize size = parts_->image.size();
  return QRectF(mapFromPicture({0, 0}), mapFromPicture(QPointF(size.width(), size.height())))
      .toAlignedRect();
}

QRect SelectionView::selectionBounds() const {
  TRect box{};
  if (gdi::GetRgnBox(parts_->manager->GetRegion(), &box) <= gdi::NULLREGION) return {};
  return QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1));
}

qint64 SelectionView::selectedPixelCount() const {
  qint64 count = 0;
  for (const pixman_box32_t& b : gdi::RegionBoxes(parts_->manager->GetRegion()))
    count += qint64(b.x2 - b.x1) * qint64(b.y2 - b.y1);
  return count;
}

qreal SelectionView::selectedCoverage() const {
  if (const TCoverage* c = parts_->manager->GetCoverage()) return qreal(c->Sum()) / 255;
  return qreal(selectedPixelCount());
}

QImage SelectionView::selectedImage(bool crop) const {
  const QImage& image = parts_->image;
  const TCoverage* soft = parts_->manager->GetCoverage();
  if (soft != nullptr ? soft->Sum() == 0 : selectedPixelCount() == 0) return {};
  QImage out(image.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QRect bounds = selectionBounds();
  if (const TCoverage* c = parts_->manager->GetCoverage()) {
    // A soft selection's bounds are those of every pixel it touches, not only its region's.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    std::vector<std::uint8_t> levels(std::size_t(image.width()));
    for (int y = 0; y < image.height(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
      c->Read({0, y, image.width(), y + 1}, levels.data(), 0);
      for (int x = 0; x < image.width(); ++x)
        if (const int a = levels[std::size_t(x)]; a != 0) {
          to[x] = (from[x] & 0x00FFFFFFu) | (QRgb((qAlpha(from[x]) * a + 127) / 255) << 24);
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
    bounds = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
  } else {
    ForEachRunInPicture(parts_->manager->GetRegion(), image.size(), [&](int y, int x1, int x2) {
      const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::copy(from + x1, from + x2, reinterpret_cast<QRgb*>(out.scanLine(y)) + x1);
    });
  }
  if (!crop) return out;
  return out.copy(bounds & QRect(QPoint(0, 0), image.size()));
}

void SelectionView::showEvent(QShowEvent* event) {
  parts_->Crawl(true);
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();  // a screen of another ratio
  QWidget::showEvent(event);
}

void SelectionView::resizeEvent(QResizeEvent* event) {
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();
  QWidget::resizeEvent(event);
}

void SelectionView::hideEvent(QHideEvent* event) {
  parts_->Crawl(false);  // a hidden view does not crawl
  QWidget::hideEvent(event);
}

void SelectionView::setImage(const QImage& image) {
  Parts& p = *parts_;
  p.image = image.convertToFormat(QImage::Format_ARGB32);
  p.control->DrawingBounds().SetDimensions(p.image.width(), p.image.height());
  p.creator->AntialiasBounds = {0, 0, p.image.width(), p.image.height()};
  p.ShowPicture();
  p.restoring = true;  // a new picture starts a new history
  p.manager->LoadRegion(nullptr, {});
  p.restoring = false;
  p.recorded = std::make_shared<const Snapshot>();
  const bool hadUndo = canUndo(), hadRedo = canRedo();
  p.undoSteps.clear();
  p.redoSteps.clear();
  if (hadUndo && p.stack == nullptr) emit canUndoChanged(false);
  if (hadRedo && p.stack == nullptr) emit canRedoChanged(false);
}

QImage SelectionView::image() const {
  return parts_->image;
}

bool SelectionView::load(const QString& path) {
  if (!KnownFormat(path)) {
    parts_->error = tr("Unknown picture format: %1 (use .png or .bmp)").arg(path);
    return false;
  }
  QImage loaded;
  if (!loaded.load(path)) {
    parts_->error = tr("Cannot read the picture %1").arg(path);
    return false;
  }
  setImage(loaded);
  return true;
}

bool SelectionView::save(const QString& path) const {
  if (!KnownFormat(path)) {
    parts_->error = tr("Unknown picture format: %1 (use .png or .bmp)").arg(path);
    return false;
  }
  if (!parts_->image.save(path)) {
    parts_->error = tr("Cannot write the picture %1").arg(path);
    return false;
  }
  return true;
}

QString SelectionView::errorString() const {
  return parts_->error;
}

SelectionView::Shape SelectionView::shape() const {
  return parts_->wand ? Shape::MagicWand : Shape(parts_->creator->SelectionShapeType);
}
void SelectionView::setShape(Shape shape) {
  Parts& p = *parts_;
  const Shape was = this->shape();
  p.wand = shape == Shape::MagicWand;
  if (p.creator->Creating()) p.creator->CancelCreation();
  p.creator->SelectionShapeType =
      p.wand ? ssRectangle : TSelectionShapeType(std::clamp(int(shape), 0, int(ssPolygonLasso)));
  if (this->shape() != was) emit shapeChanged(this->shape());
}
SelectionView::CombineMode SelectionView::combineMode() const {
  return parts_->combineMode;
}
void SelectionView::setCombineMode(CombineMode mode) {
  if (std::exchange(parts_->combineMode, mode) != mode) emit combineModeChanged(mode);
}
int SelectionView::tolerance() const {
  return parts_->tolerance;
}
void SelectionView::setTolerance(int tolerance) {
  tolerance = std::clamp(tolerance, 0, 255);
  if (std::exchange(parts_->tolerance, tolerance) != tolerance) emit toleranceChanged(tolerance);
}
bool SelectionView::contiguous() const {
  return parts_->contiguous;
}
void SelectionView::setContiguous(bool contiguous) {
  if (std::exchange(parts_->contiguous, contiguous) != contiguous)
    emit contiguousChanged(contiguous);
}
int SelectionView::pattern() const {
  return int(parts_->manager->LinesPattern());
}
void SelectionView::setPattern(int pattern) {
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
void SelectionView::setZoom(int zoom) {
  zoom = std::clamp(zoom, -15, 15);
  if (zoom == parts_->zoom && parts_->shownScale == parts_->Scale()) return;
  const bool changed = std::exchange(parts_->zoom, zoom) != zoom;
  parts_->ShowPicture();
  if (changed) emit zoomChanged(zoom);
}

void SelectionView::zoomToFit() {
  Parts& p = *parts_;
  const QSize room = p.view->viewport()->size();
  const double ratio = p.view->devicePixelRatioF();
  const double n = std::max(1.0, std::floor(ratio + 1e-6));
  // A side of the picture on screen, in logical pixels, at zoom z.
  const auto shown = [&](int side, int z) {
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
void SelectionView::setScroll(QPoint position) {
  parts_->box->ScrollTo(vcl::SB_HORZ, position.x());
  parts_->box->ScrollTo(vcl::SB_VERT, position.y());
  parts_->view->SyncScrollBars();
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
  path.setFillRule(Qt::OddEvenFill);
  for (std::size_t i = 0; i < outline.Points.size(); ++i) {
    const QPointF p(outline.Points[i].X, outline.Points[i].Y);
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
  const QImage bytes =
      mask.format() == QImage::Format_Grayscale8 || mask.format() == QImage::Format_Alpha8
          ? mask
          : mask.convertToFormat(QImage::Format_Alpha8);
  p.Named(tr("Set Selection Mask"), [&] {
    p.manager->LoadMask(bytes.constBits(), bytes.width(), bytes.height(), bytes.bytesPerLine(),
                        {0, 0}, TSelectionMode(int(mode)));
  });
  return true;
}

void SelectionView::setSelection(const QRegion& region) {
  gdi::UniqueRgn selection(FromQRegion(region));
  parts_->Named(tr("Set Selection"), [&] { parts_->manager->LoadRegion(selection.get(), {}); });
}

void SelectionView::selectAll() {
  parts_->manager->SelectAll();
  Changed(tr("Select All"));
}

void SelectionView::invert() {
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

bool SelectionView::feather(qreal radius) {
  bool done = false;
  parts_->Named(tr("Feather"), [&] { done = parts_->manager->FeatherSelection(double(radius)); });
  return done;
}

bool SelectionView::antialias() const {
  return parts_->creator->Antialias;
}

void SelectionView::setAntialias(bool on) {
  if (std::exchange(parts_->creator->Antialias, on) != on) emit antialiasChanged(on);
}

bool SelectionView::quickMask() const {
  return parts_->quickMask;
}

void SelectionView::setQuickMask(bool on) {
  Parts& p = *parts_;
  if (on == p.quickMask) return;
  p.quickMask = on;
  // The dashes give way to the veil, and come back with the picture.
  p.Crawl(isVisible());
  if (on) p.manager->ClearAll(false);
  p.ShowPicture();
  if (!on) p.manager->TimerTick(nullptr);
  emit quickMaskChanged(on);
}

bool SelectionView::outlineVisible() const {
  return parts_->outlineVisible;
}

void SelectionView::setOutlineVisible(bool visible) {
  Parts& p = *parts_;
  if (visible == p.outlineVisible) return;
  p.outlineVisible = visible;
  p.Crawl(isVisible());
  // Hidden: the dashes leave the screen now; shown: they are back now, not a tick later.
  if (!visible) p.manager->ClearAll(false);
  if (visible) p.manager->TimerTick(nullptr);  // draws nothing while it may not crawl
  emit outlineVisibleChanged(visible);
}

QColor SelectionView::quickMaskColor() const {
  return parts_->quickMaskColor;
}

void SelectionView::setQuickMaskColor(const QColor& color) {
  Parts& p = *parts_;
  if (color == p.quickMaskColor) return;
  p.quickMaskColor = color;
  if (p.quickMask) p.ShowPicture();
  emit quickMaskColorChanged(color);
}

}  // namespace glintrail::qt
