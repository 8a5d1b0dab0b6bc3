// A first run against the demo central server of `make run`, started by the same script: the first
// start's synchronisation answered Yes, the demo owner registered, the master data fetched, one trip
// with one observation typed in the entry window and uploaded; the rows arrive on the demo server.
#include "core/AboutFormU.h"
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/MainFormU.h"
#include "core/NewsFormU.h"
#include "core/StamDataFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/query/StoredQuery.h"
#include "entry/query/StoredQueryRunner.h"
#include "exchange/ExchangeForms.h"
#include "exchange/download/ObservationDownload.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/pointcount/PointCountDownload.h"
#include "exchange/server/RemoteMemQuery.h"
#include "exchange/sync/MaintainaceFormU.h"
#include "exchange/update/ProgramUpdateSetup.h"
#include "exchange/upload/UploadFormU.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemTable.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/report/ReportDocument.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/iba/IbaWorkTable.h"
#include "surveys/iba/TickGrid.h"
#include "surveys/iba/frmIBAWebProgressU.h"
#include "tests/entry/query/FakeParamValues.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString sourceFile(const QString& relative) {
    return vaktest::sourceDir() + QLatin1Char('/') + relative;
}

QString buildDir() {
    return QDir(vaktest::binDir() + QStringLiteral("/..")).absolutePath();
}

// Runs a script of the source tree; the error output when it fails.
QString runScript(const QString& script, const QStringList& args, int timeoutMs = 240000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{sourceFile(script)} + args);
    if (!process.waitForFinished(timeoutMs))
        return script + QStringLiteral(" did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return {};
}

QMap<QString, QString> readEnv(const QString& path) {
    QMap<QString, QString> env;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    return env;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The menu item that a path such as "Program > Importér observationer > Download observationer" names,
// compared with the menu's texts as shown; null when the menus have no such item.
QAction* menuItem(const QList<QAction*>& top, const QStringList& path) {
    QList<QAction*> actions = top;
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* action : actions)
            if (QString(action->text()).remove(QLatin1Char('&')).trimmed() == step.trimmed())
                found = action;
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    }
    return found;
}

void screenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(QStringLiteral("demo-") + name + QStringLiteral(".png")));
}

// Works through the modal windows the program opens, in order: each step runs once, when the active
// modal window is of its class (or has its object name). A step may open further modal windows, which
// later steps handle.
class ModalScript {
public:
    using Work = std::function<void(QWidget&)>;
    void add(const char* window, Work work) { m_steps.append({QString::fromLatin1(window), std::move(work)}); }

    void start() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(20);
    }
    bool done() const { return m_next == m_steps.size(); }
    QString waitingFor() const { return done() ? QString() : m_steps[m_next].window; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (done() || !modal || !modal->isVisible())
            return;
        const QString& wanted = m_steps[m_next].window;
        if (QLatin1String(modal->metaObject()->className()) != wanted && modal->objectName() != wanted)
            return;
        const Work work = m_steps[m_next++].work;
        // Run outside this timer's slot: a timer does not fire again while its slot runs, and the
        // work may open the next modal window.
        QTimer::singleShot(0, modal, [work, modal] {
            modal->activateWindow();
            (void)QTest::qWaitForWindowActive(modal, 2000);
            work(*modal);
        });
    }

    struct Step {
        QString window;
        Work work;
    };
    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
};

void typeInto(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
    settle();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, modifiers);
    settle();
}

// Puts the cursor in a cell of the grid's current row, types the text and leaves the cell with Tab.
void enterCell(vak::DBGrid* grid, const QString& field, const QString& text) {
    grid->setFocus();
    settle();
    grid->setSelectedField(field);
    settle();
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : grid, QString(c));
        settle();
    }
    press(Qt::Key_Tab);
}

class DemoFirstRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        program = dir.file(QStringLiteral("program"));
        state = dir.file(QStringLiteral("demo-server"));
        QString error = runScript(QStringLiteral("tools/layout-program.sh"), {buildDir(), program});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = runScript(QStringLiteral("tools/demo/demo.sh"),
                          {QStringLiteral("start"), state, program, vaktest::binDir()});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        started = true;
        server = readEnv(state + QStringLiteral("/servers.env"));
        RegisterEntryForms();
        RegisterExchangeForms();
        RegisterSurveyForms();
        vak::InstallRemoteMemQueries();
        InstallProgramUpdate();
    }

    void TearDown() override {
        ShutDown();
        settle();
        if (started)
            runScript(QStringLiteral("tools/demo/demo.sh"), {QStringLiteral("stop"), state});
    }

    QVariant serverValue(const QString& sql, const vak::RemoteParams& params = {}) {
        vak::RemoteConnection connection;
        connection.connect(server.value(QStringLiteral("MYSQL_HOST")),
                           server.value(QStringLiteral("MYSQL_PORT")).toInt(),
                           server.value(QStringLiteral("MYSQL_USER")), server.value(QStringLiteral("MYSQL_PASSWORD")),
                           QStringLiteral("vaktavlen_dk001"));
        const vak::RemoteResult result = connection.query(sql, params);
        return result.isEmpty() ? QVariant() : result.value(0, 0);
    }

    // The integer N of the first row of a local query.
    int localValue(const QString& sql) {
        vak::LocalQuery query(&VakDataModule->LocalDatabase);
        query.setSql(sql);
        query.open();
        return query.fieldByName(QStringLiteral("N"))->asInteger();
    }
    int localCount(const QString& table) { return localValue(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table); }

    vaktest::ScratchDir dir;
    QString program, state;
    bool started = false;
    QMap<QString, QString> server;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(DemoFirstRunTest, SynchroniseRegisterTheOwnerEnterATripAndUploadIt) {
    const QDate today = QDate::currentDate();
    prompts.clock = QDateTime(today, QTime(12, 0));

    // The demo keeps the account passwords in the program's protected store; only where there is none
    // are they in the settings file, which then only the user may read.
    {
        QFile settings(program + QStringLiteral("/Vaktavle3.ini"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        for (const char* key : {"MYSQL_PASSWORD", "FTP_PASSWORD"}) {
            if (text.contains(server.value(QString::fromLatin1(key)).toUtf8())) {
                EXPECT_EQ(settings.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << key;
            }
        }
    }

    ModalScript script;
    // The first synchronisation: without an owner only the observers can come.
    script.add("TMaintainaceForm", [&](QWidget& window) {
        auto& sync = static_cast<TMaintainaceForm&>(window);
        EXPECT_TRUE(sync.CheckBox2->isChecked());
        EXPECT_FALSE(sync.CheckBox1->isEnabled());
        screenshot(&sync, QStringLiteral("sync-first"));
        QTest::mouseClick(sync.XiButton1, Qt::LeftButton);
    });
    // The owner window: the demo owner picked from the observers, the password typed, saved.
    script.add("TStamDataForm", [&](QWidget& window) {
        auto& owner = static_cast<TStamDataForm&>(window);
        screenshot(&owner, QStringLiteral("owner"));
        QTest::mouseClick(owner.BtnPick, Qt::LeftButton);
        EXPECT_EQ(owner.DBEditUserId->text(), QStringLiteral("2"));
        QTest::mouseClick(owner.DBEditPassword, Qt::LeftButton);
        typeInto(owner.DBEditPassword, QStringLiteral("fuglekig"));
        screenshot(&owner, QStringLiteral("owner-registered"));
        QTest::mouseClick(owner.BtnGem, Qt::LeftButton);
    });
    // The observers' lookup: the type-ahead on the observer id finds the demo owner.
    script.add("TLookupForm", [&](QWidget& window) {
        auto& lookup = static_cast<TLookupForm&>(window);
        typeInto(lookup.Grid, QStringLiteral("2"));
        EXPECT_EQ(lookup.ShownData()->fieldByName(QStringLiteral("OBSERKODE"))->asString(), QStringLiteral("DEMO"));
        screenshot(&lookup, QStringLiteral("owner-lookup"));
        QTest::keyClick(lookup.Grid, Qt::Key_Return);
    });
    // Registered: the synchronisation comes again, now with every step.
    script.add("TMaintainaceForm", [&](QWidget& window) {
        auto& sync = static_cast<TMaintainaceForm&>(window);
        for (QCheckBox* box :
             {sync.CheckBox1, sync.cbLokGrp, sync.CheckBox2, sync.CheckBox3, sync.CheckBox5, sync.CheckBox4})
            EXPECT_TRUE(box->isChecked() && box->isEnabled()) << box->text().toStdString();
        screenshot(&sync, QStringLiteral("sync-full"));
        QTest::mouseClick(sync.XiButton1, Qt::LeftButton);
    });
    // The news page the synchronisation brought.
    script.add("TNewsForm", [&](QWidget& news) {
        screenshot(&news, QStringLiteral("news"));
        news.close();
    });
    script.start();

    StartUp(program + QStringLiteral("/Vaktavle3"));
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    settle();
    VakAboutForm->Timer1Timer();
    QElapsedTimer clock;
    clock.start();
    while (!script.done() && clock.elapsed() < 300000)
        QTest::qWait(50);
    ASSERT_TRUE(script.done()) << "still waiting for " << script.waitingFor().toStdString()
                               << "; asked: " << prompts.texts().join(QStringLiteral(" | ")).toStdString();
    settle();

    // The questions on the way: the synchronisation, the missing login of the first run, the owner.
    const QStringList asked = prompts.texts();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.first().contains(QStringLiteral("Skal synkronisereingen foretages nu?")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Skal \"Dorthe Demo\" vælges om ejer af dette program?")));

    // The owner and the master data are there.
    EXPECT_EQ(VakDataModule->GetUserId(), 2);
    EXPECT_EQ(localCount(QStringLiteral("ARTDATA")), 297);
    EXPECT_GE(localCount(QStringLiteral("LOKALITETDATA")), 200);
    EXPECT_GE(localCount(QStringLiteral("OBSERDATA")), 8);
    EXPECT_GE(localCount(QStringLiteral("LOKGRP")), 70);
    EXPECT_GE(localCount(QStringLiteral("QueryData")), 10);
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/System/ArtsStatistik.fr3")));
    EXPECT_GT(VakDataModule->tblMemLok->recordCount(), 200);
    // The update check took the point-count notice and the swap helper that the signed manifest names.
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/pktinfo.htm")));
    EXPECT_EQ(VakDataModule->ReadIniString(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), QString()),
              QStringLiteral("1"));
    QFile log(program + QStringLiteral("/Vaktavle3.log"));
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("ikke installeret")));
    }
    screenshot(MainForm, QStringLiteral("main"));
    // The menu paths the demo's news page names are the menus' own.
    {
        QFile page(sourceFile(QStringLiteral("tools/demo/ftp/WhatsNew.htm")));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        const QRegularExpression bold(QStringLiteral("<b>([^<]*&gt;[^<]*)</b>"));
        int paths = 0;
        for (auto it = bold.globalMatch(html); it.hasNext(); ++paths) {
            const QString path = it.next().captured(1).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            EXPECT_NE(menuItem(MainForm->menuBar()->actions(), path.split(QLatin1Char('>'))), nullptr)
                << path.toStdString();
        }
        EXPECT_GE(paths, 3);
    }

    // One trip with one observation through the entry window.
    MainForm->ActDataEntrySchema->trigger();
    settle();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    QApplication::setActiveWindow(entry);
    (void)QTest::qWaitForWindowActive(entry, 2000);
    entry->GridTurData->setFocus();
    settle();
    press(Qt::Key_Insert);
    EXPECT_EQ(VakDataModule->tblTurData->fieldByName(QStringLiteral("OBSER_KODE"))->asString(), QStringLiteral("DEMO"));
    enterCell(entry->GridTurData, QStringLiteral("DATO"), today.toString(QStringLiteral("ddMMyyyy")));
    enterCell(entry->GridTurData, QStringLiteral("TIDFRA"), QStringLiteral("0700"));
    enterCell(entry->GridTurData, QStringLiteral("TIDTIL"), QStringLiteral("0930"));
    enterCell(entry->GridTurData, QStringLiteral("LOKNR"), QStringLiteral("760001"));
    EXPECT_EQ(VakDataModule->tblTurData->fieldByName(QStringLiteral("Loknavn"))->asString(),
              QStringLiteral("Tipperne"));
    press(Qt::Key_F7);
    enterCell(entry->GridFugleData, QStringLiteral("ARTNR"), QStringLiteral("1220"));
    EXPECT_EQ(VakDataModule->tblFugleData->fieldByName(QStringLiteral("ARTNAVN"))->asString(),
              QStringLiteral("Fiskehejre"));
    enterCell(entry->GridFugleData, QStringLiteral("ANTAL"), QStringLiteral("3"));
    screenshot(entry, QStringLiteral("entry"));
    QTest::mouseClick(entry->BtnAfslut, Qt::LeftButton);
    settle();
    ASSERT_TRUE(MainForm->EntryFormClosed()) << prompts.texts().join(QStringLiteral(" | ")).toStdString();

    // The upload: search, then send.
    bool uploaded = false;
    ModalScript upload;
    upload.add("TUploadForm", [&](QWidget& window) {
        auto& form = static_cast<TUploadForm&>(window);
        QTest::mouseClick(form.btnSearch, Qt::LeftButton);
        settle();
        EXPECT_EQ(form.CheckListBox2->count(), 1);
        screenshot(&form, QStringLiteral("upload"));
        QTest::mouseClick(form.btnUpload, Qt::LeftButton);
        settle();
        uploaded = prompts.texts().contains(QStringLiteral("De ønskede data er uploadet"));
        form.close();
    });
    upload.start();
    MainForm->ActUpload->trigger();
    clock.restart();
    while (!upload.done() && clock.elapsed() < 60000)
        QTest::qWait(50);
    settle();
    ASSERT_TRUE(uploaded) << prompts.texts().join(QStringLiteral(" | ")).toStdString();

    // The rows on the demo server, by the demo owner; the local rows carry the server's ids.
    const vak::RemoteParams day{{QStringLiteral("D"), today}};
    EXPECT_EQ(
        serverValue(QStringLiteral("SELECT COUNT(*) FROM TURDATA T, FUGLEDATA F WHERE F.turid = T.turid AND "
                                   "T.dato = :D AND T.loknr = 760001 AND T.obserid = 2 AND T.tidfra = '07:00' AND "
                                   "F.artnr = '01220' AND F.antal = 3 AND F.userid = 2"),
                    day)
            .toInt(),
        1);
    EXPECT_GT(localValue(QStringLiteral("SELECT FUGLWEB_ID AS N FROM ") + VakDataModule->QuotedTableName(tkFugleData)),
              0);

    // Every stored query of the demo server runs with its parameters' start values (periods: the last
    // three years); those about the trip just typed find it.
    QMap<QString, int> found;
    QMap<QString, QString> printed; // report layout -> the texts of its pages
    {
        vak::LocalQuery queries(&VakDataModule->LocalDatabase);
        queries.setSql(QStringLiteral("SELECT * FROM QueryData ORDER BY ID"));
        queries.open();
        for (queries.first(); !queries.eof(); queries.next()) {
            const TStoredQuery query = ReadStoredQuery(queries);
            const QList<TStoredQueryParam> params = LoadQueryParams(VakDataModule->LocalDatabase, query.ID);
            entrytest::FakeParamValues values;
            for (const TStoredQueryParam& p : params) {
                if (p.ParamDataType == pdtDate)
                    values.date(p.ParamName, p.FUNC == 1 ? today.addYears(-3) : today);
                else if (p.ParamDataType == pdtInteger)
                    values.spin(p.ParamName, p.ParamDefault.toInt());
                else
                    values.edit(p.ParamName, p.ParamDefault);
            }
            vak::StoredQueryRunner runner(*VakDataModule, query, params, values);
            try {
                found[query.Title] = runner.Execute(query.RemoteDB);
                // A query with a report layout of the server's prints its result.
                if (!query.RepName.isEmpty()) {
                    bool newEngine = false;
                    VakDataModule->LoadReportFile(query.RepName, newEngine);
                    const vak::ReportDocument report =
                        VakDataModule->PrepareReport(runner.Part(0)->ResultTable(), newEngine);
                    EXPECT_GT(report.pageCount(), 0) << query.RepName.toStdString();
                    printed[query.RepName] = report.allText();
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << query.Title.toStdString() << ": " << e.what();
            }
        }
    }
    EXPECT_EQ(found.size(), 11);
    EXPECT_EQ(printed.size(), 4);
    EXPECT_TRUE(printed.value(QStringLiteral("ArtsStatistik")).contains(QStringLiteral("Fiskehejre")));
    EXPECT_TRUE(printed.value(QStringLiteral("TurOversigt")).contains(QStringLiteral("Tipperne")));
    for (const char* title : {"Antal observationer pr. art", "Artsliste for en lokalitet", "Observationer af en art",
                              "Ture i perioden", "Antal pr. art og måned", "Seneste observationer på serveren"})
        EXPECT_EQ(found.value(QString::fromUtf8(title)) > 0, true) << title;
    EXPECT_EQ(found.value(QStringLiteral("Arter og forkortelser")), 297);

    // The owner's observations on the demo server come down, and so do the owner's point-count routes.
    TDownloadCriteria own;
    own.OwnObservations = true;
    own.RarsyObservations = true;
    const QDate from = today.addYears(-3);
    const int offered = CountDownloadObservations(*VakDataModule, 0, 999999, from, today, QStringLiteral("00000"),
                                                  QStringLiteral("ååååå"), own);
    EXPECT_GT(offered, 50);
    DownloadObservations(*VakDataModule, 0, 999999, from, today, QStringLiteral("00000"), QStringLiteral("ååååå"), own,
                         {});
    VakDataModule->mySQLDatabase1.close();
    EXPECT_GT(localCount(VakDataModule->QuotedTableName(tkFugleData)), 50);
    // As caretaker of the IBA site Ringkøbing Fjord the owner may fetch everyone's observations there.
    TDownloadCriteria caretaker;
    caretaker.CaretakerObservations = true;
    caretaker.IbaGroupId =
        localValue(QStringLiteral("SELECT id AS N FROM LOKGRP WHERE grptype = 3 AND navn = 'Ringkøbing Fjord'"));
    EXPECT_GT(caretaker.IbaGroupId, 0);
    EXPECT_GT(CountDownloadObservations(*VakDataModule, 0, 999999, from, today, QStringLiteral("00000"),
                                        QStringLiteral("ååååå"), caretaker),
              0);
    VakDataModule->mySQLDatabase1.close();
    PointCountDownload routes(*VakDataModule, {}, {});
    EXPECT_TRUE(routes.run(false));
    EXPECT_EQ(routes.routesFetched(), 2);
    EXPECT_EQ(routes.countsFetched(), 4);
    EXPECT_EQ(localCount(QStringLiteral("PKTRUTE")), 2);
    // Visibility comes in metres, which the count list shows in kilometres.
    EXPECT_GT(localValue(QStringLiteral("SELECT MIN(SIGT) AS N FROM PKTTAELLING")), 100);

    // The IBA exchange window finds this year's IBA counts and assessments of the owner's caretaker
    // sites with its first search.
    ModalScript ibaSearch;
    ibaSearch.add("TfrmIBAWebProgress", [&](QWidget& window) {
        auto& exchange = static_cast<TfrmIBAWebProgress&>(window);
        EXPECT_TRUE(exchange.IsDownloadMode());
        QTest::mouseClick(exchange.btnStart, Qt::LeftButton);
        settle();
        EXPECT_EQ(exchange.GridView1->rowCount(), 2);
        EXPECT_EQ(exchange.GridView2->rowCount(), 6);
        screenshot(&exchange, QStringLiteral("iba-exchange"));
        exchange.close();
    });
    ibaSearch.start();
    MainForm->ActIBADownload->trigger();
    clock.restart();
    while (!ibaSearch.done() && clock.elapsed() < 60000)
        QTest::qWait(50);
    settle();
    EXPECT_TRUE(ibaSearch.done()) << prompts.texts().join(QStringLiteral(" | ")).toStdString();

    // Every IBA count and assessment of those sites comes down, each count with a work-table file
    // that the count window reads.
    const auto quiet = [](const QString&, int, int) {};
    vak::MemTable ibaCounts;
    ASSERT_TRUE(ListIbaCounts(*VakDataModule, &ibaCounts, today.addYears(-2), today));
    EXPECT_EQ(ibaCounts.recordCount(), 5);
    TIntlist countIds;
    for (ibaCounts.first(); !ibaCounts.eof(); ibaCounts.next())
        countIds.Add(ibaCounts.fieldByName(QStringLiteral("id"))->asInteger());
    ASSERT_TRUE(DownloadIbaCounts(*VakDataModule, countIds, ibaCounts, quiet));
    EXPECT_EQ(localCount(QStringLiteral("IBATAELLING")), 5);
    EXPECT_EQ(localCount(QStringLiteral("IBAOBS")), 42);
    for (int i = 0; i < countIds.Count(); ++i) {
        TIbaWorkTable work(nullptr);
        const QString file = IbaCountSnapshot::FilePath(VakDataModule->ProgramFolder, 0, countIds.Items(i));
        EXPECT_NO_THROW(work.LoadSnapshot(file)) << file.toStdString();
        EXPECT_EQ(work.TripColumns().size(), 1) << file.toStdString();
        EXPECT_GT(work.table()->recordCount(), 4) << file.toStdString();
    }
    vak::MemTable assessments;
    ASSERT_TRUE(ListIbaBreedingPairs(*VakDataModule, today.year(), &assessments));
    EXPECT_EQ(assessments.recordCount(), 6);
    TIntlist assessmentIds;
    for (assessments.first(); !assessments.eof(); assessments.next())
        assessmentIds.Add(assessments.fieldByName(QStringLiteral("id"))->asInteger());
    ASSERT_TRUE(DownloadIbaBreedingPairs(*VakDataModule, assessmentIds, quiet));
    EXPECT_EQ(localCount(QStringLiteral("IBAYNGLEPAR")), 6);

    // The next `make run` after the servers stopped: they start afresh with new ports and passwords,
    // and the program, started again, reaches them as the owner it has.
    ShutDown();
    settle();
    QString error = runScript(QStringLiteral("tools/demo/demo.sh"), {QStringLiteral("stop"), state});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    error =
        runScript(QStringLiteral("tools/demo/demo.sh"), {QStringLiteral("start"), state, program, vaktest::binDir()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(readEnv(state + QStringLiteral("/servers.env")).value(QStringLiteral("MYSQL_PASSWORD")),
              server.value(QStringLiteral("MYSQL_PASSWORD")));
    server = readEnv(state + QStringLiteral("/servers.env"));
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown << QLatin1String(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(50);
    const qsizetype askedBefore = prompts.texts().size();
    StartUp(program + QStringLiteral("/Vaktavle3"));
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    settle();
    VakAboutForm->Timer1Timer();
    QTest::qWait(500);
    closer.stop();
    EXPECT_EQ(prompts.texts().mid(askedBefore), QStringList()) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(VakDataModule->GetUserId(), 2);
    EXPECT_EQ(CountDownloadObservations(*VakDataModule, 0, 999999, from, today, QStringLiteral("00000"),
                                        QStringLiteral("ååååå"), own),
              offered - 1); // the trip uploaded above went with the old server
    VakDataModule->mySQLDatabase1.close();

    // Pictures at 12 pt of the windows a new user meets, with the demo data in them.
    if (qEnvironmentVariableIsEmpty("VAK_SCREENSHOT_DIR"))
        return;
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSize(12);
    QApplication::setFont(large);
    settle();
    screenshot(MainForm, QStringLiteral("main-12pt"));
    ModalScript owner;
    owner.add("TStamDataForm", [&](QWidget& window) {
        screenshot(&window, QStringLiteral("owner-12pt"));
        window.close();
    });
    owner.start();
    MainForm->ActStamdata->trigger();
    settle();
    MainForm->ActDataEntrySchema->trigger();
    settle();
    if (QWidget* window = MainForm->FindForm(QStringLiteral("TIndtastFormMD"))) {
        settle();
        screenshot(window, QStringLiteral("entry-12pt"));
        window->close();
        settle();
    }
    // The IBA windows with the demo sites, counts and assessments.
    const std::pair<QAction*, const char*> ibaWindows[] = {{MainForm->actIBALOK, "TfrmLokGrp"},
                                                           {MainForm->ActIBARast, "TfrmIBA_Taellinger"},
                                                           {MainForm->ActYngleIBA, "TfrmIBA_Yngl"}};
    for (const auto& [action, className] : ibaWindows) {
        action->trigger();
        settle();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && QLatin1String(window->metaObject()->className()) == QLatin1String(className)) {
                screenshot(window, QLatin1String(className) + QStringLiteral("-12pt"));
                window->close();
                settle();
            }
        }
    }
    QApplication::setFont(original);
}

} // namespace
