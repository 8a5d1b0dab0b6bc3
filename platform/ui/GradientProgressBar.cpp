/*
 * A progress bar painted by hand. It draws a bordered box shaded across the bar's thickness, then
 * the done fraction of the inner area, then QProgressBar's text when shown. stepIt adds a fixed
 * step and keeps the value inside the range.
 */
#include "platform/ui/GradientProgressBar.h"

#include "platform/ui/GradientPainter.h"

#include <QPainter>

#include <algorithm>

namespace vak {

GradientProgressBarColors GradientProgressBarColors::house() {
    GradientProgressBarColors c;
    c.border = QColor(0x48, 0x5f, 0x6a);
    c.background = QColor(0xdc, 0xdf, 0xe0);
    c.backgroundGradient = QColor(0xbd, 0xc6, 0xca);
    c.bar = QColor(0xbc, 0xd0, 0xd3);
    c.barGradient = QColor(0x86, 0xad, 0xb0);
    return c;
}

GradientProgressBar::GradientProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    // The bar starts at the minimum, so it begins empty.
    setValue(minimum());
}

void GradientProgressBar::setColors(const GradientProgressBarColors& colors) {
    m_colors = colors;
    update();
}

void GradientProgressBar::stepIt() {
    // A value below the minimum, as after reset(), steps from the minimum. The 64-bit sum and
    // clamp keep the result in range; for example, 95 plus 10 in 0..100 gives 100.
    const int from = qMax(value(), minimum());
    setValue(int(std::clamp(qint64(from) + m_step, qint64(minimum()), qint64(maximum()))));
}

void GradientProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool horizontal = orientation() == Qt::Horizontal;
    // The gradients run across the bar: top to bottom on a horizontal bar.
    const Qt::Orientation across = horizontal ? Qt::Vertical : Qt::Horizontal;
    GradientPainter::fillBox(p, rect(), m_colors.background, m_colors.backgroundGradient, across, m_colors.border);

    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const qint64 range = qint64(maximum()) - minimum();
    const qint64 done = std::clamp(qint64(value()) - minimum(), qint64(0), range);
    // A zero range would divide by zero, so it is skipped.
    if (range > 0 && done > 0 && !inner.isEmpty()) {
        QRect bar = inner;
        // A horizontal bar grows from the left: an inner width of 198 with 25 of 100 done gives 49
        // pixels. A vertical bar grows up from the bottom.
        if (horizontal)
            bar.setWidth(int(inner.width() * done / range));
        else
            bar.setTop(inner.bottom() + 1 - int(inner.height() * done / range));
        GradientPainter::fillBox(p, bar, m_colors.bar, m_colors.barGradient, across);
    }
    if (isTextVisible()) {
        p.setPen(m_colors.text);
        p.setFont(font());
        p.drawText(inner, Qt::AlignCenter, text());
    }
}

} // namespace vak
