/*
 * Builds the main window, reacts to its first show, each activation and its close, keeps the
 * database list current, handles the messages posted to it and opens other windows by class name
 * through TFormRegistry. The constructor runs CreateActions and CreateMenus before CreateControls,
 * because the buttons are linked to and connected with actions that must already exist; FormCreate
 * runs last. Settings come from the data module's settings file once VakDataModule exists,
 * otherwise from the settings file beside the program. The update check and the program updater
 * are hooks set from outside, held at file scope and called only when set.
 */
#include "core/MainFormU.h"

#include "core/AboutFormU.h"
#include "core/AppKeyFilter.h"
#include "core/ContextHelp.h"
#include "core/DatabaseGrid.h"
#include "core/FormRegistry.h"
#include "core/HouseImages.h"
#include "core/MainFormTexts.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Form.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/ShadowHint.h"
#include "platform/ui/WaitCursor.h"
#include "platform/util/CrashReport.h"
#include "platform/util/VersionInfo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The destructor clears this pointer only while it still points at the window being destroyed.
TMainForm* MainForm = nullptr;

namespace {

// Shared by every TMainForm; both stay empty until SetUpdateCheckStarter or SetProgramUpdater
// fills them, and each caller checks for an empty hook first.
TMainForm::Hook g_updateCheckStarter;
TMainForm::Hook g_programUpdater;

// Name of the dynamic property in which LinkControlToAction stores a control's action;
// HintWithShortCut reads it back.
const char* const ActionProperty = "vakAction";

// The band along the top of the window: the emblem and the product name on the title gradient.
class TitleBand : public QWidget {
public:
    // Opaque painting is right here because paintEvent fills the whole rectangle with the gradient
    // before drawing on it.
    explicit TitleBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(62);
    }

protected:
    // The title is drawn twice: first in the dark colour shifted 2 pixels right and down as a
    // shadow, then in white on top. The text box starts at x 78, to the right of the 50-pixel
    // emblem drawn at x 16.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(0xb9, 0xcd, 0xd0));
        gradient.setColorAt(1, QColor(0x76, 0x9b, 0xa3));
        p.fillRect(rect(), gradient);
        p.drawPixmap(16, 6, BirdPicture(50, Qt::white));
        QFont title = font();
        title.setPointSize(19);
        title.setBold(true);
        p.setFont(title);
        const QRect text(78, 0, width() - 90, height());
        p.setPen(QColor(0x48, 0x5f, 0x6a));
        p.drawText(text.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vaktavlen 3"));
        p.setPen(Qt::white);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vaktavlen 3"));
        p.setPen(QColor(0x48, 0x5f, 0x6a));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// Labels on the gradient panel get one dark text colour through their palette; bold is optional.
QLabel* houseLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x1e, 0x2d, 0x33));
    label->setPalette(pal);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The big buttons use the widget's font at 110 % of its size, in bold, and are never smaller than
// 128 × 52.
vak::GradientButton* bigButton(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new vak::GradientButton(caption, parent);
    button->setToolTip(hint);
    button->setMinimumSize(128, 52);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 1.1);
    font.setBold(true);
    button->setFont(font);
    return button;
}

// Non-modal windows are shown, raised and activated. For a modal request, a window already in its
// modal run is only brought forward, so no second modal loop is started. Otherwise a vak::Form
// runs ShowModal, a plain QDialog runs exec, and any other widget is shown application-modal
// without a loop of its own.
void showWindow(QWidget* form, bool modal) {
    if (!modal) {
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
    auto* vakForm = qobject_cast<vak::Form*>(form);
    auto* dialog = qobject_cast<QDialog*>(form);
    if ((vakForm && vakForm->isShowingModal()) || (!vakForm && dialog && dialog->isVisible() && dialog->isModal())) {
        form->raise();
        form->activateWindow();
    } else if (vakForm) {
        vakForm->ShowModal();
    } else if (dialog) {
        dialog->exec();
    } else {
        form->setWindowModality(Qt::ApplicationModal);
        form->show();
    }
}

} // namespace

