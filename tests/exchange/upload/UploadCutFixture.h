#pragma once
// Every upload engine over a small set of rows, cut where its outcome is unknown, against MariaDB and
// FTP servers of this test program's own (so that the database server can be crashed and started
// again without disturbing other tests): the rows each engine sends, the cuts, and what must hold
// after the next uploads.
#include "exchange/upload/UploadRecord.h"
#include "exchange/upload/UploadTransaction.h"
#include "tests/exchange/AnswerDroppingRelay.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include <functional>
#include <memory>

inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "{\"" << texts.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace exchangetest {

// Server ids by server table.
using ServerIds = QHash<QString, QSet<qint64>>;

enum class Engine {
    Observations,
    BreedingRecords,
    Assessments,
    PointCountRoute,
    PointCountCount,
    IbaCounts,
    IbaAssessments
};
enum class Cut { LostCommitAnswer, LocalCommitFails, KillBetweenCommits, KillBeforeCommit, ServerCrashBeforeCommit };

// A local query of web ids with a value, and the server query of ids with the same value.
struct Link {
    const char* local;
    const char* server;
};

struct EngineCase {
    Engine engine;
    const char* name;
    int commitsBefore;         // transactions that commit before the one cut
    const char* cutServerRows; // rows of the cut transaction's table on the server
    QList<Link> links;
    const char* keyEdit;        // a local change of a natural key; null: none needed
    const char* valueEdit;      // a local change of a plain value the links compare
    const char* rowDelete;      // a local deletion of one row the cut transaction sent
    bool deletedOnServer;       // whether the server row of that row goes
    const char* serverEdit;     // a coordinator's change of one row the cut transaction sent, on the server
    const char* serverEditKept; // the server rows that show the change: one
    // A change made before the settle, of a kind that has no mark for a row changed after its upload:
    // the retry does not send it, it stays local (the last link's value of that row).
    bool valueEditStaysLocal = false;
};

const QList<EngineCase>& EngineCases();
const EngineCase& EngineCaseOf(Engine engine);
std::string EngineCaseName(int index);
const char* CutName(Cut cut);
UploadKind KindOf(Engine engine);

class UploadCutFixture : public IbaExchangeFixture {
protected:
    void SetUp() override;

    virtual const EngineCase& engineCase() const = 0;

    void addRows();
    // The engine once over everything not uploaded (IBA: over every local row, or over the ids
    // given), as its window would start it.
    void runEngine();
    void runEngine(const QList<int>& ibaIds);
    // Runs the action at the step of the transaction that is cut, on that transaction's connection.
    void cutAt(UploadTransaction::Step at, std::function<void(vak::RemoteConnection&)> action);
    // The cut; afterwards the server rows of the cut transaction are there unless it died before. A
    // server crashed before the commit leaves in m_lostRows what that transaction had inserted.
    void runCut(Cut cut);
    // The observation database reached through a relay that can lose an answer (m_relay).
    void connectThroughRelay();

    // The server's localities in a county group and an assessment group: the downloads find rows
    // only there.
    void addDownloadGroups();
    // The owner's own data of the engine's kind downloaded as its window fetches it over what is there
    // locally: trips with or without "Overskriv"; every IBA count or assessment of the sites, with
    // ibaAnswer to a question whether to replace a local one never uploaded.
    void downloadOwnData(bool overwrite, int ibaAnswer = vak::mrYes);

    // The database server killed and started again; the fixture's own connection follows.
    void crashServer();
    void restartServer();

    // Each server row once with its value, named by exactly one local row; server rows of the ids
    // left out are another client's, or kept when their local rows were deleted. idsOnly: the links'
    // values are not compared, only which rows are named.
    void expectEachRowOnceAndNamed(const ServerIds& otherIds = {}, bool idsOnly = false);
    // The ids of the server tables the links read.
    ServerIds serverIds();
    // The ids of those server rows that no local row names.
    ServerIds unnamedServerIds();
    // The count's snapshot under its server id here and on the FTP server, and no other file there.
    void expectSnapshotsNamedByTheServerId();
    // Nothing left to settle.
    void expectNothingLeft();

    // A server row as the transaction that was lost held it: its table and its columns' values.
    struct ServerRow {
        QString table;
        qint64 id = 0;
        QVariantMap values;
    };

    std::unique_ptr<AnswerDroppingRelay> m_relay;
    int m_count = 0;
    QList<ServerRow> m_lostRows;
};

} // namespace exchangetest
