// Conversion of staged rows (inserted straight into Import22) into trips, observations and breeding
// records of a real installation, with the questions a failing row asks.
#include "core/VakError.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "entry/import/OldCodeMappings.h"
#include "platform/settings/IniFile.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/FileOpHook.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Scripted answers, with something to do when a question is asked.
class AnsweringPrompts : public vaktest::ScriptedPrompts {
public:
    // Hook called with the text of each message question before its scripted answer is taken, so a
    // test can change the database while the question is open, as the failing-row test does when
    // it adds a missing age code.
    std::function<void(const QString& text)> onQuestion;
    // Runs the hook first and only then lets the base class record the question and return the
    // next scripted answer, so the hook's changes are in place before the conversion acts on that
    // answer.
    int messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext = 0) override {
        if (onQuestion)
            onQuestion(text);
        return vaktest::ScriptedPrompts::messageDlg(text, type, buttons, helpContext);
    }
};

// Fixture shared by the conversion tests: a local installation, a scratch folder for the source
// file name, and a staging table and conversion built over that installation's data module.
class Import22ConversionTest : public ::testing::Test {
protected:
    Import22ConversionTest() {
        // Every species gets its own number as old number, then two species are added whose old
        // number differs from the current one; the species-number checks and the old-export test
        // rely on that difference.
        vak::Database& db = m_local.dm().LocalDatabase;
        db.exec(QStringLiteral("UPDATE ARTDATA SET OLD_ARTNR = ARTNR"));
        db.exec(QStringLiteral("INSERT INTO ARTDATA (ARTNR, OLD_ARTNR, SHORTCUT, ARTNAVN) VALUES "
                               "('02940', '02942', 'HVEPS', 'Hvepsevåge'), ('02260', '02261', 'KNOP', 'Knopsvane')"));
        // Activity and age codes that translated rows must find; without YF B or YP SY, for
        // example, rows coded B or yp s would fail as invalid codes.
        db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('YF', 89), ('YF B', 90), ('YF K', 91), "
                               "('YP SY', 95)"));
        db.exec(QStringLiteral("INSERT INTO ALDER (KODE, KODENR) VALUES ('JUV', 22), ('IMM', 23), ('PULL', 24)"));
        // The owner set here is the installation whose observer ids and user id the expected rows
        // show.
        m_local.setOwner(OwnerId, QStringLiteral("hemmelig"));
        // Vk3 is the default kind; its trips get IFACE 998, while the old-export test expects 999.
        m_conversion.FileKind = TImportFileKind::Vk3;
        // FileName names the section of the import log that logEntries reads and is the base of
        // the breeding problem file.
        m_conversion.FileName = m_files.file(QStringLiteral("obs.txt"));
        // Only EJ and AN are mapped; EJ is the default observer of a staged row and becomes EJER,
        // AN becomes ANDEN.
        m_conversion.Mapping = {{QStringLiteral("EJ"), QStringLiteral("EJER")},
                                {QStringLiteral("AN"), QStringLiteral("ANDEN")}};
        // The clock is fixed at noon on 1 June 2024, so a trip dated 2 June counts as a future
        // date and one dated 1 June does not.
        m_prompts.clock = QDateTime(QDate(2024, 6, 1), QTime(12, 0));
    }

    // The local database's Data file, as messages name it.
    QString dataFile() {
        // Native separators, because the full-disk message shows the data file's path in that
        // form.
        return QDir::toNativeSeparators(m_local.dm().LocalDatabase.dataFolder() + QLatin1Char('/') +
                                        vak::Database::DataFileName);
    }
    // A staged row: a trip of EJ at Ørestad Sø on 12-05-2024 from 630 to 915 with one bird of Species1,
    // changed by `values`.
    qint64 stage(const QVariantMap& values) {
        // Defaults give one complete row; TID1 630 and TID2 915 are old-style times that end up as
        // 06:30 and 09:15 on the trip.
        QVariantMap row{{QStringLiteral("DATO"), QDate(2024, 5, 12)},
                        {QStringLiteral("LOKNR"), Locality1},
                        {QStringLiteral("OBSER"), QStringLiteral("EJ")},
                        {QStringLiteral("TID1"), QStringLiteral("630")},
                        {QStringLiteral("TID2"), QStringLiteral("915")},
                        {QStringLiteral("ARTNR"), Species1},
                        {QStringLiteral("ANTAL"), 1}};
        // Each given key replaces its default; a key given with a null QVariant makes that column
        // null, as the 2 June row does with both times.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        // Lines are counted per fixture from 1 and clearTables does not reset the count, so in a
        // looping test later cases get higher numbers; the error list ends an entry with this
        // text, such as "linie 2" for the second staged row.
        row.insert(QStringLiteral("SOURCELINE"), QStringLiteral("linie %1").arg(++m_lines));
        // The returned id is what later queries match against RECID and what SetLocality takes.
        return m_local.dm().LocalDatabase.insertRow(QStringLiteral("Import22"), row);
    }
    // Collects every text the conversion adds to its error list, so tests can compare whole
    // entries, source line included.
    TConversionEnd convert() {
        TConversionEvents events;
        events.ErrorListAdd = [this](const QString& text) { m_errorList << text; };
        return m_conversion.ConvertObservations(events);
    }
    // Empties observations, breeding records, trips and the staging table so each case of a
    // looping test starts from the fixture's own data.
    void clearTables() {
        for (const char* table : {"fugledata_Data", "yngledata_Data", "turdata_Data", "Import22"})
            m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    // Rows come back as pipe-joined values, ordered by TURID, which is the order in which the
    // conversion created the trips.
    QStringList trips() {
        return m_local.rows(QStringLiteral("SELECT DATO, LOKNR, OBSER_KODE, OBSERID, TIDFRA, TIDTIL, IFACE FROM "
                                           "turdata_Data ORDER BY TURID"));
    }
    // Ordered by OBSNR, so the expected lists follow the order the conversion wrote the
    // observations.
    QStringList observations(const QString& columns = QStringLiteral("ARTNR, ANTAL, SEX, ALDER, ADF")) {
        return m_local.rows(QStringLiteral("SELECT %1 FROM fugledata_Data ORDER BY OBSNR").arg(columns));
    }
    // Reads only the section named after the source file in the program folder's import log, so
    // entries of other files are not counted.
    QStringList logEntries() {
        QStringList texts;
        for (const auto& entry : vak::IniFile(m_local.programFolder() + QStringLiteral("/_importfejl.log"))
                                     .ReadSectionValues(m_conversion.FileName))
            texts << entry.second;
        return texts;
    }
    // Keeps only message questions, in the order asked; the fixture's prompts may also record
    // other kinds.
    QStringList questions() {
        QStringList texts;
        for (const auto& asked : m_prompts.asked)
            if (asked.kind == QStringLiteral("message"))
                texts << asked.text;
        return texts;
    }

    // Declaration order matters: m_staging and m_conversion are built from m_local in their
    // initialisers, and m_conversion also takes m_staging, so both must follow what they use.
    AnsweringPrompts m_prompts;
    LocalInstallation m_local;
    vaktest::ScratchDir m_files;
    TImport22Staging m_staging{m_local.dm()};
    TObservationConversion m_conversion{m_local.dm(), m_staging};
    QStringList m_errorList;
    int m_lines = 0;
};

