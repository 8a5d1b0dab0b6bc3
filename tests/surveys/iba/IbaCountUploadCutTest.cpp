// An IBA count whose upload stopped between the server's commit and the local one: the count window
// opens it (its snapshot already carries the new server id), a save there keeps the new snapshot,
// and the next upload of the count sends what was saved, under the final names here and on the FTP
// server.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTableFile.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GradientButton.h"
#include "surveys/iba/IbaWorkTable.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <csignal>
#include <cstdlib>

namespace {

using namespace exchangetest;

class IbaCountUploadCutTest : public IbaExchangeFixture {
protected:
    QByteArray bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TIntlist only(int id) {
        TIntlist ids;
        ids.Add(id);
        return ids;
    }
};

TEST_F(IbaCountUploadCutTest, ACountCutBetweenTheCommitsOpensSavesAndUploadsWhatWasSaved) {
    const int id = addCount(addSite(QStringLiteral("Vejlerne"), true), QDate(2024, 9, 14), 0, {{Species1, 120}});
    // A snapshot the window can read: an empty work table.
    TIbaWorkTable empty(nullptr);
    vak::MemTableFile::save(localSnapshot(IbaCountSnapshot::FileName(id, 0)), empty.SnapshotImage());

    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            UploadTransaction::setCommitHook([](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
                if (step == UploadTransaction::Step::LocalCommit)
                    std::raise(SIGKILL);
            });
            UploadIbaCounts(dm(), only(id), {});
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The server kept the count and the snapshot has its id; the local row does not know it yet.
    const qint64 first = m_server.value(QStringLiteral("SELECT MAX(id) FROM IBATAELLING")).toLongLong();
    ASSERT_GT(first, 0);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")), 0);
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(first)});

    dm().tblIBATaelling->open();
    ASSERT_TRUE(dm().tblIBATaelling->locate(QStringLiteral("id"), id));
    auto window = std::make_unique<TfrmIBA_Rast>(dm());
    window->OpenIbaCount(id);
    window->show();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")), first);
    window->eTidFra->setFocus();
    entrytest::key(window->eTidFra, Qt::Key_A, Qt::ControlModifier);
    entrytest::typeText(window->eTidFra, QStringLiteral("07:45"));
    window->btnSave->click();
    entrytest::freeClosedWindows();
    window.reset();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    const QByteArray saved = bytes(localSnapshot(QStringLiteral("%1.bin").arg(first)));
    ASSERT_FALSE(saved.isEmpty());

    // Ticked again, the count replaces its server copy with what was saved.
    ASSERT_TRUE(UploadIbaCounts(dm(), only(id), {}));
    const qint64 now = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
    EXPECT_GT(now, first);
    EXPECT_EQ(serverRows(QStringLiteral("SELECT id, tidfra FROM IBATAELLING")),
              QStringList{QStringLiteral("%1|07:45").arg(now)});
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(now)});
    EXPECT_EQ(bytes(localSnapshot(QStringLiteral("%1.bin").arg(now))), saved);
    EXPECT_EQ(bytes(serverSnapshot(now)), saved);
}

} // namespace
