// Breeding-pair assessments counted on and downloaded from a central test database of its own.
#include "exchange/download/AssessmentDownload.h"
#include "core/VakError.h"
#include "tests/exchange/download/DownloadFixture.h"

using namespace exchangetest;

namespace {

class AssessmentDownloadTest : public DownloadFixture {
protected:
    // The owner's assessment of 2024 (a note with quotes) and one of 2019; another observer's open one,
    // secret one and secret one of a species the owner coordinates, all of 2024.
    void serverAssessments() {
        ServerAssessment mine;
        mine.noter = QStringLiteral("to \"sikre\" par");
        m_mine = serverAssessment(mine);
        ServerAssessment old;
        old.ypYear = 2019;
        m_old = serverAssessment(old);
        // Each serverAssessment call inserts a new row, so reusing theirs with a few fields
        // changed gives three rows. They are an open one at IbaLocality, a secret one with method
        // 4 at IbaLocality, and a secret one of Species2 at Locality2.
        ServerAssessment theirs;
        theirs.userId = OtherObserver, theirs.obserKode = QStringLiteral("ANDEN"), theirs.lokNr = IbaLocality;
        m_open = serverAssessment(theirs);
        theirs.hemmelig = 1, theirs.metodeId = 4;
        m_secret = serverAssessment(theirs);
        theirs.artNr = Species2, theirs.lokNr = Locality2;
        m_coordinated = serverAssessment(theirs);
    }

    // Limits the run to 2024 but keeps wide observer and species ranges, which leaves out m_old of
    // 2019.
    int countIn2024(const TDownloadCriteria& criteria) {
        return CountDownloadBreedingPairs(m_local.dm(), 0, 999999, criteria, QStringLiteral("00000"),
                                          QStringLiteral("ååååå"), QDate(2024, 1, 1), QDate(2024, 12, 31));
    }
    void downloadIn2024(const TDownloadCriteria& criteria) {
        DownloadBreedingPairs(m_local.dm(), 0, 999999, recorder(), criteria, QStringLiteral("00000"),
                              QStringLiteral("ååååå"), QDate(2024, 1, 1), QDate(2024, 12, 31));
    }
    // The server ids of the local assessments.
    QStringList localWebIds() {
        return m_local.rows(QStringLiteral("SELECT ypweb_id FROM ynglepar_Data ORDER BY ypweb_id"));
    }
    QString n(qint64 id) { return QString::number(id); }

    qint64 m_mine = 0, m_old = 0, m_open = 0, m_secret = 0, m_coordinated = 0;
};

TEST_F(AssessmentDownloadTest, OwnAssessmentsDownloadedAndReplacedAgain) {
    serverAssessments();
    TDownloadCriteria own;
    own.OwnAssessments = true;
    // Of the owner's two assessments only m_mine is of 2024, while the fixture's 2000 to 2030
    // range sees both.
    EXPECT_EQ(countIn2024(own), 1);
    EXPECT_EQ(countAssessments(own), 2); // all years

    downloadIn2024(own);
    // visits 2, bearbdato 2024-08-01 and both times 2024-08-02 12:30 come from the server row as
    // serverAssessment fills it. The note's double quotes are expected back as asterisks.
    EXPECT_EQ(
        m_local.rows(QStringLiteral("SELECT datofra, datotil, ypyear, loknr, userid, obserkode, metodeid, visits, "
                                    "hemmelig, bearbdato, "
                                    "artnr, ypmin, ypmax, noter, ypweb_id, createtime, edittime FROM ynglepar_Data")),
        QStringList({"2024-04-01|2024-06-30|2024|101001|5001|EJER|3|2|false|2024-08-01|01020|2|4|to *sikre* "
                     "par|" +
                     n(m_mine) + "|2024-08-02T12:30:00.000|2024-08-02T12:30:00.000"}));
    // Another observer's secret assessment of a species the owner does not coordinate stays on the server.
    EXPECT_EQ(m_progress, QStringList({"Henter bestandsvurderinger...|4", "01-04-2024;01020|0",
                                       "bestandsvurderingerne er nu hentet|0"}));
    // The download must turn merge mode off again when it finishes.
    EXPECT_FALSE(m_local.dm().MergeMode);

    // Changed locally, then downloaded again: replaced, not doubled.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypmin = 99"));
    // The single expected row, with ypmin back at 2, shows the server copy overwrote the local
    // edit.
    downloadIn2024(own);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ypmin, ypweb_id FROM ynglepar_Data")),
              QStringList({"2|" + n(m_mine)}));
}