// Old times: a null time stays null, three or four digits gain a colon (730 becomes 07:30, 1815
// becomes 18:15), a clock time is kept, and a single digit such as 8 is passed through unchanged.
TEST(Import22Mappings, OldValuesBecomeCurrentCodes) {
    const struct {
        QVariant value;
        QVariant time;
    } times[] = {{QVariant(), QVariant()},
                 {QStringLiteral("730"), QStringLiteral("07:30")},
                 {QStringLiteral("0930"), QStringLiteral("09:30")},
                 {QStringLiteral("1815"), QStringLiteral("18:15")},
                 {QStringLiteral("07:30"), QStringLiteral("07:30")},
                 {QStringLiteral("8"), QStringLiteral("8")}};
    for (const auto& t : times)
        EXPECT_EQ(OldTimeToTime(t.value), t.time) << t.value.toString().toStdString();

    // Old activity codes gain the YF prefix, YP S becomes YP SY, while R and lowercase b come back
    // unchanged, so the translation is case-sensitive and already-current codes such as YF B pass
    // through.
    const QStringList codes{"B", "K", "P", "AA", "EN", "BR", "YP S", "R", "b", "YF B"};
    QStringList translated;
    for (const QString& code : codes)
        translated << OldAdfToYfCode(code);
    EXPECT_EQ(translated, (QStringList{"YF B", "YF K", "YF P", "YF AA", "YF EN", "YF BR", "YP SY", "R", "b", "YF B"}));
    EXPECT_EQ(EmptyToDash(QString()), QStringLiteral("-"));
    // A code part is uppercased, and an empty value becomes a dash like EmptyToDash.
    EXPECT_EQ(CodePart(QStringLiteral("ad")), QStringLiteral("AD"));
    EXPECT_EQ(CodePart(QVariant()), QStringLiteral("-"));
    EXPECT_EQ(MapObserverCode({{QStringLiteral("EJ"), QStringLiteral("EJER")}}, QStringLiteral("EJ")),
              QStringLiteral("EJER"));
    // Observer mapping is an exact, case-sensitive lookup: ej is not found and is returned as
    // given.
    EXPECT_EQ(MapObserverCode({{QStringLiteral("EJ"), QStringLiteral("EJER")}}, QStringLiteral("ej")),
              QStringLiteral("ej"));

    // A known old code gives the column's name, the code uppercased in brackets and its
    // explanation; an unknown value such as 7 or q gives only the name and the value as written.
    EXPECT_EQ(OldCodeNote(QStringLiteral("DKNING"), QStringLiteral("ca")), QStringLiteral("Dækning (CA): cirka-tal."));
    EXPECT_EQ(OldCodeNote(QStringLiteral("DKNING"), QStringLiteral("7")), QStringLiteral("Dækning: 7"));
    EXPECT_EQ(OldCodeNote(QStringLiteral("DATOSPEC"), QStringLiteral(">")),
              QStringLiteral("DatoSpec (>): Stationær i en længere periode."));
    EXPECT_EQ(OldCodeNote(QStringLiteral("DATOSPEC"), QStringLiteral("q")), QStringLiteral("DatoSpec: q"));
    EXPECT_EQ(OldCodeNote(QStringLiteral("SUPPLERENDE"), QStringLiteral("h")),
              QStringLiteral("Supplerende obs (H): med halsbånd"));
}

