/*
 * Connects the vcl layer to Qt: timer requests become QTimers, cursor numbers become QCursors, and
 * presented areas go to the SurfaceView attached to the control. An application-wide event filter
 * records the modifier keys for KeyState. After a timer has fired, every attached control is
 * presented, so what the handler drew reaches the screen. The application object must exist before
 * the backend is constructed, or no filter is installed.
 */
#include "glintrail/platform/qt/qt_backend.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QtGlobal>

#include "glintrail/platform/qt/surface_view.h"

namespace glintrail::qt {
namespace {

QCursor CursorFor(int cursor) {
  switch (cursor) {
    case vcl::crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    case vcl::crCross:
      return QCursor(Qt::CrossCursor);
    case vcl::crArrow:
      return QCursor(Qt::ArrowCursor);
    default:
      break;
  }
  const vcl::TCursorImage* image = vcl::Screen().Cursors(vcl::TCursor(cursor));
  if (image == nullptr) return QCursor(Qt::ArrowCursor);
  QImage pixels(image->width, image->height, QImage::Format_ARGB32);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const auto p = image->pixels[std::size_t(y * image->width + x)];
      // Any value other than Black or White gets alpha 0 and so is transparent, which is why the
      // image needs an alpha channel.
      pixels.setPixel(x, y,
                      p == vcl::TCursorImage::Black   ? 0xFF000000u
                      : p == vcl::TCursorImage::White ? 0xFFFFFFFFu
                                                      : 0x00000000u);
    }
  return QCursor(QPixmap::fromImage(pixels), image->hotspot.X, image->hotspot.Y);
}

}  // namespace

bool KeyTracker::eventFilter(QObject*, QEvent* event) {
  auto modifiers = [this](Qt::KeyboardModifiers m) {
    keys_[vcl::VK_SHIFT] = m & Qt::ShiftModifier;
    keys_[vcl::VK_CONTROL] = m & Qt::ControlModifier;
    keys_[vcl::VK_MENU] = m & Qt::AltModifier;
  };
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool down = event->type() == QEvent::KeyPress;
      modifiers(key->modifiers());
      // For a modifier's own press or release the event type decides, because the flags may still
      // show the state before it.
      if (key->key() == Qt::Key_Shift) keys_[vcl::VK_SHIFT] = down;
      if (key->key() == Qt::Key_Control) keys_[vcl::VK_CONTROL] = down;
      if (key->key() == Qt::Key_Alt) keys_[vcl::VK_MENU] = down;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      modifiers(static_cast<QInputEvent*>(event)->modifiers());
      break;
    default:
      break;
  }
  // The filter only watches: returning false lets the event go on to its receiver.
  return false;
}

QtBackend::QtBackend() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->installEventFilter(&tracker_);
}

QtBackend::~QtBackend() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeEventFilter(&tracker_);
}

QtBackend* QtBackend::Current() {
  // Null when the installed backend is not a QtBackend.
  return dynamic_cast<QtBackend*>(&vcl::CurrentBackend());
}

void QtBackend::Warn(std::string_view text) {
  // The length is passed along because a string_view need not end in a null character.
  qWarning("glintrail: %.*s", int(text.size()), text.data());
}

void QtBackend::ShowMessage(std::string_view text) {
  QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Glintrail"),
                           QString::fromUtf8(text.data(), qsizetype(text.size())));
}

int QtBackend::StartTimer(vcl::TTimer& timer, std::uint32_t intervalMs) {
  const int id = nextId_++;
  auto qtimer = std::make_unique<QTimer>();
  // The timer is captured by reference, so it must stay alive until StopTimer is called with the
  // returned id.
  QObject::connect(qtimer.get(), &QTimer::timeout, [this, &timer] {
    timer.Fire();
    PresentAll();
  });
  qtimer->start(int(intervalMs));
  timers_[id] = std::move(qtimer);
  return id;
}

void QtBackend::StopTimer(int id) {
  // The map owns the QTimer, so erasing its entry destroys it and ends the ticks.
  timers_.erase(id);
}

void QtBackend::SetCursor(int cursor) {
  // The cursor of the widgets that show controls; Qt's application-wide override stack stays
  // the host's.
  cursor_ = cursor;
  for (const auto& [control, view] : views_)
    ApplyCursor(*view);
}

void QtBackend::ApplyCursor(QWidget& view) const {
  if (cursor_ == vcl::crDefault)
    view.unsetCursor();
  else
    view.setCursor(CursorFor(cursor_));
}

std::int16_t QtBackend::KeyState(int virtualKey) {
  const auto k = keys_.find(virtualKey);
  // -128 sets the high bit, so a held key reads as negative; a key never recorded reads as up.
  return k != keys_.end() && k->second ? std::int16_t(-128) : std::int16_t(0);
}

void QtBackend::Present(vcl::TWinControl& control, const TRect& area) {
  const auto v = views_.find(&control);
  if (v != views_.end()) v->second->ShowArea(area);
}

void QtBackend::ReleaseLater(vcl::TComponent& component) {
  vcl::TComponent* c = &component;
  // Deletion waits for the event loop, so a component can be released from within its own handler.
  QTimer::singleShot(0, [c] { delete c; });
}

int QtBackend::ShowModal(vcl::TWinControl&) {
  return vcl::mrCancel;
}

void QtBackend::Attach(vcl::TWinControl& control, SurfaceView& view) {
  // Both pointers are borrowed: Detach must run before either object dies, since PresentAll and
  // SetCursor follow them.
  views_[&control] = &view;
  ApplyCursor(view);
}

void QtBackend::Detach(vcl::TWinControl& control) {
  views_.erase(&control);
}

void QtBackend::PresentAll() {
  for (auto& [control, view] : views_)
    control->Present();
}

}  // namespace glintrail::qt
