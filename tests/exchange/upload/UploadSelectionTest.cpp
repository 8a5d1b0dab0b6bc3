// The upload selection on the local database: which trips, observations and breeding records it takes.
#include "core/UploadSelection.h"
#include "core/IntList.h"
#include "platform/db/LocalQuery.h"
#include "tests/exchange/LocalInstallation.h"

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Fixture that builds trips, observations and breeding records in a fresh local installation and
// reads back what SelectUploadData picks for a given set of criteria.
class UploadSelectionTest : public ::testing::Test {
protected:
    // Runs before each test, so the owner exists before any row is added; with ownerOnly set, the
    // second observer's own observation is left out, as the first test shows.
    void SetUp() override { m_local.setOwner(OwnerId, QStringLiteral("pw")); }

    // The defaults span every locality, date and species, so each test narrows a single field
    // through designated initializers and keeps the rest wide open.
    struct Criteria {
        int firstLok = 0, lastLok = 999999;
        QDate firstDate{2000, 1, 1}, lastDate{2030, 12, 31};
        QString firstArt = QStringLiteral("00000"), lastArt = QStringLiteral("ÅÅÅÅÅ");
        // Null sets no observer filter; a list keeps only the rows of trips whose observer is in
        // it.
        const TIntlist* observers = nullptr;
        bool skipUploaded = true, ownerOnly = true, observations = true, breeding = true;
    };
    // The observation numbers (and breeding record ids after "|") selected.
    QString selected(const Criteria& c) {
        // SelectUploadData fills both queries through these out-parameters, one query for
        // observations and one for breeding records.
        std::unique_ptr<vak::LocalQuery> obs, breeding;
        SelectUploadData(m_local.dm(), c.firstLok, c.lastLok, c.firstDate, c.lastDate, c.firstArt, c.lastArt,
                         c.observers, c.skipUploaded, c.ownerOnly, c.observations, c.breeding, {}, obs, breeding);
        QStringList ids;
        // A query is read only when it is active; otherwise its part of the result stays empty.
        if (obs->isActive())
            for (obs->first(); !obs->eof(); obs->next())
                ids << obs->fieldByName(QStringLiteral("OBSNR"))->asString();
        QStringList records;
        if (breeding->isActive())
            for (breeding->first(); !breeding->eof(); breeding->next())
                records << breeding->fieldByName(QStringLiteral("yid"))->asString();
        // Joins both lists around a bar, e.g. observations 5 and 6 with breeding record 3 give
        // "5,6|3", and no breeding records give "5,6|".
        return ids.join(QLatin1Char(',')) + QLatin1Char('|') + records.join(QLatin1Char(','));
    }

    LocalInstallation m_local;
};

TEST_F(UploadSelectionTest, Criteria) {
    const qint64 t1 = m_local.addTrip({});
    const qint64 o1 = m_local.addObservation(t1, {});
    const qint64 o2 = m_local.addObservation(t1, {.artNr = Species2});
    const qint64 b1 = m_local.addBreedingRecord(t1, Species2, 1, 3);
    LocalInstallation::Trip theirs;
    theirs.obserId = OtherObserver;
    theirs.lokNr = Locality2;
    theirs.dato = QDate(2023, 8, 1);
    const qint64 t2 = m_local.addTrip(theirs);
    const qint64 o3 = m_local.addObservation(t2, {.userId = OtherObserver});
    const qint64 o4 = m_local.addObservation(t2, {.artNr = Species2});
    LocalInstallation::Trip waiting;
    waiting.dato = QDate(2024, 1, 1);
    const qint64 t3 = m_local.addTrip(waiting);
    // This trip's observation is missing from every selection below, including those with
    // ownerOnly off or skipUploaded off.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE turdata_Data SET IFACE = 998 WHERE TURID = :T"),
                                    {{QStringLiteral("T"), t3}});
    m_local.addObservation(t3, {});
    auto ids = [](std::initializer_list<qint64> list) {
        QStringList s;
        for (qint64 v : list)
            s << QString::number(v);
        return s.join(QLatin1Char(','));
    };

    // The defaults take the owner's rows, so o3, entered by the other observer, is left out even
    // though o4 on the same trip is taken.
    EXPECT_EQ(selected({}), ids({o1, o2, o4}) + QLatin1Char('|') + QString::number(b1));
    EXPECT_EQ(selected({.ownerOnly = false}), ids({o1, o2, o3, o4}) + QLatin1Char('|') + QString::number(b1));

    TIntlist others;
    others.Add(OtherObserver);
    // b1 is missing because its trip t1 belongs to the owner, not to the listed observer.
    EXPECT_EQ(selected({.observers = &others, .ownerOnly = false}), ids({o3, o4}) + QLatin1Char('|'));
    EXPECT_EQ(selected({.firstLok = Locality2}), ids({o4}) + QLatin1Char('|'));
    EXPECT_EQ(selected({.lastDate = QDate(2023, 12, 31)}), ids({o4}) + QLatin1Char('|'));
    EXPECT_EQ(selected({.firstArt = Species2}), ids({o2, o4}) + QLatin1Char('|') + QString::number(b1));
    // With "02000" as the upper bound only o1's species fits, and breeding=false empties the part
    // after the bar.
    EXPECT_EQ(selected({.lastArt = QStringLiteral("02000"), .breeding = false}), ids({o1}) + QLatin1Char('|'));

    // Uploaded rows come again only when marked for upload.
    m_local.dm().LocalDatabase.exec(
        QStringLiteral("UPDATE fugledata_Data SET FUGLWEB_ID = 1234, MARKERING = '' WHERE OBSNR = :O"),
        {{QStringLiteral("O"), o1}});
    m_local.dm().LocalDatabase.exec(
        QStringLiteral("UPDATE fugledata_Data SET FUGLWEB_ID = 1235, MARKERING = 'UPL' WHERE OBSNR = :O"),
        {{QStringLiteral("O"), o2}});
    // Gives every breeding record a web id, so b1 counts as uploaded from here on.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE yngledata_Data SET yngleweb_id = 77"));
    // o1 has a web id and no mark, so it drops out; o2 comes back because of its 'UPL' mark; b1
    // drops out too.
    EXPECT_EQ(selected({}), ids({o2, o4}) + QLatin1Char('|'));
    EXPECT_EQ(selected({.skipUploaded = false}), ids({o1, o2, o4}) + QLatin1Char('|') + QString::number(b1));
}

TEST_F(UploadSelectionTest, ObserversOfTheTrips) {
    m_local.addTrip({});
    LocalInstallation::Trip other;
    other.obserId = OtherObserver;
    m_local.addObservation(m_local.addTrip(other), {});
    // Lists name/id pairs for the observers of the trips, including the owner's trip that has no
    // observations; the list is sorted because its order is not part of the check.
    auto observers = ListUploadObservers(m_local.dm());
    std::sort(observers.begin(), observers.end());
    EXPECT_EQ(observers, (QList<QPair<QString, int>>{{QStringLiteral("ANDEN Anders Anden"), OtherObserver},
                                                     {QStringLiteral("EJER Eva Ejer"), OwnerId}}));
}

} // namespace