// Rows 1 and 2 share date, locality, observer and times and so one trip; row 3 has another
// observer and row 4 another date, which makes three trips from four rows.
TEST_F(Import22ConversionTest, RowsOfOneTripKeyShareATripWithTheConvertedFields) {
    // Only the first row carries trip fields and observation times; the checks below find them on
    // the EJER trip that ends at 18:15.
    stage({{QStringLiteral("TID1"), QStringLiteral("730")},
           {QStringLiteral("TID2"), QStringLiteral("1815")},
           {QStringLiteral("MEDOBSER"), QStringLiteral("Hans Hansen")},
           {QStringLiteral("METODE"), 3},
           {QStringLiteral("VINDRETNING"), QStringLiteral("SV")},
           {QStringLiteral("VINDSTYRKE"), 4},
           {QStringLiteral("SKYDAEKKE"), 6},
           {QStringLiteral("TEMPERATUR"), 12},
           {QStringLiteral("NEDBOERTYPE"), QStringLiteral("Regn")},
           {QStringLiteral("NEDBOER"), 2},
           {QStringLiteral("SIGTBARHED"), 5000},
           {QStringLiteral("TURNOTER"), QStringLiteral("Blæst")},
           {QStringLiteral("OBSTID1"), QStringLiteral("08:10")},
           {QStringLiteral("OBSTID2"), QStringLiteral("08:20")}});
    stage({{QStringLiteral("TID1"), QStringLiteral("730")},
           {QStringLiteral("TID2"), QStringLiteral("1815")},
           {QStringLiteral("ARTNR"), Species2},
           {QStringLiteral("ANTAL"), 4}});
    // 07:30 is the same start time as 730, but observer AN and end time 1900 give this row its own
    // trip.
    stage({{QStringLiteral("TID1"), QStringLiteral("07:30")},
           {QStringLiteral("TID2"), QStringLiteral("1900")},
           {QStringLiteral("OBSER"), QStringLiteral("AN")}});
    // Null times become 00:00 on both ends of the June trip.
    stage({{QStringLiteral("DATO"), QDate(2024, 6, 2)},
           {QStringLiteral("TID1"), QVariant()},
           {QStringLiteral("TID2"), QVariant()}});

    EXPECT_EQ(convert(), TConversionEnd::Finished);

    // In date order, then locality, observer and times.
    EXPECT_EQ(trips(), (QStringList{"2024-05-12|101001|ANDEN|5002|07:30|19:00|998",
                                    "2024-05-12|101001|EJER|5001|07:30|18:15|998",
                                    "2024-06-02|101001|EJER|5001|00:00|00:00|998"}));
    // The trip fields of row 1 land on its trip, and TURNOTER becomes the trip's NOTER.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT MEDOBSER, METODE, VINDRETNING, VINDSTYRKE, SKYDAEKKE, TEMPERATUR, "
                                          "NEDBOERTYPE, NEDBOER, SIGTBARHED, NOTER FROM turdata_Data WHERE TIDTIL = "
                                          "'18:15'")),
              QStringList{"Hans Hansen|3|SV|4|6|12|Regn|2|5000|Blæst"});
    // A trip whose rows give no METODE keeps the column's default, 1.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT METODE FROM turdata_Data WHERE OBSER_KODE = 'ANDEN'")).toInt(), 1)
        << "no method given: the table's default";
    const qint64 first = m_local.value(QStringLiteral("SELECT MIN(TURID) FROM turdata_Data")).toLongLong();
    // Subtracting the lowest TURID gives each observation its trip's index: 0 is ANDEN's trip, 1
    // holds rows 1 and 2, 2 is the June trip; only row 1's observation carries OBSTID1 and OBSTID2
    // as TID and TID2, and USERID is 5001 even on ANDEN's trip, whose OBSERID is 5002.
    EXPECT_EQ(observations(QStringLiteral("TURID - ") + QString::number(first) +
                           QStringLiteral(", ARTNR, ANTAL, TID, TID2, MARKERING, USERID")),
              (QStringList{"0|01020|1|null|null|KONV|5001", "1|01020|1|08:10|08:20|KONV|5001",
                           "1|05110|4|null|null|KONV|5001", "2|01020|1|null|null|KONV|5001"}));
    // Every staged row is marked as transferred, which is what lets a second run skip them.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TRANS FROM Import22")),
              (QStringList{"true", "true", "true", "true"}));
    EXPECT_FALSE(m_local.dm().ConversionMode);
    // Conversion mode is switched off and the trip table opened for the run is closed when the run
    // ends.
    EXPECT_FALSE(m_local.dm().tblTurData->isActive()) << "tables opened for the conversion are closed again";

    // A second run converts nothing more.
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(trips().size(), 3);
}

