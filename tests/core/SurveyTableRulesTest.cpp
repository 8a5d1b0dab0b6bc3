// The rules and routines of the point-count, IBA and breeding-pair assessment tables, on a real
// installation.
#include "core/SurveyTableRules.h"
#include "core/MemQuery.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "tests/core/EntryFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

using coretest::EntryFixture;

namespace {

using vaktest::row;

// Two routes: 1 with points 11 and 12 and counts 21 (1 May 2023) and 22 (2 May 2024, the latest), 2 without
// anything. Count 21 has a species number, a habitat and a young; count 22 two habitats.
void seedPointCounts(const EntryFixture& f) {
    // Route 1 (county 15, season Y) holds everything the tests touch. Route 2 (county 80, season
    // V) gives the empty case for the per-route lookups.
    f.insert(QStringLiteral("PKTRUTE"), {row({{"RuteID", 1}, {"RuteNavn", "Amager"}, {"Amt", 15}, {"Season", "Y"}}),
                                         row({{"RuteID", 2}, {"RuteNavn", "Skagen"}, {"Amt", 80}, {"Season", "V"}})});
    // Point 12 has Nummer 1 and point 11 has Nummer 2, the reverse of their ids, so a result
    // ordered by Nummer differs from one ordered by PunktID.
    f.insert(QStringLiteral("PKTPUNKT"), {row({{"PunktID", 11}, {"RuteID", 1}, {"Nummer", 2}}),
                                          row({{"PunktID", 12}, {"RuteID", 1}, {"Nummer", 1}})});
    f.insert(QStringLiteral("PKTTAELLING"), {row({{"TaellingID", 21}, {"RuteID", 1}, {"Dato", QDate(2023, 5, 1)}}),
                                             row({{"TaellingID", 22}, {"RuteID", 1}, {"Dato", QDate(2024, 5, 2)}})});
    f.insert(QStringLiteral("PKTOBS"), {row({{"PunktID", 11}, {"TaellingID", 21}, {"ArtNr", "00123"}, {"Antal", 2}})});
    // Count 21 has one habitat, on point 11. Count 22 has two: code 2 on point 11 and code 3 on
    // point 12. The latest-count test reads these as "2:2" and "1:3".
    f.insert(QStringLiteral("PKTHABITAT"), {row({{"PunktID", 11}, {"TaellingID", 21}, {"HabitatKode1", 1}}),
                                            row({{"PunktID", 11}, {"TaellingID", 22}, {"HabitatKode1", 2}}),
                                            row({{"PunktID", 12}, {"TaellingID", 22}, {"HabitatKode1", 3}})});
    // The young row points only at count 21, so deleting that count must take it.
    // DeleteAllPointCounts leaves it alone.
    f.insert(QStringLiteral("PKTUNGER"), {row({{"TaellingID", 21}, {"ArtNr", "00123"}})});
}

// Each test gets its own EntryFixture, so seeded rows and database changes never carry over
// between tests.
class SurveyTableRulesTest : public ::testing::Test {
protected:
    EntryFixture f;
};

} // namespace

// Checks the computed AmtNavn and Season_Str fields of a route. County 14 still gets the name
// Frederiksberg here, while an unknown or null county gives an empty name. Only the season "Y"
// reads as Yngle; "V", an empty string, null and "YV" all read as Vinter.
TEST(SurveyTableRules, RouteCountyAndSeasonTexts) {
    struct Case {
        QVariant amt;
        QVariant season;
        const char* county;
        const char* seasonText;
    };
    const Case cases[] = {
        {15, QStringLiteral("Y"), "København", "Yngle"},  {14, QStringLiteral("V"), "Frederiksberg", "Vinter"},
        {80, QString(), "Nordjylland", "Vinter"},         {99, QVariant(), "", "Vinter"},
        {QVariant(), QStringLiteral("YV"), "", "Vinter"},
    };
    EntryFixture f;
    int id = 0;
    // The ids run 1 to 5 in case order, so walking the table with next() pairs each row with its
    // case, as long as the rows come back in RuteID order.
    for (const Case& c : cases)
        f.insert(QStringLiteral("PKTRUTE"), {row({{"RuteID", ++id}, {"Amt", c.amt}, {"Season", c.season}})});
    auto dm = f.open();
    dm->tblPktRute->open();
    dm->tblPktRute->first();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amt.toString().toStdString());
        EXPECT_EQ(dm->tblPktRute->fieldByName(QStringLiteral("AmtNavn"))->asString(), QString::fromUtf8(c.county));
        EXPECT_EQ(dm->tblPktRute->fieldByName(QStringLiteral("Season_Str"))->asString(),
                  QString::fromUtf8(c.seasonText));
        dm->tblPktRute->next();
    }
}

