// The IBA exchange against the private MariaDB and FTP servers: counts with their birds and snapshot
// files up (new, changed, marked for deletion), the caretaker refusal, the lists and downloads of
// counts and assessments, and failures of the FTP server, the server commit and a missing snapshot
// that leave both sides as they were.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "platform/db/MemTable.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace exchangetest;

namespace {

// Ids are narrowed to int. This works for server ids, which stay below 901001000.
TIntlist idsOf(std::initializer_list<qint64> ids) {
    TIntlist list;
    for (qint64 id : ids)
        list.Add(int(id));
    return list;
}

// A loopback TCP port: a free one (port 0), or whether something listens on it.
int loopbackPort(int port, bool* listening = nullptr) {
    // With a listening pointer, connect tests whether something listens on the port. With none,
    // binding port 0 lets the kernel choose a free port, which getsockname then reads back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (listening) {
        *listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The chosen port is released by close below. The FTP server binds it afterwards.
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    // On a failed bind, or in the listening mode, the given port is returned unchanged.
    return port;
}

// An FTP server of this test alone, which it may stop while an exchange runs.
class PrivateFtpServer {
public:
    PrivateFtpServer() {
        QDir().mkpath(m_root.path() + QStringLiteral("/web/iba_bin"));
        m_port = loopbackPort(0);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                         QStringLiteral("-d"), m_root.path(), QStringLiteral("-u"), QStringLiteral("iba"),
                         QStringLiteral("-P"), QStringLiteral("ibapw"), QStringLiteral("-w")});
        // Polls up to 100 times, 100 ms apart, which is about ten seconds, until a connect
        // succeeds. ready() reports whether it ever did.
        for (int attempt = 0; attempt < 100 && !m_ready; ++attempt) {
            loopbackPort(m_port, &m_ready);
            if (!m_ready)
                QThread::msleep(100);
        }
    }
    // The server is killed even if the test never stopped it.
    ~PrivateFtpServer() { stop(); }

    bool ready() const { return m_ready; }
    // The process is killed outright, not asked to shut down, so an exchange that is running loses
    // the connection mid-transfer. Calling stop a second time does nothing.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Overwrites the FTP keys that SetUp wrote, so the installation uses this server instead.
    void use(const QString& iniFile) const {
        vak::IniFile ini(iniFile);
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), QString::number(m_port));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), QStringLiteral("iba"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("ibapw"));
    }
    // Follows the same web/iba_bin/<id>.bin layout as serverSnapshot, but below this server's own
    // root.
    QString file(qint64 id) const {
        return m_root.path() + QStringLiteral("/web/iba_bin/") + QString::number(id) + QStringLiteral(".bin");
    }

private:
    vaktest::ScratchDir m_root;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

class IbaExchangeTest : public IbaExchangeFixture {
protected:
    QStringList localCounts() {
        return m_local.rows(QStringLiteral("SELECT id, dato, ibalok, webtid, noter FROM IBATAELLING ORDER BY id"));
    }
    QStringList serverCounts() {
        return serverRows(QStringLiteral("SELECT id, ibalok, noter FROM IBATAELLING ORDER BY id"));
    }
    // Each exchange is expected to close both MySQL connections again, including after a failure.
    bool connected() { return dm().mySQLDatabase1.isConnected() || dm().mySQLDatabase2.isConnected(); }
};