// An empty programFile falls back to the application's own file; the path is made absolute so
// ProgramFolder and the settings file name do not depend on the working directory.
TMainForm::TMainForm(const QString& programFile, QWidget* parent)
    : QMainWindow(parent),
      m_programFile(
          QFileInfo(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile).absoluteFilePath()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vaktavlen 3"));
    CreateActions();
    CreateMenus();
    CreateControls();
    // Any change in the registered window classes re-evaluates which actions can be used.
    connect(&TFormRegistry::instance(), &TFormRegistry::changed, this, &TMainForm::UpdateActionStates);
    UpdateActionStates();
    FormCreate();
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::CreateControls() {
    auto* panel = new vak::GradientPanel(this);
    setCentralWidget(panel);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TitleBand(panel));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 14, 16, 10);
    body->setSpacing(10);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    XiButton1 =
        bigButton(QStringLiteral("Observationer"), QStringLiteral("Indtastning og gennemsyn af observationer"), panel);
    XiButton3 = bigButton(QStringLiteral("Punkttælling"),
                          QStringLiteral("Indtastning og gennemsyn af punkttællinger (Kun for punkttællere)"), panel);
    XiButton2 = bigButton(QStringLiteral("Rapporter"),
                          QStringLiteral("Forskellige muligheder for at fremsøge oplysninger fra databasen"), panel);
    XiButton4 = bigButton(QStringLiteral("Ynglepar"), QStringLiteral("Bearbejdning af ynglebestande"), panel);
    XiButton5 =
        bigButton(QStringLiteral("IBA-data"),
                  QStringLiteral("Bearbejdning af rastefugle, ynglefugle og trækfugle på IBA-lokaliteter"), panel);
    // The order on screen is 1, 3, 2, 4, 5, which is not the numeric order of the fields.
    for (vak::GradientButton* b : {XiButton1, XiButton3, XiButton2, XiButton4, XiButton5})
        buttons->addWidget(b);
    buttons->addStretch(1);
    body->addLayout(buttons);
    // The IBA-data button has no single action, so it gets no link and its hint never carries a
    // shortcut.
    LinkControlToAction(XiButton1, ActDataEntrySchema);
    LinkControlToAction(XiButton2, ActQuery);
    LinkControlToAction(XiButton3, mRuter);
    LinkControlToAction(XiButton4, ActYngle);
    // A click triggers the action itself, so the button and its menu item run the same handler.
    connect(XiButton1, &QPushButton::clicked, ActDataEntrySchema, &QAction::trigger);
    connect(XiButton2, &QPushButton::clicked, ActQuery, &QAction::trigger);
    connect(XiButton3, &QPushButton::clicked, mRuter, &QAction::trigger);
    connect(XiButton4, &QPushButton::clicked, ActYngle, &QAction::trigger);
    connect(XiButton5, &QPushButton::clicked, this, &TMainForm::XiButton5Click);

    body->addSpacing(4);
    body->addWidget(houseLabel(QStringLiteral("Aktiv database"), panel, true));
    GridView1 = new TDatabaseGrid(panel);
    GridView1->setObjectName(QStringLiteral("GridView1"));
    body->addWidget(GridView1, 1);
    // rowChosen (double click or Enter on a row) asks to switch the active database.
    connect(GridView1, &TDatabaseGrid::rowChosen, this, &TMainForm::ChangeActiveDatabase);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(houseLabel(QStringLiteral("Version:"), panel, true));
    StaticText1 = houseLabel(QString(), panel);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    footer->addWidget(StaticText1);
    footer->addSpacing(18);
    StaticText2 = houseLabel(QString(), panel);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    footer->addWidget(StaticText2);
    footer->addStretch(1);
    // The update notice and its button stay hidden until WM_VAK_UPDATE_AVAILABLE arrives.
    glLabel1 = houseLabel(QStringLiteral("Opdatering findes"), panel, true);
    glLabel1->setObjectName(QStringLiteral("glLabel1"));
    glLabel1->hide();
    footer->addWidget(glLabel1);
    XiButton6 = new vak::GradientButton(QStringLiteral("Hent..."), panel);
    XiButton6->setObjectName(QStringLiteral("XiButton6"));
    XiButton6->hide();
    connect(XiButton6, &QPushButton::clicked, this, &TMainForm::XiButton6Click);
    footer->addWidget(XiButton6);
    body->addLayout(footer);

    resize(780, 540);
    setMinimumSize(640, 420);
}

