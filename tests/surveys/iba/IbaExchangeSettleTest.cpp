// The IBA exchange window settles what uploads with an unknown outcome left in its own window, on its
// own connection: before it lists the rows to send, and before its search lists the server's counts,
// so that a count whose local deletion the settle carries to the servers is never offered for
// download. The program's start leaves that to it: started as the program starts, with a server that
// answers each statement after 3 s, the main window takes input at once and nothing reaches the
// server; the IBA upload started at once settles first, and every row keeps its ids.
#include "core/AboutFormU.h"
#include "core/DatabaseGrid.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "exchange/StartUpSettlement.h"
#include "platform/settings/IniFile.h"
#include "surveys/iba/TickGrid.h"
#include "surveys/iba/frmIBAWebProgressU.h"
#include "tests/core/TestInstallation.h"
#include "tests/exchange/SlowRelay.h"
#include "tests/exchange/upload/UploadCutFixture.h"
#include "tests/support/PlainDesktop.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace exchangetest;

namespace {

// The IBA exchange window after an upload whose answer was lost.
class IbaWindowSettleTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
    TickGrid* grid(TfrmIBAWebProgress& window) const {
        return GetParam() == Engine::IbaCounts ? window.GridView1 : window.GridView2;
    }
    QString serverTable() const {
        return GetParam() == Engine::IbaCounts ? QStringLiteral("IBATAELLING") : QStringLiteral("IBAYNGL");
    }
};

TEST_P(IbaWindowSettleTest, TheUploadSettlesBeforeItListsTheRowsToSend) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const QSet<qint64> sent = serverIds().value(serverTable());
    ASSERT_FALSE(sent.isEmpty());

    const QPointer<TfrmIBAWebProgress> window = new TfrmIBAWebProgress(dm());
    window->SetMode(TfrmIBAWebProgress::UploadMode);
    window->show();
    EXPECT_FALSE(UploadRecord::anySaved(db(), KindOf(GetParam())));
    // What arrived is listed as uploaded and not ticked; the rest is ticked.
    TickGrid* rows = grid(*window);
    ASSERT_GT(rows->rowCount(), 0);
    int arrived = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const qint64 webId = rows->value(row, TfrmIBAWebProgress::RowWebId).toLongLong();
        EXPECT_EQ(rows->isTicked(row), webId == 0) << row;
        arrived += sent.contains(webId) ? 1 : 0;
    }
    EXPECT_EQ(arrived, sent.size());

    window->ActStartExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
    EXPECT_TRUE(serverIds().value(serverTable()).contains(sent));
    expectEachRowOnceAndNamed();
    if (GetParam() == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
    EXPECT_TRUE(m_prompts.asked.isEmpty() || m_prompts.lastText().endsWith(QStringLiteral("er nu uploadet")))
        << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Iba, IbaWindowSettleTest, ::testing::Values(Engine::IbaCounts, Engine::IbaAssessments),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

class IbaSearchSettleTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::IbaCounts); }
};

// A count that arrived although the answer was lost, then deleted here: the search settles first,
// which deletes the count and its file on the servers, so it is not offered for download.
TEST_F(IbaSearchSettleTest, ACountDeletedHereIsGoneBeforeTheSearchListsTheServersCounts) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const QSet<qint64> sent = serverIds().value(QStringLiteral("IBATAELLING"));
    ASSERT_EQ(sent.size(), 1);
    const qint64 id = *sent.cbegin();
    ASSERT_TRUE(QFile::exists(serverSnapshot(id)));
    db().exec(QString::fromLatin1(engineCase().rowDelete));

    const QPointer<TfrmIBAWebProgress> window = new TfrmIBAWebProgress(dm());
    window->SetMode(TfrmIBAWebProgress::DownloadMode);
    window->show();
    window->cbYngl->setChecked(false);
    window->ActStartExecute();
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Der blev ingen tællinger fundet!")});
    EXPECT_EQ(window->GridView1->rowCount(), 0);
    EXPECT_TRUE(serverIds().value(QStringLiteral("IBATAELLING")).isEmpty());
    EXPECT_FALSE(QFile::exists(serverSnapshot(id)));
    expectNothingLeft();
    delete window.data();
}

