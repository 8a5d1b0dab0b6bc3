// Writing and reading zip archives of local files.
#include "platform/zip/ZipWriter.h"
#include "platform/zip/ZipReader.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using vak::ZipError;
using vak::ZipReader;
using vak::ZipWriter;

namespace {

// Creates the parent folders first, so nested paths such as src/sub/b.bin can be written directly.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Random bytes, which barely compress, so the archive has to carry about the full size of the
// source.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The names in a folder (what a failed write may have left).
QStringList folderNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Three files go in: a short text, a 300 KiB random file and an empty one stored under a non-ASCII
// name. The archive must list the names in the order they were added, return each content and
// throw ZipError for an unknown name.
TEST(ZipWriter, WritesFilesUnderTheirNamesAndReadsThemBack) {
    vaktest::ScratchDir dir;
    const QByteArray big = randomBytes(300 * 1024);
    writeFile(dir.file(QStringLiteral("src/a.txt")), "første fil");
    writeFile(dir.file(QStringLiteral("src/sub/b.bin")), big);
    writeFile(dir.file(QStringLiteral("src/sub/empty")), QByteArray());

    const QString archive = dir.file(QStringLiteral("out/backup.zip"));
    QDir().mkpath(dir.file(QStringLiteral("out")));
    QList<double> progress;
    {
        // Creating the writer and adding files writes nothing; the archive appears only in commit.
        ZipWriter zip(archive);
        zip.addFile(dir.file(QStringLiteral("src/a.txt")), QStringLiteral("a.txt"));
        zip.addFile(dir.file(QStringLiteral("src/sub/b.bin")), QStringLiteral("sub/b.bin"));
        zip.addFile(dir.file(QStringLiteral("src/sub/empty")), QStringLiteral("sub/tøm"));
        EXPECT_EQ(zip.count(), 3);
        EXPECT_FALSE(QFile::exists(archive)) << "nothing is written before commit";
        // Returning true lets the write go on, and the last fraction reported must be exactly 1.0.
        zip.setProgress([&](double done) {
            progress.append(done);
            return true;
        });
        zip.commit();
    }
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // Only the archive may be left in out, so no helper file from the write remains.
    EXPECT_EQ(folderNames(dir.file(QStringLiteral("out"))), QStringList{QStringLiteral("backup.zip")});

    ZipReader reader(archive);
    EXPECT_EQ(reader.names(),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.bin"), QStringLiteral("sub/tøm")}));
    EXPECT_EQ(reader.read(QStringLiteral("a.txt")), QByteArray("første fil"));
    EXPECT_EQ(reader.read(QStringLiteral("sub/b.bin")), big);
    EXPECT_TRUE(reader.read(QStringLiteral("sub/tøm")).isEmpty());
    EXPECT_THROW(reader.read(QStringLiteral("missing")), ZipError);
}

TEST(ZipWriter, ReplacesAnExistingArchiveOnlyWhenComplete) {
    vaktest::ScratchDir dir;
    writeFile(dir.file(QStringLiteral("one.txt")), "1");
    writeFile(dir.file(QStringLiteral("two.txt")), "2");
    const QString archive = dir.file(QStringLiteral("backup.zip"));
    {
        // The first write puts one.txt alone into the archive.
        ZipWriter zip(archive);
        zip.addFile(dir.file(QStringLiteral("one.txt")), QStringLiteral("one.txt"));
        zip.commit();
    }
    // The bytes of the first archive, kept to show later that the failed write left it unchanged.
    const QByteArray first = [&] {
        QFile f(archive);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // A source file that vanishes before the commit fails the write; the old archive stays whole.
    {
        ZipWriter zip(archive);
        zip.addFile(dir.file(QStringLiteral("two.txt")), QStringLiteral("two.txt"));
        // The file still existed when it was added, so addFile accepted it; only commit finds it
        // gone.
        QFile::remove(dir.file(QStringLiteral("two.txt")));
        EXPECT_THROW(zip.commit(), ZipError);
    }
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    // Only the archive and one.txt remain, since two.txt was removed and no partial file sits
    // beside the archive.
    EXPECT_EQ(folderNames(dir.path()), (QStringList{QStringLiteral("backup.zip"), QStringLiteral("one.txt")}));
}

TEST(ZipWriter, StopFromProgressLeavesNoFile) {
    vaktest::ScratchDir dir;
    for (int i = 0; i < 4; ++i)
        writeFile(dir.file(QStringLiteral("src/%1.bin").arg(i)), randomBytes(256 * 1024));
    const QString archive = dir.file(QStringLiteral("out/backup.zip"));
    QDir().mkpath(dir.file(QStringLiteral("out")));
    ZipWriter zip(archive);
    for (int i = 0; i < 4; ++i)
        zip.addFile(dir.file(QStringLiteral("src/%1.bin").arg(i)), QStringLiteral("%1.bin").arg(i));
    // Returns false once the reported fraction reaches 0.3, which must make commit throw a
    // ZipError marked as cancelled.
    zip.setProgress([](double done) { return done < 0.3; });
    try {
        zip.commit();
        FAIL() << "the write was not stopped";
    } catch (const ZipError& e) {
        EXPECT_TRUE(e.cancelled());
    }
    // A cancelled write leaves no file at all in out, not even a partial archive.
    EXPECT_TRUE(folderNames(dir.file(QStringLiteral("out"))).isEmpty());
}

TEST(ZipWriter, RefusesBadNamesMissingFilesAndMissingFolders) {
    vaktest::ScratchDir dir;
    writeFile(dir.file(QStringLiteral("a.txt")), "a");
    ZipWriter zip(dir.file(QStringLiteral("x.zip")));
    // Refused names: empty, absolute, climbing out through .., containing a double slash, and
    // containing a backslash.
    for (const char* name : {"", "/etc/passwd", "../a.txt", "sub/../../a.txt", "sub//a.txt", "a\\b.txt"})
        EXPECT_THROW(zip.addFile(dir.file(QStringLiteral("a.txt")), QString::fromUtf8(name)), ZipError) << name;
    EXPECT_THROW(zip.addFile(dir.file(QStringLiteral("missing.txt")), QStringLiteral("m.txt")), ZipError);

    // addFile already fails when the archive's folder does not exist, before any commit.
    ZipWriter nowhere(dir.file(QStringLiteral("no/such/folder/x.zip")));
    EXPECT_THROW(nowhere.addFile(dir.file(QStringLiteral("a.txt")), QStringLiteral("a.txt")), ZipError);
    // A file that is not a zip archive makes the reader's constructor throw.
    EXPECT_THROW(ZipReader(dir.file(QStringLiteral("a.txt"))), ZipError);
}
