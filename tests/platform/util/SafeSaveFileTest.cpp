// Files replaced whole or not at all through a new file of the writer's own: what a replacement keeps
// of the old file, what it leaves beside it, the two-step replacement that waits for a database commit,
// and two processes writing one file.
#include "platform/util/SafeSaveFile.h"
#include "platform/util/FileLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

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

// A file for the owner's eyes only is theirs from the new file's creation on, whatever the old one
// allowed; a file put in place only where none is leaves one that is there as it is.
TEST(SafeSaveFile, ANewFileCanBeTheOwnersAloneAndPutOnlyWhereNoneIs) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("secret.key"));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    auto permissions = [](const QString& file) { return QFile::permissions(file) & 0x7077; };
    for (const bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "replacing a file others may read" : "a new file");
        QFile::remove(path);
        if (oldFile) {
            put(path, "old");
            ASSERT_TRUE(QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
        }
        SafeSaveFile file(path, SafeSaveFile::Access::OwnerOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(permissions(file.pendingFileName()), ownerOnly) << "before the first byte";
        file.write("key");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(permissions(path), ownerOnly);
        EXPECT_EQ(contents(path), QByteArray("key"));
    }

    const QString fresh = dir.file(QStringLiteral("fresh.key"));
    SafeSaveFile first(fresh);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("first");
    SafeSaveFile second(fresh);
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.write("second");
    EXPECT_TRUE(second.commitNew()) << second.errorString().toStdString();
    EXPECT_FALSE(first.commitNew());
    EXPECT_EQ(first.errorNumber(), EEXIST);
    EXPECT_EQ(contents(fresh), QByteArray("second"));
    EXPECT_EQ(files(dir.path()), (QStringList{"fresh.key", "secret.key"}));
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

    // New files left by processes that were killed (of this version and of an older one) go with the
    // next write of the file; those of other files stay.
    put(path + QStringLiteral(".Ab12Cd.new"), "stale");
    put(path + QStringLiteral(".new"), "stale");
    put(dir.file(QStringLiteral("other.kbm.Ab12Cd.new")), "other");
    SafeSaveFile::writeFile(path, "new");
    EXPECT_EQ(contents(path), QByteArray("new"));
    EXPECT_EQ(files(dir.path()), (QStringList{"other.kbm.Ab12Cd.new", "table.kbm"}));
}

TEST(SafeSaveFile, ANewFileCanWaitBesideTheOldOneToBeFinishedOrDropped) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("_1.bin"));
    put(path, "old");
    for (const bool finish : {false, true}) {
        SafeSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
        ASSERT_TRUE(file.commitPending());
        EXPECT_EQ(contents(path), QByteArray("old"));
        EXPECT_EQ(SafeSaveFile::pendingFiles(path), QStringList{file.pendingFileName()});
        EXPECT_EQ(contents(file.pendingFileName()), QByteArray("new"));
        EXPECT_EQ(SafeSaveFile::targetOfPending(file.pendingFileName()), path);
        // Held while it waits: no clean-up takes it for a leftover.
        SafeSaveFile::discardAllPending(dir.path());
        SafeSaveFile::discardAbandoned(path);
        ASSERT_TRUE(QFile::exists(file.pendingFileName()));
        if (finish)
            EXPECT_TRUE(file.finishPending()) << file.errorString().toStdString();
        else
            file.cancelWriting();
        EXPECT_EQ(contents(path), QByteArray(finish ? "new" : "old"));
        EXPECT_EQ(files(dir.path()), QStringList{"_1.bin"});
    }

    // A new file that vanished before it was put in place is not told as a missing folder.
    SafeSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("newer");
    ASSERT_TRUE(file.commitPending());
    ASSERT_TRUE(QFile::remove(file.pendingFileName()));
    EXPECT_FALSE(file.finishPending());
    EXPECT_EQ(file.errorNumber(), ENOENT);
    EXPECT_EQ(file.errorMessage(),
              QStringLiteral("Filen %1 kan ikke gemmes: Den nye fil blev fjernet, før den kom på plads.").arg(path));
    EXPECT_EQ(contents(path), QByteArray("new"));
}

