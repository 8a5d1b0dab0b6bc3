// The conversion window: the count's weather in the boxes, the totals in the grid, the transfer with
// the boxes' values, and the refusal of a failed transfer.
#include "surveys/pointcount/frmPkt2VaktavleU.h"
#include "tests/support/TestSupport.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using surveytest::AssessmentFixture;

using vaktest::row;

class PointCountConversionFormTest : public ::testing::Test {
protected:
    // The ADF, ALDER and DRAGT code rows go straight into the database, so the data module's
    // tables for them are refreshed afterwards to pick up the new rows before the transfer looks
    // codes up.
    void SetUp() override {
        vak::Database& db = fx.dm->LocalDatabase;
        db.insertRow(QStringLiteral("ADF"), row({{"KODE", "R"}, {"KODENR", 30}}));
        db.insertRow(QStringLiteral("ALDER"), row({{"KODE", "-"}, {"KODENR", 1}}));
        db.insertRow(QStringLiteral("DRAGT"), row({{"KODE", "-"}, {"KODENR", 1}}));
        for (vak::LocalTable* t : {fx.dm->tblAdf, fx.dm->tblAlder, fx.dm->tblDragt})
            t->refresh();
        const qint64 route =
            db.insertRow(QStringLiteral("PKTRUTE"), row({{"RuteNavn", "Fælledruten"}, {"Season", "Y"}}));
        // The stored weather is what PrepareTransfer puts into the boxes; Nedboer 1 shows up in
        // eMaengde as "1", and no wind direction is stored.
        count = int(db.insertRow(QStringLiteral("PKTTAELLING"), row({{"RuteID", route},
                                                                     {"Dato", QDate(2024, 5, 10)},
                                                                     {"StartTid", QTime(6, 30)},
                                                                     {"SlutTid", QTime(8, 15)},
                                                                     {"Skydaekke", 3},
                                                                     {"Nedboer", 1},
                                                                     {"Vindstyrke", 4},
                                                                     {"Sigt", 5000}})));
        // Each point gets the next route number, 1 to 3, and carries one observation; the two
        // points at 101010 with the same species make that grid cell 3 + 2 = 5.
        int number = 1;
        for (const auto& [locality, species, antal] :
             {std::tuple{101010, "01860", 3}, std::tuple{101010, "01860", 2}, std::tuple{202020, "04930", 1}}) {
            const qint64 point = db.insertRow(QStringLiteral("PKTPUNKT"),
                                              row({{"RuteID", route}, {"Nummer", number++}, {"LokNr", locality}}));
            db.insertRow(QStringLiteral("PKTOBS"),
                         row({{"PunktID", point}, {"TaellingID", count}, {"ArtNr", species}, {"Antal", antal}}));
        }
    }

    // Returns one column of the trips with METODE = 8, the ones the transfer creates, in TURID
    // order; the list is empty while nothing has been transferred.
    QList<QVariant> newTripValues(const char* column) {
        const vak::ResultSet r = fx.dm->LocalDatabase.query(
            QStringLiteral("SELECT %1 FROM ").arg(QLatin1String(column)) + fx.dm->QuotedTableName(tkTurData) +
            QStringLiteral(" WHERE METODE = 8 ORDER BY TURID"));
        QList<QVariant> values;
        for (const auto& v : r.rows)
            values.append(v.value(0));
        return values;
    }

    AssessmentFixture fx;
    // Row id of the PKTTAELLING row, which every test hands to PrepareTransfer.
    int count = 0;
};