TEST_F(AssessmentDownloadTest, SecretAssessmentsOnlyForTheirObserverCoordinatorOrAdministrator) {
    serverAssessments();
    makeOwnerCaretaker(); // of IbaLocality
    struct Case {
        const char* name;
        TDownloadCriteria criteria;
        bool administrator;
        QStringList webIds;
    };
    TDownloadCriteria caretaker;
    caretaker.CaretakerAssessments = true;
    TDownloadCriteria rarsy;
    rarsy.RarsyAssessments = true;
    TDownloadCriteria all;
    all.AllAssessments = true;
    // Cases run in order against one server and grantLevel is never undone, so the administrator
    // case must stay last. The caretaker gets m_open but not m_secret, although both are at
    // IbaLocality.
    const Case cases[] = {
        {"caretaker: the open one at the site", caretaker, false, {n(m_open)}},
        {"coordinator: the secret one of the species", rarsy, false, {n(m_coordinated)}},
        {"all without rights", all, false, {}},
        {"administrator", all, true, {n(m_mine), n(m_open), n(m_secret), n(m_coordinated)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty local ynglepar_Data.
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data"));
        m_local.dm().tblYnglepar->close();
        if (c.administrator)
            grantLevel(10, 1);
        downloadIn2024(c.criteria);
        EXPECT_EQ(localWebIds(), c.webIds);
    }
    // Another observer's assessment keeps its observer.
    EXPECT_EQ(m_local
                  .value(QStringLiteral("SELECT userid FROM ynglepar_Data WHERE ypweb_id = :W"),
                         {{QStringLiteral("W"), m_coordinated}})
                  .toInt(),
              OtherObserver);
}

TEST_F(AssessmentDownloadTest, CountUsesTheSameRanges) {
    serverAssessments();
    TDownloadCriteria rarsy;
    rarsy.RarsyAssessments = true;
    // Only m_coordinated is of the species the owner coordinates. With administrator rights all
    // four 2024 rows count, and m_old makes five over all years.
    EXPECT_EQ(countIn2024(rarsy), 1);
    grantLevel(10, 1);
    TDownloadCriteria all;
    all.AllAssessments = true;
    EXPECT_EQ(countIn2024(all), 4);
    EXPECT_EQ(countAssessments(all), 5);
}

TEST_F(AssessmentDownloadTest, FailingWriteNamesTheServerIdAndKeepsTheLocalCopies) {
    serverAssessments();
    TDownloadCriteria own;
    own.OwnAssessments = true;
    // The owner's assessment is downloaded and then edited locally, giving a row that must survive
    // the failed download unchanged.
    downloadIn2024(own);
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypmin = 99"));
    // A local assessment not downloaded before, with the local key of the last server row.
    LocalInstallation::Assessment local;
    local.userId = OtherObserver, local.obserKode = QStringLiteral("ANDEN"), local.lokNr = Locality2;
    local.artNr = Species2, local.metodeId = 4;
    m_local.addAssessment(local);
    // This snapshot is compared after the failure to show the partial download was rolled back.
    const QStringList before = m_local.rows(QStringLiteral("SELECT ypweb_id, ypmin FROM ynglepar_Data ORDER BY id"));

    grantLevel(10, 1);
    TDownloadCriteria all;
    all.AllAssessments = true;
    try {
        downloadIn2024(all);
        FAIL() << "no error";
    } catch (const EVakError& e) {
        // The message must end with two spaces, 'ID:' and m_coordinated's server id, the row whose
        // write fails.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("  ID:") + n(m_coordinated))) << e.message().toStdString();
    }
    // The rows written before the failure are gone again; the copy downloaded earlier is still there.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ypweb_id, ypmin FROM ynglepar_Data ORDER BY id")), before);
    EXPECT_FALSE(m_local.dm().MergeMode);
    // tblYnglepar must be back in Browse, not left in an edit or insert state.
    EXPECT_EQ(m_local.dm().tblYnglepar->state(), vak::DataSetState::Browse);
}

} // namespace