// A folder's leftovers go at once; its files, its subfolders, what only looks alike and the new file
// that a writer still holds stay.
TEST(SafeSaveFile, AllNewFilesOfAFolderThatNoWriterHoldsCanBeDropped) {
    vaktest::ScratchDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
    put(dir.file(QStringLiteral("Vaktavle3.ini")), "[SETUP]\n");
    for (const char* name : {"Vaktavle3.ini.new", "Vaktavle3.ini.Ab12Cd.new", "Vaktavle3.log.new", ".skjult.new",
                             "Data/_QLOK.MT.new", "noter.NEW", "noter.newer", "mål.new.txt"})
        put(dir.file(QString::fromUtf8(name)), "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mappe.new")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("Vaktavle3.ini")), dir.file(QStringLiteral("link.new"))));
    SafeSaveFile writing(dir.file(QStringLiteral("Vaktavle3.ini")));
    ASSERT_TRUE(writing.open(QIODevice::WriteOnly));
    writing.write("[SETUP]\nFORMRESTORE=1\n");
    const QString held = QFileInfo(writing.pendingFileName()).fileName();

    SafeSaveFile::discardAllPending(dir.path());
    EXPECT_EQ(files(dir.path()),
              (QStringList{"Vaktavle3.ini", held, "link.new", "mål.new.txt", "noter.NEW", "noter.newer"}));
    EXPECT_EQ(contents(dir.file(QStringLiteral("Vaktavle3.ini"))), QByteArray("[SETUP]\n"));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("mappe.new"))).isDir());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Data/_QLOK.MT.new"))));
    SafeSaveFile::discardAllPending(dir.file(QStringLiteral("Mangler")));

    ASSERT_TRUE(writing.commit()) << writing.errorString().toStdString();
    EXPECT_EQ(contents(dir.file(QStringLiteral("Vaktavle3.ini"))), QByteArray("[SETUP]\nFORMRESTORE=1\n"));
}

// Two processes replace one file over and over, each with a content of its own: every replacement
// succeeds, the file always holds one of the two contents whole, and nothing is left beside it.
TEST(SafeSaveFile, TwoProcessesWritingOneFileEachReplaceItWhole) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.ini"));
    constexpr int Writes = 300;
    // Of different lengths, so that a mix of the two shows.
    const QByteArray first = QByteArray("[A]\n") + QByteArray(3000, 'a') + '\n';
    const QByteArray second = QByteArray("[B]\n") + QByteArray(100, 'b') + '\n';
    SafeSaveFile::writeFile(path, first);

    auto writer = [&](const QByteArray& content) {
        const pid_t child = ::fork();
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < Writes; ++i) {
                try {
                    SafeSaveFile::writeFile(path, content);
                } catch (const vak::FileWriteError&) {
                    ++failed;
                }
            }
            std::_Exit(failed == 0 ? 0 : 1);
        }
        return child;
    };
    const pid_t writers[] = {writer(first), writer(second)};
    int status[] = {-1, -1};
    // Meanwhile the file is read as a reader of the settings would.
    while (status[0] == -1 || status[1] == -1) {
        const QByteArray now = contents(path);
        EXPECT_TRUE(now == first || now == second) << now.left(40).toStdString();
        for (int i = 0; i < 2; ++i) {
            int ended = 0;
            const pid_t result = status[i] == -1 ? ::waitpid(writers[i], &ended, WNOHANG) : 0;
            if (result != 0)
                status[i] = result == writers[i] ? ended : 1 << 8;
        }
    }
    for (const int s : status)
        EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0) << "a replacement failed";
    const QByteArray last = contents(path);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(files(dir.path()), QStringList{"Vaktavle3.ini"});
}

// A lock lasts as long as its holder: a process that ends, also without letting go, leaves none.
TEST(FileLock, IsHeldByOneHolderAtATimeAndGoesWithItsProcess) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.lock"));
    vaktest::LockHolder holder(path, vak::FileLock::Open::CreateMissing);
    ASSERT_TRUE(holder.holds());

    vak::FileLock lock(path);
    EXPECT_EQ(lock.tryLock(vak::FileLock::Open::CreateMissing, 50), vak::FileLock::Result::Busy);
    holder.kill();
    EXPECT_EQ(lock.tryLock(vak::FileLock::Open::CreateMissing), vak::FileLock::Result::Held);
    EXPECT_FALSE(lock.created()) << "the killed holder's file is taken over";
    lock.unlock(true);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(lock.tryLock(vak::FileLock::Open::ExistingOnly), vak::FileLock::Result::Replaced);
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
