// A full disk (every write failing with "no space left" from a chosen one on) and a log that cannot be
// written: the files the program replaces keep their old content, nothing is left beside them, and
// the user reads the cause in Danish.
#include "core/VakError.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTableFile.h"
#include "platform/report/ReportDocumentFile.h"
#include "platform/settings/IniFile.h"
#include "platform/util/SafeSaveFile.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/FileOpHook.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using coretest::ProgramFolder;

namespace {

// Checks that a write failing with a disk error leaves the file it replaces unchanged, leaves no
// temporary file beside it, and yields a Danish message that names both the cause and the file. A
// FullDisk guard arms the file-operation hook for its own lifetime, so every operation from a
// chosen number on fails with a chosen errno. SetUp makes the global VakDataModule point at the
// fixture's data module and gives the settings and the log some content before any test runs. The
// first test runs each kind of file against each failure point, then writes all of them again with
// the guard gone.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are included. An empty list means no temporary or backup copy was left beside the
// real file.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.new"), QStringLiteral("*.ini.*"), QStringLiteral("*.log.*")},
                                  QDir::Files | QDir::Hidden);
}

// Writes fail from operation `at` on while it lives.
class FullDisk {
public:
    // The defaults make the very first operation fail with ENOSPC. Copying is deleted so that each
    // arm has exactly one disarm.
    explicit FullDisk(int at = 1, int errorNumber = ENOSPC) {
        vaktest::fileops::arm(at, vaktest::fileops::Action::Fail, errorNumber);
    }
    ~FullDisk() { vaktest::fileops::disarm(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

const QString NoSpace = QStringLiteral("Der er ikke mere plads på disken");

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm = folder.dataModule();
        VakDataModule = dm.get();
        for (const auto& [section, key, value] :
             {std::tuple<const char*, const char*, const char*>{"SETUP", "FORMRESTORE", "1"},
              {"Bredde", "ARTNR", "60"},
              {"DATABASE", "Data", "Standarddatabasen"}})
            dm->WriteIniString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
        dm->WriteLog(QStringLiteral("START"), QStringLiteral("første linie"));
    }
    // The module is destroyed after TearDown, so clearing the global first keeps it from pointing
    // at a freed object.
    void TearDown() override { VakDataModule = nullptr; }

    ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<TVakDataModule> dm;
};

TEST_F(FullDiskTest, AReplacedFileKeepsItsOldContentAndTheCauseIsNamed) {
    const QString table = folder.file(QStringLiteral("Data/_QLOK.MT"));
    vak::MemTableImage image;
    vak::MemTableFieldDef field;
    field.column.name = QStringLiteral("LOKNR");
    field.column.type = vak::FieldType::Integer;
    image.fields.append(field);
    image.rows.append(QVector<QVariant>{101001});
    // The table and the report are saved once without the guard, so each has old content to
    // protect.
    vak::MemTableFile::save(table, image);
    const QString report = folder.file(QStringLiteral("rapport.vrp"));
    vak::ReportDocument document;
    document.pages.append(vak::ReportPage());
    vak::ReportDocumentFile::save(document, report);

    image.rows.append(QVector<QVariant>{101002});
    const struct {
        const char* what;
        QString file;
        std::function<void()> write;
    } cases[] = {
        {"settings", dm->GetIniFileName(),
         [&] {
             dm->WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"), "3.1.3.07");
         }},
        {"log", dm->GetLogFileName(), [&] { dm->WriteLog(QStringLiteral("DB_UPGRADE"), QStringLiteral("3.1.3.07")); }},
        {"memory table", table, [&] { vak::MemTableFile::save(table, image); }},
        {"report", report, [&] { vak::ReportDocumentFile::save(document, report); }},
    };
    // The new file's first write, its flush to the disk, and the rename over the old file.
    const struct {
        int at;
        int errorNumber;
        QString cause;
    } failures[] = {{1, ENOSPC, NoSpace},
                    {2, EIO, QStringLiteral("Disken kan ikke læses eller skrives")},
                    {3, EROFS, QStringLiteral("Disken er skrivebeskyttet")}};
    // This runs 4 cases times 3 failure points, 12 runs in all. Each run starts from the previous
    // run's content, since a failed write changes nothing.
    for (const auto& c : cases) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(failure.at));
            const QByteArray before = contents(c.file);
            ASSERT_FALSE(before.isEmpty());
            QString message;
            {
                FullDisk disk(failure.at, failure.errorNumber);
                try {
                    c.write();
                    ADD_FAILURE() << "written";
                } catch (const std::exception& e) {
                    message = ExceptionMessage(e);
                }
            }
            EXPECT_EQ(contents(c.file), before);
            EXPECT_EQ(leftovers(QFileInfo(c.file).absolutePath()), QStringList());
            // For example, ENOSPC requires "Der er ikke mere plads på disken." to appear in the
            // message.
            EXPECT_TRUE(message.contains(failure.cause + QLatin1Char('.'))) << message.toStdString();
            // The path must appear in native separators, as the user sees it.
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.file))) << message.toStdString();
        }
    }
    // With room on the disk again every file is written.
    for (const auto& c : cases)
        c.write();
    EXPECT_EQ(vak::MemTableFile::load(table).rows.size(), 2);
}

TEST_F(FullDiskTest, AStartOnAFullDiskLeavesTheSettingsAndTheLogAsTheyWere) {
    const QByteArray settings = contents(dm->GetIniFileName());
    const QByteArray log = contents(dm->GetLogFileName());
    QString message;
    {
        FullDisk disk;
        try {
            dm->OpenLocalDatabase();
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        }
    }
    EXPECT_EQ(contents(dm->GetIniFileName()), settings);
    EXPECT_EQ(contents(dm->GetLogFileName()), log);
    EXPECT_TRUE(message.contains(QStringLiteral("disken"))) << message.toStdString();
    // Only the program folder's root is checked for leftovers.
    EXPECT_EQ(leftovers(folder.path()), QStringList());
}

TEST_F(FullDiskTest, ALogThatCannotBeWrittenIsMentionedOnceBesideTheRealError) {
    const QByteArray log = contents(dm->GetLogFileName());
    const vak::DbError error(vak::DbErrorCode::Io,
                             QStringLiteral("Databasefilen kan ikke læses eller skrives (disken kan være fuld eller "
                                            "skrivebeskyttet)."),
                             QStringLiteral("disk I/O error [COMMIT]"));
    QStringList messages;
    {
        FullDisk disk(1, EROFS);
        // All three messages are built under a read-only log. The expectations show that only the
        // first appends the log failure.
        for (int i = 0; i < 3; ++i)
            messages << ExceptionMessage(error);
    }
    // The first message is the database error, two carriage returns, and then the log file's own
    // save failure with its path and cause.
    EXPECT_EQ(messages.value(0), error.message() + QStringLiteral("\r\rProgrammets log kan ikke skrives: Filen ") +
                                     QDir::toNativeSeparators(dm->GetLogFileName()) +
                                     QStringLiteral(" kan ikke gemmes: Disken er skrivebeskyttet."));
    EXPECT_EQ(messages.value(1), error.message());
    EXPECT_EQ(messages.value(2), error.message());
    // The read-only disk left the log untouched by all three attempts.
    EXPECT_EQ(contents(dm->GetLogFileName()), log);

    // Once the log can be written again the details go there.
    EXPECT_EQ(ExceptionMessage(error), error.message());
    // The technical text, which the user message leaves out, is found in the log.
    EXPECT_TRUE(contents(dm->GetLogFileName()).contains("disk I/O error [COMMIT]"));
}

} // namespace