// An observer id of zero or less is replaced by the owner's id when a new route is posted, and a
// positive id is kept. Editing an existing route to 0 keeps the 0, so the rule applies only to
// inserts.
TEST_F(SurveyTableRulesTest, NewRouteWithoutObserverGetsTheOwner) {
    seedPointCounts(f);
    auto dm = f.open();
    vak::LocalTable& routes = *dm->tblPktRute;
    routes.open();
    auto addRoute = [&](int observer) {
        routes.append();
        routes.fieldByName(QStringLiteral("RuteNavn"))->setAsString(QStringLiteral("Ny"));
        routes.fieldByName(QStringLiteral("ObserID"))->setAsInteger(observer);
        routes.post();
        // The id is read back after post(), so it shows what the post stored, not what was typed.
        return routes.fieldByName(QStringLiteral("ObserID"))->asInteger();
    };
    EXPECT_EQ(addRoute(0), EntryFixture::OwnerId);
    EXPECT_EQ(addRoute(-3), EntryFixture::OwnerId);
    EXPECT_EQ(addRoute(7), 7);

    ASSERT_TRUE(routes.locate(QStringLiteral("RuteID"), 2));
    routes.edit();
    routes.fieldByName(QStringLiteral("ObserID"))->setAsInteger(0);
    routes.post();
    EXPECT_EQ(routes.fieldByName(QStringLiteral("ObserID"))->asInteger(), 0);
}

// Deleting a count removes its observations, young and habitats. Deleting a route removes its
// points but leaves its counts.
TEST_F(SurveyTableRulesTest, DeletingACountTakesItsRowsAndARouteItsPoints) {
    seedPointCounts(f);
    auto dm = f.open();
    dm->tblPktRute->open();
    dm->tblPktTaelling->open();
    ASSERT_TRUE(dm->tblPktRute->locate(QStringLiteral("RuteID"), 1));
    // The counts table follows the current route, so after locating route 1 it shows only that
    // route's two counts.
    EXPECT_EQ(dm->tblPktTaelling->recordCount(), 2); // the route's counts
    ASSERT_TRUE(dm->tblPktTaelling->locate(QStringLiteral("TaellingID"), 21));
    dm->tblPktTaelling->deleteRecord();
    EXPECT_EQ(f.count(QStringLiteral("pktobs")), 0);
    EXPECT_EQ(f.count(QStringLiteral("pktunger")), 0);
    // Three habitat rows minus the one of count 21 leaves the two of count 22.
    EXPECT_EQ(f.count(QStringLiteral("pkthabitat")), 2);
    EXPECT_EQ(f.count(QStringLiteral("pkthabitat"), QStringLiteral("TaellingID = 21")), 0);

    dm->tblPktRute->deleteRecord();
    EXPECT_EQ(f.count(QStringLiteral("pktpunkt")), 0);
    // Of the two counts, 21 was deleted above. Count 22 stays even though its route is now gone.
    EXPECT_EQ(f.count(QStringLiteral("pkttaelling")), 1); // counts stay
    EXPECT_EQ(f.count(QStringLiteral("pktrute")), 1);
}

