/*
 * Paints six 16 x 16 button icons with QPainter, with no image files. Each public function passes
 * its drawing steps as a lambda to one template, which supplies the transparent pixmap and the
 * painter and wraps the result in an icon. Coordinates are pixels of that square, and each call
 * paints afresh.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace glintrail::demo {
namespace {

template <class Draw>
QIcon Glyph(Draw draw) {
  QPixmap pixmap(16, 16);
  // A new QPixmap holds undefined pixels, so it must be filled before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  draw(p);
  return QIcon(pixmap);
}

}  // namespace

QIcon DashedRectangleGlyph() {
  return Glyph([](QPainter& p) {
    QPen pen(Qt::black, 1, Qt::CustomDashLine);
    pen.setDashPattern({2, 2});
    p.setPen(pen);
    p.drawRect(2, 3, 11, 9);
  });
}

QIcon ArrowGlyph() {
  return Glyph([](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(4, 2);
    arrow.lineTo(4, 13);
    arrow.lineTo(7, 10);
    arrow.lineTo(9, 14);
    arrow.lineTo(11, 13);
    arrow.lineTo(9, 9);
    arrow.lineTo(13, 9);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
  });
}

QIcon RefreshGlyph() {
  return Glyph([](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 140, 0), 2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
    // starts at 60 and sweeps 290 to end at 350, leaving a gap for the arrowhead.
    p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 290 * 16);
    p.setBrush(QColor(0, 140, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(14, 3.5), QPointF(9.5, 6.5)}));
  });
}

QIcon TextGlyph() {
  return Glyph([](QPainter& p) {
    QFont f(QStringLiteral("DejaVu Serif"));
    // A size in pixels keeps the letters within the square whatever the screen's resolution.
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("Aa"));
  });
}

QIcon MagnifierGlyph() {
  return Glyph([](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 9, 12);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(6, 6, 6, 6));
    p.drawLine(QPointF(11, 11), QPointF(15, 15));
  });
}

QIcon GrowGlyph() {
  return Glyph([](QPainter& p) {
    p.fillRect(5, 5, 6, 6, Qt::black);  // the selection, and around it the grown outline
    QPen pen(Qt::black, 1, Qt::CustomDashLine);
    pen.setDashPattern({2, 2});
    p.setPen(pen);
    // The outline runs along pixels 1 and 14, the square fills 5 to 10, so three clear pixels lie
    // between them on each side.
    p.drawRect(1, 1, 13, 13);
  });
}

}  // namespace glintrail::demo