// The program's own start on the fixture's installation, as its main routine runs it.
class ProgramStartTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::IbaAssessments); }
    void TearDown() override {
        vaktest::shutDownProgram();
        UploadCutFixture::TearDown();
    }

    void startProgram() {
        const QString programFile = m_local.programFolder() + QStringLiteral("/Vaktavle3");
        // This test program carries the program's version record.
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), programFile));
        vak::IniFile ini(m_local.iniFile());
        ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
        ini.WriteString(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Standarddatabase"));
        ini.WriteString(QStringLiteral("DATABASE"), QStringLiteral("Skagen"), QStringLiteral("Skagen 2024"));
        dm().CreateDatabaseTables(QStringLiteral("Skagen"));

        StartUp(programFile);
        // Held, so that the test shows the main window when it means to.
        VakAboutForm->Timer1->stop();
        VakAboutForm->Timer2->stop();
        SettleUploadsAtStart(*VakDataModule);
        QCoreApplication::processEvents();
        VakAboutForm->Timer1Timer();
        QCoreApplication::processEvents();
        ASSERT_TRUE(MainForm->isVisible());
        // The owner's password typed again here: the program keeps it in this user's own store.
        vak::LocalTable& system = *VakDataModule->tblSystem;
        system.first();
        system.edit();
        system.fieldByName(QStringLiteral("PASSWRD"))->setValue(QStringLiteral("pw"));
        system.post();
    }

    vaktest::PlainDesktop m_desktop;
};

TEST_F(ProgramStartTest, TheMainWindowTakesInputAtOnceAndTheIbaUploadSettlesInItsOwnWindow) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const ServerIds sent = serverIds();
    const QStringList ids = m_local.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR ORDER BY id"));
    ASSERT_EQ(ids.size(), 2);
    const std::unique_ptr<SlowRelay> server = SlowCentralDatabase(m_local.iniFile(), 3000);
    ASSERT_GT(server->port(), 0);
    dm().mySQLDatabase1.close();
    dm().mySQLDatabase2.close();
    startProgram();
    if (HasFatalFailure())
        return;
    m_prompts.asked.clear();

    // A key for the database list, handled once the events come round.
    TDatabaseGrid* grid = MainForm->GridView1;
    ASSERT_EQ(grid->RowCount(), 2);
    grid->SetCurrentRow(0);
    QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->CurrentRow() == 1; }, 60000));
    // Nothing of the start reached the server, before the key or since.
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(UploadRecord::anySaved(db(), UploadKind::IbaAssessments));

    // The IBA upload at once (the server somewhat faster, to keep the test short): its window settles
    // first, so the assessment that arrived is listed as uploaded and only the other one is ticked.
    server->setDelayMilliseconds(50);
    const QPointer<TfrmIBAWebProgress> window = new TfrmIBAWebProgress(*VakDataModule, MainForm);
    window->SetMode(TfrmIBAWebProgress::UploadMode);
    window->show();
    EXPECT_GT(server->connections(), 0);
    EXPECT_FALSE(UploadRecord::anySaved(db(), UploadKind::IbaAssessments));
    TickGrid* rows = window->GridView2;
    ASSERT_EQ(rows->rowCount(), 2);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const qint64 webId = rows->value(row, TfrmIBAWebProgress::RowWebId).toLongLong();
        EXPECT_EQ(rows->isTicked(row), webId == 0) << row;
        EXPECT_EQ(webId != 0, sent.value(QStringLiteral("IBAYNGL")).contains(webId)) << row;
    }
    window->ActStartExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR ORDER BY id")), ids);
    const ServerIds now = serverIds();
    for (const qint64 id : sent.value(QStringLiteral("IBAYNGL")))
        EXPECT_TRUE(now.value(QStringLiteral("IBAYNGL")).contains(id)) << id;
    expectEachRowOnceAndNamed();
    expectNothingLeft();
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Bestandsvurderingerne er nu uploadet")});
}

} // namespace
