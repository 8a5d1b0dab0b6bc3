// Every window the main window opens, and the report preview, on a 1366x768 laptop screen whose desktop
// keeps a panel along the bottom: each opens with its whole frame inside the area left, also where its
// saved position lies outside it. Pictures of the windows go to VAK_SCREENSHOT_DIR when it names a
// folder.
#include "core/MainFormU.h"
#include "core/MemQuery.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "exchange/ExchangeForms.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/frmVAK.h"
#include "surveys/SurveyForms.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The laptop's screen less a panel of 40 pixels along its bottom edge.
const QRect Area(0, 0, 1366, 728);

QString nameOf(const QWidget* window) {
    return QString::fromLatin1(window->metaObject()->className());
}

// Looks at each window of the program's as it shows (modal ones from inside their own loop): its frame
// must lie inside the area; then it takes the window's picture and closes it.
class WindowWatcher : public QObject {
public:
    WindowWatcher() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &WindowWatcher::look);
        m_timer.start();
    }

    void look() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == MainForm || !window->isVisible() || m_looking.contains(window) ||
                (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
                continue;
            m_looking.insert(window);
            const QString name = nameOf(window);
            seen << name;
            check(window, name);
            window->close();
            m_looking.remove(window);
        }
    }

    static void check(QWidget* window, const QString& name) {
        EXPECT_TRUE(Area.contains(window->frameGeometry()))
            << name.toStdString() << ": frame " << window->frameGeometry().x() << "," << window->frameGeometry().y()
            << " " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("1366x768-%1.png").arg(name))));
        }
    }

    QStringList seen;

private:
    QTimer m_timer;
    QSet<QWidget*> m_looking;
};

class SmallScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        vak::ScreenFit::setAvailableArea(Area);
        vak::TfrmVAK::setPositionStoreFile(installation.folder() + QStringLiteral("forms.ini"));
        RegisterEntryForms();
        RegisterExchangeForms();
        RegisterSurveyForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Træktællinger Skagen Gren 2024"), 57);
        installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("127.0.0.1"));
    }
    void TearDown() override {
        vaktest::shutDownProgram();
        vak::TfrmVAK::setPositionStoreFile({});
        vak::ScreenFit::setAvailableArea({});
    }

    // A position kept from a larger screen, below and right of this one's area.
    void savePositionOutside(const QString& formName) const {
        QSettings store(installation.folder() + QStringLiteral("forms.ini"), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Forms/") + formName);
        store.setValue(QStringLiteral("Left"), 1500);
        store.setValue(QStringLiteral("Top"), 700);
        store.setValue(QStringLiteral("Width"), 1400);
        store.setValue(QStringLiteral("Height"), 1000);
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(SmallScreen, EveryWindowOfTheMainWindowOpensInsideTheArea) {
    savePositionOutside(QStringLiteral("ObsForm"));
    savePositionOutside(QStringLiteral("DownloadForm"));
    vaktest::startProgram(installation);
    WindowWatcher::check(MainForm, QStringLiteral("TMainForm"));

    WindowWatcher watcher;
    for (QAction* action : MainForm->WindowActions()) {
        if (!action->isEnabled())
            continue;
        action->trigger();
        vaktest::settle();
        watcher.look();
        vaktest::settle();
    }
    for (const char* name : {"TIndtastFormMD", "TUploadForm", "TQueryForm", "TDownloadForm", "TfrmPktRuteLste",
                             "TfrmYnglepar", "TfrmIBA_Taellinger", "TMaintainaceForm"})
        EXPECT_TRUE(watcher.seen.contains(QString::fromLatin1(name))) << name << " did not open";
}

TEST_F(SmallScreen, TheReportPreviewOpensInsideTheArea) {
    vaktest::startProgram(installation);
    TMemQuery* species = VakDataModule->GetMemResult1();
    species->SQL() = QStringList{QStringLiteral("SELECT ARTNR, ARTNAVN FROM ARTDATA ORDER BY ARTNR")};
    species->Open();
    bool newer = false;
    VakDataModule->LoadReport(species->ResultTable(), nullptr, nullptr, QStringLiteral("Default"), nullptr, true,
                              newer);
    vaktest::settle();
    QPointer<vak::ReportPreviewWindow> preview;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<vak::ReportPreviewWindow*>(window); found && found->isVisible())
            preview = found;
    ASSERT_TRUE(preview);
    WindowWatcher::check(preview, QStringLiteral("ReportPreviewWindow"));
    preview->close();
    vaktest::settle();
}

} // namespace
