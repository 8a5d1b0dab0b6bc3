#pragma once
// The swap helper's only window: it waits, with a progress bar, until the program to replace has let go
// of its program folder, then the downloaded program takes the installed one's place and is started;
// "Afbryd" stops before that. A program that keeps its folder past the wait is reported and nothing is
// replaced.
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace vak {
class FileLock;
class GradientButton;
class GradientPanel;
class GradientProgressBar;
} // namespace vak

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // arguments: the command line without the program's own path.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    vak::GradientPanel* Panel1;
    vak::GradientProgressBar* ProgressBar1;
    vak::GradientButton* XiButton1;
    QTimer* Timer1;

    // The command-line arguments as "Name=Value" lines.
    QStringList ArgList;

    // Shows the error that ends a failed swap; a message box unless replaced.
    std::function<void(const QString&)> ErrorHandler;

    // How long the swap waits for the program to replace to let go of its folder.
    int FolderWaitMs = 60000;

    void FormCreate();
    void Timer1Timer();
    void XiButton1Click();
    void SwapAndStart();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class FolderState { Waiting, Free, GivenUp };
    // Whether the program folder of DestFile is free; while it is, this window holds it.
    FolderState pollFolder();
    void releaseFolder();

    QStringList m_arguments;
    QElapsedTimer m_waited;
    std::unique_ptr<vak::FileLock> m_folderLock;
    bool m_lockable = true; // false on a file system without locks: a fixed wait instead
};