// The crash-report switch is read first, before any other start-up step runs. A Help folder in the
// program folder is preferred as the help file; only without one is Vaktavle3.chm used. The update
// check is not started here but posted as WM_VAK_START_UPDATE_CHECK and handled in windowMessage.
void TMainForm::FormCreate() {
    ExceptionFilter();
    const QString helpFolder = ProgramFolder() + QStringLiteral("Help");
    SetApplicationHelpFile(QFileInfo(helpFolder).isDir() ? helpFolder
                                                         : ProgramFolder() + QStringLiteral("Vaktavle3.chm"));
    OwnerMissing = false;
    NewsPending = false;
    vak::TShadowHint::install();
    vak::ScreenFit::install();
    vak::TShadowHint::setShowHintHook(&TMainForm::HintWithShortCut);
    QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
    vak::AppKeyFilter::install();
    FillDatabaseList();
    vak::PostMessage(this, WM_VAK_START_UPDATE_CHECK);
}

// Called at creation and at every activation, so a change of SYSTEM/DEBUG in the settings takes
// effect the next time the window is activated.
void TMainForm::ExceptionFilter() {
    // Crash reports are taken only while SYSTEM/DEBUG is set and not "0".
    if (vak::CrashReport::switchedOnBy(ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QString()))) {
        TVersionInfo info;
        GetVersionInfo(m_programFile, info);
        vak::CrashReport::enable(ProgramFolder(), QFileInfo(m_programFile).fileName(), info.FileVersion);
    } else if (vak::CrashReport::isEnabled()) {
        vak::CrashReport::disable();
    }
}

// The trailing slash lets callers append a file name directly, as in ProgramFolder() +
// "whatsnew.htm".
QString TMainForm::ProgramFolder() const {
    return QFileInfo(m_programFile).absolutePath() + QLatin1Char('/');
}

// While the data module exists it alone answers, from its own settings file; before that the
// settings file of the program file is read.
QString TMainForm::ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    if (VakDataModule)
        return VakDataModule->ReadIniString(section, key, defaultValue);
    return vak::IniFile(IniFileOfProgram(m_programFile)).ReadString(section, key, defaultValue);
}

QString TMainForm::ServerHost() const {
    return ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString());
}

// Window messages are dispatched first and consumed; activation runs FormActivate before the base
// class sees the event.
bool TMainForm::event(QEvent* event) {
    if (vak::DispatchWindowMessage(this, event))
        return true;
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show the program asks for runs FormShow; spontaneous shows from the window
    // system, such as restoring a minimised window, and later shows do not.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The program ends with this window: the other windows close first by their own rules, the
    // entry window first; one that stays open keeps this window open too.
    if (!CloseOtherWindows()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // closed is emitted only when the base class left the close accepted.
    if (event->isAccepted())
        emit closed();
}

// The entry window goes first in the list; then every other top-level window or dialog that is not
// already listed.
bool TMainForm::CloseOtherWindows() {
    QList<QPointer<QWidget>> windows;
    if (QWidget* entry = FindForm(QStringLiteral("TIndtastFormMD")))
        windows << entry;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) && !windows.contains(w))
            windows << w;
    // QPointer skips windows that were deleted while an earlier one closed. Hidden windows are not
    // asked; the first one that refuses stops the loop, and the windows after it stay open.
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && !w->close())
            return false;
    return true;
}

