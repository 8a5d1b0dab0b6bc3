#pragma once
// A flat bar of tool buttons that wraps onto further lines when the window is too narrow for one,
// so that every button stays in sight.
#include <QWidget>

class QToolButton;

namespace vak {

class WrappingToolBar : public QWidget {
public:
    explicit WrappingToolBar(QWidget* parent = nullptr);

    // Adds the button at the position (-1: at the end).
    void insertButton(int position, QToolButton* button);
    int buttonCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

} // namespace vak
