// The query window's server queries against a central test database: the version gate, bound
// list values, and the connection closed after each run.
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "entry/EntryForms.h"
#include "entry/query/QueryFormU.h"
#include "exchange/ExchangeForms.h"
#include "exchange/server/RemoteMemQuery.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/ui/GradientButton.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Builds its own local installation and central test database, stores one server query with two
// parameters locally, then opens the query window and selects that query, so each test only has to
// press the report button.
class QueryServerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty server name means the central test database could not be reached; the assertion
        // stops the test and prints the reason.
        ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
        m_server.writeSettings(m_local.iniFile());
        m_server.sql().exec(QStringLiteral("INSERT INTO OBSERDATA (id, obserkode) VALUES (5001, 'EJER'), "
                                           "(5002, 'ANDEN'), (5003, 'TREDJE')"));
        // The version row starts in the state under which the report runs; the refusal test later
        // switches it through setAllowed.
        setAllowed(QStringLiteral("01234"));
        vak::InstallRemoteMemQueries();
        RegisterEntryForms();
        RegisterExchangeForms();
        vak::Database& db = m_local.dm().LocalDatabase;
        db.insertRow(QStringLiteral("QueryData"),
                     {{"ID", 1},
                      {"Group", 3},
                      {"Title", QStringLiteral("Observatører på serveren")},
                      {"RemoteDB", true},
                      {"QueryString", QStringLiteral("SELECT obserkode FROM OBSERDATA\nWHERE obserkode IN ([KODER])\n"
                                                     "#AND id >= :FRA#\nORDER BY obserkode")}});
        auto param = [&](const QString& name, const QString& value, int top) {
            db.insertRow(QStringLiteral("QueryParam"), {{"QueryID", 1},
                                                        {"ParamName", name},
                                                        {"ParamCaption", name},
                                                        {"ParamDataType", 2},
                                                        {"ParamDefault", value},
                                                        {"ControlTop", top},
                                                        {"ControlLeft", 120},
                                                        {"ControlWidth", 200},
                                                        {"ParamRequired", true}});
        };
        // The default list value holds two real codes followed by a quote and a second statement.
        // The tests expect exactly ANDEN and EJER and still three OBSERDATA rows, so the value
        // must be bound as data.
        param(QStringLiteral("KODER"), QStringLiteral("EJER,ANDEN,x'); DELETE FROM OBSERDATA; --"), 20);
        param(QStringLiteral("FRA"), QString(), 50);
        // The form is created through the registry by class name; the cast gives null if another
        // type comes back, which the assertion catches.
        form = qobject_cast<TQueryForm*>(TFormRegistry::instance().Create(QStringLiteral("TQueryForm"), nullptr));
        ASSERT_NE(form, nullptr);
        form->Show();
        const auto items =
            form->ElTree1->findItems(QStringLiteral("Observatører på serveren"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        form->ElTree1->setCurrentItem(items.first());
    }

    // Closes any report preview window the run opened and then the form, and delivers the pending
    // deferred deletes so the widgets are gone before the next test; the remote query factory is
    // reset to empty.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<vak::ReportPreviewWindow*>(w))
                w->close();
        if (form)
            form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TMemQuery::SetRemoteQueryFactory({});
    }

    void setAllowed(const QString& allow) {
        m_server.sql().exec(QStringLiteral("REPLACE INTO SYS_PRG_VER VALUES ('3.1.3.07', :A, 'Ikke tilladt')"),
                            {{QStringLiteral("A"), allow}});
    }

    // Reads the obserkode display text of each visible row in the data module's first result
    // table.
    QStringList codes() {
        vak::MemTable& result = *m_local.dm().GetMemResult1()->ResultTable();
        QStringList texts;
        for (int row = 0; row < result.viewCount(); ++row)
            texts << result.displayTextAt(row, *result.fieldByName(QStringLiteral("obserkode")));
        return texts;
    }

    vaktest::ScriptedPrompts m_prompts;
    CentralTestDatabase m_server;
    LocalInstallation m_local;
    TQueryForm* form = nullptr;
};

TEST_F(QueryServerRunTest, ListValuesAreBoundOnTheServerAndTheConnectionIsClosedAfterwards) {
    form->BtnReport->click();
    EXPECT_EQ(codes(), (QStringList{"ANDEN", "EJER"}));
    EXPECT_EQ(form->LabelRecords->text(), QStringLiteral("2 records"));
    // The server connection must be closed once the run ends.
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM OBSERDATA")).toInt(), 3);
}

TEST_F(QueryServerRunTest, AVersionWithoutServerQueriesIsRefusedAndKeepsThePreviousResult) {
    form->BtnReport->click();
    ASSERT_EQ(codes().size(), 2);
    // After a good run the version row is changed so that the next run is refused: an error prompt
    // appears, the earlier two rows stay, and the connection is closed again.
    setAllowed(QStringLiteral("0123"));
    form->BtnReport->click();
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("Ikke tilladt"))) << m_prompts.lastText().toStdString();
    EXPECT_EQ(codes().size(), 2);
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
}

} // namespace