void TMainForm::FormShow() {
    // Without a data module the flags are 0, so every feature text, the point-count menu and the
    // trim action are left out.
    const quint8 flags = VakDataModule ? VakDataModule->FeatureFlags : 0;
    StaticText2->setText(FeatureText(flags));
    mPunkt->menuAction()->setVisible(flags & ffPointCounts);
    ActTrim->setVisible(flags & ffTrimExport);
    // The IBA migration action is only ever allowed here, never disallowed.
    if (flags & ffIbaMigrating)
        SetActionAllowed(ActIBATraek, true);
    StaticText1->setText(VakDataModule ? VakDataModule->ProgramVersion : QString());
    // The counts as the window first shows: a window opened in front of it at once (news, owner,
    // synchronisation) keeps it from being activated until that window closes.
    FillDatabaseList();
    if (qEnvironmentVariableIsSet(ExitAfterFirstWindowVariable)) {
        // A run without a user (the smoke run of make run): the program has come up; it ends here.
        qInfo("Vaktavle3: the main window is shown; ending (%s)", ExitAfterFirstWindowVariable);
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // The questions come once the window is on the screen.
    QTimer::singleShot(0, this, &TMainForm::FirstShowQuestions);
}

// The synchronisation question comes when WM_VAK_NO_OWNER has set OwnerMissing or UPGRADE/SYNC is
// "1". The owner registration opens whenever the owner is missing, whether or not the user chose
// to synchronise.
void TMainForm::FirstShowQuestions() {
    if (OwnerMissing ||
        ReadSetting(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QString()) == QLatin1String("1")) {
        const bool synchronise =
            vak::MessageDlg(SyncQuestionText(), vak::DialogType::Confirmation, vak::mbYesNo, 10001) == vak::mrYes;
        if (synchronise)
            ActMaintainace->trigger();
        if (OwnerMissing) {
            ActStamdata->trigger();
            // Without an owner the synchronisation could fetch only the observers; once the owner is
            // registered it runs again for the rest of the master data.
            if (synchronise && OwnerId() > 0 && EntryFormClosed())
                ShowForm(QStringLiteral("TMaintainaceForm"), true, true, nullptr, nullptr,
                         {{QStringLiteral("everyStep"), true}});
        }
    }
    // News deferred by ShowNewsMessage opens only when SETUP/SHOWNEWS is set and not "0"; a
    // missing key counts as "0".
    if (NewsPending &&
        ReadSetting(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("0")) != QLatin1String("0"))
        OpenNews(true);
}

// The master-data and news windows are raised above the main window whenever it is activated, and
// the observation counts are refreshed, so they are current after an entry window closes.
void TMainForm::FormActivate() {
    for (const char* className : {"TStamDataForm", "TNewsForm"}) {
        if (QWidget* form = FindForm(QString::fromLatin1(className)); form && form->isVisible())
            form->raise();
    }
    ExceptionFilter();
    FillDatabaseList();
}

void TMainForm::FillDatabaseList() {
    // The name of the selected row is taken before the grid is cleared, so the same database can
    // be selected again afterwards.
    const QString active = ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QString());
    const QString current = GridView1->Name(GridView1->CurrentRow());
    GridView1->Clear();
    const QList<TDatabaseEntry> entries =
        ReadDatabaseEntries(VakDataModule ? VakDataModule->GetIniFileName() : IniFileOfProgram(m_programFile));
    int keep = -1;
    for (const TDatabaseEntry& entry : entries) {
        const int count = VakDataModule ? VakDataModule->CountObservations(entry.name) : 0;
        GridView1->AddRow(entry.name, entry.description, count, entry.name == active);
        if (entry.name == current)
            keep = GridView1->RowCount() - 1;
    }
    // Example: with rows A, B, C and B selected before, keep is 1 and B stays selected. When the
    // selected name is gone, the marked active row is chosen instead, or row 0 when MarkedRow is
    // below 0.
    GridView1->SetCurrentRow(keep >= 0 ? keep : qMax(0, GridView1->MarkedRow()));
}

void TMainForm::ChangeActiveDatabase(int row) {
    // Out-of-range rows, the already active database and a row that already has the marker are
    // ignored.
    if (!VakDataModule || row < 0 || row >= GridView1->RowCount())
        return;
    const QString name = GridView1->Name(row);
    if (name == VakDataModule->ActiveDatabaseName || GridView1->HasMarker(row))
        return;
    const int previous = GridView1->MarkedRow();
    if (vak::MessageDlg(QStringLiteral("Skal den aktive database ændres til ") + name, vak::DialogType::Confirmation,
                        vak::mbYesNo) != vak::mrYes)
        return;
    // The marker moves to the new row before the switch; if SelectActiveDatabase throws, it is
    // removed again and the grid repainted before the exception goes on, leaving the previous
    // marker in place.
    GridView1->SetMarker(row, true);
    try {
        VakDataModule->SelectActiveDatabase(name);
    } catch (...) {
        GridView1->SetMarker(row, false);
        GridView1->viewport()->repaint();
        throw;
    }
    GridView1->SetMarker(previous, false);
}

void TMainForm::SetStatusText(const QString& text) {
    mStatus->setText(StatusItemText(text));
    // The status icon appears only while there is text.
    mStatus->setIcon(text.isEmpty() ? QIcon() : MainFormImages().at(ImageStatus));
}

