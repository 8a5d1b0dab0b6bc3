// The main window's actions: captions, shortcuts, the windows they open and their guards.
#include "core/AboutFormU.h"
#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "core/MainFormTexts.h"
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <memory>

// Creates an action owned by the main window and adds it to the window so its shortcut works. When
// a window class is given, the action is recorded in m_actionWindow, and UpdateActionStates later
// enables it only while that class is registered. Actions created with an empty class are left out
// of that map and keep whatever state other code gives them.
QAction* TMainForm::NewAction(const QString& caption, const QString& windowClass, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setShortcut(shortcut);
    // Shortcuts work whether or not the action sits in a menu.
    addAction(action);
    if (!windowClass.isEmpty())
        m_actionWindow.insert(action, windowClass);
    return action;
}

// Both the proxy and its target are added to the window, so each can have a shortcut of its own
// and either one ends up in the target's handlers.
QAction* TMainForm::ProxyAction(QAction* target, const QString& caption, const QKeySequence& shortcut) {
    // A menu item with a caption of its own that runs another action and follows its state.
    auto* proxy = new QAction(caption, this);
    proxy->setShortcut(shortcut);
    addAction(proxy);
    // The target is the connection's context object, so the connection ends when the target is
    // destroyed. Calling trigger() runs every handler connected to the target's triggered signal.
    connect(proxy, &QAction::triggered, target, [target] { target->trigger(); });
    auto follow = [proxy, target] {
        proxy->setEnabled(target->isEnabled());
        proxy->setVisible(target->isVisible());
    };
    // QAction::changed fires when the target's enabled or visible state changes, so the proxy
    // copies both.
    connect(target, &QAction::changed, proxy, follow);
    // The state is copied once right away, because changed fires only on later changes.
    follow();
    return proxy;
}

