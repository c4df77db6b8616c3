// The selection view: the components wired once, in the right order, behind a Qt widget.
#include "glintrail/widgets/selection_view.h"

#include <climits>
#include <cmath>

#include <QFileInfo>
#include <QMouseEvent>
#include <QVBoxLayout>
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

bool KnownFormat(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QStringLiteral("png") || suffix == QStringLiteral("bmp");
}

}  // namespace

struct SelectionView::Parts {
  std::shared_ptr<QtBackend> backend;  // when this view's kind installed it
  std::unique_ptr<vcl::TComponent> form;
  vcl::TScrollBox* box = nullptr;
  vcl::TImage* picture = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;
  ScrollBoxView* view = nullptr;
  QImage image;
  QString error;
  gdi::UniqueRgn atPress;  // the selection when a drag to move it began
  int zoom = 0;            // the host's zoom: each picture pixel (zoom + 1) squared on screen
  int shownScale = 0;      // picture pixels are shown shownScale x shownScale device pixels

  // Device pixels a picture pixel takes: the whole part of the device pixel ratio (at least 1),
  // times the host's zoom. The surface is in device pixels, so the outline is traced and its
  // dashes drawn one device pixel wide, while the picture stays pixel-exact in n x n blocks.
  int Scale() const {
    const double ratio = view != nullptr ? view->devicePixelRatioF() : 1.0;
    return std::max(1, int(std::floor(ratio + 1e-6))) * (zoom + 1);
  }
  void ShowPicture();
};

void SelectionView::Parts::ShowPicture() {
  const int s = Scale();
  shownScale = s;
  control->SetZoomFactor(s - 1);
  vcl::TBitmap& bitmap = picture->Picture();
  bitmap.SetSize(image.width() * s, image.height() * s);
  if (image.isNull()) return;
  gdi::Surface& surface = bitmap.Handle()->Pixels();
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const gdi::Pixel shown = OverCheckerboard(row[x], x, y);
      for (int dy = 0; dy < s; ++dy)
        std::fill_n(surface.Row(y * s + dy) + x * s, s, shown);
    }
  }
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
  p.picture = new vcl::TImage(p.form.get());
  p.picture->SetParent(p.box);
  p.picture->SetAutoSize(true);
  p.manager = new TSelectionManager(p.form.get());
  p.creator = new TSelectionCreator(p.form.get());
  p.control = new TSelectionControl(p.form.get());
  p.creator->SetSelectionManager(p.manager);
  p.control->SetSelectionCreator(p.creator);
  p.control->SetSelectionManager(p.manager);
  p.control->SetWinControl(p.box);
  p.creator->SetEnabled(true);
  p.manager->SetEnabled(true);
  p.control->SetRunEngine(true);
  p.manager->OnSelectionChange = [this](vcl::TObject*, HRGN) { emit selectionChanged(); };
  p.manager->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                  std::int32_t) {
    parts_->manager->MouseTracking = true;
    HRGN copy = nullptr;
    CopyRegion(copy, parts_->manager->GetRegion());
    parts_->atPress.reset(copy);
  };
  p.view = new ScrollBoxView(*p.box, this);
  p.view->Surface().SetDeviceResolution(true);
  p.view->Surface().installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(p.view);
}

SelectionView::~SelectionView() {
  // The widget that shows the scroll box goes before the box and the components.
  delete parts_->view;
  parts_->view = nullptr;
  parts_->form.reset();
}