TEST_F(Import22ConversionTest, RowsWrittenDifferentlyThatGiveTheSameTripShareIt) {
    // Each case: two rows of different species that store the same trip, and between them (in the
    // order of the staging table) a row of another trip.
    struct Case {
        const char* name;
        QVariantMap first, between, second;
        QStringList trips;
    };
    const QString tid1 = QStringLiteral("TID1"), obser = QStringLiteral("OBSER");
    // Each pair must meet on one trip: 0730 and 730, or 07:30 and 730, all give 07:30; E1 and E2
    // are both mapped to EJER below.
    const QList<Case> cases = {
        {"start time with and without its leading zero",
         {{tid1, QStringLiteral("0730")}},
         {{tid1, QStringLiteral("0800")}},
         {{tid1, QStringLiteral("730")}},
         {"2024-05-12|101001|EJER|5001|07:30|09:15|998", "2024-05-12|101001|EJER|5001|08:00|09:15|998"}},
        {"start time as old number and as clock time",
         {{tid1, QStringLiteral("07:30")}},
         {{tid1, QStringLiteral("0800")}},
         {{tid1, QStringLiteral("730")}},
         {"2024-05-12|101001|EJER|5001|07:30|09:15|998", "2024-05-12|101001|EJER|5001|08:00|09:15|998"}},
        {"two initials paired with one observer",
         {{obser, QStringLiteral("E1")}},
         {{obser, QStringLiteral("AN")}},
         {{obser, QStringLiteral("E2")}},
         {"2024-05-12|101001|EJER|5001|06:30|09:15|998", "2024-05-12|101001|ANDEN|5002|06:30|09:15|998"}},
    };
    // E1 and E2 are added on top of the fixture's mapping, and since both map to EJER their rows
    // share EJER's trip.
    m_conversion.Mapping << qMakePair(QStringLiteral("E1"), QStringLiteral("EJER"))
                         << qMakePair(QStringLiteral("E2"), QStringLiteral("EJER"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing tables and questions keeps one case's trips and prompts out of the next case's
        // checks.
        clearTables();
        m_prompts.asked.clear();
        QVariantMap second = c.second;
        // The second row gets another species so both joined rows stay separate observations on
        // the shared trip.
        second.insert(QStringLiteral("ARTNR"), Species2);
        stage(c.first);
        stage(c.between);
        stage(second);

        EXPECT_EQ(convert(), TConversionEnd::Finished);
        EXPECT_TRUE(questions().isEmpty()) << questions().join('\n').toStdString();
        QStringList made = trips();
        // Both lists are sorted because only the set of trips is checked here, not their creation
        // order.
        made.sort();
        QStringList expected = c.trips;
        expected.sort();
        EXPECT_EQ(made, expected);
        EXPECT_EQ(observations(QStringLiteral("ARTNR, ANTAL")).size(), 3);
        // Field 4 of the first expected trip is its start time; with the EJER filter this counts
        // the observations on the shared trip, which must be 2, while the row between went to the
        // other trip.
        EXPECT_EQ(m_local
                      .value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data f, turdata_Data t WHERE "
                                            "f.TURID = t.TURID AND t.TIDFRA = '%1' AND t.OBSER_KODE = 'EJER'")
                                 .arg(c.trips.first().section(QLatin1Char('|'), 4, 4)))
                      .toInt(),
                  2);
        EXPECT_TRUE(m_errorList.isEmpty());
    }
}