TEST_F(IbaExchangeTest, UploadSendsCountsWithTheirBirdsAndSnapshots) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    // The first bird's note contains quotes, which reach the server unchanged. The second bird is
    // marked hemmelig and shows as 1 on the server.
    const int first = addCount(site, QDate(2024, 9, 14), 0,
                               {{Species1, 120, QStringLiteral("flok \"nord\"")}, {Species2, 3, {}, true}});
    // A NULL tidtil shows on the server as 00:00. Notes of only spaces arrive as NULL.
    const int second =
        addCount(site, QDate(2024, 10, 2), 0, {{Species1, 40}},
                 {{QStringLiteral("tidtil"), QVariant()}, {QStringLiteral("noter"), QStringLiteral("  ")}});
    // Server ids follow upload order from the AUTO_INCREMENT start set in SetUp.
    const qint64 id1 = firstServerId(), id2 = firstServerId() + 1;

    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({first, second}), recorder()));

    EXPECT_EQ(serverRows(QStringLiteral("SELECT id, dato, tidfra, tidtil, ibalok, obserid, metode, vindretning, "
                                        "vindstyrke, skydaekke, temperatur, nedboertype, nedboer, sigtbarhed, noter, "
                                        "createtime, edittime FROM IBATAELLING ORDER BY id")),
              (QStringList{QStringLiteral("%1|2024-09-14|07:00|09:15|%2|5001|2|SV|4|6|12|R|1|10000|Tælling|"
                                          "2024-09-14 10:00|null")
                               .arg(id1)
                               .arg(site),
                           QStringLiteral("%1|2024-10-02|07:00|00:00|%2|5001|2|SV|4|6|12|R|1|10000|null|"
                                          "2024-10-02 10:00|null")
                               .arg(id2)
                               .arg(site)}));
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ibaturid, artnr, antal, adf, sex, alder, dragt, hemmelig, noter, "
                                        "kvalitet FROM IBAOBS ORDER BY id")),
              (QStringList{QStringLiteral("%1|01020|120|11|-|21|0|0|flok \"nord\"|0").arg(id1),
                           QStringLiteral("%1|05110|3|11|-|21|0|1|null|0").arg(id1),
                           QStringLiteral("%1|01020|40|11|-|21|0|0|null|0").arg(id2)}));
    // Each local count's webtid now holds the server id it got.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id, webtid FROM IBATAELLING ORDER BY id")),
              (QStringList{QStringLiteral("%1|%2").arg(first).arg(id1), QStringLiteral("%1|%2").arg(second).arg(id2)}));
    // The snapshots carry the server ids, here and on the server.
    for (const auto& [local, server] : {std::pair{first, id1}, std::pair{second, id2}}) {
        // The local snapshot is renamed from "_<local id>.bin" to "<server id>.bin", and the same
        // content is on the server.
        EXPECT_FALSE(QFile::exists(localSnapshot(QStringLiteral("_%1.bin").arg(local))));
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(server))),
                  QStringLiteral("snapshot %1").arg(local));
        EXPECT_EQ(readFile(serverSnapshot(server)), QStringLiteral("snapshot %1").arg(local));
    }
    // Kind 2 carries the number of counts (2) and kind 3 the birds in total (3). Then each count's
    // birds come as kind 1 with the species, followed by the count as kind 0 with its date as
    // dd-MM-yyyy.
    EXPECT_EQ(m_reports,
              (QStringList{"4|0|Forbereder upload...", "2|2|", "3|3|", "1|0|01020", "1|0|05110", "0|0|14-09-2024",
                           "1|0|01020", "0|0|02-10-2024", "5|0|Tællingerne er nu uploadet"}));
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    EXPECT_FALSE(connected());
}

