/*
 * Two painting helpers shared by the gradient widgets. Each saves and restores the painter, so the
 * caller's pen, brush and render hints stay as they were.
 */
#include "platform/ui/GradientPainter.h"

#include <QLinearGradient>

namespace vak::GradientPainter {

void fillBox(QPainter& p, const QRect& rect, const QColor& from, const QColor& to, Qt::Orientation direction,
             const QColor& border, qreal radius) {
    if (rect.isEmpty())
        return;
    p.save();
    // Moving half a pixel in puts a one-pixel pen on whole pixels inside rect.
    const QRectF area = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(area.topLeft(), direction == Qt::Vertical ? area.bottomLeft() : area.topRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setBrush(gradient);
    p.setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
    if (radius > 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawRoundedRect(area, radius, radius);
    } else if (border.isValid()) {
        p.drawRect(area);
    } else {
        // With no border and no radius, the gradient fills the whole rect, so no half-pixel edge
        // is left unpainted.
        p.fillRect(rect, gradient);
    }
    p.restore();
}

void drawBevel(QPainter& p, const QRect& rect, const QColor& light, const QColor& dark) {
    if (rect.width() < 2 || rect.height() < 2)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (light.isValid()) {
        p.setPen(light);
        // Each line stops one pixel short of the corners, so the light and dark edges never
        // overlap.
        p.drawLine(rect.left() + 1, rect.top(), rect.right() - 1, rect.top());
        p.drawLine(rect.left(), rect.top() + 1, rect.left(), rect.bottom() - 1);
    }
    if (dark.isValid()) {
        p.setPen(dark);
        p.drawLine(rect.left() + 1, rect.bottom(), rect.right() - 1, rect.bottom());
        p.drawLine(rect.right(), rect.top() + 1, rect.right(), rect.bottom() - 1);
    }
    p.restore();
}

} // namespace vak::GradientPainter
