#pragma once
// The house progress bar: gradient background and bar inside a one-pixel border,
// painted the same under every style.
#include <QColor>
#include <QProgressBar>

namespace vak {

struct GradientProgressBarColors {
    QColor border;
    QColor background;         // start of the background gradient (top, or left when vertical)
    QColor backgroundGradient; // end of the background gradient
    QColor bar;                // start of the bar gradient
    QColor barGradient;        // end of the bar gradient
    QColor text = Qt::black;

    // The house preset: the house button and panel colours.
    static GradientProgressBarColors house();
};

// A horizontal bar fills from the left, a vertical one from the bottom. The text is hidden
// unless switched on. Starts at its minimum.
class GradientProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit GradientProgressBar(QWidget* parent = nullptr);

    const GradientProgressBarColors& colors() const { return m_colors; }
    void setColors(const GradientProgressBarColors& colors);

    int step() const { return m_step; }
    void setStep(int step) { m_step = step; }

    // Advances the position by the step, at most to the maximum.
    void stepIt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GradientProgressBarColors m_colors = GradientProgressBarColors::house();
    int m_step = 10;
};

} // namespace vak
