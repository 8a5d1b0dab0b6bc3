/*
 * The backup dialog: the user picks a destination file and one of three kinds, whose button ids 0
 * to 2 are cast straight to vak::BackupKind. btnStartClick checks the name, closes the data
 * module's data sets and local database, and calls WriteBackup, which moves an existing archive to
 * its ".bak" name after a Yes and then runs BackupBuilder. ShowProgress is the builder's callback:
 * it pumps events so a click on "Afbryd" can set m_stopRequested, which it returns as false to
 * stop the builder. Afterwards the database is reopened in every case, and the user sees the first
 * error, a stop message, or the window closes.
 */
#include "core/BackupFormU.h"

#include "core/BackupBuilder.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/zip/ZipError.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The bar runs from 0 to 1000, so a done fraction of 0.25 shows as 250.
constexpr int kProgressSteps = 1000;

vak::GradientButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* button = new vak::GradientButton(caption, parent);
    button->setObjectName(objectName);
    button->setMinimumWidth(90);
    return button;
}

} // namespace

// Uses the global data module; it must exist before this window is made.
TBackupForm::TBackupForm(QWidget* owner) : TBackupForm(*VakDataModule, owner) {}

TBackupForm::TBackupForm(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("BackupForm"));
    setCaption(QStringLiteral("Backup"));
    setProperty("helpContext", 17001);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Destination"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    btnBrowse = makeButton(this, QStringLiteral("btnBrowse"), QStringLiteral("..."));
    btnBrowse->setMinimumWidth(32);

    RadioGroup1 = new QGroupBox(QStringLiteral("Type"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    rbDataTables = new QRadioButton(QStringLiteral("Data backup (kun observationer og punkttællinger)"), RadioGroup1);
    rbDataFolder =
        new QRadioButton(QStringLiteral("Data backup (observationer, punkttællinger og opslagstabeller)"), RadioGroup1);
    rbFull = new QRadioButton(QStringLiteral("Fuld backup"), RadioGroup1);
    TypeButtons = new QButtonGroup(this);
    auto* types = new QVBoxLayout(RadioGroup1);
    int id = 0;
    // Ids 0, 1 and 2 in this order are the values of vak::BackupKind: DataTables, DataFolder,
    // Installation.
    for (QRadioButton* rb : {rbDataTables, rbDataFolder, rbFull}) {
        TypeButtons->addButton(rb, id++);
        types->addWidget(rb);
    }
    rbDataTables->setChecked(true);

    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kProgressSteps);
    ProgressBar1->setFixedHeight(16);

    PanelButtons = new vak::GradientPanel(this);
    btnStart = makeButton(PanelButtons, QStringLiteral("btnStart"), QStringLiteral("Start"));
    btnStop = makeButton(PanelButtons, QStringLiteral("btnStop"), QStringLiteral("Afbryd"));
    btnStop->setEnabled(false);
    btnAfslut = makeButton(PanelButtons, QStringLiteral("btnAfslut"), QStringLiteral("Afslut"));
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnAfslut);

    auto* body = new QGridLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setVerticalSpacing(8);
    body->addWidget(Label1, 0, 0, 1, 2);
    body->addWidget(Edit1, 1, 0);
    body->addWidget(btnBrowse, 1, 1);
    body->addWidget(RadioGroup1, 2, 0, 1, 2);
    body->addWidget(ProgressBar1, 3, 0, 1, 2);
    body->setRowStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(PanelButtons);
    resize(480, 280);

    auto* escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape closes only while "Afslut" is enabled, which it is not during a backup.
    connect(escape, &QAction::triggered, this, [this] {
        if (btnAfslut->isEnabled())
            close();
    });
    addAction(escape);

    connect(btnBrowse, &QPushButton::clicked, this, &TBackupForm::btnBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, &TBackupForm::btnStartClick);
    // Only sets the flag; the builder sees it at its next progress call through ShowProgress.
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    connect(btnAfslut, &QPushButton::clicked, this, &TBackupForm::close);

    Edit1->setText(QDir::homePath() + QStringLiteral("/vaktavle3data.zip"));
}

int TBackupForm::BackupKind() const {
    // checkedId() is -1 when no button is checked; that is taken as the table backup, 0.
    return qMax(0, TypeButtons->checkedId());
}

// The extension is the part after the last dot only when that dot follows the last separator of
// either kind: "C:\b\x.zip" gives "C:\b\x.bak", while "/d/a.b/zip" gives "/d/a.b/zip.bak".
QString TBackupForm::BakFileName(const QString& fileName) {
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? fileName.left(dot) : fileName) + QStringLiteral(".bak");
}

