#pragma once
// The house push button: a vertical gradient face painted the same under every style.
#include <QColor>
#include <QPushButton>

namespace vak {

// Colours of one state of a gradient button.
struct GradientFace {
    QColor face;     // top of the gradient
    QColor gradient; // bottom of the gradient
    QColor dark;     // inner lower and right edge; invalid for none
    QColor light;    // inner upper and left edge; invalid for none
    QColor border;
    QColor text;
};

// Colours of all states of a gradient button.
struct GradientButtonColors {
    GradientFace normal;
    GradientFace hot; // under the mouse
    GradientFace pressed;
    GradientFace disabled;
    QColor focus;

    // The house preset every window uses unless it gives its own colours.
    static GradientButtonColors house();
};

class GradientButton : public QPushButton {
    Q_OBJECT
public:
    explicit GradientButton(QWidget* parent = nullptr);
    explicit GradientButton(const QString& text, QWidget* parent = nullptr);

    const GradientButtonColors& colors() const { return m_colors; }
    void setColors(const GradientButtonColors& colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const GradientFace& currentFace() const;

    GradientButtonColors m_colors = GradientButtonColors::house();
};

} // namespace vak