bool SelectionView::eventFilter(QObject* watched, QEvent* event) {
  // Every release ends a drag to move the selection; once the release has been handled, a
  // selection that moved reports the change.
  if (event->type() == QEvent::MouseButtonRelease && parts_->atPress) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          Parts& p = *parts_;
          if (!p.atPress) return;
          p.manager->MouseTracking = false;
          const bool moved = !gdi::EqualRgn(p.atPress.get(), p.manager->GetRegion());
          p.atPress.reset();
          if (moved) emit selectionChanged();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void SelectionView::showEvent(QShowEvent* event) {
  parts_->manager->Animate = true;
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();  // a screen of another ratio
  QWidget::showEvent(event);
}

void SelectionView::resizeEvent(QResizeEvent* event) {
  if (parts_->Scale() != parts_->shownScale) parts_->ShowPicture();
  QWidget::resizeEvent(event);
}

void SelectionView::hideEvent(QHideEvent* event) {
  parts_->manager->Animate = false;  // a hidden view does not crawl
  QWidget::hideEvent(event);
}

void SelectionView::setImage(const QImage& image) {
  Parts& p = *parts_;
  p.image = image.convertToFormat(QImage::Format_ARGB32);
  p.control->DrawingBounds().SetDimensions(p.image.width(), p.image.height());
  p.ShowPicture();
  p.manager->LoadRegion(nullptr, {});
}

QImage SelectionView::image() const {
  return parts_->image;
}

bool SelectionView::load(const QString& path) {
  if (!KnownFormat(path)) {
    parts_->error = QStringLiteral("Unknown picture format: %1 (use .png or .bmp)").arg(path);
    return false;
  }
  QImage loaded;
  if (!loaded.load(path)) {
    parts_->error = QStringLiteral("Cannot read the picture %1").arg(path);
    return false;
  }
  setImage(loaded);
  return true;
}

bool SelectionView::save(const QString& path) const {
  if (!KnownFormat(path)) {
    parts_->error = QStringLiteral("Unknown picture format: %1 (use .png or .bmp)").arg(path);
    return false;
  }
  if (!parts_->image.save(path)) {
    parts_->error = QStringLiteral("Cannot write the picture %1").arg(path);
    return false;
  }
  return true;
}

QString SelectionView::errorString() const {
  return parts_->error;
}

int SelectionView::shape() const {
  return parts_->creator->SelectionShapeType;
}
void SelectionView::setShape(int shape) {
  parts_->creator->SelectionShapeType =
      TSelectionShapeType(std::clamp(shape, 0, int(ssPolygonLasso)));
}
int SelectionView::pattern() const {
  return int(parts_->manager->LinesPattern());
}
void SelectionView::setPattern(int pattern) {
  parts_->manager->SetLinesPattern(TLinesPattern(std::clamp(pattern, 0, 4)));
}
bool SelectionView::reverse() const {
  return parts_->manager->Direction() == dReverse;
}
void SelectionView::setReverse(bool reverse) {
  parts_->manager->SetDirection(reverse ? dReverse : dForward);
}
int SelectionView::speed() const {
  return int(parts_->manager->Speed());
}
void SelectionView::setSpeed(int milliseconds) {
  parts_->manager->SetSpeed(std::uint32_t(std::max(0, milliseconds)));
}
int SelectionView::rounding() const {
  return parts_->creator->RoundValue();
}
void SelectionView::setRounding(int percent) {
  parts_->creator->SetRoundValue(std::uint8_t(std::clamp(percent, 0, 100)));
}
int SelectionView::zoom() const {
  return parts_->zoom;
}
void SelectionView::setZoom(int zoom) {
  parts_->zoom = std::clamp(zoom, 0, 15);
  parts_->ShowPicture();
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
  std::vector<QRect> rects;
  for (const pixman_box32_t& b : gdi::RegionBoxes(parts_->manager->GetRegion()))
    rects.emplace_back(QPoint(b.x1, b.y1), QPoint(b.x2 - 1, b.y2 - 1));
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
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
  const QImage& image = parts_->image;
  QImage mask(image.size(), QImage::Format_Alpha8);
  mask.fill(0);
  for (const pixman_box32_t& b : gdi::RegionBoxes(parts_->manager->GetRegion())) {
    const int x1 = std::max(b.x1, 0), x2 = std::min(b.x2, image.width());
    for (int y = std::max(b.y1, 0); y < std::min(b.y2, image.height()); ++y)
      if (x1 < x2) std::fill(mask.scanLine(y) + x1, mask.scanLine(y) + x2, uchar(255));
  }
  return mask;
}

void SelectionView::setSelection(const QRegion& region) {
  // Regions end before INT_MAX: a rectangle reaching it keeps what a region can hold.
  const auto end = [](int last) { return last < INT_MAX ? last + 1 : INT_MAX; };
  std::vector<TRect> rects;
  for (const QRect& r : region)
    rects.push_back({r.left(), r.top(), end(r.right()), end(r.bottom())});
  const std::vector<std::byte> data = gdi::PackRegionData(rects);
  gdi::UniqueRgn selection(gdi::ExtCreateRegion(
      nullptr, std::uint32_t(data.size()), reinterpret_cast<const gdi::RGNDATA*>(data.data())));
  parts_->manager->LoadRegion(selection.get(), {});  // reports the change
}

void SelectionView::selectAll() {
  parts_->manager->SelectAll();
  emit selectionChanged();
}

void SelectionView::invert() {
  if (parts_->manager->GetRegion() == nullptr) return selectAll();
  parts_->manager->InverseSelection();
  emit selectionChanged();
}

void SelectionView::clear() {
  parts_->manager->LoadRegion(nullptr, {});  // reports the change
}

// Each reports a change through the manager.
void SelectionView::grow(int pixels) {
  parts_->manager->GrowSelection(pixels);
}

void SelectionView::shrink(int pixels) {
  parts_->manager->ShrinkSelection(pixels);
}

void SelectionView::border(int pixels) {
  parts_->manager->BorderSelection(pixels);
}

}  // namespace glintrail::qt
