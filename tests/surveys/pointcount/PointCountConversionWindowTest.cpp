// The count conversion in the running program: after the transfer the entry window shows the first new trip.
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "platform/db/LocalTable.h"
#include "surveys/pointcount/PointCountConversion.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QTime>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

using vaktest::row;

class PointCountConversionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEntryForms();
        // Owner id 7 with code OBS7 matches the OBSERID and OBSER_KODE of the older trip the test
        // inserts, so that trip belongs to the same observer as the new ones.
        installation.setOwner(7, QStringLiteral("OBS7"));
        vaktest::startProgram(installation);
        // Drops the prompts recorded while the program started, so a test sees only the questions
        // its own steps raise.
        prompts.asked.clear();
    }
    // Each test starts and shuts down its own program, so the rows it seeds do not reach the next
    // test.
    void TearDown() override { vaktest::shutDownProgram(); }

    // Inserts the row unless a row with the key value is there.
    void ensure(const QString& table, const QString& key, const QVariantMap& values) {
        vak::Database& db = VakDataModule->LocalDatabase;
        // The lookup binds only the key column, taken from values, so values must hold the key; a
        // second call with the same key leaves the first row as it was.
        if (db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + key +
                         QStringLiteral(" = :K"),
                     vak::Params{{QStringLiteral("K"), values.value(key)}})
                .rows.isEmpty())
            db.insertRow(table, values);
    }

    // A count of one point on locality 4711 with Gråand 3 and another on 4712 with Vibe 2.
    int seedCount() {
        vak::Database& db = VakDataModule->LocalDatabase;
        // The code tables and species are ensured rather than inserted, because the installation
        // may already hold these keys.
        ensure(QStringLiteral("ADF"), QStringLiteral("KODE"), row({{"KODE", "R"}, {"KODENR", 30}}));
        ensure(QStringLiteral("ALDER"), QStringLiteral("KODE"), row({{"KODE", "-"}, {"KODENR", 1}}));
        ensure(QStringLiteral("DRAGT"), QStringLiteral("KODE"), row({{"KODE", "-"}, {"KODENR", 1}}));
        ensure(QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"),
               row({{"ARTNR", "01860"}, {"SHORTCUT", "GRAAN"}, {"ARTNAVN", "Gråand"}, {"VIS", true}, {"KATEGORI", 1}}));
        ensure(QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"),
               row({{"ARTNR", "04930"}, {"SHORTCUT", "VIBE"}, {"ARTNAVN", "Vibe"}, {"VIS", true}, {"KATEGORI", 1}}));
        for (int number : {4711, 4712})
            ensure(QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"),
                   row({{"LOKNR", number},
                        {"LOKNAVN", QStringLiteral("Sø %1").arg(number)},
                        {"UTM32NORD", 6100000},
                        {"UTM32OST", 700000},
                        {"HITS", 1},
                        {"SHOWSTATUS", 0}}));
        // Rows written straight through the database are not seen by tables that are already open
        // until those tables are refreshed; tables not yet opened are skipped.
        for (vak::LocalTable* t : {VakDataModule->tblAdf, VakDataModule->tblAlder, VakDataModule->tblDragt,
                                   VakDataModule->tblArtData, VakDataModule->tblLokalitet})
            if (t->isActive())
                t->refresh();
        const qint64 route = db.insertRow(QStringLiteral("PKTRUTE"), row({{"RuteNavn", "Søruten"}, {"Season", "Y"}}));
        // insertRow returns the new row's id, which becomes the RuteID here and the TaellingID of
        // both observations below.
        const qint64 count = db.insertRow(QStringLiteral("PKTTAELLING"), row({{"RuteID", route},
                                                                              {"Dato", QDate(2024, 5, 10)},
                                                                              {"StartTid", QTime(6, 0)},
                                                                              {"SlutTid", QTime(7, 0)}}));
        int number = 1;
        // Each tuple adds a point, numbered 1 and then 2 in list order, and one observation on the
        // single count: point 1 on 4711 with species 01860, Antal 3, and point 2 on 4712 with
        // species 04930, Antal 2.
        for (const auto& [locality, species, antal] : {std::tuple{4711, "01860", 3}, std::tuple{4712, "04930", 2}}) {
            const qint64 point = db.insertRow(QStringLiteral("PKTPUNKT"),
                                              row({{"RuteID", route}, {"Nummer", number++}, {"LokNr", locality}}));
            db.insertRow(QStringLiteral("PKTOBS"),
                         row({{"PunktID", point}, {"TaellingID", count}, {"ArtNr", species}, {"Antal", antal}}));
        }
        // The count id is narrowed to int because PrepareTransfer takes the count's id.
        return int(count);
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

TEST_F(PointCountConversionWindowTest, TheEntryWindowOpensAtTheFirstNewTrip) {
    const int count = seedCount();
    // An older trip, so that neither the first nor the last trip is the one to be shown.
    VakDataModule->LocalDatabase.exec(QStringLiteral("INSERT INTO ") + VakDataModule->QuotedTableName(tkTurData) +
                                          QStringLiteral(" (OBSER_KODE, DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, METODE) "
                                                         "VALUES ('OBS7', :D, '05:00', '06:00', 4712, 7, 1)"),
                                      vak::Params{{QStringLiteral("D"), QDate(2023, 4, 1)}});
    TPktConversion conversion(*VakDataModule);
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    // Queues a Yes for a message question raised during the transfer; without it the scripted
    // prompts have no answer ready.
    prompts.messageAnswers.enqueue(vak::mrYes);
    ASSERT_TRUE(conversion.ActTransferExecute());
    // Lets the queued window events run so the entry window has opened before it is looked up.
    settle();
    ASSERT_GT(conversion.FirstTripId(), 0);

    // The entry window is found by class name through the main form; a null result means the
    // transfer opened no entry window.
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->isModal());
    // The current row of the trip table must be the first trip the transfer made, not the 2023
    // trip inserted above.
    EXPECT_EQ(VakDataModule->tblTurData->fieldByName(QStringLiteral("TURID"))->asInteger(), conversion.FirstTripId());
    // 4711 is the locality of point 1, while the older trip is on 4712, so this also shows that
    // the first new trip comes from point 1.
    EXPECT_EQ(VakDataModule->tblTurData->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 4711);
}

} // namespace
