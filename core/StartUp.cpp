#include "core/StartUp.h"

#include "core/AboutFormU.h"
#include "core/ContextHelp.h"
#include "core/CoreForms.h"
#include "core/LeftoverFiles.h"
#include "core/MainFormU.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/Form.h"
#include "platform/ui/PendingEdits.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ShadowHint.h"
#include "platform/util/FileLock.h"
#include "platform/util/ProgramFolderLock.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <memory>

void TVakApplication::unhandledException(const QString& text) {
    ShowDefaultErrorDialog(text);
}

namespace {

// Held by the running copy of the program on its program folder from the start to the end.
std::unique_ptr<vak::FileLock> programFolderLock;

// Takes the program folder for this copy of the program; throws when another copy runs on it. A copy
// that was killed holds nothing. A folder that cannot be locked at all (a file system without locks)
// is not refused. A copy that the swap helper started gives the copy it replaced a while to let go.
void LockProgramFolder(const QString& folder) {
    const QString path = vak::ProgramFolderLockFile(folder);
    if (programFolderLock && programFolderLock->isLocked() && programFolderLock->fileName() == path)
        return;
    auto lock = std::make_unique<vak::FileLock>(path);
    const int waitMs = vak::TakeStartedBySwapMark() ? SwapStartFolderWaitMs : 0;
    if (lock->tryLock(vak::FileLock::Open::CreateMissing, waitMs) == vak::FileLock::Result::Busy)
        throw EVakError(QStringLiteral("Vaktavlen 3 kører allerede fra mappen %1.\rProgrammet kan kun køre én gang ad "
                                       "gangen fra samme mappe.")
                            .arg(QDir::toNativeSeparators(folder)));
    programFolderLock = std::move(lock);
}

} // namespace

void StartUp(const QString& programFile) {
    QCoreApplication::setApplicationName(QStringLiteral("Vaktavlen 3"));
    const QString folder = QFileInfo(programFile).absolutePath();
    // Before anything is touched: another copy's files, its database and its uploads are its own.
    LockProgramFolder(folder);
    RemoveLeftoverFiles(folder);
    vak::InstallDanishQtTranslations(folder);
    SetApplicationHelpFile(QString());
    RegisterCoreForms();

    MainForm = new TMainForm(programFile);
    VakAboutForm = new TVakAboutForm();
    QObject::connect(VakAboutForm, &TVakAboutForm::mainWindowDue, MainForm, [] {
        if (MainForm)
            MainForm->show();
    });
    VakAboutForm->StartTimers();
    VakAboutForm->Show();
    VakAboutForm->repaint();

    VakDataModule = new TVakDataModule(programFile);
    // The locality table's rebuild drives the splash gauge through the main window.
    VakDataModule->MainWindowTarget = MainForm;
    QObject::connect(VakDataModule, &TVakDataModule::statusLine, VakAboutForm, &TVakAboutForm::AddStatusLine);
    QObject::connect(VakDataModule, &TVakDataModule::mainCaptionChanged, MainForm, &QWidget::setWindowTitle);
    // The caption the data module's creation gives before anything could listen.
    MainForm->setWindowTitle(VakDataModule->MainCaption(QStringLiteral("<ikke åbnet>")));
    VakDataModule->OpenLocalDatabase();

    MainForm->SetActionAllowed(MainForm->ActDownloadPkt, false);
    MainForm->SetActionAllowed(MainForm->ActUploadPkt, false);
    vak::TShadowHint::setHintHidePause(vak::TShadowHint::DefaultHintHidePause * 5);

    if (VakDataModule->GetUserId() <= 0)
        vak::PostMessage(MainForm, WM_VAK_NO_OWNER, 0, 0);
    vak::PostMessage(MainForm, WM_VAK_SHOW_NEWS, 0, 0);
    // Closing the main window ends the program.
    QObject::connect(MainForm, &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool StartProgram(const QString& programFile) {
    try {
        StartUp(programFile);
        return true;
    } catch (...) {
        ShowDefaultErrorDialog();
        return false;
    }
}

namespace {

// The windows still there when the program ends (one that refused to close, or the main window) go
// before the data module does, without their close rules: what they hold unwritten is dropped, so no
// field check runs while the program ends.
void DeleteWindows() {
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w != VakAboutForm && (w == MainForm || qobject_cast<vak::Form*>(w)))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w)
            vak::DiscardPendingEdits(w);
    // Windows they own go with them.
    for (const QPointer<QWidget>& w : windows)
        if (w && w != MainForm)
            delete w.data();
}

} // namespace

void ShutDown() {
    DeleteWindows();
    delete MainForm;
    QThread::msleep(100);
    delete VakDataModule;
    delete VakAboutForm;
    VakAboutForm = nullptr;
    if (programFolderLock)
        programFolderLock->unlock(true);
    programFolderLock.reset();
}
