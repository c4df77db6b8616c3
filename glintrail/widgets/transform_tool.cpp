// Reshaping the selection by affine maps: a transform given in picture coordinates, flips and
// turns about the selection's middle, and the interactive transform's wiring.
#include <QTransform>
#include <cmath>

#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {

bool SelectionView::Carry(const QTransform& transform, const QString& name) {
  Parts& p = *parts_;
  if (!transform.isAffine() || p.manager->GetRegion() == nullptr) return false;
  bool carried = false;
  p.Named(name, [&] { carried = p.manager->TransformSelection(AffineMapOf(transform)); });
  return carried;
}

bool SelectionView::transformSelection(const QTransform& transform) {
  return Carry(transform, tr("Transform Selection"));
}

bool SelectionView::flipSelection(Qt::Orientations orientations) {
  const QRect b = selectionBounds();
  if (b.isEmpty() || orientations == Qt::Orientations()) return false;
  // About the bounds' middle: x' = (left + right) - x, on pixel edges, so centres land on centres.
  const bool across = orientations & Qt::Horizontal, down = orientations & Qt::Vertical;
  const QTransform flip(across ? -1 : 1, 0, 0, down ? -1 : 1, across ? 2.0 * b.x() + b.width() : 0,
                        down ? 2.0 * b.y() + b.height() : 0);
  return Carry(flip, tr("Flip Selection"));
}

bool SelectionView::rotateSelection(qreal degrees) {
  const QRect b = selectionBounds();
  if (b.isEmpty() || !std::isfinite(degrees)) return false;
  // About the middle itself, so that turns back and forth meet: for bounds of odd width plus
  // height a quarter turn puts centres on pixel edges, which a plain selection's pixels still
  // follow one for one (the pixel right of and below the edge).
  const QPointF centre(b.x() + b.width() / 2.0, b.y() + b.height() / 2.0);
  const double turns = degrees / 90;
  const bool quarter = turns == std::round(turns);
  QTransform rotation;
  rotation.translate(centre.x(), centre.y());
  if (quarter) {  // exact: no sine of a quarter turn in floating point
    const int q = int(std::fmod(std::fmod(turns, 4) + 4, 4));
    const int c[] = {1, 0, -1, 0}, s[] = {0, 1, 0, -1};
    rotation =
        QTransform(c[q], s[q], -s[q], c[q], centre.x() - c[q] * centre.x() + s[q] * centre.y(),
                   centre.y() - s[q] * centre.x() - c[q] * centre.y());
  } else {
    rotation.rotate(degrees);
    rotation.translate(-centre.x(), -centre.y());
  }
  return Carry(rotation, tr("Rotate Selection"));
}

}  // namespace glintrail::qt

// --- The interactive transform ------------------------------------------------------------------

namespace glintrail::qt {

bool SelectionView::transforming() const {
  return parts_->transforming != nullptr;
}

bool SelectionView::beginTransform() {
  Parts& p = *parts_;
  if (p.transforming) return true;
  if (p.creator->Creating()) p.creator->CancelCreation();
  TransformFrame::Mapping mapping{[this](QPointF at) { return SurfaceToPicture(at); },
                                  [this](QPointF at) { return PictureToSurface(at); }};
  // Shown as it goes, neither a history step nor a reported change until it is applied.
  auto show = [this](HRGN region, const TCoverage* coverage) {
    Parts& q = *parts_;
    q.previewing = true;
    q.manager->RestoreSelection(region, coverage);
    q.previewing = false;
  };
  p.transforming = TransformFrame::Begin(*p.manager, p.view->Surface(), std::move(mapping),
                                         {0, 0, p.image.width(), p.image.height()}, show);
  if (!p.transforming) return false;
  emit transformingChanged(true);
  return true;
}

void SelectionView::applyTransform() {
  if (!parts_->transforming) return;
  EndTransform();
  Changed(tr("Transform Selection"));  // one step from the selection at the start
}

void SelectionView::cancelTransform() {
  if (!parts_->transforming) return;
  parts_->transforming->Cancel();  // the selection as it was, quietly
  EndTransform();
}

void SelectionView::EndTransform() {
  if (!parts_->transforming) return;
  parts_->transforming.reset();
  emit transformingChanged(false);
}

void SelectionView::ShowOverlays() {
  if (parts_->transforming) parts_->transforming->Refresh();
  if (parts_->lasso) parts_->lasso->Refresh();
  if (parts_->brush) parts_->brush->Refresh();
}

bool SelectionView::TransformEvent(QEvent* event) {
  const bool taken = parts_->transforming->Event(event);
  // Read once: either ending deletes the frame.
  const TransformFrame::State state = parts_->transforming->Current();
  if (state == TransformFrame::State::Applied) applyTransform();
  if (state == TransformFrame::State::Cancelled) EndTransform();
  return taken;
}

}  // namespace glintrail::qt
