/*
 * Paints a push button the same way under every style. currentFace picks the colour set for the
 * button's state. paintEvent draws a rounded gradient box, an inner bevel, an optional icon
 * centred together with the text, and a dotted focus frame. sizeHint measures the text with its
 * mnemonic marking.
 */
#include "platform/ui/GradientButton.h"

#include "platform/ui/GradientPainter.h"

#include <QPainter>

namespace vak {

GradientButtonColors GradientButtonColors::house() {
    const QColor border(0x48, 0x5f, 0x6a);
    const QColor text(Qt::black);
    GradientButtonColors c;
    // The brace order follows GradientFace: face, gradient, dark, light, border, text. Border and
    // text are shared by the three enabled states.
    c.normal = {QColor(0xbd, 0xc6, 0xca),
                QColor(0x9c, 0xae, 0xb6),
                QColor(0x77, 0x98, 0xa5),
                QColor(0xdc, 0xdf, 0xe0),
                border,
                text};
    c.hot = {QColor(0xb7, 0xc9, 0xd0),
             QColor(0x8e, 0xb4, 0xc3),
             QColor(0x60, 0xa1, 0xbc),
             QColor(0xdb, 0xdf, 0xe1),
             border,
             text};
    c.pressed = {QColor(0xd6, 0xe1, 0xe5),
                 QColor(0xbf, 0xd6, 0xdf),
                 QColor(0xa4, 0xcc, 0xdc),
                 QColor(0xeb, 0xed, 0xef),
                 border,
                 text};
    c.disabled = {
        QColor(0xd2, 0xd7, 0xda), QColor(0xbb, 0xc7, 0xcc), QColor(0xa3, 0xb7, 0xbf), QColor(0xe7, 0xe9, 0xe9), border,
        QColor(0x80, 0x80, 0x80)};
    c.focus = QColor(0x49, 0x5e, 0x69);
    return c;
}

GradientButton::GradientButton(QWidget* parent) : GradientButton(QString(), parent) {}

GradientButton::GradientButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover); // repaint on enter and leave
}

void GradientButton::setColors(const GradientButtonColors& colors) {
    m_colors = colors;
    update();
}

QSize GradientButton::sizeHint() const {
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    int width = textSize.width() + 16;
    if (!icon().isNull())
        width += iconSize().width() + 4;
    // For example, a 40×15 text with no icon gives 56×25, which is raised to the 75×25 minimum.
    return QSize(width, textSize.height() + 10).expandedTo(QSize(75, 25));
}

QSize GradientButton::minimumSizeHint() const {
    return QSize(16, 16);
}

const GradientFace& GradientButton::currentFace() const {
    // Disabled comes before pressed and pressed before hot; a checked toggle shows the pressed
    // face.
    if (!isEnabled())
        return m_colors.disabled;
    if (isDown() || isChecked())
        return m_colors.pressed;
    if (underMouse())
        return m_colors.hot;
    return m_colors.normal;
}

void GradientButton::paintEvent(QPaintEvent*) {
    const GradientFace& face = currentFace();
    QPainter p(this);
    GradientPainter::fillBox(p, rect(), face.face, face.gradient, Qt::Vertical, face.border, 2.5);
    // The bevel sits one pixel inside the rounded border.
    GradientPainter::drawBevel(p, rect().adjusted(1, 1, -1, -1), face.light, face.dark);

    QRect content = rect().adjusted(4, 2, -4, -2);
    if (isDown())
        content.translate(1, 1);
    if (!icon().isNull()) {
        const QSize iconArea = iconSize();
        const int textWidth = text().isEmpty() ? 0 : fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 4;
        // The icon and text are centred as one group. With content 100 wide, a 16-pixel icon and a
        // 40-pixel text (textWidth 44), the icon starts 20 pixels in.
        const int left = content.left() + qMax(0, (content.width() - iconArea.width() - textWidth) / 2);
        const QRect iconRect(QPoint(left, content.center().y() - iconArea.height() / 2), iconArea);
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The text then gets its own box past the icon, as wide as its measured width.
        content.setLeft(iconRect.right() + 5);
        content.setRight(content.left() + textWidth);
    }
    p.setPen(face.text);
    p.setFont(font());
    p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(m_colors.focus, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // An aliased one-pixel pen draws one pixel past the rect's right and bottom, so -4 gives
        // an even 3-pixel inset.
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

} // namespace vak