// Sending a count again makes the server replace its rows under a new id instead of updating them.
TEST_F(IbaExchangeTest, AChangedCountReplacesItsServerRowsAndADeletedOneGoesOnBothSides) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int count = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 5}});
    // The second upload inserts a new server row, so the count ends up with id2 and id1
    // disappears.
    const qint64 id1 = firstServerId(), id2 = firstServerId() + 1;
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({count}), recorder()));

    db().exec(QStringLiteral("UPDATE IBATAELLING SET noter = 'Rettet'"));
    db().exec(QStringLiteral("UPDATE IBAOBS SET antal = 7"));
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({count}), recorder()));
    EXPECT_EQ(serverCounts(), QStringList{QStringLiteral("%1|%2|Rettet").arg(id2).arg(site)});
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ibaturid, antal FROM IBAOBS")),
              QStringList{QStringLiteral("%1|7").arg(id2)});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong(), id2);
    // The local snapshot follows the new id: id1.bin is renamed to id2.bin.
    EXPECT_FALSE(QFile::exists(localSnapshot(QStringLiteral("%1.bin").arg(id1))));
    EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(id2))), QStringLiteral("snapshot %1").arg(count));
    EXPECT_EQ(readFile(serverSnapshot(id2)), QStringLiteral("snapshot %1").arg(count));

    // Marked for deletion: gone from the server and from here, birds included.
    const int kept = addCount(site, QDate(2024, 9, 20), 0, {{Species2, 1}});
    // A negative webtid marks a count for deletion. The negated value is the server id to delete.
    db().exec(QStringLiteral("UPDATE IBATAELLING SET webtid = :W WHERE id = :ID"),
              {{QStringLiteral("W"), -id2}, {QStringLiteral("ID"), count}});
    // Clearing first makes last() refer to this upload.
    m_reports.clear();
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({count}), recorder()));
    EXPECT_TRUE(serverCounts().isEmpty());
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBAOBS")).isEmpty());
    // The count that was not in the upload list stays, together with its bird.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id FROM IBATAELLING")), QStringList{QString::number(kept)});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ibaturid FROM IBAOBS")), QStringList{QString::number(kept)});
    EXPECT_EQ(m_reports.last(), QStringLiteral("5|0|Tællingerne er nu uploadet"));
}

// A count or assessment at a site without the owner as caretaker blocks the whole call, including
// the items at cared sites.
TEST_F(IbaExchangeTest, ASiteTheOwnerDoesNotCareForStopsTheWholeUpload) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Tipperne"), false);
    const int a = addCount(cared, QDate(2024, 9, 14), 0, {{Species1, 5}});
    const int b = addCount(other, QDate(2024, 9, 15));
    const int y1 = addAssessment(cared, Species1, 2024);
    const int y2 = addAssessment(other, Species2, 2024);
    // Holding Ctrl offers no way past the check.
    m_prompts.ctrl = true;

    // Both calls return true after the refusal; the error shows only as a dialog.
    EXPECT_TRUE(UploadIbaCounts(dm(), idsOf({a, b}), recorder()));
    EXPECT_TRUE(UploadIbaBreedingPairs(dm(), idsOf({y1, y2}), recorder()));

    // One error dialog per call, not one per refused item.
    ASSERT_EQ(m_prompts.asked.size(), 2);
    EXPECT_EQ(m_prompts.asked[0].text, QStringLiteral("Det er ikke muligt at uploade tællinger fra IBA-lokaliteten "
                                                      "Tipperne, da du ikke er caretaker for denne lokalitet!"));
    EXPECT_EQ(m_prompts.asked[1].text, QStringLiteral("Det er ikke muligt at uploade bestandsvurderinger for "
                                                      "IBA-lokaliteten, da du ikke er caretaker for denne lokalitet!"));
    for (const auto& asked : m_prompts.asked)
        EXPECT_EQ(asked.type, vak::DialogType::Error);
    EXPECT_TRUE(serverCounts().isEmpty());
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBAYNGL")).isEmpty());
    // No local row was given a server id.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBATAELLING WHERE webtid <> 0")), 0);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBAYNGLEPAR WHERE web_id <> 0")), 0);
    // No report of kind 5 means neither call reached its final "uploaded" report.
    EXPECT_FALSE(m_reports.join(QLatin1Char(',')).contains(QStringLiteral("5|")));
    // The cared count's snapshot keeps its local name, showing it was not sent either.
    EXPECT_TRUE(QFile::exists(localSnapshot(QStringLiteral("_%1.bin").arg(a))));
}

