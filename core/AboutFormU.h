#pragma once
// The splash window shown while the program starts, and the About box: title band with the version,
// credits, system information, start-up status lines and a gauge along the bottom edge.
#include "platform/ui/Form.h"

#include <QPoint>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace vak {
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TVakAboutForm : public vak::Form {
    Q_OBJECT
public:
    explicit TVakAboutForm(QWidget* owner = nullptr);

    QLineEdit* Edit1;
    QPlainTextEdit* mmSys;
    QWidget* Panel1;
    QPlainTextEdit* Memo1;
    vak::GradientProgressBar* Gauge1;
    vak::GradientButton* BitBtn1;
    QLabel* Label9;
    QTimer* Timer1;
    QTimer* Timer2;
    QAction* Action1;
    QAction* Action2;

    void StartTimers();
    void AddStatusLine(const QString& text);
    void FillSystemInfo();

    // The gauge, kept within 0 and its maximum.
    void SetGaugeMax(int maximum);
    void SetGaugeProgress(int progress);
    void AddGaugeProgress(int increment);
    int GaugeProgress() const;

    // The About box: "Luk" and the Esc label shown.
    void ShowAboutControls();

    // Where a close with Ctrl held saves the status lines: "debug.txt" in the current folder.
    static QString DebugFilePath();

    void Timer1Timer();
    void Timer2Timer();

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

signals:
    // Timer1 has closed the splash: the main window may be shown now.
    void mainWindowDue();

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SaveDebugLines();

    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_mainWindowShown = false;
};

// The splash window of the running program (null before start-up creates it).
extern TVakAboutForm* VakAboutForm;