void TMainForm::LinkControlToAction(QWidget* control, QAction* action) {
    control->setProperty(ActionProperty, QVariant::fromValue<QObject*>(action));
}

// A tool button's default action wins; otherwise the action linked through the property is used.
// Without either, the hint stays unchanged.
void TMainForm::HintWithShortCut(QString& hint, QWidget* control) {
    QAction* action = nullptr;
    if (auto* tool = qobject_cast<QToolButton*>(control))
        action = tool->defaultAction();
    if (!action && control)
        action = qobject_cast<QAction*>(control->property(ActionProperty).value<QObject*>());
    if (action)
        hint = ::HintWithShortCut(hint, action->shortcut());
}

void TMainForm::UpdateButtons() {
    // A button can be used when the window behind it can be opened.
    XiButton1->setEnabled(ActDataEntrySchema->isEnabled());
    XiButton2->setEnabled(ActQuery->isEnabled());
    XiButton3->setEnabled(mRuter->isEnabled());
    XiButton4->setEnabled(ActYngle->isEnabled());
    // The IBA-data button is usable when any one of its three popup actions is.
    XiButton5->setEnabled(ActIBARast->isEnabled() || ActYngleIBA->isEnabled() || ActIBATraek->isEnabled());
}

void TMainForm::XiButton5Click() {
    // The popup opens at the button's lower left corner.
    pmIBA->popup(XiButton5->mapToGlobal(XiButton5->rect().bottomLeft()));
}

// The label is repainted at once so "Tilslutter..." shows before the updater runs; the wait cursor
// lasts until the updater returns.
void TMainForm::XiButton6Click() {
    vak::WaitCursor wait;
    glLabel1->setText(QStringLiteral("Tilslutter..."));
    glLabel1->repaint();
    if (g_programUpdater)
        g_programUpdater(*this);
}

void TMainForm::ShowUpdateProgress() {
    glLabel1->setText(QStringLiteral("Downloader..."));
    glLabel1->repaint();
}

void TMainForm::ShowUpdateBytes(qint64 count) {
    // The count uses Danish digit grouping, so 1234567 bytes shows as "Bytes : 1.234.567".
    glLabel1->setText(QStringLiteral("Bytes : ") + QLocale(QLocale::Danish, QLocale::Denmark).toString(count));
    glLabel1->repaint();
}

void TMainForm::ShowUpdateStatus(const QString& text, int kind, int) {
    // Only status kinds 0 and 1 reach the label; the third argument is not used.
    if (kind != 0 && kind != 1)
        return;
    glLabel1->setText(text);
    glLabel1->repaint();
}

// Replaces the hook for every main window; an empty hook turns the update check off.
void TMainForm::SetUpdateCheckStarter(Hook starter) {
    g_updateCheckStarter = std::move(starter);
}

void TMainForm::SetProgramUpdater(Hook updater) {
    g_programUpdater = std::move(updater);
}

// Every message returns 0. The gauge messages do nothing while no about window exists.
qintptr TMainForm::windowMessage(int message, qintptr wParam, qintptr) {
    switch (message) {
    case WM_VAK_REFRESH_DATABASES:
        FillDatabaseList();
        break;
    case WM_VAK_NO_OWNER:
        // Only recorded here; FirstShowQuestions acts on it after the first show.
        OwnerMissing = true;
        break;
    case WM_VAK_SHOW_NEWS:
        ShowNewsMessage(int(wParam));
        break;
    case WM_VAK_GAUGE_MAX:
        if (VakAboutForm)
            VakAboutForm->SetGaugeMax(int(wParam));
        break;
    case WM_VAK_GAUGE_POS:
        if (VakAboutForm)
            VakAboutForm->SetGaugeProgress(int(wParam));
        break;
    case WM_VAK_GAUGE_STEP:
        if (VakAboutForm) {
            VakAboutForm->AddGaugeProgress(int(wParam));
            VakAboutForm->Gauge1->repaint();
        }
        break;
    case WM_VAK_START_UPDATE_CHECK:
        if (g_updateCheckStarter)
            g_updateCheckStarter(*this);
        break;
    case WM_VAK_UPDATE_AVAILABLE:
        // Only shows the notice; the download itself waits for the "Hent..." button.
        glLabel1->show();
        XiButton6->show();
        // The update check that posted has done its work; it goes.
        if (wParam != 0)
            delete reinterpret_cast<QObject*>(wParam);
        break;
    default:
        break;
    }
    return 0;
}