TEST_F(IbaExchangeTest, ListAndDownloadFetchTheCaredForCountsWithBirdsAndSnapshots) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Tipperne"), false);
    // Server counts made by another observer show that the list chooses counts by the owner's care
    // of the site, not by who observed them.
    auto serverCount = [&](int site, const QDate& date, const QString& noter) {
        return addServerRow(QStringLiteral("IBATAELLING"),
                            {{QStringLiteral("dato"), date},
                             {QStringLiteral("tidfra"), QStringLiteral("06:30")},
                             {QStringLiteral("ibalok"), site},
                             {QStringLiteral("obserid"), OtherObserver},
                             {QStringLiteral("metode"), 1},
                             {QStringLiteral("noter"), noter},
                             {QStringLiteral("createtime"), QDateTime(date, QTime(8, 0))}});
    };
    const qint64 wanted = serverCount(cared, QDate(2024, 9, 14), QStringLiteral("Fra serveren"));
    // This count lies before the listed date range.
    serverCount(cared, QDate(2023, 12, 31), QStringLiteral("For tidligt"));
    // This count is at a site the owner does not care for.
    serverCount(other, QDate(2024, 9, 20), QStringLiteral("Ikke min"));
    addServerRow(QStringLiteral("IBAOBS"), {{QStringLiteral("ibaturid"), wanted},
                                            {QStringLiteral("artnr"), Species1},
                                            {QStringLiteral("antal"), 300},
                                            {QStringLiteral("adf"), 12},
                                            {QStringLiteral("sex"), QStringLiteral("-")},
                                            {QStringLiteral("hemmelig"), 1},
                                            {QStringLiteral("kvalitet"), 2}});
    {
        QFile file(serverSnapshot(wanted));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("server snapshot");
    }
    // Here already: an uploaded copy of the same site and date, and a count never uploaded.
    const int uploaded = addCount(cared, QDate(2024, 9, 14), int(firstServerId() + 500), {{Species2, 1}});
    // This count was never uploaded (webtid 0) and has the same site and date as the fetched one,
    // which is what makes the download ask.
    const int local = addCount(cared, QDate(2024, 9, 14), 0, {{Species2, 2}});

    vak::MemTable list;
    ASSERT_TRUE(ListIbaCounts(dm(), &list, QDate(2024, 1, 1), QDate(2024, 12, 31)));
    EXPECT_FALSE(connected());
    // Only the cared-for 2024 count is listed.
    ASSERT_EQ(list.recordCount(), 1);
    list.first();
    EXPECT_EQ(list.fieldByName(QStringLiteral("id"))->asLargeInt(), wanted);
    EXPECT_EQ(list.fieldByName(QStringLiteral("navn"))->asString(), QStringLiteral("Vejlerne"));
    EXPECT_EQ(list.fieldByName(QStringLiteral("dato"))->asDate(), QDate(2024, 9, 14));

    // No keeps the count never uploaded beside the fetched one.
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    // The list passed in supplies the rows to fetch for the given ids.
    ASSERT_TRUE(DownloadIbaCounts(dm(), idsOf({wanted}), list, recorder()));
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral(
                                     "Der findes en tælling fra IBA-lokaliteten Vejlerne den 14-09-2024, som ikke "
                                     "er uploadet.\rSkal den erstattes af den hentede tælling? (Nej beholder begge)")});
    // Kind 2 carries the number of counts to fetch.
    EXPECT_EQ(m_reports, (QStringList{"2|1|Henter tællinger...", "0|0|", "5|0|Tællingerne er nu hentet"}));
    const QStringList counts = localCounts();
    ASSERT_EQ(counts.size(), 2);
    // The count that was never uploaded is kept unchanged after No.
    EXPECT_EQ(counts[0], QStringLiteral("%1|2024-09-14|%2|0|Tælling").arg(local).arg(cared));
    // The fetched count gets a new local id, above the existing ones, instead of reusing the id of
    // the uploaded copy it replaced.
    const int fetched = counts[1].section(QLatin1Char('|'), 0, 0).toInt();
    EXPECT_GT(fetched, local);
    EXPECT_NE(fetched, uploaded);
    // Local date-times come back with seconds and milliseconds, unlike the minute format of server
    // rows. webtid keeps the server id.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT dato, tidfra, tidtil, ibalok, obserid, metode, noter, createtime, "
                                          "dbkey, webtid FROM IBATAELLING WHERE id = :ID"),
                           {{QStringLiteral("ID"), fetched}}),
              QStringList{QStringLiteral("2024-09-14|06:30|null|%1|5002|1|Fra serveren|2024-09-14T08:00:00.000|null|%2")
                              .arg(cared)
                              .arg(wanted)});
    // The server's hemmelig 1 becomes the local value true.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT artnr, antal, adf, sex, hemmelig, kvalitet FROM IBAOBS WHERE "
                                          "ibaturid = :ID"),
                           {{QStringLiteral("ID"), fetched}}),
              QStringList{QStringLiteral("01020|300|12|-|true|2")});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS WHERE ibaturid = :ID"),
                            {{QStringLiteral("ID"), uploaded}}),
              0);
    // The snapshot arrives under the server id's name.
    EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(wanted))), QStringLiteral("server snapshot"));
    // A download stages nothing that stays behind: no subfolder may remain.
    EXPECT_TRUE(QDir(snapshotFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no staging folder left";
    EXPECT_FALSE(connected());

    // Again, with Yes: the fetched copy is replaced silently, the count never uploaded on the answer.
    m_prompts.asked.clear();
    // This time the earlier fetched copy is replaced without a prompt. The single question is
    // about the count that was never uploaded, and Yes replaces it.
    m_prompts.messageAnswers.enqueue(vak::mrYes);
    ASSERT_TRUE(DownloadIbaCounts(dm(), idsOf({wanted}), list, recorder()));
    EXPECT_EQ(m_prompts.asked.size(), 1);
    // Only one count remains, with one bird, and the never-uploaded count's snapshot is gone.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT webtid FROM IBATAELLING")), QStringList{QString::number(wanted)});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS")), 1);
    EXPECT_FALSE(QFile::exists(localSnapshot(QStringLiteral("_%1.bin").arg(local))));
}

TEST_F(IbaExchangeTest, AssessmentsGoUpAndComeDown) {
    const int cared = addSite(QStringLiteral("Vejlerne"), true);
    const int other = addSite(QStringLiteral("Tipperne"), false);
    // These notes contain quotes; the server keeps them, but a download turns them into "*".
    const int first = addAssessment(cared, Species1, 2024, 0, QStringLiteral("Ved \"sydenden\""));
    const int second = addAssessment(cared, Species2, 2024);
    const qint64 id1 = firstServerId(), id2 = firstServerId() + 1;

    ASSERT_TRUE(UploadIbaBreedingPairs(dm(), idsOf({first, second}), recorder()));
    // The expected row lists the table's columns in order, so a new server column changes it. The
    // 5001 is the owner's id.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT * FROM IBAYNGL ORDER BY id")),
              (QStringList{QStringLiteral("%1|2024-04-01|2024-06-30|2024|%2|5001|3|2|1|M|2024-07-01|01020|2|5|Ved "
                                          "\"sydenden\"|2024-07-01 09:00|null")
                               .arg(id1)
                               .arg(cared),
                           QStringLiteral("%1|2024-04-01|2024-06-30|2024|%2|5001|3|2|1|M|2024-07-01|05110|2|5|null|"
                                          "2024-07-01 09:00|null")
                               .arg(id2)
                               .arg(cared)}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT web_id FROM IBAYNGLEPAR ORDER BY id")),
              (QStringList{QString::number(id1), QString::number(id2)}));
    // For assessments, kind 3 carries the number of assessments (2), and each one is reported as
    // kind 0 with its species.
    EXPECT_EQ(m_reports, (QStringList{"4|0|Forbereder upload...", "2|2|", "3|2|", "0|0|01020", "0|0|05110",
                                      "5|0|Bestandsvurderingerne er nu uploadet"}));

    // Marked for deletion: gone on both sides.
    db().exec(QStringLiteral("UPDATE IBAYNGLEPAR SET web_id = :W WHERE id = :ID"),
              {{QStringLiteral("W"), -id2}, {QStringLiteral("ID"), second}});
    // The upload deletes server row id2 and the local assessment, and leaves id1 alone.
    ASSERT_TRUE(UploadIbaBreedingPairs(dm(), idsOf({second}), recorder()));
    EXPECT_EQ(serverRows(QStringLiteral("SELECT id FROM IBAYNGL")), QStringList{QString::number(id1)});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id FROM IBAYNGLEPAR")), QStringList{QString::number(first)});

    // The list: the year's assessments at the owner's sites.
    const qint64 fromOther =
        addServerRow(QStringLiteral("IBAYNGL"), {{QStringLiteral("datofra"), QDate(2024, 5, 1)},
                                                 {QStringLiteral("datotil"), QDate(2024, 5, 31)},
                                                 {QStringLiteral("ypyear"), 2024},
                                                 {QStringLiteral("ibaid"), cared},
                                                 {QStringLiteral("obserid"), OtherObserver},
                                                 {QStringLiteral("metodeid"), 1},
                                                 {QStringLiteral("visits"), -1},
                                                 {QStringLiteral("hemmelig"), 0},
                                                 {QStringLiteral("artnr"), Species2},
                                                 {QStringLiteral("ypmin"), 1},
                                                 {QStringLiteral("ypmax"), 1},
                                                 {QStringLiteral("noter"), QStringLiteral("Par \"A\" og \"B\"")}});
    // This row is excluded from the list because it belongs to 2023.
    addServerRow(QStringLiteral("IBAYNGL"), {{QStringLiteral("ypyear"), 2023},
                                             {QStringLiteral("ibaid"), cared},
                                             {QStringLiteral("artnr"), Species1},
                                             {QStringLiteral("obserid"), OwnerId}});
    // This row is excluded from the list because the owner does not care for the site.
    addServerRow(QStringLiteral("IBAYNGL"), {{QStringLiteral("ypyear"), 2024},
                                             {QStringLiteral("ibaid"), other},
                                             {QStringLiteral("artnr"), Species1},
                                             {QStringLiteral("obserid"), OwnerId}});
    vak::MemTable list;
    // The list shows all 2024 assessments at cared sites, whoever entered them, with the site name
    // and species name resolved.
    ASSERT_TRUE(ListIbaBreedingPairs(dm(), 2024, &list));
    QStringList listed;
    for (list.first(); !list.eof(); list.next())
        listed << list.fieldByName(QStringLiteral("id"))->asString() + QLatin1Char('|') +
                      list.fieldByName(QStringLiteral("IbaLok"))->asString() + QLatin1Char('|') +
                      list.fieldByName(QStringLiteral("artnavn"))->asString();
    // Sorting makes the check independent of the list's row order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("%1|Vejlerne|Gråstrubet Lappedykker").arg(id1),
                                   QStringLiteral("%1|Vejlerne|Engsnarre").arg(fromOther)}));

    // Down: the local copy of the uploaded one is replaced; quotes in notes arrive as "*".
    m_reports.clear();
    ASSERT_TRUE(DownloadIbaBreedingPairs(dm(), idsOf({id1, fromOther}), recorder()));
    // obserkode becomes EJER for the owner's assessment and ANDEN for the other observer's. The
    // server's obserid arrives as userid.
    EXPECT_EQ(
        m_local.rows(QStringLiteral("SELECT datofra, datotil, ypyear, ibaid, userid, obserkode, metodeid, visits, "
                                    "hemmelig, artnr, ypmin, ypmax, noter, web_id FROM IBAYNGLEPAR ORDER BY web_id")),
        (QStringList{QStringLiteral("2024-04-01|2024-06-30|2024|%1|5001|EJER|3|2|true|01020|2|5|Ved *sydenden*|%2")
                         .arg(cared)
                         .arg(id1),
                     QStringLiteral("2024-05-01|2024-05-31|2024|%1|5002|ANDEN|1|-1|false|05110|1|1|Par *A* og "
                                    "*B*|%2")
                         .arg(cared)
                         .arg(fromOther)}));
    // The final message here starts with a lowercase letter, unlike the count messages.
    EXPECT_EQ(m_reports, (QStringList{"2|2|Henter bestandsvurderinger...", "0|0|", "0|0|",
                                      "5|0|bestandsvurderingerne er nu hentet"}));
    // The local copy of id1 had web_id id1, so it was replaced without a question.
    EXPECT_TRUE(m_prompts.asked.isEmpty());

    // A local assessment never uploaded with the same key is kept on No, and the server's is not taken.
    db().exec(QStringLiteral("DELETE FROM IBAYNGLEPAR WHERE web_id = :W"), {{QStringLiteral("W"), id1}});
    // Same site, species and year as id1, but never uploaded, so the download asks before
    // replacing it.
    const int unsent = addAssessment(cared, Species1, 2024, 0, QStringLiteral("Egen"));
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    ASSERT_TRUE(DownloadIbaBreedingPairs(dm(), idsOf({id1}), recorder()));
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral(
                                     "Bestandsvurderingen af Gråstrubet Lappedykker på IBA-lokaliteten Vejlerne i "
                                     "2024 findes også lokalt og er ikke uploadet.\rSkal den lokale erstattes af den "
                                     "hentede?")});
    // No keeps the local one and skips the server's; nothing with web_id id1 arrives.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id, noter, web_id FROM IBAYNGLEPAR WHERE artnr = :A"),
                           {{QStringLiteral("A"), Species1}}),
              QStringList{QStringLiteral("%1|Egen|0").arg(unsent)});
}

