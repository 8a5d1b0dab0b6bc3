// The IBA windows in the running program: the count list and the assessment list open modeless from
// the main window's "IBA-data" entries; a count is built, adjusted, totalled and saved from there, and
// the count window's questions open centred on it.
#include "core/IbaCountSnapshot.h"
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyForms.h"
#include "surveys/assessments/frmIBA_YnglU.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "surveys/iba/frmIBA_TaellingerU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// This lets gtest print a QStringList one quoted string per line when a list comparison fails.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "\n    \"" << texts.join(QStringLiteral("\"\n    \"")).toStdString() << '"';
}

namespace {

using vaktest::settle;

// Each test gets a fresh installation and scripted prompts, then starts the whole program on them.
class IbaMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSurveyForms();
        vak::Database db;
        // Seeding goes through a separate connection that is closed before startProgram, so the
        // program opens files that already hold the test data.
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        surveytest::SeedIbaData(db);
        db.close();
        // The clock is set before the program starts.
        prompts.clock = QDateTime(QDate(2024, 10, 15), QTime(12, 0));
        vaktest::startProgram(installation);
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    // A new connection is opened for each call, so it reads what the program has written to disk.
    QList<QVariantMap> rows(const QString& sql) {
        vak::Database db;
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        return surveytest::TableRows(db, sql);
    }
    // Presses the keys in the main window.
    void pressInMain(Qt::Key k, Qt::KeyboardModifiers modifiers) {
        // The main window is made active in both ways so the key shortcut reaches it. settle()
        // then lets the resulting events run.
        MainForm->activateWindow();
        QApplication::setActiveWindow(MainForm);
        QTest::keyClick(MainForm, k, modifiers);
        settle();
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(IbaMainWindowTest, ACountIsBuiltFromTheMainWindowAndSaved) {
    ASSERT_TRUE(MainForm->ActIBARast->isEnabled());
    // Ctrl+Alt+R opens the count list; the test checks that this goes through the enabled
    // ActIBARast action.
    pressInMain(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    auto* list = vak::FindForm<TfrmIBA_Taellinger>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isShowingModal());
    EXPECT_EQ(list->Caption(), QStringLiteral("IBA-bearbejdninger"));
    // A second use brings the same list forward.
    MainForm->ActIBARast->trigger();
    settle();
    // Visible top-level count lists are counted after the second trigger; there must be exactly
    // one.
    int lists = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        lists += qobject_cast<TfrmIBA_Taellinger*>(w) && w->isVisible();
    EXPECT_EQ(lists, 1);

    bool modal = false;
    // The callback is set up before btnOpret is clicked below. It acts on the count window that
    // click opens modally and records whether it was showing modal.
    entrytest::whileModal([&] {
        auto* count = qobject_cast<TfrmIBA_Rast*>(QApplication::activeModalWidget());
        ASSERT_NE(count, nullptr);
        modal = count->isShowingModal();
        // Row 0 of the site list is the site the saved count must carry, Vestfjorden (checked
        // through ibalok).
        count->lvIBA->setCurrentRow(0);
        count->btnAddAll->click();
        vak::MemTable& work = *count->Work().table();
        // The Gråand R row starts with Ialt 200, which is 120 from trip 1 plus 80 from trip 2.
        ASSERT_TRUE(work.locate(QStringLiteral("artnr;info"), {QStringLiteral("01860"), QStringLiteral("R")}));
        // The window is activated and the grid focused so the typed keys go to its total column.
        QApplication::setActiveWindow(count);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(count);
        count->XDBGrid1->setFocus();
        count->XDBGrid1->setSelectedField(QStringLiteral("total"));
        // "180" is typed one character at a time into the focused editor, and Return then commits
        // the value.
        for (const QChar c : QStringLiteral("180"))
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // After this click, the saved snapshot holds a Gråand total row, which the test checks
        // further down.
        count->CheckBox1->click();
        count->btnSave->click();
    });
    list->btnOpret->click();
    settle();
    EXPECT_TRUE(modal);

    // Exactly one count must be saved.
    const QList<QVariantMap> counts = rows(QStringLiteral("SELECT * FROM IBATAELLING"));
    ASSERT_EQ(counts.size(), 1);
    const int id = counts.first().value(QStringLiteral("id")).toInt();
    EXPECT_EQ(counts.first().value(QStringLiteral("ibalok")).toInt(), surveytest::IbaFixture::Vestfjorden);
    QStringList birds;
    for (const QVariantMap& bird : rows(QStringLiteral("SELECT * FROM IBAOBS ORDER BY artnr, adf")))
        birds << bird.value(QStringLiteral("artnr")).toString() + QLatin1Char(' ') +
                     bird.value(QStringLiteral("antal")).toString() + QLatin1Char(' ') +
                     bird.value(QStringLiteral("adf")).toString();
    // adf holds code numbers, taken from the seeded ADF table (R 5, T 7, "-" 1). The Gråand R row
    // holds the typed 180, and trip 2's Vibe 0 leaves no row.
    EXPECT_EQ(birds, QStringList({QStringLiteral("00720 5 7"), QStringLiteral("01860 180 5"),
                                  QStringLiteral("01860 10 7"), QStringLiteral("04930 30 1")}));
    // The snapshot file is named after the new count's id, with a leading underscore, in
    // IBA/Taellinger.
    const QString snapshot = installation.folder() + QStringLiteral("IBA/Taellinger/_%1.bin").arg(id);
    ASSERT_TRUE(QFile::exists(snapshot));
    // The snapshot reads back with the trips' titles, the adjusted total and the total row.
    QObject owner;
    // The reopened table needs a QObject owner, which lives on the stack for the test.
    TIbaWorkTable reopened(&owner);
    reopened.LoadSnapshot(snapshot);
    EXPECT_EQ(reopened.Titles(), QStringList({QStringLiteral("Nordstrand\r\nABC"), QStringLiteral("Sydengen\r\nJKL")}));
    vak::MemTable& work = *reopened.table();
    ASSERT_TRUE(work.locate(QStringLiteral("artnr;info"), {QStringLiteral("01860"), QStringLiteral("R")}));
    EXPECT_EQ(work.fieldByName(QStringLiteral("total"))->asInteger(), 180);
    // Ialt stays 200, the sum of the trip columns, while total keeps the adjusted 180.
    EXPECT_EQ(work.fieldByName(QStringLiteral("Ialt"))->asInteger(), 200);
    EXPECT_TRUE(work.locate(QStringLiteral("artnr;rectype"), {QStringLiteral("01860"), TIbaWorkTable::TotalRow}));
    // The list shows the new count with its site's name.
    vak::LocalTable* table = VakDataModule->tblIBATaelling;
    // The list's table shows the new count.
    EXPECT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ibaloknavn"))->asString(), QStringLiteral("Vestfjorden"));
    // The trip table must not be left filtered after the count window closes.
    EXPECT_FALSE(VakDataModule->tblTurData->filtered());
}

// For this test the scripted prompts are switched off so real QMessageBoxes open, and they are put
// back after the modal part.
TEST_F(IbaMainWindowTest, TheCountWindowsQuestionOpensCentredOnIt) {
    pressInMain(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    auto* list = vak::FindForm<TfrmIBA_Taellinger>();
    ASSERT_NE(list, nullptr);
    // The desktop's own message boxes, to see where they open.
    vak::Prompts::setInstance(nullptr);
    // Each box records its text, its parent widget and the centre of its frame.
    struct Seen {
        QString text;
        QWidget* owner = nullptr;
        QPoint centre;
    };
    QList<Seen> seen;
    // Answers the box about to open with the button of that caption, noting where it opened.
    auto answer = [&seen](const QString& caption) {
        // The zero timer fires on the next event-loop turn, which is inside the message box's own
        // loop once it has opened. If no modal box is up, nothing is recorded. If no button has
        // the given caption, the box is closed instead.
        QTimer::singleShot(0, [&seen, caption] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.append({box->text(), box->parentWidget(), box->frameGeometry().center()});
            for (QAbstractButton* button : box->buttons())
                if (button->text() == caption)
                    button->click();
            if (box->isVisible())
                box->close();
        });
    };
    QPoint countCentre;
    QWidget* countWindow = nullptr;
    entrytest::whileModal([&] {
        auto* count = qobject_cast<TfrmIBA_Rast*>(QApplication::activeModalWidget());
        ASSERT_NE(count, nullptr);
        // The count window is placed and sized so its centre differs from the list's; the test
        // asserts this afterwards.
        count->setGeometry(40, 30, 1000, 600);
        countWindow = count;
        countCentre = count->frameGeometry().center();
        count->lvIBA->setCurrentRow(0);
        count->btnAddAll->click();
        // Asked while the list is still the active window.
        answer(QStringLiteral("Annuller"));
        // Answering Annuller leaves the count window open, so the second close asks the same
        // question again.
        count->btnClose->click();
        // Asked again right after a box closed, before any window is active again.
        QApplication::setActiveWindow(nullptr);
        // With no window active, the box must still take the count window as its parent. The
        // ampersand in "&Nej" is part of the button text as shown.
        answer(QStringLiteral("&Nej"));
        count->btnClose->click();
    });
    list->btnOpret->click();
    settle();
    vak::Prompts::setInstance(&prompts);

    // If both centres were equal, the test could not tell which window the boxes centred on.
    ASSERT_NE(list->frameGeometry().center(), countCentre);
    ASSERT_EQ(seen.size(), 2);
    for (const Seen& box : seen) {
        EXPECT_EQ(box.text, QStringLiteral("Skal tællingen gemmes?"));
        EXPECT_EQ(box.owner, countWindow);
        EXPECT_EQ(box.centre, countCentre);
    }
    // The No answer closes the count window without saving it.
    EXPECT_EQ(vak::FindForm<TfrmIBA_Rast>(), nullptr) << "No closed the count window";
    list->Close();
}

// Dropping the UNIK index first means the list window must rebuild it, now including ypyear, when
// it opens.
TEST_F(IbaMainWindowTest, TheAssessmentListOpensModelessAfterTheTablesRepair) {
    // An older table whose unique key lacks the year.
    VakDataModule->LocalDatabase.exec(QStringLiteral("DROP INDEX \"IBAYNGLEPAR\".\"UNIK\""));
    ASSERT_TRUE(MainForm->ActYngleIBA->isEnabled());
    pressInMain(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    auto* list = vak::FindForm<TfrmIBA_Yngl>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isShowingModal());
    const vak::TableDef def = VakDataModule->LocalDatabase.tableDef(QStringLiteral("IBAYNGLEPAR"));
    // A negative result means no index named UNIK exists, so the assertion stops the test there.
    const int unik = def.indexIndex(QStringLiteral("UNIK"));
    ASSERT_GE(unik, 0);
    EXPECT_TRUE(def.indexes[unik].fieldList().contains(QStringLiteral("ypyear"), Qt::CaseInsensitive));
    list->Close();
}

} // namespace