// Each point-count table drops a filter set before open. The filter here rejects every record, yet
// after open() filtered() is false and every row in the database is visible.
TEST_F(SurveyTableRulesTest, PointCountTablesOpenUnfiltered) {
    seedPointCounts(f);
    auto dm = f.open();
    for (vak::LocalTable* table :
         {dm->tblPktRute, dm->tblPktTaelling, dm->tblPktPunkt, dm->tblPktHabitat, dm->tblPktObs, dm->tblPktUnger}) {
        SCOPED_TRACE(table->objectName().toStdString());
        table->onFilterRecord = [](vak::DataSet&) { return false; };
        table->setFiltered(true);
        table->open();
        EXPECT_FALSE(table->filtered());
        EXPECT_EQ(table->recordCount(), f.count(table->tableName()));
        table->close();
    }
}

// Sigt is stored in metres and shown in kilometres with trailing zeros dropped. For example, 2500
// shows as "2" plus the decimal point plus "5", and 4000 as "4". Values of 100 or less and null
// show as empty text. Typed kilometres are stored as whole metres, so 1.0007 becomes 1000, not
// 1001. Typing 99 stores 99000, but 100 or 150 leave the value unchanged, as does empty text.
// Non-numeric text throws DataSetError.
TEST_F(SurveyTableRulesTest, VisibilityShownAndTypedInKilometres) {
    // The default locale's decimal point is used, so the expected strings match the field's
    // formatting under whatever locale the test runs in.
    const QString dp = QLocale().decimalPoint();
    struct Shown {
        QVariant metres;
        QString text;
    };
    const Shown shown[] = {{80, QString()},
                           {100, QString()},
                           {101, QStringLiteral("0") + dp + QStringLiteral("101")},
                           {2500, QStringLiteral("2") + dp + QStringLiteral("5")},
                           {4000, QStringLiteral("4")},
                           {QVariant(), QString()}};
    struct Typed {
        QString text;
        QVariant stored; // the value after typing, starting from 7000
    };
    const Typed typed[] = {{QStringLiteral("0") + dp + QStringLiteral("05"), 50},
                           {QStringLiteral("2") + dp + QStringLiteral("5"), 2500},
                           {QStringLiteral("0") + dp + QStringLiteral("29"), 290},
                           {QStringLiteral("1") + dp + QStringLiteral("0007"), 1000},
                           {QStringLiteral("99"), 99000},
                           {QStringLiteral("150"), 7000},
                           {QStringLiteral("100"), 7000},
                           {QString(), 7000}};

    seedPointCounts(f);
    auto dm = f.open();
    vak::LocalTable& counts = *dm->tblPktTaelling;
    counts.open();
    vak::Field* sigt = counts.fieldByName(QStringLiteral("Sigt"));
    counts.first();
    for (const Shown& s : shown) {
        counts.edit();
        sigt->setValue(s.metres);
        EXPECT_EQ(sigt->displayText(), s.text) << s.metres.toString().toStdString();
        EXPECT_EQ(sigt->text(), s.text);
        // cancel() throws the edit away, so every case starts from the stored row rather than from
        // the previous case's value.
        counts.cancel();
    }
    for (const Typed& t : typed) {
        counts.edit();
        sigt->setValue(7000);
        sigt->setText(t.text);
        EXPECT_EQ(sigt->value(), t.stored) << t.text.toStdString();
        counts.cancel();
    }
    counts.edit();
    // Text that is not a number raises DataSetError instead of being ignored like the out-of-range
    // numbers above.
    EXPECT_THROW(sigt->setText(QStringLiteral("langt")), vak::DataSetError);
    counts.cancel();
}

