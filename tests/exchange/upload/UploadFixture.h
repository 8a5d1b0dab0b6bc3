#pragma once
// A local installation with an owner and a central test database that knows the owner and allows the
// program's version: the common ground of the upload tests.
#include "core/UploadSelection.h"
#include "exchange/upload/TripUploadEngine.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace exchangetest {

class UploadFixture : public ::testing::Test {
protected:
    void SetUp() override;

    struct Selection {
        std::unique_ptr<vak::LocalQuery> observations, breeding;
        QStringList lines;
    };
    Selection select(bool skipUploaded = true, bool ownerRowsOnly = true);

    // Runs the observation engine, then the breeding-record engine, on a selection.
    void upload(Selection& selection);
    UploadProgress progress();

    // Counts of the server's trips, observations and breeding records, as "trips/observations/records".
    QString serverCounts();
    // The caretaker links that make the owner caretaker of IbaLocality (rows of the shared group tables
    // are removed again by TearDown).
    void makeOwnerCaretaker();
    void TearDown() override;

    // Makes an upload commit fail after `commitsFirst` commits went through: on the server side the
    // upload's connection is killed before the server's commit; on the local side another connection
    // holds a read lock on the local database from then on, so the local commit cannot finish.
    // endCommitFailure() lifts it.
    enum class CommitFailure { Server, Local };
    void failCommit(CommitFailure side, int commitsFirst = 0);
    void endCommitFailure();

    vaktest::ScriptedPrompts m_prompts;
    CentralTestDatabase m_server;
    LocalInstallation m_local;
    QStringList m_log;
    QString m_status;

private:
    QList<qint64> m_sharedGroups;
    std::unique_ptr<vak::Database> m_reader;
};

} // namespace exchangetest