// Creates every action first and connects them only afterwards, because the helper lambdas below
// capture the action pointers by value. Entries in m_notAllowed only take effect when
// UpdateActionStates runs.
void TMainForm::CreateActions() {
    const QString lookup = QStringLiteral("TLookupBrowseForm");
    const QString lokGrp = QStringLiteral("TfrmLokGrp");
    // F5 opens the observation entry window. Its handler adds the owner check and a one-time setup
    // call.
    ActDataEntrySchema = NewAction(QStringLiteral("Observationer"), QStringLiteral("TIndtastFormMD"), Qt::Key_F5);
    ActDataEntryOldStyle = NewAction(QStringLiteral("Indtast i tabelform"), QStringLiteral("TIndtastOldStyleForm"));
    ActStamdata = NewAction(QStringLiteral("Stamdata"), QStringLiteral("TStamDataForm"));
    ActMaintainace = NewAction(QStringLiteral("Vedligehold/Synkronisér"), QStringLiteral("TMaintainaceForm"));
    ActBackup = NewAction(QStringLiteral("Backup"), QStringLiteral("TBackupForm"));
    ActDownload = NewAction(QStringLiteral("Download observationer"), QStringLiteral("TDownloadForm"));
    ActImportFile =
        NewAction(QStringLiteral("Indlæs observationer fra diskette eller HD"), QStringLiteral("TImportForm"));
    ActImport22 = NewAction(QStringLiteral("Importér fra andet program"), QStringLiteral("TImport22Form"));
    ActDownloadPkt =
        NewAction(QStringLiteral("Download egne punkttælinger og ruter"), QStringLiteral("TFrmPktUpDownLoad"));
    ActIBADownload = NewAction(QStringLiteral("Download IBA-bearbejdninger"), QStringLiteral("TfrmIBAWebProgress"));
    ActUpload = NewAction(QStringLiteral("Upload observationer"), QStringLiteral("TUploadForm"));
    ActExportFile =
        NewAction(QStringLiteral("Udlæs observationer til diskette eller HD"), QStringLiteral("TExportDataForm"));
    ActUploadPkt =
        NewAction(QStringLiteral("Upload Punkttællingsruter og tællinger"), QStringLiteral("TFrmPktUpDownLoad"));
    ActIBAUpload = NewAction(QStringLiteral("Upload IBA-bearbejdninger"), QStringLiteral("TfrmIBAWebProgress"));
    ActOptions = NewAction(QStringLiteral("Indstillinger..."), QStringLiteral("TfrmOptions"));
    // ActExit has no window class, so the registry never disables it.
    ActExit = NewAction(QStringLiteral("Afslut"), QString(), QKeySequence(Qt::ALT | Qt::Key_F4));
    ActQuery = NewAction(QStringLiteral("Søgninger"), QStringLiteral("TQueryForm"));
    ActOpslagLokaliteter = NewAction(QStringLiteral("Lokaliteter"), lookup);
    ActOpslagObser = NewAction(QStringLiteral("Observatører"), lookup);
    ActOpslagArter = NewAction(QStringLiteral("Arter"), lookup);
    ActOpslagAdfaerd = NewAction(QStringLiteral("Adfærd"), lookup);
    ActOpslagAlder = NewAction(QStringLiteral("Alder"), lookup);
    ActOpslagDragt = NewAction(QStringLiteral("Dragt"), lookup);
    actLOKGRP = NewAction(QStringLiteral("Overlokaliteter"), lokGrp);
    actIBALOK = NewAction(QStringLiteral("IBA-lokaliteter"), lokGrp);
    ActSetup = NewAction(QStringLiteral("Opsætning"), QStringLiteral("TSetupForm"));
    ActSetup->setToolTip(QStringLiteral("Databaser/indtastning"));
    ActSetup->setStatusTip(QStringLiteral("Databaser/indtastning"));
    ActYngle = NewAction(QStringLiteral("Bearbejdning af ynglefugle"), QStringLiteral("TfrmYnglepar"));
    ActYngleIBA = NewAction(QStringLiteral("Bearbejdning af ynglefugle"), QStringLiteral("TfrmIBA_Yngl"));
    ActIBARast = NewAction(QStringLiteral("Bearbejdning af rastfugle"), QStringLiteral("TfrmIBA_Taellinger"));
    ActIBATraek = NewAction(QStringLiteral("Bearbejdning af trækfugle"), QStringLiteral("TfrmIBA_Traek"));
    ActTrim = NewAction(QStringLiteral("Eksport til Trim"), QStringLiteral("TfrmPktTrim"));
    ActExport = NewAction(QStringLiteral("Export"), QStringLiteral("TExportForm"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // These actions have no window class; their handlers open help, files or web pages instead of
    // a registered window.
    Action2 = NewAction(QStringLiteral("Hjælp"));
    ActManual = NewAction(QStringLiteral("Manual (pdf)"));
    ActNews = NewAction(QStringLiteral("Nyheder"), QStringLiteral("TNewsForm"));
    ActWWWMy = NewAction(QStringLiteral("Mine observationer"));
    ActWWWFront = NewAction(QStringLiteral("Vaktavlen - forsiden"));
    ActWWWNew = NewAction(QStringLiteral("Nyeste observationer"));
    ActAbout = NewAction(QStringLiteral("Om Vaktavlen"));

    // Menu items that open windows without an action of their own.
    mRuter = NewAction(QStringLiteral("Ruter"), QStringLiteral("TfrmPktRuteLste"));
    mPktUpDown = NewAction(QStringLiteral("Upload / Download"), QStringLiteral("TFrmPktUpDownLoad"));

    // Disabled unless the migrating-bird feature is on; hidden unless TRIM export is.
    m_notAllowed.insert(ActIBATraek);
    ActTrim->setVisible(false);

    // Every handler is connected with the main window as context, so no handler runs after the
    // window is gone.
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    // Builds a handler that shows a window class with the given modality. With guard set, the
    // handler stops while the entry window is open; EntryFormClosed has already shown its warning
    // by then.
    auto show = [this](const QString& className, bool modal, bool guard) {
        return [this, className, modal, guard] {
            if (guard && !EntryFormClosed())
                return;
            ShowForm(className, true, modal);
        };
    };
    on(ActDataEntrySchema, [this] { ActDataEntrySchemaExecute(); });
    on(ActDataEntryOldStyle, [this] { ActDataEntryOldStyleExecute(); });
    on(ActStamdata, show(QStringLiteral("TStamDataForm"), true, false));
    on(ActMaintainace, show(QStringLiteral("TMaintainaceForm"), true, true));
    on(ActBackup, show(QStringLiteral("TBackupForm"), true, false));
    on(ActDownload, show(QStringLiteral("TDownloadForm"), true, true));
    on(ActImportFile, show(QStringLiteral("TImportForm"), true, true));
    on(ActImport22, show(QStringLiteral("TImport22Form"), true, false));
    // Download and upload both open the same window class and differ only in the "page" parameter:
    // 1 here, 0 for upload.
    on(ActDownloadPkt, [this] {
        OpenNew(QStringLiteral("TFrmPktUpDownLoad"), true, this, {{QStringLiteral("page"), 1}});
    });
    on(ActUploadPkt, [this] {
        OpenNew(QStringLiteral("TFrmPktUpDownLoad"), true, this, {{QStringLiteral("page"), 0}});
    });
    on(mPktUpDown, [this] { OpenNew(QStringLiteral("TFrmPktUpDownLoad"), true, this); });
    // ShowForm is tried first. Only when it returns false is a new progress window opened, with
    // "mode" 1 for download and 0 for upload.
    auto iba = [this](int mode) {
        return [this, mode] {
            if (!ShowForm(QStringLiteral("TfrmIBAWebProgress"), false, true))
                OpenNew(QStringLiteral("TfrmIBAWebProgress"), true, nullptr, {{QStringLiteral("mode"), mode}});
        };
    };
    on(ActIBADownload, iba(1));
    on(ActIBAUpload, iba(0));
    on(ActUpload, [this] { ActUploadExecute(); });
    on(ActExportFile, show(QStringLiteral("TExportDataForm"), true, true));
    on(ActOptions, show(QStringLiteral("TfrmOptions"), true, false));
    on(ActExit, [this] { close(); });
    on(ActQuery, show(QStringLiteral("TQueryForm"), false, false));
    // All six lookup actions open the one browse window class; the "table" parameter picks the
    // table it shows.
    const QList<QPair<QAction*, const char*>> lookups = {{ActOpslagLokaliteter, "LOKALITETDATA"},
                                                         {ActOpslagObser, "OBSERDATA"},
                                                         {ActOpslagArter, "ARTDATA"},
                                                         {ActOpslagAdfaerd, "ADF"},
                                                         {ActOpslagAlder, "ALDER"},
                                                         {ActOpslagDragt, "DRAGT"}};
    for (const auto& [action, table] : lookups) {
        // The name is copied into a QString for each entry, so each lambda captures its own table
        // name rather than the loop variable.
        const QString tableName = QString::fromLatin1(table);
        on(action, [this, tableName] {
            OpenNew(QStringLiteral("TLookupBrowseForm"), false, nullptr, {{QStringLiteral("table"), tableName}});
        });
    }
    // The two group actions open the same window with opposite filters: grptype 3 for the IBA list
    // with its own caption, every other type here with the group type shown.
    on(actLOKGRP, [this] {
        OpenNew(QStringLiteral("TfrmLokGrp"), false, nullptr,
                {{QStringLiteral("filter"), QStringLiteral("grptype <> 3")}, {QStringLiteral("showGroupType"), true}});
    });
    on(actIBALOK, [this] {
        OpenNew(QStringLiteral("TfrmLokGrp"), false, nullptr,
                {{QStringLiteral("filter"), QStringLiteral("grptype = 3")},
                 {QStringLiteral("caption"), QStringLiteral("IBA-lokaliteter")}});
    });
    // Uses OpenNew with the main window as parent instead of the show helper, but keeps the same
    // guard against an open entry window.
    on(ActSetup, [this] {
        if (EntryFormClosed())
            OpenNew(QStringLiteral("TSetupForm"), true, this);
    });
    on(ActYngle, show(QStringLiteral("TfrmYnglepar"), true, false));
    // Only the table preparation depends on the data module; the window is shown even when the
    // module is missing.
    on(ActYngleIBA, [this] {
        // The assessment table's unique key is repaired before the list opens it.
        if (VakDataModule)
            VakDataModule->OnBeforeTableOpen(*VakDataModule->tblIBAYnglePar);
        ShowForm(QStringLiteral("TfrmIBA_Yngl"), true, false);
    });
    on(ActIBARast, show(QStringLiteral("TfrmIBA_Taellinger"), false, false));
    // ActIBATraek starts in m_notAllowed, so it stays disabled until SetActionAllowed allows it.
    on(ActIBATraek, show(QStringLiteral("TfrmIBA_Traek"), false, false));
    on(ActTrim, show(QStringLiteral("TfrmPktTrim"), true, false));
    on(ActExport, [this] { OpenNew(QStringLiteral("TExportForm"), true, nullptr); });
    on(mRuter, [this] { OpenNew(QStringLiteral("TfrmPktRuteLste"), false, nullptr); });
    on(Action2, [this] { Action2Execute(); });
    on(ActManual, [this] { ActManualExecute(); });
    on(ActNews, [this] { OpenNews(); });
    on(ActWWWMy, [this] { ActWWWMyExecute(); });
    // The front page and the newest-observations page are both built from the host read for the
    // program.
    on(ActWWWFront, [this] { OpenUrl(ServerAddress(ServerHost(), QStringLiteral("/"))); });
    on(ActWWWNew, [this] { OpenUrl(ServerAddress(ServerHost(), QStringLiteral("/observationer"))); });
    on(ActAbout, [this] { ActAboutExecute(); });
}

// Updates the blocked set and then recomputes the state of every tracked action, not only this
// one.
void TMainForm::SetActionAllowed(QAction* action, bool allowed) {
    if (allowed)
        m_notAllowed.remove(action);
    else
        m_notAllowed.insert(action);
    UpdateActionStates();
}

// Goes over the window's direct child actions; proxies and plain menu actions are children too. An
// action with no window class that is not blocked is skipped, so proxies keep following their
// targets. Every other action is enabled only when it is not blocked and its class is empty or
// registered. For example, ActIBATraek stays disabled while it is in m_notAllowed. Once allowed,
// it is enabled only if TfrmIBA_Traek is registered.
void TMainForm::UpdateActionStates() {
    const TFormRegistry& registry = TFormRegistry::instance();
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const QString windowClass = m_actionWindow.value(action);
        if (windowClass.isEmpty() && !m_notAllowed.contains(action))
            continue;
        action->setEnabled(!m_notAllowed.contains(action) &&
                           (windowClass.isEmpty() || registry.IsRegistered(windowClass)));
    }
    // UpdateButtons runs after the loop, so it sees the new action states.
    UpdateButtons();
}

// Without a data module the owner id is 0, which OwnerRegistered treats as unregistered.
int TMainForm::OwnerId() const {
    return VakDataModule ? VakDataModule->GetUserId() : 0;
}

// Only a positive user id counts as registered. Otherwise an upload gets a warning naming the
// server host, and entry gets a plain message; the result is false in both cases.
bool TMainForm::OwnerRegistered(bool upload) {
    if (OwnerId() > 0)
        return true;
    if (upload)
        vak::MessageDlg(NoOwnerUploadMessage(ServerHost()), vak::DialogType::Warning, vak::mbOK);
    else
        vak::ShowMessage(NoOwnerEntryMessage());
    return false;
}

// Returns false, after showing a warning, while a TIndtastFormMD window exists.
bool TMainForm::EntryFormClosed() {
    if (!FindForm(QStringLiteral("TIndtastFormMD")))
        return true;
    vak::MessageDlg(EntryWindowOpenWarning(), vak::DialogType::Warning, vak::mbOK);
    return false;
}

// SetupEntry is invoked only on a newly created entry window, and only when that window's
// meta-object has an invokable method with that signature. Showing an existing window does not run
// the setup again.
void TMainForm::ActDataEntrySchemaExecute() {
    if (!OwnerRegistered(false))
        return;
    QWidget* form = nullptr;
    bool created = false;
    if (ShowForm(QStringLiteral("TIndtastFormMD"), true, false, &form, &created) && created &&
        form->metaObject()->indexOfMethod("SetupEntry()") >= 0)
        QMetaObject::invokeMethod(form, "SetupEntry");
}

void TMainForm::ActDataEntryOldStyleExecute() {
    if (OwnerRegistered(false))
        ShowForm(QStringLiteral("TIndtastOldStyleForm"), true, true);
}

// The entry-window check comes first, so the owner message is not shown while entry is still open.
void TMainForm::ActUploadExecute() {
    if (EntryFormClosed() && OwnerRegistered(true))
        ShowForm(QStringLiteral("TUploadForm"), true, true);
}

// Falls back to the front page when there is no data module, the user id is not positive, or the
// observer code is empty.
void TMainForm::ActWWWMyExecute() {
    const int userId = OwnerId();
    const QString code = (VakDataModule && userId > 0) ? VakDataModule->GetObserverCode(userId) : QString();
    OpenUrl(code.isEmpty() ? ServerAddress(ServerHost(), QStringLiteral("/"))
                           : MyObservationsAddress(ServerHost(), code));
}

void TMainForm::ActManualExecute() {
    const QString manual = ProgramFolder() + QStringLiteral("Vaktavle3.pdf");
    // A missing path, or one that is a directory, gets an information message instead of an
    // attempt to open it.
    if (!QFileInfo(manual).isFile()) {
        vak::MessageDlg(QStringLiteral("Manualen er ikke installeret: filen ") + QDir::toNativeSeparators(manual) +
                            QStringLiteral(" findes ikke."),
                        vak::DialogType::Information, vak::mbOK);
        return;
    }
    OpenUrl(QUrl::fromLocalFile(manual));
}

void TMainForm::ActAboutExecute() {
    // The unique_ptr deletes the dialog once the modal loop returns.
    auto about = std::make_unique<TVakAboutForm>();
    about->ShowAboutControls();
    about->ShowModal();
}

// Help is shown for the active window, or the main window if none is active, together with the
// widget that has focus.
void TMainForm::Action2Execute() {
    QWidget* form = QApplication::activeWindow();
    ShowHelp(form ? form : this, QApplication::focusWidget());
}

void TMainForm::OpenUrl(const QUrl& url) {
    OpenOrTell(url);
}