TEST_F(PointCountConversionFormTest, ShowsTheCountAndTransfersWithTheTypedWeather) {
    TfrmPkt2Vaktavle form(*fx.dm);
    // Asserted rather than expected, because the boxes are only filled by a successful
    // PrepareTransfer.
    ASSERT_TRUE(form.PrepareTransfer(count));
    EXPECT_EQ(form.Caption(), QStringLiteral("Overførsel til Vaktavle-obs"));
    EXPECT_EQ(form.dtDato->date(), QDate(2024, 5, 10));
    // The date comes from the count and cannot be edited in the window.
    EXPECT_FALSE(form.dtDato->isEnabled());
    EXPECT_EQ(form.eTidFra->text(), QStringLiteral("06:30"));
    EXPECT_EQ(form.eTidTil->text(), QStringLiteral("08:15"));
    EXPECT_EQ(form.cbSkydaekke->currentText(), QStringLiteral("3"));
    // The count stores no wind direction, so the combo box has no selection.
    EXPECT_EQ(form.cbVindretning->currentIndex(), -1);
    EXPECT_EQ(form.eVindstyrke->text(), QStringLiteral("4"));
    EXPECT_EQ(form.eMaengde->text(), QStringLiteral("1"));
    EXPECT_EQ(form.eSigt->text(), QStringLiteral("5000"));
    // The grid shows the conversion's own table, so edits in it change what is transferred.
    EXPECT_EQ(form.Grid->dataSet(), form.Conversion().Table());

    form.resize(900, 640);
    form.show();
    // The screenshot is taken only when the variable names a directory that exists or can be
    // created; otherwise the step is skipped.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!screens.isEmpty() && QDir().mkpath(screens)) {
        EXPECT_TRUE(form.grab().save(screens + QStringLiteral("/TfrmPkt2Vaktavle.png")));
    }

    QTest::keyClicks(form.eMedobser, QStringLiteral("Hans Hansen"));
    // The minutes must be typed in full: a half-typed time is not transferred.
    form.eTidTil->setText(QStringLiteral("09"));
    // With "09" the transfer is refused: the window stays open, a prompt about the time is shown
    // and no trip is written.
    form.btnTransfer->click();
    EXPECT_NE(form.ModalResult(), vak::mrOk);
    ASSERT_FALSE(fx.prompts.asked.isEmpty());
    EXPECT_TRUE(fx.prompts.asked.last().text.startsWith(QStringLiteral("Klokkeslættet \"")))
        << fx.prompts.asked.last().text.toStdString();
    EXPECT_TRUE(newTripValues("TIDTIL").isEmpty());
    // Selecting first makes the typed digits replace "09"; the four digits "0900" end up stored as
    // "09:00".
    form.eTidTil->selectAll();
    QTest::keyClicks(form.eTidTil, QStringLiteral("0900"));
    form.cbVindretning->setCurrentIndex(form.cbVindretning->findText(QStringLiteral("SV")));
    form.cbNedboer->setCurrentIndex(form.cbNedboer->findText(QStringLiteral("Regn")));
    // Queues the Yes for the confirmation question the transfer asks before it writes.
    fx.answer({vak::mrYes});
    form.btnTransfer->click();
    EXPECT_EQ(form.ModalResult(), vak::mrOk);
    // One trip per locality, in TURID order, so 101010 comes before 202020.
    EXPECT_EQ(newTripValues("LOKNR"), QList<QVariant>({qint64(101010), qint64(202020)}));
    EXPECT_EQ(newTripValues("MEDOBSER"),
              QList<QVariant>({QStringLiteral("Hans Hansen"), QStringLiteral("Hans Hansen")}));
    EXPECT_EQ(newTripValues("TIDTIL").value(0).toString(), QStringLiteral("09:00"));
    EXPECT_EQ(newTripValues("VINDRETNING").value(0).toString(), QStringLiteral("SV"));
    EXPECT_EQ(newTripValues("NEDBOERTYPE").value(0).toString(), QStringLiteral("Regn"));
    form.close();
}

TEST_F(PointCountConversionFormTest, TypingATotalInTheGridChangesTheRowTotalAndEnterMovesToTheNextLocality) {
    TfrmPkt2Vaktavle form(*fx.dm);
    ASSERT_TRUE(form.PrepareTransfer(count));
    form.show();
    // The window must be active for the simulated keys to reach the grid.
    QApplication::setActiveWindow(&form);
    vak::MemTable& table = *form.Conversion().Table();
    // Makes the 01860 row current, so the typed value lands in that row.
    ASSERT_TRUE(table.locate(QStringLiteral("ARTNR"), QStringLiteral("01860")));
    form.Grid->setFocus();
    form.Grid->setSelectedField(QStringLiteral("101010"));
    QTest::keyClicks(form.Grid, QStringLiteral("7"));
    // The key goes to the grid's open editor if there is one, otherwise to the grid itself.
    QTest::keyClick(form.Grid->focusWidget() ? form.Grid->focusWidget() : form.Grid, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Enter moves to the next locality column on the same row, not to the next row.
    EXPECT_EQ(form.Grid->selectedField(), table.fieldByName(QStringLiteral("202020")));
    // Posts the pending edit; the row is then located again so the values are read from the stored
    // record.
    table.checkBrowseMode();
    ASSERT_TRUE(table.locate(QStringLiteral("ARTNR"), QStringLiteral("01860")));
    EXPECT_EQ(table.fieldByName(QStringLiteral("101010"))->asInteger(), 7);
    // The 7 replaces the 3 + 2 = 5, and the row has no count at 202020, so the total is 7.
    EXPECT_EQ(table.fieldByName(QStringLiteral("Total"))->asInteger(), 7);
    form.close();
}

TEST_F(PointCountConversionFormTest, AFailedTransferIsShownAndTheWindowStays) {
    TfrmPkt2Vaktavle form(*fx.dm);
    ASSERT_TRUE(form.PrepareTransfer(count));
    // A text in the number box makes the transfer fail after the Yes; the message is shown as a
    // prompt, the result stays mrNone and no trip is written.
    form.eSigt->setText(QStringLiteral("langt"));
    fx.answer({vak::mrYes});
    form.btnTransfer->click();
    EXPECT_EQ(form.ModalResult(), vak::mrNone);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("'langt' er ikke et gyldigt heltal."));
    EXPECT_TRUE(newTripValues("LOKNR").isEmpty());
}

} // namespace