// Uses its own FTP server, because stopping the shared one would disturb other tests.
TEST_F(IbaExchangeTest, TheFtpServerStoppedDuringAnUploadLeavesBothSidesAsTheyWere) {
    PrivateFtpServer ftp;
    ASSERT_TRUE(ftp.ready());
    // This must come before the first upload, which reads the FTP settings from the ini file.
    ftp.use(m_local.iniFile());
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int sent = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 5}});
    const qint64 id1 = firstServerId();
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({sent}), recorder()));
    // The first upload reached the private server, so the later failure is caused by the stop and
    // not by the setup.
    ASSERT_EQ(readFile(ftp.file(id1)), QStringLiteral("snapshot %1").arg(sent));

    // Changed and sent again with a new count; the FTP server stops while the first one's birds go.
    db().exec(QStringLiteral("UPDATE IBATAELLING SET noter = 'Rettet'"));
    const int fresh = addCount(site, QDate(2024, 9, 20), 0, {{Species2, 2}});
    TIbaProgressEvent record = recorder();
    // The stop happens at the first report of kind ipkObservationDone, after which the upload is
    // expected to throw.
    EXPECT_ANY_THROW(UploadIbaCounts(dm(), idsOf({sent, fresh}), [&](const QString& text, int kind, int number) {
        record(text, kind, number);
        if (kind == ipkObservationDone)
            ftp.stop();
    }));

    // The old server copy stays, and nothing here claims more than the server has.
    EXPECT_EQ(serverCounts(), QStringList{QStringLiteral("%1|%2|Tælling").arg(id1).arg(site)});
    // The first count's server birds remain under id1.
    EXPECT_EQ(serverRows(QStringLiteral("SELECT ibaturid, artnr FROM IBAOBS")),
              QStringList{QStringLiteral("%1|01020").arg(id1)});
    // Neither local count took a new server id.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id, webtid FROM IBATAELLING ORDER BY id")),
              (QStringList{QStringLiteral("%1|%2").arg(sent).arg(id1), QStringLiteral("%1|0").arg(fresh)}));
    // Both snapshots keep their names from before the attempt.
    EXPECT_TRUE(QFile::exists(localSnapshot(QStringLiteral("%1.bin").arg(id1))));
    EXPECT_TRUE(QFile::exists(localSnapshot(QStringLiteral("_%1.bin").arg(fresh))));
    // Exactly two files: no partly renamed or staged copy is left.
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(m_reports.last().startsWith(QStringLiteral("5|")));
    EXPECT_FALSE(connected());
}

