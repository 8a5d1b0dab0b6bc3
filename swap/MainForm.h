#pragma once
// The swap helper's only window: a short wait with a progress bar, then the downloaded
// program takes the installed one's place and is started; "Afbryd" stops before that.
#include <QStringList>
#include <QWidget>

#include <functional>

class QTimer;

namespace vak {
class GradientButton;
class GradientPanel;
class GradientProgressBar;
} // namespace vak

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // arguments: the command line without the program's own path.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);

    vak::GradientPanel* Panel1;
    vak::GradientProgressBar* ProgressBar1;
    vak::GradientButton* XiButton1;
    QTimer* Timer1;

    // The command-line arguments as "Name=Value" lines.
    QStringList ArgList;

    // Shows the error that ends a failed swap; a message box unless replaced.
    std::function<void(const QString&)> ErrorHandler;

    void FormCreate();
    void Timer1Timer();
    void XiButton1Click();
    void SwapAndStart();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList m_arguments;
};