// OpenLatestCountHabitats takes only the habitats of the route's most recent count (22, dated
// 2024), ordered by point Nummer. Point 12 comes first as "1:3", then point 11 as "2:2", and count
// 21's habitat is left out. A route without counts gives an empty result. GetFirstCountDate
// returns the earliest count's date, or an invalid QDate when there are none.
TEST_F(SurveyTableRulesTest, LatestCountHabitatsAndFirstCountDate) {
    seedPointCounts(f);
    auto dm = f.open();
    auto habitats = dm->OpenLatestCountHabitats(1);
    ASSERT_EQ(habitats->recordCount(), 2);
    QStringList seen;
    for (habitats->first(); !habitats->eof(); habitats->next())
        seen << habitats->fieldByName(QStringLiteral("Nummer"))->asString() + QLatin1Char(':') +
                    habitats->fieldByName(QStringLiteral("HabitatKode1"))->asString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("1:3"), QStringLiteral("2:2")}));
    EXPECT_TRUE(dm->OpenLatestCountHabitats(2)->isEmpty());

    EXPECT_EQ(dm->GetFirstCountDate(1), QDate(2023, 5, 1));
    EXPECT_FALSE(dm->GetFirstCountDate(2).isValid());
}

// DeleteAllPointCounts empties these five tables only.
TEST_F(SurveyTableRulesTest, DeleteAllPointCountsEmptiesTheTables) {
    seedPointCounts(f);
    auto dm = f.open();
    dm->DeleteAllPointCounts();
    for (const char* table : {"pktobs", "pkttaelling", "pktrute", "pktpunkt", "pkthabitat"})
        EXPECT_EQ(f.count(QString::fromLatin1(table)), 0) << table;
    // The young table keeps its row, although the count it belongs to is gone.
    EXPECT_EQ(f.count(QStringLiteral("pktunger")), 1); // not among them
}

// GetCounties lists 14 name and number pairs, from København (15) to Nordjylland (80). No pair
// uses number 14, although route texts still map 14 to Frederiksberg.
TEST(SurveyTableRules, CountiesInTheirOrderWithoutFrederiksberg) {
    const auto counties = TVakDataModule::GetCounties();
    ASSERT_EQ(counties.size(), 14);
    EXPECT_EQ(counties.first(), qMakePair(QStringLiteral("København"), 15));
    EXPECT_EQ(counties.at(6), qMakePair(QStringLiteral("Fyn"), 42));
    EXPECT_EQ(counties.at(11), qMakePair(QStringLiteral("Århus"), 70));
    EXPECT_EQ(counties.last(), qMakePair(QStringLiteral("Nordjylland"), 80));
    for (const auto& county : counties)
        EXPECT_NE(county.second, 14);
}

// GetMunicipalities returns the name and number of each municipality whose AmtNr matches, in the
// order shown. Frederiksberg (county 14) is left out, and an unknown county gives an empty list.
// OpenIbaLocalities returns a query the caller owns, here through unique_ptr, whose result table
// lists the group-type-3 sites with Agerø first.
TEST_F(SurveyTableRulesTest, MunicipalitiesOfACountyAndIbaSites) {
    f.insert(QStringLiteral("KOMMUNE"), {row({{"Kommune", 101}, {"Kommunenavn", "København"}, {"AmtNr", 15}}),
                                         row({{"Kommune", 147}, {"Kommunenavn", "Frederiksberg"}, {"AmtNr", 14}}),
                                         row({{"Kommune", 151}, {"Kommunenavn", "Ballerup"}, {"AmtNr", 15}})});
    f.insert(QStringLiteral("LOKGRP"), {row({{"id", 31}, {"navn", "Vejlerne"}, {"grptype", 3}, {"refkode", "9"}}),
                                        row({{"id", 32}, {"navn", "Agerø"}, {"grptype", 3}, {"refkode", "8"}})});
    auto dm = f.open();
    EXPECT_EQ(dm->GetMunicipalities(15),
              (QList<QPair<QString, int>>{{QStringLiteral("København"), 101}, {QStringLiteral("Ballerup"), 151}}));
    EXPECT_TRUE(dm->GetMunicipalities(99).isEmpty());

    std::unique_ptr<TMemQuery> sites(dm->OpenIbaLocalities(nullptr));
    vak::MemTable& result = *sites->ResultTable();
    QStringList names;
    for (result.first(); !result.eof(); result.next())
        names << result.fieldByName(QStringLiteral("navn"))->asString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Agerø"), QStringLiteral("Vejlerne")}));
}

