// A download of IBA counts killed before each of its operations on its staging folder (the lock, the
// fetched snapshots written there, and their moves into place after the local commit). After the settle
// the next start runs, the local database holds all the fetched counts with their birds or none of them,
// each count held has its server snapshot, the count never uploaded that the download replaces (on the
// user's word) is there with its snapshot or gone with it, and nothing else is left in the snapshot
// folder.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "platform/db/MemTable.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"
#include "tests/support/KilledChild.h"

#include <QDir>
#include <QFile>

using namespace exchangetest;

namespace {

class IbaDownloadCutTest : public IbaExchangeFixture {};

TEST_F(IbaDownloadCutTest, AKilledDownloadIsSettledAtTheNextStart) {
    const int site = addSite(QStringLiteral("Vejlerne"), true);
    QList<qint64> ids;
    for (const QDate& date : {QDate(2024, 9, 14), QDate(2024, 10, 2)}) {
        const qint64 id = addServerRow(QStringLiteral("IBATAELLING"), {{QStringLiteral("dato"), date},
                                                                       {QStringLiteral("ibalok"), site},
                                                                       {QStringLiteral("obserid"), OtherObserver},
                                                                       {QStringLiteral("metode"), 1}});
        addServerRow(
            QStringLiteral("IBAOBS"),
            {{QStringLiteral("ibaturid"), id}, {QStringLiteral("artnr"), Species1}, {QStringLiteral("antal"), 7}});
        QFile file(serverSnapshot(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("server snapshot %1").arg(id).toUtf8());
        ids << id;
    }
    vak::MemTable list;
    ASSERT_TRUE(ListIbaCounts(dm(), &list, QDate(2024, 1, 1), QDate(2024, 12, 31)));
    TIntlist chosen;
    for (qint64 id : ids)
        chosen.Add(int(id));
    const auto download = [&] { DownloadIbaCounts(dm(), chosen, list, {}); };
    const QStringList all{QString::number(ids[0]), QString::number(ids[1])};
    const auto snapshotFolderEntries = [&] {
        return QDir(snapshotFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };

    const QString fetched = QStringLiteral("SELECT webtid FROM IBATAELLING WHERE webtid <> 0 ORDER BY webtid");

    bool keptNone = false, keptAll = false;
    int n = 1;
    for (;; ++n) {
        // Made here on the first count's day and never uploaded; the download replaces it.
        const int local = addCount(site, QDate(2024, 9, 14));
        const QString localFile = QStringLiteral("_%1.bin").arg(local);
        ASSERT_TRUE(QFile::exists(localSnapshot(localFile)));
        const int exitCode = vaktest::fileops::runKilledAt(n, ".hent-", download);
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);

        IbaCountSnapshot::SettleAllPending(dm());
        const QStringList counts = m_local.rows(fetched);
        keptNone |= counts.isEmpty();
        keptAll |= counts == all;
        EXPECT_TRUE(counts.isEmpty() || counts == all) << counts.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS")).toInt(), counts.size());
        const bool localKept =
            m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBATAELLING WHERE webtid = 0")).toInt() == 1;
        EXPECT_EQ(localKept, counts.isEmpty());
        QStringList snapshots;
        for (const QString& id : counts) {
            snapshots << id + QStringLiteral(".bin");
            EXPECT_EQ(readFile(localSnapshot(id + QStringLiteral(".bin"))), QStringLiteral("server snapshot ") + id);
        }
        if (localKept)
            snapshots << localFile;
        EXPECT_EQ(snapshotFolderEntries(), snapshots);

        db().exec(QStringLiteral("DELETE FROM IBAOBS"));
        db().exec(QStringLiteral("DELETE FROM IBATAELLING"));
        for (const QString& name : std::as_const(snapshots))
            QFile::remove(localSnapshot(name));
    }
    EXPECT_TRUE(keptNone) << "never killed before the local commit";
    EXPECT_TRUE(keptAll) << "never killed after the local commit";
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT webtid FROM IBATAELLING ORDER BY webtid")), all);
    EXPECT_EQ(snapshotFolderEntries(), (QStringList{all[0] + QStringLiteral(".bin"), all[1] + QStringLiteral(".bin")}));
}

} // namespace
