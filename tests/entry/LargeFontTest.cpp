// The windows a user meets first, at desktop fonts from the usual 9 pt up to 12 pt: every
// caption and text is whole, and the one-line entry opens at its first column. The installation has
// the settings file a new program folder gets. Pictures of each window go to VAK_SCREENSHOT_DIR when
// it names a folder.
#include "core/AboutFormU.h"
#include "core/MainFormU.h"
#include "core/StamDataFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/entrywindow/IndtastOldStyleFormU.h"
#include "entry/query/QueryFormU.h"
#include "platform/db/Database.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/frmVAK.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TextFit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

// Runs the action on the modal window of the class once it is open (the start-up opens some only
// after its own message rounds); a window the action left open is closed after it.
template <class Window> void whenModal(std::function<void(Window&)> action) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        action(*window);
        if (QApplication::activeModalWidget() == window) {
            ADD_FAILURE() << "the modal window stayed open";
            window->close();
        }
    });
    poll->start();
}

// The smallest screen the windows are made for.
const QSize Screen(1280, 800);

class LargeFontTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Windows open at their design size, not where an earlier run left them.
        vak::TfrmVAK::setPositionStoreFile(installation.folder() + QStringLiteral("forms.ini"));
        RegisterEntryForms();
        QFont font = m_original;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
        // The column widths a new program folder's settings file holds.
        const vak::IniFile fresh(vaktest::sourceDir() + QStringLiteral("/tools/new-settings.ini"));
        for (const QString& section : fresh.ReadSections())
            for (const auto& [key, value] : fresh.ReadSectionValues(section))
                if (section != QLatin1String("SYSTEM"))
                    installation.setIni(section, key, value);
    }
    void TearDown() override {
        vaktest::shutDownProgram();
        vak::TfrmVAK::setPositionStoreFile({});
        QApplication::setFont(m_original);
    }

    // Every text of the window whole, and its picture when pictures are asked for.
    void look(QWidget* window, const QString& name) {
        settle();
        const int points = QApplication::font().pointSize();
        const QStringList cut = vaktest::cutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << " at " << points << " pt:\n  "
                                   << cut.join(QStringLiteral("\n  ")).toStdString();
        // The window fits a small laptop screen.
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
        EXPECT_LE(least.width(), Screen.width()) << name.toStdString() << " at " << points << " pt";
        EXPECT_LE(least.height(), Screen.height()) << name.toStdString() << " at " << points << " pt";
        const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2pt.png").arg(name).arg(points))));
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;

private:
    const QFont m_original = QApplication::font();
};

TEST_P(LargeFontTest, SplashMainAboutEntryAndQueryWindows) {
    installation.setOwner(7, QStringLiteral("OBS7"));
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("QUERYEDITOR_PASSWORD"), QStringLiteral("redaktør"));
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Træktællinger Skagen Gren 2024"), 57);
    StartUp(installation.programFile());
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    VakAboutForm->SetGaugeProgress(9);
    look(VakAboutForm, QStringLiteral("splash"));
    VakAboutForm->Timer1Timer();
    settle();
    ASSERT_TRUE(MainForm->isVisible());
    look(MainForm, QStringLiteral("main"));

    whenModal<TVakAboutForm>([this](TVakAboutForm& about) {
        look(&about, QStringLiteral("about"));
        about.close();
    });
    MainForm->ActAbout->trigger();

    // The column widths of a new settings file are made for the usual 9 pt: there a trip shows its
    // values whole, the method's name as the synchronisation brings it among them.
    if (GetParam() == 9) {
        VakDataModule->LocalDatabase.insertRow(
            QStringLiteral("METODE"),
            {{QStringLiteral("METODEID"), 1}, {QStringLiteral("NAVN"), QStringLiteral("Tilfældig observation")}});
        VakDataModule->tblMetode->refresh();
        VakDataModule->LocalDatabase.insertRow(QStringLiteral("turdata_Data"),
                                               {{QStringLiteral("DATO"), QDate(2024, 5, 9)},
                                                {QStringLiteral("TIDFRA"), QStringLiteral("06:00")},
                                                {QStringLiteral("TIDTIL"), QStringLiteral("10:00")},
                                                {QStringLiteral("LOKNR"), 1},
                                                {QStringLiteral("OBSERID"), 7},
                                                {QStringLiteral("OBSER_KODE"), QStringLiteral("OBS7")},
                                                {QStringLiteral("METODE"), 1}});
    }
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    look(entry, QStringLiteral("entry"));
    entry->close();
    settle();

    whenModal<TIndtastOldStyleForm>([this](TIndtastOldStyleForm& oneLine) {
        look(&oneLine, QStringLiteral("oneline"));
        // The grid shows its first column at its left edge.
        vak::DBGrid* grid = oneLine.GridDataEntry;
        EXPECT_EQ(grid->selectedIndex(), 0);
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        const QHeaderView* header = grid->horizontalHeader();
        int first = 0;
        while (first < header->count() && header->isSectionHidden(header->logicalIndex(first)))
            ++first;
        EXPECT_EQ(header->sectionViewportPosition(header->logicalIndex(first)), 0);
        prompts.messageAnswers.enqueue(vak::mrNo); // the row stays in the one-line table
        oneLine.close();
    });
    VakDataModule->LocalDatabase.insertRow(QStringLiteral("dataentry_Data"),
                                           {{QStringLiteral("DATO"), QDate(2024, 5, 9)},
                                            {QStringLiteral("TIDFRA"), QStringLiteral("06:00")},
                                            {QStringLiteral("TIDTIL"), QStringLiteral("10:00")},
                                            {QStringLiteral("LOKNR"), 1},
                                            {QStringLiteral("OBSERID"), 7},
                                            {QStringLiteral("OBSER_KODE"), QStringLiteral("OBS7")},
                                            {QStringLiteral("ARTNR"), QStringLiteral("04930")},
                                            {QStringLiteral("ANTAL"), 3}});
    MainForm->ActDataEntryOldStyle->trigger();
    settle();

    MainForm->ActQuery->trigger();
    settle();
    auto* query = qobject_cast<TQueryForm*>(MainForm->FindForm(QStringLiteral("TQueryForm")));
    ASSERT_NE(query, nullptr);
    prompts.inputAnswers.enqueue(QStringLiteral("redaktør"));
    query->AskEditorPassword();
    query->PageControl1->setCurrentWidget(query->TabSql);
    look(query, QStringLiteral("query"));
    query->close();
    settle();
}

// A desktop font changed while the program runs reaches the main window, which fits it as well.
TEST_P(LargeFontTest, MainWindowFollowsAFontChangeWhileItRuns) {
    installation.setOwner(7, QStringLiteral("OBS7"));
    vaktest::startProgram(installation);
    QFont other = QApplication::font();
    other.setPointSize(GetParam() == 9 ? 12 : 9);
    QApplication::setFont(other);
    look(MainForm, QStringLiteral("main-changed"));
}

// Without an owner the main window opens the owner window with its welcome note.
TEST_P(LargeFontTest, OwnerWindowWithItsWelcomeNote) {
    prompts.messageAnswers.enqueue(vak::mrNo); // no synchronisation first
    whenModal<TStamDataForm>([this](TStamDataForm& owner) {
        EXPECT_TRUE(owner.LabelWelcome->isVisible());
        look(&owner, QStringLiteral("owner"));
        owner.close();
    });
    vaktest::startProgram(installation);
}

INSTANTIATE_TEST_SUITE_P(PointSizes, LargeFontTest, ::testing::Values(9, 10, 11, 12),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

} // namespace
