#pragma once
// The background update check, the program's only worker thread: runs the silent update check once
// and, when the server offers a newer program, posts WM_VAK_UPDATE_AVAILABLE (with the thread object)
// to the main window, which then ends and frees the thread. It touches no window and writes no setting.
#include <QThread>

class TVakDataModule;

class TVAKAppSyncronizer : public QThread {
    Q_OBJECT
public:
    // target: the window that receives the message. Created not running; start() runs Execute.
    TVAKAppSyncronizer(TVakDataModule& dataModule, QObject* target, QObject* parent = nullptr);
    // Stops a check still running (its transfer is aborted) and waits for the thread to end.
    ~TVAKAppSyncronizer() override;

protected:
    void run() override;
    virtual void Execute();

private:
    TVakDataModule& m_dm;
    QObject* m_target;
};
