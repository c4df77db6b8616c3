// A picture with an image-editor selection in one Qt widget, for programs that want the feature
// without the component model: it owns the scroll box, the picture and the three selection
// components, wires them in the one right order, and speaks Qt's types.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "glintrail/platform/gdi/export.h"

namespace glintrail::qt {

class GLINTRAIL_API SelectionView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int shape READ shape WRITE setShape)
  Q_PROPERTY(int pattern READ pattern WRITE setPattern)
  Q_PROPERTY(bool reverse READ reverse WRITE setReverse)
  Q_PROPERTY(int speed READ speed WRITE setSpeed)
  Q_PROPERTY(int rounding READ rounding WRITE setRounding)
  Q_PROPERTY(int zoom READ zoom WRITE setZoom)
  Q_PROPERTY(QPoint scroll READ scroll WRITE setScroll)

 public:
  // Installs a Qt backend for the process when none is (the first view's, kept until it goes).
  explicit SelectionView(QWidget* parent = nullptr);
  ~SelectionView() override;

  // The picture: transparent pixels are shown over a checkerboard, and kept in image().
  void setImage(const QImage& image);
  QImage image() const;
  // Reads or writes a PNG or BMP by the file's extension; false, with the reason in
  // errorString(), for a file that cannot be read or written or a format that is not known.
  bool load(const QString& path);
  bool save(const QString& path) const;
  QString errorString() const;

  // The creator's shape (0 rectangle, 1 ellipse, 2 square, 3 circle, 4 rounded rectangle,
  // 5 rounded square, 6 freehand lasso, 7 polygon lasso: a vertex per click, closed by a double
  // click or a click on the first vertex, dropped by Esc), the dash pattern (0 to 4), the crawl's
  // direction, the tick interval in milliseconds, the corner rounding in percent, the zoom (0 to
  // 15: each picture pixel (zoom + 1) squared logical pixels) and the scroll position in device
  // pixels. On a screen of whole device pixel ratio n a picture pixel is an n x n block and the
  // dashes one device pixel wide.
  int shape() const;
  void setShape(int shape);
  int pattern() const;
  void setPattern(int pattern);
  bool reverse() const;
  void setReverse(bool reverse);
  int speed() const;
  void setSpeed(int milliseconds);
  int rounding() const;
  void setRounding(int percent);
  int zoom() const;
  void setZoom(int zoom);
  QPoint scroll() const;
  void setScroll(QPoint position);

  // The selection in picture coordinates: as a region, as its outline (odd-even filled), and as
  // an alpha mask of the picture's size (255 selected, 0 not).
  QRegion selection() const;
  QPainterPath selectionPath() const;
  QImage selectionMask() const;
  void setSelection(const QRegion& region);

 public slots:
  void selectAll();
  void invert();
  void clear();
  // Grows or shrinks the selection by whole picture pixels (a square reach), or keeps a band
  // that many pixels either side of its outline; within the picture.
  void grow(int pixels);
  void shrink(int pixels);
  void border(int pixels);

 signals:
  // After every change of the selection: a new shape, an add, a cut, a move, select all,
  // invert, clear.
  void selectionChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace glintrail::qt
