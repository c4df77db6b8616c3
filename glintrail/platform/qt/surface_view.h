// Widgets that show a windowed control's surface and turn Qt input into its window messages.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include "glintrail/platform/vcl/vcl.h"

namespace glintrail::qt {

// Shows a control's surface, each surface pixel a whole k x k block of device pixels, so that
// the one-pixel dashes are equally thick on every edge at any device pixel ratio; and sends the
// pointer, keys and leaving as window messages, in surface pixels. By default k is the ratio
// rounded down (at least 1): the surface keeps about the widget's logical size. At device
// resolution k is 1: every device pixel is a surface pixel.
class GLINTRAIL_API SurfaceView : public QWidget {
 public:
  SurfaceView(vcl::TWinControl& control, QWidget* parent = nullptr);
  ~SurfaceView() override;
  vcl::TWinControl& Control() { return control_; }
  // Repaints the part of the widget that shows this area of the surface.
  void ShowArea(const TRect& area);
  void SetDeviceResolution(bool on);
  bool DeviceResolution() const { return deviceResolution_; }
  // Surface pixels per logical pixel: the device pixel ratio over k.
  double SurfaceScale() const;
  // The surface pixel under a position in this widget's logical coordinates: the one mapping the
  // pointer takes, for every caller that turns a Qt position into a surface pixel.
  TPoint SurfacePixel(QPointF position) const;
  // The centre of a surface pixel in this widget's logical coordinates: SurfacePixel of it gives
  // the pixel back at every ratio (synthetic input, tooltips, overlays).
  QPointF WidgetPosition(TPoint pixel) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SendMouse(std::uint32_t msg, QMouseEvent* event);
  void FitSurface();
  vcl::TWinControl& control_;
  bool deviceResolution_ = false;
};

// A scroll box: the surface view in a scroll area whose scroll bars drive the box's positions.
class GLINTRAIL_API ScrollBoxView : public QAbstractScrollArea {
 public:
  ScrollBoxView(vcl::TScrollBox& box, QWidget* parent = nullptr);
  SurfaceView& Surface() { return *surface_; }
  // Takes the scroll ranges and positions from the box.
  void SyncScrollBars();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // The surface view handles its own input and painting; only the wheel scrolls the area.
  bool viewportEvent(QEvent* event) override;

 private:
  vcl::TScrollBox& box_;
  SurfaceView* surface_;
  bool syncing_ = false;
};

}  // namespace glintrail::qt