TEST_F(Import22ConversionTest, CodesAndSpeciesOfBothFileKindsAreTranslated) {
    // An old export speaks old species numbers and old codes; its trips carry IFACE 999.
    m_conversion.FileKind = TImportFileKind::OldExport;
    // 02945 ends as 02940 and B becomes YF B; SEX K becomes F and age ad becomes AD.
    stage({{QStringLiteral("ARTNR"), QStringLiteral("02945")},
           {QStringLiteral("ADF"), QStringLiteral("B")},
           {QStringLiteral("SEX"), QStringLiteral("K")},
           {QStringLiteral("ALDER"), QStringLiteral("ad")}});
    // 02051 ends as 02260, lowercase yp s ends as YP SY, and SEX H gives a dash.
    stage({{QStringLiteral("ARTNR"), QStringLiteral("02051")},
           {QStringLiteral("ADF"), QStringLiteral("yp s")},
           {QStringLiteral("SEX"), QStringLiteral("H")}});
    // A current number with SEX m comes out as 05110 with M.
    stage({{QStringLiteral("ARTNR"), Species2}, {QStringLiteral("SEX"), QStringLiteral("m")}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(observations(), (QStringList{"02940|1|F|AD|YF B", "02260|1|-|-|YP SY", "05110|1|M|-|-"}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"999"});

    // Old numbers (true) map 02942 to 02940, while 02940 itself is no old number and comes back
    // with a leading minus; with current numbers (false) 02940 is kept and unknown 99999 gets the
    // minus, which also appears in the error text for an unknown species.
    TSpeciesNumbers species;
    species.Load(m_local.dm().LocalDatabase);
    EXPECT_EQ(species.MapSpeciesNumber(QStringLiteral("02942"), true), QStringLiteral("02940"));
    EXPECT_EQ(species.MapSpeciesNumber(QStringLiteral("02940"), true), QStringLiteral("-02940"))
        << "an old export speaks the old numbers";
    EXPECT_EQ(species.MapSpeciesNumber(QStringLiteral("02940"), false), QStringLiteral("02940"));
    EXPECT_EQ(species.MapSpeciesNumber(QStringLiteral("99999"), false), QStringLiteral("-99999"));
}

TEST_F(Import22ConversionTest, CountsByAgeAndSexSplitARowUntilItsNumberIsReached) {
    // Each case is one staged row whose counts by age and sex become one observation each until
    // ANTAL is reached.
    const struct {
        const char* name;
        QVariantMap values;
        QStringList observations;
    } cases[] = {
        {"adults and young that make the number",
         {{QStringLiteral("ADULTE"), 3}, {QStringLiteral("JUVENILE"), 2}, {QStringLiteral("ANTAL"), 5}},
         {"01020|3|-|AD|-", "01020|2|-|JUV|-"}},
        {"the adults already make the number",
         {{QStringLiteral("ADULTE"), 3}, {QStringLiteral("JUVENILE"), 2}, {QStringLiteral("ANTAL"), 3}},
         {"01020|3|-|AD|-"}},
        {"immatures, young in the nest, males and females",
         {{QStringLiteral("IMMATURE"), 1},
          {QStringLiteral("PULL"), 2},
          {QStringLiteral("HANNER"), 1},
          {QStringLiteral("HUNNER"), 1},
          {QStringLiteral("ANTAL"), 5},
          {QStringLiteral("ALDER"), QStringLiteral("AD")},
          {QStringLiteral("SEX"), QStringLiteral("K")},
          {QStringLiteral("ADF"), QStringLiteral("B")}},
         {"01020|1|F|IMM|YF B", "01020|2|F|PULL|YF B", "01020|1|M|AD|YF B", "01020|1|F|AD|YF B"}},
        {"breeding numbers give one more observation",
         {{QStringLiteral("HANNER"), 2},
          {QStringLiteral("ANTAL"), 2},
          {QStringLiteral("YNGLMIN"), QStringLiteral("1")},
          {QStringLiteral("YNGLMAX"), QStringLiteral("2")}},
         {"01020|2|M|-|-", "01020|0|-|-|YF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        stage(c.values);
        EXPECT_EQ(convert(), TConversionEnd::Finished);
        EXPECT_EQ(observations(), c.observations);
        // However many observations a row splits into, they all share one trip.
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(DISTINCT TURID) FROM fugledata_Data")).toInt(), 1);
    }
    // Only the last case's rows remain after the loop, so this finds its YF observation with
    // breeding numbers 1 and 2.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT YNGLEMIN, YNGLEMAX FROM fugledata_Data WHERE ADF = 'YF'")),
              QStringList{"1|2"});
}

TEST_F(Import22ConversionTest, BreedingNumbersBecomeBreedingRecordsAndDoubtfulCodesAreLogged) {
    // A breeding code with breeding numbers: B becomes YF B and the observation keeps 2 and 4
    // until the transfer.
    stage({{QStringLiteral("ANTAL"), 3},
           {QStringLiteral("ADF"), QStringLiteral("B")},
           {QStringLiteral("YNGLMIN"), QStringLiteral("2")},
           {QStringLiteral("YNGLMAX"), QStringLiteral("4")}});
    // A dash code with breeding numbers is converted, with a missing YNGLMAX as 0, and logged with
    // date, locality, observer and species.
    stage({{QStringLiteral("ARTNR"), Species2},
           {QStringLiteral("ADF"), QStringLiteral("-")},
           {QStringLiteral("YNGLMIN"), QStringLiteral("1")}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(observations(QStringLiteral("ARTNR, ANTAL, ADF, YNGLEMIN, YNGLEMAX")),
              (QStringList{"01020|3|YF B|2|4", "05110|1|-|1|0"}));
    EXPECT_EQ(logEntries(), QStringList{"YF.. eller YP.. burde anvendes: 12-05-2024 101001 EJER 05110"});

    // The transfer moves the numbers to breeding records, sets them to 0 on the observations, and
    // writes YF B as YP B while the dash stays; with no problem the message names only the
    // converted file.
    EXPECT_EQ(m_conversion.TransferBreedingNumbers(),
              QStringLiteral("Filen \"") + m_conversion.FileName + QStringLiteral("\" er konverteret!"));
    EXPECT_EQ(observations(QStringLiteral("ARTNR, ANTAL, ADF, YNGLEMIN, YNGLEMAX")),
              (QStringList{"01020|3|YF B|0|0", "05110|1|-|0|0"}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT artnr, ypmin, ypmax, adf FROM yngledata_Data ORDER BY id")),
              (QStringList{"01020|2|4|YP B", "05110|1|0|-"}));
}

// The two rows differ only in sex, so both have one trip, species and code B, and the second
// breeding record cannot be added.
TEST_F(Import22ConversionTest, BreedingRowsThatCannotMoveGoToTheYpfejlFileBesideTheSourceOrTheProgram) {
    // Two records of one species, trip and code: the second cannot be added.
    stage({{QStringLiteral("ADF"), QStringLiteral("B")},
           {QStringLiteral("SEX"), QStringLiteral("M")},
           {QStringLiteral("YNGLMIN"), QStringLiteral("1")},
           {QStringLiteral("YNGLMAX"), QStringLiteral("1")}});
    stage({{QStringLiteral("ADF"), QStringLiteral("B")},
           {QStringLiteral("SEX"), QStringLiteral("F")},
           {QStringLiteral("YNGLMIN"), QStringLiteral("1")},
           {QStringLiteral("YNGLMAX"), QStringLiteral("1")}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    const QString message = m_conversion.TransferBreedingNumbers();
    const QString beside = m_conversion.FileName + QStringLiteral("_ypfejl");
    // The message joins its sentences with a carriage return and names the problem file beside the
    // source file.
    EXPECT_EQ(message, QStringLiteral("Filen \"") + m_conversion.FileName +
                           QStringLiteral("\" er konverteret!\rMen under konverteringen af ynglepar fandtes der "
                                          "observationer, der ikke kunne overføres til det nye format. Oplysning om "
                                          "disse findes i filen \"") +
                           beside + QStringLiteral("\"!"));
    QFile problems(beside);
    ASSERT_TRUE(problems.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(problems.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Følgende kunne ikke konverteres og bør behandles manuelt:\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Art:01020")));

    // The source's folder is gone: the file goes to the program folder.
    m_conversion.FileName = QStringLiteral("/findes/ikke/obs.vak");
    EXPECT_EQ(QDir::cleanPath(m_conversion.BreedingProblemFile()),
              QDir::cleanPath(m_local.programFolder() + QStringLiteral("/obs.vak_ypfejl")));
}

TEST_F(Import22ConversionTest, OldCodesAreExplainedInTheNotesOfTheRowsLastObservation) {
    // DKNING x is a known code and gives the only note of this row's observation.
    stage({{QStringLiteral("DKNING"), QStringLiteral("x")}});
    // The row's own notes come first; each code note follows on its own line, and the unknown
    // SUPPLERENDE value Q is shown as given.
    stage({{QStringLiteral("ARTNR"), Species2},
           {QStringLiteral("NOTER"), QStringLiteral("ved reden")},
           {QStringLiteral("DATOSPEC"), QStringLiteral("m")},
           {QStringLiteral("SUPPLERENDE"), QStringLiteral("Q")}});
    // The row splits into an adult and a young observation, and its SUPPLERENDE note goes only on
    // the last one, JUV, leaving the adult's notes null.
    stage({{QStringLiteral("ARTNR"), Species1},
           {QStringLiteral("SEX"), QStringLiteral("M")},
           {QStringLiteral("ADULTE"), 1},
           {QStringLiteral("JUVENILE"), 1},
           {QStringLiteral("ANTAL"), 2},
           {QStringLiteral("SUPPLERENDE"), QStringLiteral("f")}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(observations(QStringLiteral("ARTNR, ALDER, NOTER")),
              (QStringList{"01020|-|Dækning (X): Arten var tilstede.",
                           "05110|-|ved reden\nDato-spec (M): Medio måneden\nSupplerende obs: Q", "01020|AD|null",
                           "01020|JUV|Supplerende obs (F): Familieflok"}));
}

TEST_F(Import22ConversionTest, AFailingRowLeavesNothingAndIsTriedAgainWithoutDuplicates) {
    // The first row converts without trouble on 12 May, so one observation is already converted
    // when the 13 May row fails.
    stage({});
    // The next day's trip; its observation's age is not a code until the user has added it.
    stage({{QStringLiteral("DATO"), QDate(2024, 5, 13)},
           {QStringLiteral("OBSER"), QStringLiteral("AN")},
           {QStringLiteral("ALDER"), QStringLiteral("2K")}});
    stage({{QStringLiteral("DATO"), QDate(2024, 5, 13)},
           {QStringLiteral("OBSER"), QStringLiteral("AN")},
           {QStringLiteral("ARTNR"), Species2}});
    // The first No refuses to continue past the invalid age, the second refuses to cancel the
    // observation already converted; the row is then tried again.
    m_prompts.messageAnswers << vak::mrNo << vak::mrNo;
    // On the second question the missing age code is added, so the retried row succeeds; the
    // cached age table is refreshed only if it is open.
    m_prompts.onQuestion = [this](const QString& text) {
        if (text.startsWith(QStringLiteral("Skal de"))) {
            m_local.dm().LocalDatabase.exec(QStringLiteral("INSERT INTO ALDER (KODE, KODENR) VALUES ('2K', 25)"));
            if (m_local.dm().tblAlder->isActive())
                m_local.dm().tblAlder->refresh();
        }
    };

    EXPECT_EQ(convert(), TConversionEnd::Finished);

    // The count in the second question is the one observation already converted from the first
    // row.
    EXPECT_EQ(questions(),
              (QStringList{"Der er opdståen en fejl:\rAlderkoden er ikke gyldig! (2K)\r\rSkal der fortsættes. "
                           "(observationen vil ikke blive konverteret)\r\rArt: 01020 Dato: 13-05-2024",
                           "Skal de 1 allerede konverterede observationer annulleres?"}));
    // Every question offers Yes, No and Help with help context 22001.
    for (const auto& asked : m_prompts.asked) {
        EXPECT_EQ(asked.helpContext, 22001);
        EXPECT_EQ(asked.buttons, vak::mbYes | vak::mbNo | vak::mbHelp) << "Yes, No and Help";
    }
    // The 13 May trip the failed attempt had begun is there once, holding both of that day's
    // observations after the retry.
    EXPECT_EQ(trips(), (QStringList{"2024-05-12|101001|EJER|5001|06:30|09:15|998",
                                    "2024-05-13|101001|ANDEN|5002|06:30|09:15|998"}))
        << "the trip the failed attempt began is not there twice";
    EXPECT_EQ(observations(QStringLiteral("ARTNR, ALDER")), (QStringList{"01020|-", "01020|2K", "05110|-"}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TRANS FROM Import22")), (QStringList{"true", "true", "true"}));
    EXPECT_TRUE(m_errorList.isEmpty());
}

TEST_F(Import22ConversionTest, ASkippedRowIsMarkedAndListedWithItsSourceLine) {
    // Rows 1 and 3 belong to EJER's trip; row 2 is AN's only row and has a species number that
    // does not exist.
    stage({});
    const qint64 refused =
        stage({{QStringLiteral("OBSER"), QStringLiteral("AN")}, {QStringLiteral("ARTNR"), QStringLiteral("77777")}});
    stage({{QStringLiteral("ARTNR"), Species2}});
    // Yes continues without the failing row.
    m_prompts.messageAnswers << vak::mrYes;

    EXPECT_EQ(convert(), TConversionEnd::Finished);

    // The entry gives the number as -77777, as species lookup reports an unknown number, and ends
    // with the row's source line.
    EXPECT_EQ(m_errorList, QStringList{"Dette nummer/forkortelse findes ikke i databasen (-77777), Tryk F12 for at "
                                       "se tilladte værdier):   linie 2"});
    // AN's trip had no other row, so no trip of AN is written.
    EXPECT_EQ(trips(), QStringList{"2024-05-12|101001|EJER|5001|06:30|09:15|998"}) << "its own trip went with it";
    EXPECT_EQ(observations(QStringLiteral("ARTNR")), (QStringList{"01020", "05110"}));
    // The refused row is marked like a converted one, so a later run does not ask about it again.
    EXPECT_EQ(
        m_local.value(QStringLiteral("SELECT TRANS FROM Import22 WHERE RECID = :R"), {{QStringLiteral("R"), refused}}),
        QVariant(true));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE ARTNR LIKE '-%'")).toInt(), 0);
}

TEST_F(Import22ConversionTest, CancellingDeletesEverythingTheConversionMadeAndEmptiesTheStagingTable) {
    // Trip, observation and breeding record added directly stand for data approved before;
    // cancelling must keep them.
    const qint64 approved = m_local.addTrip({});
    m_local.addObservation(approved, {});
    m_local.addBreedingRecord(approved, Species1, 1, 2);
    // A conversion approved neither way yet, from an earlier run.
    stage({{QStringLiteral("DATO"), QDate(2024, 4, 1)},
           {QStringLiteral("ADF"), QStringLiteral("B")},
           {QStringLiteral("YNGLMIN"), QStringLiteral("1")},
           {QStringLiteral("YNGLMAX"), QStringLiteral("1")}});
    // This run and its transfer add a second breeding record on the converted trip, which
    // cancelling must delete too.
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    m_conversion.TransferBreedingNumbers();
    ASSERT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM yngledata_Data")).toInt(), 2);

    stage({});
    stage({{QStringLiteral("ARTNR"), QStringLiteral("77777")}});
    // No refuses to continue past the unknown species; Yes then cancels what was converted,
    // earlier run included.
    m_prompts.messageAnswers << vak::mrNo << vak::mrYes;
    EXPECT_EQ(convert(), TConversionEnd::Discarded);

    // Only the approved trip is left, with its one observation and breeding record; the staging
    // table is emptied and conversion mode is off.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data")), QStringList{QString::number(approved)});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data")).toInt(), 1);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT turid FROM yngledata_Data")), QStringList{QString::number(approved)})
        << "the breeding records of the conversion went too";
    EXPECT_EQ(m_staging.RowCount(), 0);
    EXPECT_FALSE(m_local.dm().ConversionMode);
}

TEST_F(Import22ConversionTest, ATripDatedAfterTodayIsConvertedAndLogged) {
    // 2 June is after the fixed clock's date, so its trip is converted and logged with date and
    // observer; 1 June is not logged.
    stage({{QStringLiteral("DATO"), QDate(2024, 6, 2)}});
    stage({{QStringLiteral("DATO"), QDate(2024, 6, 1)}, {QStringLiteral("OBSER"), QStringLiteral("AN")}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(trips().size(), 2);
    EXPECT_EQ(logEntries(), QStringList{"Fremtidig dato: 02-06-2024 EJER"});
}

TEST_F(Import22ConversionTest, BreedingNumbersThatAreNoWholeNumbersFailTheRow) {
    // 2-3 is no whole number, so the row fails; Yes continues, and with its only row gone no trip
    // is written.
    stage({{QStringLiteral("YNGLMIN"), QStringLiteral("2-3")}});
    m_prompts.messageAnswers << vak::mrYes;
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    EXPECT_EQ(m_errorList, QStringList{"'2-3' er ikke et gyldigt tal:   linie 1"});
    EXPECT_TRUE(trips().isEmpty());
}

} // namespace

TEST_F(Import22ConversionTest, ADatabaseThatCannotBeWrittenEndsTheConversionWithItsCauseAndKeepsTheRowsStaged) {
    // Three trips; a batch is committed where a trip ends.
    for (const auto& [day, species] :
         {std::pair<int, const char*>{12, "01020"}, {12, "05110"}, {13, "01020"}, {14, "01020"}, {14, "05110"}})
        stage({{QStringLiteral("DATO"), QDate(2024, 5, day)},
               {QStringLiteral("ARTNR"), QString::fromLatin1(species)},
               {QStringLiteral("NOTER"), QStringLiteral("%1/%2").arg(day).arg(QString::fromLatin1(species))}});
    // With one row per commit the batches would split 12 May's two rows; the expected results show
    // the two rows of one trip committed together.
    m_conversion.RowsPerCommit = 1;
    // The first commit's first write; a write of a later commit.
    for (const int at : {1, 12, 30}) {
        SCOPED_TRACE(at);
        QString message;
        // Only writes to the database file are counted and failed, so writes to other files go on.
        vaktest::fileops::onlyFilesNamed("vaktavle.db");
        vaktest::fileops::arm(at, vaktest::fileops::Action::Fail, ENOSPC);
        try {
            convert();
            ADD_FAILURE() << "converted on a full disk";
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        }
        // The hook is disarmed before the checks and the rerun, which writes the database again.
        vaktest::fileops::disarm();
        vaktest::fileops::onlyFilesNamed(nullptr);
        // The full-disk failure reaches the caller as an exception naming the data file, with no
        // question asked.
        EXPECT_EQ(message, QStringLiteral("Databasefilen ") + dataFile() +
                               QStringLiteral(" kan ikke skrives: Der er ikke mere plads på disken."));
        EXPECT_TRUE(questions().isEmpty());
        EXPECT_FALSE(m_local.dm().ConversionMode);
        // What was committed is whole trips with their rows marked; the rest is staged.
        const QStringList converted =
            m_local.rows(QStringLiteral("SELECT NOTER FROM Import22 WHERE TRANS = TRUE ORDER BY NOTER"));
        // Observations and staging marks are committed together: the converted notes are exactly
        // those of marked rows.
        EXPECT_EQ(observations(QStringLiteral("NOTER")), converted);
        // Depending on where the write failed, nothing, the 12 May trip, or the 12 and 13 May
        // trips were committed, never part of a trip.
        EXPECT_TRUE(converted.isEmpty() || converted == (QStringList{"12/01020", "12/05110"}) ||
                    converted == (QStringList{"12/01020", "12/05110", "13/01020"}))
            << converted.join(QLatin1Char(' ')).toStdString();

        // With room again the conversion goes on from there.
        EXPECT_EQ(convert(), TConversionEnd::Finished);
        EXPECT_EQ(trips().size(), 3);
        EXPECT_EQ(observations(QStringLiteral("NOTER")),
                  (QStringList{"12/01020", "12/05110", "13/01020", "14/01020", "14/05110"}));
        // Tables are cleared and the same five rows staged again, so the next failure point starts
        // from the same state.
        clearTables();
        for (const auto& [day, species] :
             {std::pair<int, const char*>{12, "01020"}, {12, "05110"}, {13, "01020"}, {14, "01020"}, {14, "05110"}})
            stage({{QStringLiteral("DATO"), QDate(2024, 5, day)},
                   {QStringLiteral("ARTNR"), QString::fromLatin1(species)},
                   {QStringLiteral("NOTER"), QStringLiteral("%1/%2").arg(day).arg(QString::fromLatin1(species))}});
    }
}

TEST_F(Import22ConversionTest, ARowOfATripConvertedBeforeJoinsThatTrip) {
    // A row whose locality was unknown at the conversion is corrected and converted in a second run.
    stage({});
    // 999999 is no known locality, so the first run cannot convert this row, while the first row
    // makes EJER's trip.
    const qint64 corrected = stage({{QStringLiteral("LOKNR"), 999999}, {QStringLiteral("ARTNR"), Species2}});
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    // A fresh staging object over the same data module corrects the staged row before the second
    // run.
    TImport22Staging(m_local.dm()).SetLocality(corrected, Locality1);
    EXPECT_EQ(convert(), TConversionEnd::Finished);
    // The prompts are not cleared between runs, so this also shows that neither run asked a
    // question.
    EXPECT_TRUE(questions().isEmpty());
    // The corrected row joins the trip made by the first run instead of making a second one.
    EXPECT_EQ(trips(), QStringList{"2024-05-12|101001|EJER|5001|06:30|09:15|998"});
    EXPECT_EQ(observations(QStringLiteral("ARTNR")), (QStringList{"01020", "05110"}));
}
