// Files replaced whole or not at all through "<name>.new": what a replacement keeps of the old file,
// what it leaves beside it, and the two-step replacement that waits for a database commit.
#include "platform/util/SafeSaveFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <gtest/gtest.h>

using vak::SafeSaveFile;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(SafeSaveFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    SafeSaveFile::writeFile(path, "[SETUP]\n");
    EXPECT_EQ(contents(path), QByteArray("[SETUP]\n"));

    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
    SafeSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write("[SETUP]\n"), 8);
    EXPECT_EQ(file.write("FORMRESTORE=1\n"), 14);
    EXPECT_EQ(contents(path), QByteArray("[SETUP]\n")) << "the old file stays until the commit";
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(contents(path), QByteArray("[SETUP]\nFORMRESTORE=1\n"));
    EXPECT_EQ(QFile::permissions(path) & 0x7077, ownerOnly) << "owner, group and others as before";
    EXPECT_EQ(files(dir.path()), QStringList{"Vaktavle3.ini"});
}

TEST(SafeSaveFile, ALinkKeepsPointingAtTheReplacedFile) {
    vaktest::ScratchDir dir;
    const QString target = dir.file(QStringLiteral("target.ini"));
    const QString link = dir.file(QStringLiteral("link.ini"));
    put(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    SafeSaveFile::writeFile(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), QByteArray("new"));
}

TEST(SafeSaveFile, WhatIsNotCommittedLeavesNothingBehind) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("table.kbm"));
    put(path, "old");
    {
        SafeSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    {
        SafeSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
        file.cancelWriting();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(files(dir.path()), QStringList{"table.kbm"});

    // A new file left by a process that was killed goes with the next write.
    put(SafeSaveFile::pendingName(path), "stale");
    SafeSaveFile::writeFile(path, "new");
    EXPECT_EQ(contents(path), QByteArray("new"));
    EXPECT_EQ(files(dir.path()), QStringList{"table.kbm"});
}

TEST(SafeSaveFile, ANewFileCanWaitBesideTheOldOneToBeFinishedOrDropped) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("_1.bin"));
    put(path, "old");
    for (const bool finish : {false, true}) {
        {
            SafeSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("new");
            ASSERT_TRUE(file.commitPending());
        }
        EXPECT_EQ(contents(path), QByteArray("old"));
        EXPECT_EQ(contents(SafeSaveFile::pendingName(path)), QByteArray("new"));
        if (finish)
            SafeSaveFile::finishPending(path);
        else
            SafeSaveFile::discardPending(path);
        EXPECT_EQ(contents(path), QByteArray(finish ? "new" : "old"));
        EXPECT_EQ(files(dir.path()), QStringList{"_1.bin"});
    }
    try {
        SafeSaveFile::finishPending(path);
        ADD_FAILURE() << "finished without a new file";
    } catch (const vak::FileWriteError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
        EXPECT_EQ(e.message(), QStringLiteral("Filen %1 kan ikke gemmes: Mappen findes ikke.").arg(path));
    }
}

// A folder's leftovers go at once; its files, its subfolders and what only looks alike stay.
TEST(SafeSaveFile, AllNewFilesOfAFolderCanBeDropped) {
    vaktest::ScratchDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
    put(dir.file(QStringLiteral("Vaktavle3.ini")), "[SETUP]\n");
    for (const char* name : {"Vaktavle3.ini.new", "Vaktavle3.log.new", ".skjult.new", "Data/_QLOK.MT.new", "noter.NEW",
                             "noter.newer", "mål.new.txt"})
        put(dir.file(QString::fromUtf8(name)), "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mappe.new")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("Vaktavle3.ini")), dir.file(QStringLiteral("link.new"))));

    SafeSaveFile::discardAllPending(dir.path());
    EXPECT_EQ(files(dir.path()), (QStringList{"Vaktavle3.ini", "link.new", "mål.new.txt", "noter.NEW", "noter.newer"}));
    EXPECT_EQ(contents(dir.file(QStringLiteral("Vaktavle3.ini"))), QByteArray("[SETUP]\n"));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("mappe.new"))).isDir());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Data/_QLOK.MT.new"))));
    SafeSaveFile::discardAllPending(dir.file(QStringLiteral("Mangler")));
}

TEST(SafeSaveFile, AFileThatCannotBeMadeSaysWhyInDanish) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Mangler/fil.txt"));
    SafeSaveFile file(path);
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.errorString(), QStringLiteral("Mappen findes ikke"));
    EXPECT_EQ(file.errorMessage(), QStringLiteral("Filen %1 kan ikke gemmes: Mappen findes ikke.").arg(path));
    EXPECT_THROW(SafeSaveFile::writeFile(path, "x"), vak::FileWriteError);
    EXPECT_EQ(vak::SystemErrorText(ENOSPC), QStringLiteral("Der er ikke mere plads på disken"));
    EXPECT_EQ(vak::SystemErrorText(EROFS), QStringLiteral("Disken er skrivebeskyttet"));
}

} // namespace