TEST(SurveyTableRules, KeyViolationGetsTheProgramsText) {
    // TranslateKeyViolation reports by rethrowing. The lambda catches the DbError and returns it.
    // If nothing is thrown it returns code 0 with an empty message, which fails the checks below.
    auto translated = [](const vak::DbError& error) -> vak::DbError {
        try {
            TVakDataModule::TranslateKeyViolation(std::make_exception_ptr(error));
        } catch (const vak::DbError& e) {
            return e;
        }
        return vak::DbError(0, QString());
    };
    // A key violation keeps its code but gets the program's own message, including the trailing
    // space.
    const vak::DbError key = translated(vak::DbError(vak::KeyViolationCode, QStringLiteral("UNIQUE failed")));
    EXPECT_EQ(key.code(), vak::KeyViolationCode);
    EXPECT_EQ(key.message(),
              QStringLiteral("Posten kan ikke gemmes, da der findes en post i forvejen med samme værdier! "));
    // Any other DbError passes through with its code and message unchanged.
    const vak::DbError other = translated(vak::DbError(vak::DbErrorCode::Locked, QStringLiteral("optaget")));
    EXPECT_EQ(other.code(), vak::DbErrorCode::Locked);
    EXPECT_EQ(other.message(), QStringLiteral("optaget"));
    // An exception that is not a DbError is rethrown as it is.
    EXPECT_THROW(TVakDataModule::TranslateKeyViolation(std::make_exception_ptr(std::runtime_error("x"))),
                 std::runtime_error);
}

// The separator goes only between pieces: the first call on empty text adds no leading separator,
// so two calls give "a; b".
TEST(SurveyTableRules, AppendTextJoinsWithTheSeparator) {
    QString text;
    TVakDataModule::AppendText(text, QStringLiteral("a"), QStringLiteral("; "));
    TVakDataModule::AppendText(text, QStringLiteral("b"), QStringLiteral("; "));
    EXPECT_EQ(text, QStringLiteral("a; b"));
}

// Trip 3 has IFACE 999, and trips 4 and 5 have 998. Trip 3 has one bird row, trip 4 two and trip 5
// none. Both IFACE values count as unapproved until ChangeIface moves 999 to 3, which takes trip 3
// out of the count. DeleteUnapprovedConversion then removes what is still unapproved and keeps the
// approved trip and its rows.
TEST_F(SurveyTableRulesTest, UnapprovedConversionIsCountedDeletedOrApproved) {
    f.insert(QStringLiteral("turdata_Data"), {row({{"TURID", 3},
                                                   {"OBSER_KODE", "ABC"},
                                                   {"DATO", QDate(2022, 1, 2)},
                                                   {"LOKNR", 101},
                                                   {"OBSERID", 7},
                                                   {"METODE", 1},
                                                   {"IFACE", 999}}),
                                              row({{"TURID", 4},
                                                   {"OBSER_KODE", "ABC"},
                                                   {"DATO", QDate(2022, 1, 3)},
                                                   {"LOKNR", 101},
                                                   {"OBSERID", 7},
                                                   {"METODE", 1},
                                                   {"IFACE", 998}}),
                                              row({{"TURID", 5},
                                                   {"OBSER_KODE", "ABC"},
                                                   {"DATO", QDate(2022, 1, 4)},
                                                   {"LOKNR", 101},
                                                   {"OBSERID", 7},
                                                   {"METODE", 1},
                                                   {"IFACE", 998}})});
    f.insert(QStringLiteral("fugledata_Data"), {row({{"TURID", 3}, {"ARTNR", "00123"}, {"ANTAL", 1}, {"USERID", 7}}),
                                                row({{"TURID", 4}, {"ARTNR", "00123"}, {"ANTAL", 1}, {"USERID", 7}}),
                                                row({{"TURID", 4}, {"ARTNR", "04560"}, {"ANTAL", 1}, {"USERID", 7}})});
    auto dm = f.open();
    EXPECT_EQ(dm->CountUnapprovedConversion(), 3);

    dm->ChangeIface(999, 3);
    EXPECT_EQ(dm->CountUnapprovedConversion(), 2);
    EXPECT_EQ(f.count(QStringLiteral("turdata_Data"), QStringLiteral("IFACE = 3")), 1);

    dm->DeleteUnapprovedConversion();
    EXPECT_EQ(dm->CountUnapprovedConversion(), 0);
    // Trips 4 and 5 go; the total includes trips already in the fixture.
    EXPECT_EQ(f.count(QStringLiteral("turdata_Data")), 3); // trips 1, 2 and the approved 3
    EXPECT_EQ(f.count(QStringLiteral("fugledata_Data")), 4);
}

