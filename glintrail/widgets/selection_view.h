// A picture with an image-editor selection in one Qt widget, for programs that want the feature
// without the component model: it owns the scroll box, the picture and the three selection
// components, wires them in the one right order, and speaks Qt's types.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <memory>

class QTransform;
class QUndoStack;

#include "glintrail/platform/gdi/export.h"

namespace glintrail::qt {

class GLINTRAIL_API SelectionView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY shapeChanged)
  Q_PROPERTY(
      CombineMode combineMode READ combineMode WRITE setCombineMode NOTIFY combineModeChanged)
  Q_PROPERTY(int tolerance READ tolerance WRITE setTolerance NOTIFY toleranceChanged)
  Q_PROPERTY(bool contiguous READ contiguous WRITE setContiguous NOTIFY contiguousChanged)
  Q_PROPERTY(int brushSize READ brushSize WRITE setBrushSize NOTIFY brushSizeChanged)
  Q_PROPERTY(int historyLimit READ historyLimit WRITE setHistoryLimit NOTIFY historyLimitChanged)
  Q_PROPERTY(int pattern READ pattern WRITE setPattern NOTIFY patternChanged)
  Q_PROPERTY(bool reverse READ reverse WRITE setReverse NOTIFY reverseChanged)
  Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
  Q_PROPERTY(int rounding READ rounding WRITE setRounding NOTIFY roundingChanged)
  Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
  Q_PROPERTY(QPoint scroll READ scroll WRITE setScroll NOTIFY scrollChanged)
  Q_PROPERTY(bool antialias READ antialias WRITE setAntialias NOTIFY antialiasChanged)
  Q_PROPERTY(bool quickMask READ quickMask WRITE setQuickMask NOTIFY quickMaskChanged)
  Q_PROPERTY(QColor quickMaskColor READ quickMaskColor WRITE setQuickMaskColor NOTIFY
                 quickMaskColorChanged)
  Q_PROPERTY(
      bool outlineVisible READ outlineVisible WRITE setOutlineVisible NOTIFY outlineVisibleChanged)
  Q_PROPERTY(QSizeF fixedRatio READ fixedRatio WRITE setFixedRatio NOTIFY fixedRatioChanged)
  Q_PROPERTY(QSize fixedSize READ fixedSize WRITE setFixedSize NOTIFY fixedSizeChanged)
  Q_PROPERTY(bool transforming READ transforming NOTIFY transformingChanged)

 public:
  // The tools. The drag shapes and the lassos are drawn with the pointer; the polygon lasso takes
  // a vertex per click and closes on a double click or a click on its first vertex (Esc drops
  // it); the magic wand selects, at a click, the pixels whose colour is within the tolerance of
  // the clicked one (only those connected to it while contiguous).
  enum class Shape {
    Rectangle,
    Ellipse,
    Square,
    Circle,
    RoundRectangle,
    RoundSquare,
    Lasso,
    PolygonLasso,
    MagicWand,
    MagneticLasso,
    QuickSelect
  };
  Q_ENUM(Shape)
  // How a new shape meets the selection when no key is held. Shift adds, Ctrl cuts out and
  // Shift+Ctrl intersects, whatever the mode.
  enum class CombineMode { Replace, Add, Subtract, Intersect };
  Q_ENUM(CombineMode)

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

  // The tool, the way shapes combine without keys, the wand's tolerance (0 to 255 per colour
  // channel, 32 by default) and contiguity (on by default), the dash pattern (0 to 4), the crawl's
  // direction, the tick interval in milliseconds, the corner rounding in percent, the zoom (-15
  // to 15: each picture pixel (zoom + 1) squared logical pixels, and below 0 each logical pixel
  // a (1 - zoom) squared block of the picture, reduced smoothly; Ctrl+wheel steps it about the
  // pointer) and the scroll position in surface pixels. Zoomed in, on a screen of whole device
  // pixel ratio n a picture pixel is an n x n block and the dashes one device pixel wide. Only
  // the visible part of the picture is drawn, at any zoom. The outline is drawn at once after every
  // change, never a tick later.
  Shape shape() const;
  void setShape(Shape shape);
  CombineMode combineMode() const;
  void setCombineMode(CombineMode mode);
  int tolerance() const;
  void setTolerance(int tolerance);
  bool contiguous() const;
  void setContiguous(bool contiguous);
  // Quick selection's brush: its diameter in picture pixels (1 to 1000, 20 by default). A drag
  // paints a stroke over the object, and the selection grows to the object's edges as it goes
  // (TQuickSelect; after each part of the drag while that keeps to a frame, else at the
  // release); the brush is drawn as a circle under the pointer. The first stroke starts a quick
  // selection, its keys (or the mode) saying how the object meets the selection as it was:
  // replace, add (Shift), cut out (Ctrl) or intersect (both). Later strokes refine the same
  // object until the selection changes any other way: with Ctrl (or the Subtract mode) they mark
  // background and the object shrinks, otherwise they mark more object; in a quick selection
  // that cuts out, the other way round. Each stroke is one history step ("Quick Selection");
  // with antialias the object's edge is soft, refined against the picture.
  int brushSize() const;
  void setBrushSize(int pixels);
  int pattern() const;
  void setPattern(int pattern);
  bool reverse() const;
  void setReverse(bool reverse);
  int speed() const;
  void setSpeed(int milliseconds);
  int rounding() const;
  void setRounding(int percent);
  // The drag shapes while dragging. The keys at the press say how the shape combines (above);
  // Shift pressed after the press makes the sides equal (the rectangle the square, the ellipse
  // the circle, the rounded rectangle the rounded square), Alt makes the press point the centre,
  // each at once when pressed or released. A fixed ratio (width:height; empty for none) keeps
  // the drag's box in it; a fixed size (picture pixels; empty for none) places a shape of that
  // size at the pointer, its top left or with Alt its centre, and the drag moves it until the
  // release (a click places it too). The square shapes keep equal sides: they take no ratio and
  // the larger side of a fixed size. A fixed size goes before a ratio, a ratio before Shift.
  QSizeF fixedRatio() const;
  void setFixedRatio(const QSizeF& ratio);
  QSize fixedSize() const;
  void setFixedSize(const QSize& size);
  int zoom() const;
  void setZoom(int zoom);
  QPoint scroll() const;
  void setScroll(QPoint position);

  // Soft selections. With antialias the ellipse, circle, rounded shapes and lassos select each
  // edge pixel by its area inside the shape (rectangles and the wand stay whole pixels);
  // feather() blurs the selection's edge; a painted mask can be loaded. A soft selection's
  // region, outline and count are its pixels selected 50 % or more. The quick mask shows how much
  // of each pixel is selected: a translucent red over what is not, the dashes hidden meanwhile.
  bool antialias() const;
  void setAntialias(bool on);
  bool quickMask() const;
  void setQuickMask(bool on);
  // The quick mask's veil over what is not selected: its colour, and by its alpha how opaque it
  // is there (a partly selected pixel gets a lighter veil). Red at half opacity by default.
  QColor quickMaskColor() const;
  void setQuickMaskColor(const QColor& color);
  // Whether the crawling outline is shown (true by default; Ctrl+H toggles it with the view
  // focused). Hidden, the selection stays as it is and the animation stops; shown again, the
  // outline is back at once.
  bool outlineVisible() const;
  void setOutlineVisible(bool visible);

  // The selection in picture coordinates: as a region, as its outline (odd-even filled), and as
  // an alpha mask of the picture's size (how much of each pixel is selected, 0 to 255).
  QRegion selection() const;
  QPainterPath selectionPath() const;
  QImage selectionMask() const;
  void setSelection(const QRegion& region);
  // A painted mask of the picture's size (its alpha, or its grey for a Grayscale8 image: how much
  // of each pixel to select), combined by the mode; false, changing nothing and with the reason
  // in errorString(), for a mask of another size.
  bool setSelectionMask(const QImage& mask, CombineMode mode = CombineMode::Replace);
  // The selection's bounding rectangle (empty without one), its pixels counted in 64 bits (a
  // soft selection's pixels selected 50 % or more), how many pixels' worth it selects (the sum of
  // the mask over 255), and the picture's selected pixels (ARGB, their alpha scaled by the mask,
  // transparent elsewhere), cut when crop to the selection's bounds within the picture: for a
  // soft selection the box of every pixel it selects at all, which may be wider than
  // selectionBounds() (the pixels selected 50 % or more). A null image when nothing is selected.
  QRect selectionBounds() const;
  qint64 selectedPixelCount() const;
  qreal selectedCoverage() const;
  QImage selectedImage(bool crop = true) const;

  // Between positions in this widget and picture pixels, exact at every device pixel ratio:
  // the pixel under a position, a picture position's place in the widget (pixel centres at
  // x + 0.5), and the picture's area in the widget.
  QPoint mapToPicture(QPointF widgetPosition) const;
  QPointF mapFromPicture(QPointF picturePosition) const;
  QRect pictureRect() const;

  // The history of the selection: each change is one step (a whole drag that moves the
  // selection is one), at most historyLimit steps back (100 by default). With an undo stack set,
  // each step is also pushed there as a command with a readable text ("Rectangle Select",
  // "Magic Wand", "Move Selection", ...), so that the host's Edit menu undoes it among its own
  // commands; the view does not own the stack.
  bool canUndo() const;
  bool canRedo() const;
  int historyLimit() const;
  void setHistoryLimit(int steps);
  void setUndoStack(QUndoStack* stack);

 public slots:
  void selectAll();
  void invert();
  void clear();
  // Grows or shrinks the selection by whole picture pixels (a square reach), or keeps a band
  // that many pixels either side of its outline; within the picture.
  void grow(int pixels);
  void shrink(int pixels);
  void border(int pixels);
  // A Gaussian blur of the selection's edge (sigma = radius / 2); false for a radius that is not
  // positive, or without a selection.
  bool feather(qreal radius);
  // Refine edge: each picture pixel within radius of the selection's outline, inside or out, is
  // selected by how near its colour lies to the object's rather than the background's colours
  // around it, smoothed along the picture's edges: a soft selection that follows soft outlines
  // such as hair or fur (pixels farther from the outline keep their values). One history step
  // ("Refine Edge"); false, changing nothing, without a selection or for a radius below 1; a
  // radius above 256 counts as 256.
  bool refineEdge(int radius);
  // The largest zoom at which the whole picture fits the view; one zoom step in or out, the
  // picture position at the view's centre staying there (setZoom keeps the top left corner).
  void zoomToFit();
  void zoomIn();
  void zoomOut();
  // Reshaping the selection, each one history step: by an affine transform in picture
  // coordinates ("Transform Selection"), flipped about the middle of its bounds ("Flip
  // Selection"), turned clockwise on screen about the same middle ("Rotate Selection"). A pixel
  // is selected where its centre, carried back, falls in the selection (a soft selection is
  // sampled bilinearly there); what leaves the picture is cut. Flips are exact and undone
  // exactly by flipping again, as are quarter turns of a plain selection; a soft one turns value
  // for value when its bounds' width plus height is even (otherwise the middle lies on a pixel's
  // edge and the values are sampled between pixels). False, changing nothing, without a
  // selection or for a transform that is not affine.
  bool transformSelection(const QTransform& transform);
  bool flipSelection(Qt::Orientations orientations);
  bool rotateSelection(qreal degrees);
  // The interactive transform. beginTransform() (false without a selection) frames the
  // selection's bounds with eight square handles (corners and edge middles, a fixed size in
  // device pixels) drawn over its crawling outline; until it ends, the pointer reshapes it and
  // the outline follows every move: a drag of a handle scales against the opposite handle
  // (Shift keeps the ratio, Alt scales about the middle), a drag inside moves, a drag outside
  // turns about the middle (Shift in steps of 15 degrees); the cursor says which. Enter or a
  // double click applies it (applyTransform(): one history step, "Transform Selection"), Esc
  // cancels it (cancelTransform(): the selection as it was). Any other change of the selection
  // ends it where it stands.
  bool transforming() const;
  bool beginTransform();
  void applyTransform();
  void cancelTransform();
  void undo();
  void redo();

 signals:
  // After every change of the selection: a new shape, an add, a cut, a move, select all,
  // invert, clear, an undo or a redo. A zoom, a scroll or a new screen does not change the
  // selection and does not emit it.
  void selectionChanged();
  // The picture pixel under the pointer as it moves over the picture's area; pointerLeft once
  // when it leaves that area (off the picture, or out of the view).
  void pointerMoved(QPoint picturePixel);
  void pointerLeft();
  void canUndoChanged(bool canUndo);
  void canRedoChanged(bool canRedo);
  // The properties' changes, emitted when a value really changes (by a setter, the wheel or the
  // scroll bars).
  void shapeChanged(SelectionView::Shape shape);
  void combineModeChanged(SelectionView::CombineMode mode);
  void toleranceChanged(int tolerance);
  void contiguousChanged(bool contiguous);
  void brushSizeChanged(int pixels);
  void historyLimitChanged(int steps);
  void patternChanged(int pattern);
  void reverseChanged(bool reverse);
  void speedChanged(int milliseconds);
  void roundingChanged(int percent);
  void zoomChanged(int zoom);
  void scrollChanged(QPoint position);
  void antialiasChanged(bool on);
  void quickMaskChanged(bool on);
  void quickMaskColorChanged(const QColor& color);
  void outlineVisibleChanged(bool visible);
  void fixedRatioChanged(const QSizeF& ratio);
  void fixedSizeChanged(const QSize& size);
  void transformingChanged(bool transforming);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Parts;
  struct Snapshot;
  class Step;
  // A change was made under this name: a history step, and selectionChanged.
  void Changed(const QString& name);
  void Restore(const Snapshot& selection);
  // One step of the view's own history back (undo) or forth (redo).
  void Walk(bool back);
  void WandClick(QPoint picturePixel, Qt::KeyboardModifiers keys);
  // Shift or Alt down or up during a drag shape's drag: the shape follows at once. False for
  // any other key, or when no drag shape is under way.
  bool DragKey(int key, bool down);
  // Carries the selection by the transform, as one change of that name.
  bool Carry(const QTransform& transform, const QString& name);
  // The interactive transform: the pointer and keys while it goes on (true: taken), and its end.
  bool TransformEvent(QEvent* event);
  void EndTransform();
  // What is drawn over the picture (the transform's frame, the magnetic lasso's figure, the quick
  // selection's brush) shown anew where the picture now is.
  void ShowOverlays();
  // The picture position (fractional) under a widget position; between the surface's positions
  // and the picture's.
  QPointF PicturePosition(QPointF widgetPosition) const;
  QPointF SurfaceToPicture(QPointF surfacePosition) const;
  QPointF PictureToSurface(QPointF picturePosition) const;
  // Zooms to the zoom, the picture position under the widget position staying under it.
  void ZoomAbout(QPointF widgetPosition, int zoom);
  // The middle of the picture's viewport, in this widget.
  QPointF ViewCentre() const;
  // The pointer over the picture's area (or not): pointerMoved or pointerLeft.
  void PointerAt(QPoint picturePixel, bool overPicture);
  std::unique_ptr<Parts> parts_;
};

}  // namespace glintrail::qt