TEST_F(IbaExchangeTest, AFailedServerCommitOrAMissingSnapshotSendsNothing) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int count = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 5}});

    // Makes the server-side commit fail during this upload.
    failCommit(CommitFailure::Server);
    EXPECT_ANY_THROW(UploadIbaCounts(dm(), idsOf({count}), recorder()));
    endCommitFailure();
    EXPECT_TRUE(serverCounts().isEmpty());
    // After the failed commit the server has no rows, the local count has no server id, and its
    // snapshot keeps the local name.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")), 0);
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("_%1.bin").arg(count)});

    // A count without its snapshot stops the upload before anything is sent, the others included.
    const int bare = addCount(site, QDate(2024, 9, 20));
    QFile::remove(localSnapshot(QStringLiteral("_%1.bin").arg(bare)));
    try {
        UploadIbaCounts(dm(), idsOf({count, bare}), recorder());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The message names the count's site and date and gives the missing path with native
        // separators.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Tællingen fra IBA-lokaliteten Vejlerne den 20-09-2024 kan ikke uploades, da dens "
                                 "arbejdsfil %1 mangler. Intet er uploadet.")
                      .arg(QDir::toNativeSeparators(localSnapshot(QStringLiteral("_%1.bin").arg(bare)))));
    }
    // The first count is not sent either, even though its snapshot exists.
    EXPECT_TRUE(serverCounts().isEmpty());
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBATAELLING WHERE webtid <> 0")), 0);
}

