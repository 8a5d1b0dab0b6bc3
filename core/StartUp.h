#pragma once
// The main program's start and end: the start-up road up to the message loop, and the shutdown after it.
#include "platform/util/CrashReport.h"

#include <QApplication>

// The main program's application object: an error that escapes an event handler goes to the crash
// report (when SYSTEM/DEBUG switches it on) and is shown in the default error dialog.
class TVakApplication : public vak::CrashGuardedApplication<QApplication> {
public:
    using vak::CrashGuardedApplication<QApplication>::CrashGuardedApplication;

protected:
    void unhandledException(const QString& text) override;
};

// How long a copy started by the swap helper waits for the program folder (the copy it replaced may
// still be ending) before it refuses to run.
inline constexpr int SwapStartFolderWaitMs = 10000;

// Takes the program folder's lock ("Vaktavle3.lock", held until ShutDown), removes what a killed run left
// unfinished (RemoveLeftoverFiles), creates the main window (hidden), the splash and the data module,
// opens the local database and posts the start messages to the main window. The caller runs the
// message loop. Throws, before it touches anything, when another copy of the program runs on the same
// program folder (a copy started by the swap helper first waits SwapStartFolderWaitMs for it), and when
// the local database cannot be opened.
void StartUp(const QString& programFile);

// StartUp with its error shown in the default error dialog; false when the program must end.
bool StartProgram(const QString& programFile);

// After the message loop: the main window goes, 100 ms later the data module; the program folder's
// lock is let go.
void ShutDown();
