/*
 * Registers the main window's two update callbacks and provides the routine that ends the process.
 * One callback starts a background check on a new worker object; the other runs the interactive
 * check with its progress shown in the window. EndProgram ends at once when a background check
 * could not be stopped.
 */
#include "exchange/update/ProgramUpdateSetup.h"

#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/update/ProgramUpdate.h"
#include "exchange/update/VAKAppSyncronizerU.h"

#include <cstdio>
#include <cstdlib>

void InstallProgramUpdate() {
    TMainForm::SetUpdateCheckStarter([](TMainForm& form) {
        // Without a data module, neither callback does anything.
        if (!VakDataModule)
            return;
        // Owned by the main window, which frees it on the update message or when it goes.
        auto* thread = new TVAKAppSyncronizer(*VakDataModule, &form, &form);
        thread->start();
    });
    TMainForm::SetProgramUpdater([](TMainForm& form) {
        if (!VakDataModule)
            return;
        try {
            CheckForProgramUpdate(
                *VakDataModule, false, [&form](vak::FtpDirection, qint64 done, qint64) { form.ShowUpdateBytes(done); },
                [&form](vak::FtpDirection, qint64) { form.ShowUpdateProgress(); },
                [&form](const QString& text, int kind, int number) { form.ShowUpdateStatus(text, kind, number); });
        } catch (...) {
            // Any error of the interactive check, including the FTP errors it passes on, ends in
            // the default error dialog instead of leaving the handler.
            ShowDefaultErrorDialog();
        }
    });
}

int EndProgram(int result) {
    ShutDown();
    if (TVAKAppSyncronizer::CheckLeftRunning()) {
        // _Exit runs no exit handlers and flushes no streams, so buffered output is flushed by
        // hand first.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
