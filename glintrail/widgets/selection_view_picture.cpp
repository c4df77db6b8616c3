// The selection view's picture: shown at every zoom over its checkerboard, under the quick
// mask's veil, read and written, and the selected part of it.
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {
namespace {

// Transparent pixels over a checkerboard of 8-pixel squares, as image editors show them.
gdi::Pixel OverCheckerboard(QRgb rgba, int x, int y) {
  const int alpha = qAlpha(rgba);
  const int board = ((x / 8) + (y / 8)) % 2 == 0 ? 255 : 204;
  auto mix = [&](int c) { return (c * alpha + board * (255 - alpha) + 127) / 255; };
  return gdi::kOpaque | (gdi::Pixel(mix(qRed(rgba))) << 16) | (gdi::Pixel(mix(qGreen(rgba))) << 8) |
         gdi::Pixel(mix(qBlue(rgba)));
}

// The veil's colour over what is not selected, as opaque there as its alpha says: the quick
// mask's view of a pixel.
QRgb UnderQuickMask(QRgb rgba, int selected, QRgb colour) {
  const int veil = ((255 - selected) * qAlpha(colour) + 127) / 255;
  const auto mix = [veil](int c, int v) { return (c * (255 - veil) + v * veil + 127) / 255; };
  return qRgba(mix(qRed(rgba), qRed(colour)), mix(qGreen(rgba), qGreen(colour)),
               mix(qBlue(rgba), qBlue(colour)), std::max(qAlpha(rgba), veil));
}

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

QImage SelectionView::Parts::Veiled() const {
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
QImage SelectionView::Parts::Mask() const {
  QImage mask(image.size(), QImage::Format_Alpha8);
  mask.fill(0);
  if (const TCoverage* c = manager->GetCoverage()) {
    c->Read({0, 0, mask.width(), mask.height()}, mask.bits(), mask.bytesPerLine());
    return mask;
  }
  RegionToMask(manager->GetRegion(), mask.bits(), mask.width(), mask.height(), mask.bytesPerLine());
  return mask;
}

void SelectionView::setImage(const QImage& image) {
  Parts& p = *parts_;
  EndTransform();
  p.image = image.convertToFormat(QImage::Format_ARGB32);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(p.image.constBits());
  p.lasso->SetPicture(pixels, p.image.width(), p.image.height(), p.image.bytesPerLine() / 4,
                      {0, 0});
  p.brush->SetPicture(pixels, p.image.width(), p.image.height(), p.image.bytesPerLine() / 4,
                      {0, 0});
  p.quickSession.active = false;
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