TEST_F(IbaExchangeTest, ACountMarkedForDeletionAfterALostLocalCommitGoesUnderItsNewId) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int count = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 5}});
    const qint64 id1 = firstServerId(), id2 = firstServerId() + 1;
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({count}), recorder()));

    // Sent again; the server replaces id1 by id2, but the local commit fails.
    db().exec(QStringLiteral("UPDATE IBATAELLING SET noter = 'Rettet'"));
    // Makes only the local commit fail, after the server has already replaced id1 with id2.
    failCommit(CommitFailure::Local);
    EXPECT_ANY_THROW(UploadIbaCounts(dm(), idsOf({count}), recorder()));
    endCommitFailure();
    // The server holds id2 while the local row still says id1, with its snapshot still named
    // id1.bin.
    EXPECT_EQ(serverCounts(), QStringList{QStringLiteral("%1|%2|Rettet").arg(id2).arg(site)});
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong(), id1);
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(id1)});

    // Marked for deletion meanwhile: the next upload deletes what the server holds now.
    db().exec(QStringLiteral("UPDATE IBATAELLING SET webtid = :W"), {{QStringLiteral("W"), -id1}});
    // Even though the row is marked with -id1, this upload removes id2, the count's server row at
    // this point.
    ASSERT_TRUE(UploadIbaCounts(dm(), idsOf({count}), recorder()));
    EXPECT_TRUE(serverCounts().isEmpty());
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT id FROM IBAOBS")).isEmpty());
    EXPECT_TRUE(localCounts().isEmpty());
    // The snapshot took the name of the count's last server id.
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(id2)});
}