void TBackupForm::btnBrowseClick() {
    QString name = vak::Prompts::instance().saveFileName(QString(), QDir::currentPath(),
                                                         QStringLiteral("Zip filer (*.zip *.ZIP)"));
    if (name.isEmpty())
        return;
    // A name typed without an extension gets ".ZIP".
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".ZIP");
    Edit1->setText(name);
}

void TBackupForm::FormCloseQuery(bool& canClose) {
    // The window cannot close while a backup runs.
    canClose = !m_running;
}

bool TBackupForm::ShowProgress(double done) {
    ProgressBar1->setValue(int(done * kProgressSteps));
    // The backup runs on this thread, so handling events here is what lets the bar repaint and the
    // stop button's click arrive.
    QCoreApplication::processEvents();
    return !m_stopRequested;
}

void TBackupForm::btnStartClick() {
    if (m_running)
        return;
    const QString destination = Edit1->text();
    // A name ending in a separator or in a drive's colon names a folder or drive, not a file.
    if (destination.isEmpty() || destination.endsWith(QLatin1Char('\\')) || destination.endsWith(QLatin1Char('/')) ||
        destination.endsWith(QLatin1Char(':'))) {
        vak::ShowMessage(QStringLiteral("Ugyldigt filnavn!"));
        return;
    }

    vak::WaitCursor wait;
    m_running = true;
    m_stopRequested = false;
    btnStart->setEnabled(false);
    btnAfslut->setEnabled(false);
    // Errors are kept, not rethrown, so the buttons are restored and the database reopened before
    // any dialog is shown.
    std::exception_ptr error;
    bool stopped = false;
    try {
        // The database files are copied while the program's connection is closed.
        m_dm.CloseAllDataSets();
        m_dm.LocalDatabase.close();
        WriteBackup(destination);
    } catch (const vak::ZipError& e) {
        // A cancelled ZipError is the user's stop, told as such, not an error.
        if (e.cancelled())
            stopped = true;
        else
            error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }

    wait.restore();
    btnAfslut->setEnabled(true);
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    m_running = false;
    ProgressBar1->setValue(0);
    // Reopening is tried after success, stop and failure alike; its own failure is shown only when
    // nothing failed earlier.
    try {
        m_dm.OpenLocalDatabase();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error) {
        ShowDefaultErrorDialog(error);
        return;
    }
    if (stopped) {
        vak::ShowMessage(QStringLiteral("Backuppen er afbrudt. Der er ikke skrevet nogen backupfil."));
        return;
    }
    close();
}

bool TBackupForm::WriteBackup(const QString& destination) {
    // Made absolute so the ".bak" name, the existence test and the builder all use the same path.
    const QString target = QFileInfo(destination).absoluteFilePath();
    if (QFileInfo::exists(target)) {
        if (ConfirmYesNo(QStringLiteral("Filen findes i forvejen. Skal den overskrives?")) != vak::mrYes)
            return false;
        // The old archive becomes the ".bak" file; a destination that is itself the ".bak" name is
        // replaced only once the new archive is complete.
        const QString bak = BakFileName(target);
        // E.g. for an existing "x.zip", an old "x.bak" is removed and "x.zip" renamed to "x.bak";
        // failing either shows the error and writes nothing. When the destination is itself
        // "x.bak", the file stays until the builder replaces it.
        if (bak != target && ((QFileInfo::exists(bak) && !QFile::remove(bak)) || !QFile::rename(target, bak))) {
            ShowMessageBox(vak::DialogType::Error,
                           QStringLiteral("Backuppen kunne ikke udføres. Kontroller at backupfilen ikke findes i "
                                          "forvejen og evt. bruges af et andet program!"));
            return false;
        }
    }
    // Stop becomes usable only once the builder is about to run; btnStartClick disables it again
    // afterwards.
    btnStop->setEnabled(true);
    vak::BackupBuilder builder(m_dm.ProgramFolder, m_dm.GetIniFileName());
    builder.setProgress([this](double done) { return ShowProgress(done); });
    builder.Write(target, static_cast<vak::BackupKind>(BackupKind()));
    // Fills the bar, as the last progress value need not reach 1.
    ProgressBar1->setValue(kProgressSteps);
    vak::ShowMessage(QStringLiteral("Backuppen er udført!  (") + target + QLatin1Char(')'));
    return true;
}
