/*
 * Tests two helpers. DeleteFolder must remove a whole folder tree, including hidden and read-only
 * files, leave everything beside it alone, and refuse any path that is not a folder. RunAndWait
 * must block until the started program ends, split a quoted command line into arguments and hand
 * the line to no shell. Each test builds its files inside a fresh vaktest::ScratchDir.
 */
#include "platform/util/VakUtilsU.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Permissions are set only after the file is written and closed, so a read-only file can still be
// created. ASSERT_TRUE in this void helper returns only from the helper, not from the calling
// test.
void writeFile(const QString& path, const QByteArray& data,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

// Returns an empty array when the file cannot be opened, so a marker that was never written
// differs from any expected text.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DeleteFolder, DeletesTheWholeTree) {
    vaktest::ScratchDir dir;
    const QString db = dir.file(QStringLiteral("Data/Sommer"));
    ASSERT_TRUE(QDir().mkpath(db + QStringLiteral("/sub/deeper")));
    writeFile(db + QStringLiteral("/TURDATA_Sommer.dat"), "x");
    writeFile(db + QStringLiteral("/.hidden"), "x");
    // Owner-read only, so the deletion has to cope with a file lacking write permission inside a
    // nested folder.
    writeFile(db + QStringLiteral("/sub/deeper/readonly.dat"), "x", QFileDevice::ReadOwner);
    // This sibling of the deleted folder is checked afterwards to show that the deletion stayed
    // inside db.
    writeFile(dir.file(QStringLiteral("Data/kept.dat")), "x");

    EXPECT_TRUE(DeleteFolder(db));
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Data/kept.dat"))));
}

TEST(DeleteFolder, RefusesWhatIsNoFolder) {
    vaktest::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("file.dat"));
    writeFile(file, "x");
    EXPECT_FALSE(DeleteFolder(dir.file(QStringLiteral("missing"))));
    EXPECT_FALSE(DeleteFolder(file));
    // An empty path counts as no folder too, and the existing file must survive all three refused
    // calls.
    EXPECT_FALSE(DeleteFolder(QString()));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(RunAndWait, WaitsForTheProgramAndPassesQuotedArguments) {
    vaktest::ScratchDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("with space"))));
    const QString script = dir.file(QStringLiteral("with space/write marker.sh"));
    const QString marker = dir.file(QStringLiteral("marker.txt"));
    // Sleeps first, so the marker only exists after the call when the call waited.
    writeFile(script, "#!/bin/sh\nsleep 0.3\nprintf '%s|%s' \"$1\" \"$2\" > \"$3\"\n",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The script path and the marker path contain spaces and are quoted. The expected text "first
    // arg|second" shows that the quotes grouped "first arg" into one argument and were themselves
    // dropped.
    RunAndWait(QStringLiteral("\"%1\" \"first arg\" second \"%2\"").arg(script, marker));
    EXPECT_EQ(readFile(marker), QByteArray("first arg|second"));
}

TEST(RunAndWait, NoShellInterpretsTheLine) {
    vaktest::ScratchDir dir;
    const QString marker = dir.file(QStringLiteral("marker.txt"));
    const QString echo = QStringLiteral("/bin/echo");
    // A shell would treat > as a redirection into the marker. Without one, echo receives > and the
    // path as plain arguments, so no marker appears.
    RunAndWait(QStringLiteral("%1 hello > \"%2\"").arg(echo, marker));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(RunAndWait, ProgramThatCannotStartReturnsAtOnce) {
    vaktest::ScratchDir dir;
    const QString notExecutable = dir.file(QStringLiteral("plain.txt"));
    writeFile(notExecutable, "just text");
    // Each call must return rather than hang: for a missing program, a file without execute
    // permission and an empty command. Reaching SUCCEED is the whole check.
    RunAndWait(dir.file(QStringLiteral("no-such-program")), ShowWindow::Hidden);
    RunAndWait(notExecutable);
    RunAndWait(QString());
    SUCCEED();
}