// GetCodeByNumber ignores the case of the table name. An unknown number, a table it has no codes
// for, or an empty table name gives an empty string.
TEST_F(SurveyTableRulesTest, CodeByNumber) {
    struct Case {
        const char* table;
        int number;
        const char* code;
    };
    const Case cases[] = {{"alder", 2, "AD"}, {"ALDER", 2, "AD"}, {"ADF", 90, "YP"}, {"Dragt", 2, "SD"},
                          {"DRAGT", 99, ""},  {"METODE", 1, ""},  {"", 1, ""}};
    auto dm = f.open();
    for (const Case& c : cases)
        EXPECT_EQ(dm->GetCodeByNumber(QString::fromLatin1(c.table), c.number), QString::fromLatin1(c.code))
            << c.table << " " << c.number;
}

// The upload flag is true for any non-zero web id, negative ones included. It is false for 0 and
// for null. Each case gets the same id in all three tables, so reading forward with next() pairs
// rows with cases.
TEST_F(SurveyTableRulesTest, UploadFlagsCountNegatedIds) {
    struct Case {
        QVariant webId;
        bool uploaded;
    };
    const Case cases[] = {{0, false}, {17, true}, {-17, true}, {QVariant(), false}};
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        f.insert(QStringLiteral("ynglepar_Data"),
                 {row({{"id", id}, {"artnr", "00123"}, {"loknr", id}, {"ypweb_id", c.webId}})});
        f.insert(QStringLiteral("IBATAELLING"), {row({{"id", id}, {"webtid", c.webId}})});
        f.insert(QStringLiteral("IBAYNGLEPAR"),
                 {row({{"id", id}, {"artnr", "00123"}, {"ypyear", 2000 + id}, {"web_id", c.webId}})});
    }
    auto dm = f.open();
    struct Table {
        vak::LocalTable* table;
        const char* flag;
    };
    for (const Table& t :
         {Table{dm->tblYnglepar, "Upl"}, Table{dm->tblIBATaelling, "upl"}, Table{dm->tblIBAYnglePar, "Upl"}}) {
        t.table->open();
        t.table->first();
        for (const Case& c : cases) {
            EXPECT_EQ(t.table->fieldByName(QLatin1String(t.flag))->asBoolean(), c.uploaded)
                << t.table->objectName().toStdString() << " " << c.webId.toString().toStdString();
            t.table->next();
        }
    }
}

// The work grid opens on its ArtNr index with every field tagged 4. Opening the IBA breeding-pair
// table also opens the locality-group table, which was closed before.
TEST_F(SurveyTableRulesTest, OpeningTheWorkGridAndTheIbaAssessments) {
    auto dm = f.open();
    dm->tblPktTemp->open();
    EXPECT_EQ(dm->tblPktTemp->indexName(), QStringLiteral("ArtNr"));
    for (const vak::Field* field : dm->tblPktTemp->fields())
        EXPECT_EQ(field->tag(), 4) << field->fieldName().toStdString();

    EXPECT_FALSE(dm->tblLokGrp->isActive());
    dm->tblIBAYnglePar->open();
    EXPECT_TRUE(dm->tblLokGrp->isActive());
}
