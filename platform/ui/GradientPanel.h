#pragma once
// The house panel: a gradient background for a window or a group of controls.
#include <QColor>
#include <QWidget>

namespace vak {

struct GradientPanelColors {
    QColor face;     // start of the gradient (top, or left when horizontal)
    QColor gradient; // end of the gradient
    QColor light;    // outer upper and left edge; invalid for none
    QColor dark;     // outer lower and right edge; invalid for none
    QColor text = Qt::black;
    Qt::Orientation direction = Qt::Vertical;

    // The house preset every window uses unless it gives its own colours.
    static GradientPanelColors house();
};

class GradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit GradientPanel(QWidget* parent = nullptr);

    const GradientPanelColors& colors() const { return m_colors; }
    void setColors(const GradientPanelColors& colors);

    // An optional caption drawn on the panel.
    QString text() const { return m_text; }
    void setText(const QString& text);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GradientPanelColors m_colors = GradientPanelColors::house();
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

} // namespace vak
