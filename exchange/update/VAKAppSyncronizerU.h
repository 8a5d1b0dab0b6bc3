#pragma once
// The background update check, the program's only worker thread: runs the silent update check once
// (TBackgroundUpdateCheck) and, when the server offers a newer program, posts WM_VAK_UPDATE_AVAILABLE
// (with this object) to the main window, which then frees it. It touches no window and writes no
// setting. The program never waits for the network on its account: freeing it cuts the check short and
// waits a moment at most; a check that has not ended by then is left to end alone, and posts nothing.
#include <QObject>

#include <memory>

class TVakDataModule;

class TVAKAppSyncronizer : public QObject {
    Q_OBJECT
public:
    // How long freeing the object waits for a check that was cut short.
    static constexpr int StopWaitMs = 500;

    // target: the window that receives the message; it must outlive this object. What the check
    // needs of the data module is copied here. Not running until start().
    TVAKAppSyncronizer(TVakDataModule& dataModule, QObject* target, QObject* parent = nullptr);
    ~TVAKAppSyncronizer() override;

    void start();
    // Waits up to ms for the check to end; true when it has ended (or never started).
    bool wait(int ms);

    // Whether a check was left running when its object was freed: the process then ends without the
    // clean-ups of the libraries that check may still be in.
    static bool CheckLeftRunning();

private:
    struct Run;
    static void Execute(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> m_run;
    bool m_started = false;
};
