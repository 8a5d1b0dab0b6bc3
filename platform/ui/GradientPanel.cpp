/*
 * A plain widget that paints a gradient background, an outer bevel and an optional caption; every
 * setter repaints it.
 */
#include "platform/ui/GradientPanel.h"

#include "platform/ui/GradientPainter.h"

#include <QPainter>

namespace vak {

GradientPanelColors GradientPanelColors::house() {
    GradientPanelColors c;
    c.face = QColor(0xbc, 0xd0, 0xd3);
    c.gradient = QColor(0x86, 0xad, 0xb0);
    // The edges reuse the colours of the gradient's two ends.
    c.light = QColor(0xbc, 0xd0, 0xd3);
    c.dark = QColor(0x86, 0xad, 0xb0);
    return c;
}

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent) {
    // fillBox with no border and no radius fills the whole rect, so nothing behind it needs
    // painting first.
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted
}

void GradientPanel::setColors(const GradientPanelColors& colors) {
    m_colors = colors;
    update();
}

void GradientPanel::setText(const QString& text) {
    m_text = text;
    update();
}

void GradientPanel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void GradientPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    GradientPainter::fillBox(p, rect(), m_colors.face, m_colors.gradient, m_colors.direction);
    GradientPainter::drawBevel(p, rect(), m_colors.light, m_colors.dark);
    if (!m_text.isEmpty()) {
        p.setPen(m_colors.text);
        p.setFont(font());
        // The caption is inset 4 pixels at the sides and 2 at the top and bottom.
        p.drawText(rect().adjusted(4, 2, -4, -2), int(m_alignment), m_text);
    }
}

} // namespace vak
