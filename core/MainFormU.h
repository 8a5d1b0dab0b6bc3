#pragma once
// The program's main window and hub: the menu bar, the row of large buttons, the list of named
// databases with their observation counts, the version and the enabled features, and the notice of a
// program update. Each action opens one window; windows are opened by class name through
// TFormRegistry, and an action whose window is not registered stays disabled.
#include "platform/ui/WindowMessages.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QVariantMap>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class TDatabaseGrid;

namespace vak {
class GradientButton;
}

// Set in the environment, the program ends by itself once its main window has been shown: the smoke
// run of make run, where no one answers the first start's questions.
inline constexpr const char* ExitAfterFirstWindowVariable = "VAK_EXIT_AFTER_FIRST_WINDOW";

class TMainForm : public QMainWindow, public vak::MessageReceiver {
    Q_OBJECT
public:
    // programFile: the running program's path (its folder is the program folder); empty for the
    // application's own file.
    explicit TMainForm(const QString& programFile = QString(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- state
    bool OwnerMissing = false;
    bool NewsPending = false;

    // --- actions
    QAction* ActDataEntrySchema;
    QAction* ActDataEntryOldStyle;
    QAction* ActStamdata;
    QAction* ActMaintainace;
    QAction* ActBackup;
    QAction* ActDownload;
    QAction* ActImportFile;
    QAction* ActImport22;
    QAction* ActDownloadPkt;
    QAction* ActIBADownload;
    QAction* ActUpload;
    QAction* ActExportFile;
    QAction* ActUploadPkt;
    QAction* ActIBAUpload;
    QAction* ActOptions;
    QAction* ActExit;
    QAction* ActQuery;
    QAction* ActOpslagLokaliteter;
    QAction* ActOpslagObser;
    QAction* ActOpslagArter;
    QAction* ActOpslagAdfaerd;
    QAction* ActOpslagAlder;
    QAction* ActOpslagDragt;
    QAction* actLOKGRP;
    QAction* actIBALOK;
    QAction* ActSetup;
    QAction* ActYngle;
    QAction* ActYngleIBA;
    QAction* ActIBARast;
    QAction* ActIBATraek;
    QAction* ActTrim;
    QAction* ActExport;
    QAction* Action2;
    QAction* ActManual;
    QAction* ActNews;
    QAction* ActWWWMy;
    QAction* ActWWWFront;
    QAction* ActWWWNew;
    QAction* ActAbout;

    // --- menus and menu items of their own
    QMenu* mProgram;
    QMenu* mImport;
    QMenu* mExportMenu;
    QMenu* mDatabase;
    QMenu* mObservations;
    QMenu* mIBACounts;
    QMenu* mPunkt;
    QMenu* mHelp;
    QMenu* mWeb;
    QMenu* pmIBA; // the "IBA-data" button's popup
    QAction* mUploadTo;
    QAction* mDataEntryOldStyle;
    QAction* mRastefugle;
    QAction* mTraekfugle;
    QAction* mYnglefugle;
    QAction* mRuter;
    QAction* mPktUpDown;
    QAction* mYngleIBAPopup;
    QAction* mBlank;
    QAction* mStatus;

    // --- controls
    vak::GradientButton* XiButton1;
    vak::GradientButton* XiButton2;
    vak::GradientButton* XiButton3;
    vak::GradientButton* XiButton4;
    vak::GradientButton* XiButton5;
    vak::GradientButton* XiButton6;
    TDatabaseGrid* GridView1;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* glLabel1;

    // --- opening windows
    // Shows the window of the class, reusing one that exists; creates one when there is none and
    // create is set. Returns whether a window exists.
    bool ShowForm(const QString& className, bool create, bool modal, QWidget** form = nullptr, bool* created = nullptr,
                  const QVariantMap& args = {});
    static QWidget* FindForm(const QString& className);
    bool FindOrCreateForm(const QString& className, QWidget** form, bool* created, const QVariantMap& args = {});
    // True when no master-detail entry window is open; otherwise warns and returns false.
    bool EntryFormClosed();

    void SetStatusText(const QString& text);
    void FillDatabaseList();
    // The application's show-hint hook: the shortcut of the control's action in front of the hint.
    static void HintWithShortCut(QString& hint, QWidget* control);
    // Ties a control to the action it runs (for the hint's shortcut).
    static void LinkControlToAction(QWidget* control, QAction* action);

    // An action whose window is missing, or that start-up or a feature switches off, stays disabled.
    void SetActionAllowed(QAction* action, bool allowed);
    // The window class an action opens; empty for an action that opens none.
    QString ActionWindowClass(QAction* action) const { return m_actionWindow.value(action); }
    QList<QAction*> WindowActions() const { return m_actionWindow.keys(); }
    void UpdateActionStates();

    // Progress of the program update ("Hent...").
    void ShowUpdateProgress();
    void ShowUpdateBytes(qint64 count);
    void ShowUpdateStatus(const QString& text, int kind, int number);

    // Double click or Enter on a database row.
    void ChangeActiveDatabase(int row);

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    // Connection points for the parts built elsewhere.
    using Hook = std::function<void(TMainForm&)>;
    // Starts the background update check (WM_VAK_START_UPDATE_CHECK).
    static void SetUpdateCheckStarter(Hook starter);
    // Runs the interactive program update of the "Hent..." button, reporting through ShowUpdate*.
    static void SetProgramUpdater(Hook updater);

    QString ProgramFile() const { return m_programFile; }
    QString ProgramFolder() const;
    QString ServerHost() const;

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Closes every other visible window, the entry window first; false when one stays open.
    bool CloseOtherWindows();
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FirstShowQuestions();
    void ExceptionFilter();
    void ShowNewsMessage(int page);

    QAction* NewAction(const QString& caption, const QString& windowClass = QString(),
                       const QKeySequence& shortcut = QKeySequence());
    QAction* ProxyAction(QAction* target, const QString& caption, const QKeySequence& shortcut = QKeySequence());
    QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const;
    int OwnerId() const;
    bool OwnerRegistered(bool upload);
    // Opens a window of the class by the action's rule: a new one each time or a reused one.
    void OpenNew(const QString& className, bool modal, QWidget* owner, const QVariantMap& args = {});
    // The news page; without one the window does not open (quiet: without saying so).
    void OpenNews(bool quiet = false);
    // The news window's LoadNews; false when the window has none or nothing was loaded.
    static bool LoadNews(QWidget* form, const QString& caption, const QString& file, const QString& key,
                         const QString& checkCaption);
    void OpenUrl(const QUrl& url);
    void UpdateButtons();
    void XiButton5Click();
    void XiButton6Click();

    // Action handlers.
    void ActDataEntrySchemaExecute();
    void ActDataEntryOldStyleExecute();
    void ActUploadExecute();
    void ActWWWMyExecute();
    void ActManualExecute();
    void ActAboutExecute();
    void Action2Execute();

    QString m_programFile;
    QHash<QAction*, QString> m_actionWindow;
    QSet<QAction*> m_notAllowed;
    bool m_shown = false;
};

// The main window of the running program (null before start-up creates it).
extern TMainForm* MainForm;
