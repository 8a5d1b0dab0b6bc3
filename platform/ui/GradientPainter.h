#pragma once
// Painting steps shared by the gradient widgets.
#include <QColor>
#include <QPainter>

namespace vak::GradientPainter {

// Fills rect with a linear gradient from `from` to `to` (top to bottom when vertical,
// left to right when horizontal), framed by a one-pixel border unless the border is invalid.
// A radius above 0 rounds the corners.
void fillBox(QPainter& p, const QRect& rect, const QColor& from, const QColor& to, Qt::Orientation direction,
             const QColor& border = QColor(), qreal radius = 0);

// One-pixel edges just inside rect: light along the top and left, dark along the bottom and
// right; an invalid colour draws no edge.
void drawBevel(QPainter& p, const QRect& rect, const QColor& light, const QColor& dark);

} // namespace vak::GradientPainter