// Before the window is visible the news is only noted as pending; FirstShowQuestions later opens
// page 1 through OpenNews. Page 1 is the news, page 2 the point-count reminder; any other page
// loads nothing.
void TMainForm::ShowNewsMessage(int page) {
    if (!isVisible()) {
        NewsPending = true;
        return;
    }
    QWidget* form = nullptr;
    bool created = false;
    if (!FindOrCreateForm(QStringLiteral("TNewsForm"), &form, &created))
        return;
    // Without a page there is nothing to show.
    bool show = false;
    if (page == 1)
        show = LoadNews(form, QStringLiteral("Nyheder"), ProgramFolder() + QStringLiteral("whatsnew.htm"),
                        QStringLiteral("SHOWNEWS"), QStringLiteral("Vis altid ved opstart"));
    else if (page == 2)
        show = LoadNews(form, QStringLiteral("Vigtigt"), ProgramFolder() + QStringLiteral("pktinfo.htm"),
                        QStringLiteral("SHOWPKTNEWS"), QStringLiteral("Vis altid denne påmindelse"));
    // A window that was just created for a page that did not load is deleted; one that already
    // existed stays.
    if (show)
        showWindow(form, true);
    else if (created)
        delete form;
}

bool TMainForm::LoadNews(QWidget* form, const QString& caption, const QString& file, const QString& key,
                         const QString& checkCaption) {
    // The news window is reached by name through the meta-object, so any registered class with
    // this invokable LoadNews(QString, QString, QString, QString) works; without one the result is
    // false and nothing is called.
    if (form->metaObject()->indexOfMethod("LoadNews(QString,QString,QString,QString)") < 0)
        return false;
    bool loaded = false;
    QMetaObject::invokeMethod(form, "LoadNews", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, caption),
                              Q_ARG(QString, file), Q_ARG(QString, key), Q_ARG(QString, checkCaption));
    return loaded;
}

void TMainForm::OpenNews(bool quiet) {
    QWidget* form = nullptr;
    bool created = false;
    if (!FindOrCreateForm(QStringLiteral("TNewsForm"), &form, &created))
        return;
    if (!LoadNews(form, QStringLiteral("Nyheder"), ProgramFolder() + QStringLiteral("whatsnew.htm"),
                  QStringLiteral("SHOWNEWS"), QStringLiteral("Vis altid ved opstart"))) {
        // A blank window would only be in the way; the page comes with the next synchronisation.
        if (created)
            delete form;
        // quiet is set on the automatic opening at start-up, so only a request from the user gets
        // the message.
        if (!quiet)
            vak::ShowMessage(QStringLiteral("Der er ingen nyheder at vise. Nyhederne hentes, når databasen "
                                            "synkroniseres."));
        return;
    }
    showWindow(form, true);
}

QWidget* TMainForm::FindForm(const QString& className) {
    return FindFormByClass(className);
}

// args are used only when a new window has to be created; created is true only in that case. form
// and created may both be null.
bool TMainForm::FindOrCreateForm(const QString& className, QWidget** form, bool* created, const QVariantMap& args) {
    QWidget* found = FindForm(className);
    bool made = false;
    if (!found) {
        found = TFormRegistry::instance().Create(className, nullptr, args);
        made = found != nullptr;
    }
    if (form)
        *form = found;
    if (created)
        *created = made;
    return found != nullptr;
}

bool TMainForm::ShowForm(const QString& className, bool create, bool modal, QWidget** form, bool* created,
                         const QVariantMap& args) {
    QWidget* found = FindForm(className);
    bool made = false;
    if (!found && create) {
        found = TFormRegistry::instance().Create(className, nullptr, args);
        made = found != nullptr;
    }
    if (form)
        *form = found;
    if (created)
        *created = made;
    // A window that is visible and already the active window is left as it is.
    if (found && (found->isHidden() || QApplication::activeWindow() != found))
        showWindow(found, modal);
    return found != nullptr;
}

// Always creates a new window with owner as its parent; nothing happens when the registry cannot
// create the class.
void TMainForm::OpenNew(const QString& className, bool modal, QWidget* owner, const QVariantMap& args) {
    if (QWidget* form = TFormRegistry::instance().Create(className, owner, args))
        showWindow(form, modal);
}
