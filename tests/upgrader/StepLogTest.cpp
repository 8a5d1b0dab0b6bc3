// A step's log is written whole or not at all: after a run it holds every line and its closing text with
// nothing beside it, and a run killed while it writes the log leaves the log of the run before whole.
#include "core/LeftoverFiles.h"
#include "tests/support/KilledChild.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/Upgrade.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

constexpr int LoggingStepNumber = 31008;

// A step whose log gets the given lines.
class LoggingStep : public TUpgrade {
public:
    LoggingStep(OldInstallation& installation, QStringList lines)
        : TUpgrade(nullptr, true, installation.db(), LoggingStepNumber, installation.folder()),
          m_lines(std::move(lines)) {
        setStepNumber(LoggingStepNumber);
    }

    void Start(const TUpgradeProgress& callback) override {
        TUpgrade::Start(callback);
        for (const QString& line : std::as_const(m_lines))
            AddLog(line);
    }

private:
    QStringList m_lines;
};

// Enough lines for the log to take several pages on the disk.
QStringList problemLines(const QString& mark) {
    QStringList lines;
    for (int i = 1; i <= 3000; ++i)
        lines << QStringLiteral("FUGLEDATA_Tur.dat:    Dato:01-05-2004 Loknr:101 Obser:ÆØÅ Art:%1   id:(%2) %3")
                     .arg(i, 5, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(mark);
    return lines;
}

// A file's bytes, shown by their size and first line when a comparison fails.
struct Text {
    QByteArray bytes;
    bool operator==(const Text&) const = default;
};

void PrintTo(const Text& text, std::ostream* out) {
    *out << text.bytes.size() << " bytes, first line: " << text.bytes.left(text.bytes.indexOf('\n')).toStdString();
}

Text contents(const QString& path) {
    QFile file(path);
    return {file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>")};
}

class StepLog : public ::testing::Test {
protected:
    QString logFile() const { return installation.file(QStringLiteral("%1.log").arg(LoggingStepNumber)); }
    QStringList besideTheLog() const {
        return QDir(installation.folder()).entryList({QStringLiteral("%1.log*").arg(LoggingStepNumber)}, QDir::Files);
    }
    // The log file a run with these lines leaves.
    Text expectedLog(const QStringList& lines) const {
        QStringList all = lines;
        all << QString()
            << QStringLiteral("Opgraderingen er afsluttet, og den nye version af Vaktavlen kan benyttes. Men "
                              "ovenstående fejl bør rettes. Luk denne fil for at afslutte opgraderingen. (Hvis "
                              "denne log skal vises igen, så er den placeret her \"") +
                   logFile() + QStringLiteral("\")");
        return {(all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()};
    }
    void run(const QStringList& lines) {
        LoggingStep step(installation, lines);
        step.LogViewer = logs.viewer();
        ProgressRecorder progress;
        step.ExecuteStep(progress.callback());
    }

    OldInstallation installation;
    LogRecorder logs;
};

// A new file an earlier run left beside the log goes with the next run.
TEST_F(StepLog, IsWholeAfterARun) {
    QFile stale(logFile() + QStringLiteral(".new"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("halv log fra en afbrudt kørsel");
    stale.close();

    const QStringList lines = problemLines(QStringLiteral("første"));
    run(lines);
    EXPECT_EQ(contents(logFile()), expectedLog(lines));
    EXPECT_EQ(logs.shown, QStringList{logFile()});
    EXPECT_EQ(besideTheLog(), QStringList{QStringLiteral("%1.log").arg(LoggingStepNumber)});
}

// Killed before each of its file operations on the log, a run leaves the last whole log and the new file
// beside it, which goes at the main program's next start or with the next run (turn about).
TEST_F(StepLog, AKilledWriteLeavesTheLogOfTheRunBefore) {
    const QStringList first = problemLines(QStringLiteral("første"));
    run(first);
    const Text whole = contents(logFile());
    ASSERT_EQ(whole, expectedLog(first));
    const QStringList onlyTheLog{QStringLiteral("%1.log").arg(LoggingStepNumber)};

    const QStringList second = problemLines(QStringLiteral("anden"));
    const QByteArray fragment = onlyTheLog.first().toUtf8();
    int n = 1;
    for (;; ++n) {
        const int exitCode = vaktest::fileops::runKilledAt(n, fragment.constData(), [&] { run(second); });
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);
        EXPECT_EQ(contents(logFile()), whole);
        EXPECT_EQ(besideTheLog().size(), 2);
        if (n % 2 == 1)
            RemoveLeftoverFiles(installation.folder());
        else
            run(first);
        EXPECT_EQ(contents(logFile()), whole);
        EXPECT_EQ(besideTheLog(), onlyTheLog);
    }
    EXPECT_GT(n, 3) << "the log was never killed while written";
    EXPECT_EQ(contents(logFile()), expectedLog(second));
    EXPECT_EQ(besideTheLog(), onlyTheLog);
}

} // namespace