// Checks the small local helpers on their own, without any server.
TEST_F(IbaExchangeTest, LocalRowHelpers) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    const int count = addCount(site, QDate(2024, 9, 14), 0, {{Species1, 5}, {Species2, 1}});
    const int other = addCount(site, QDate(2024, 9, 15), 0, {{Species1, 2}});
    // For both IBA tables, the first field is id.
    EXPECT_EQ(GetFirstFieldName(dm(), QStringLiteral("IBATAELLING")), QStringLiteral("id"));
    EXPECT_EQ(GetFirstFieldName(dm(), QStringLiteral("IBAYNGLEPAR")), QStringLiteral("id"));
    // The arguments are table, row id, new value and field name; only that row changes.
    UpdateLocalField(dm(), QStringLiteral("IBATAELLING"), count, QStringLiteral("Ny note"), QStringLiteral("noter"));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id, noter FROM IBATAELLING ORDER BY id")),
              (QStringList{QStringLiteral("%1|Ny note").arg(count), QStringLiteral("%1|Tælling").arg(other)}));
    // Deleting a local count also deletes its birds; the other count keeps its own.
    DeleteLocalIbaCount(dm(), count);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT id FROM IBATAELLING")), QStringList{QString::number(other)});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ibaturid FROM IBAOBS")), QStringList{QString::number(other)});
}

} // namespace
