// Passwords protected at rest: references that fit the owner table, the key file, damaged entries.
#include "platform/settings/SecretStore.h"
#include "platform/settings/SecretStoreKeyFile.h"
#include "platform/settings/SecretStoreService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using vak::SecretStore;

// Every store() uses the key-file backend over a folder inside a fresh scratch directory. Each
// test therefore starts with no key and no secrets file, and calling store() again stands for
// another run of the program over the same files.
class SecretStoreTest : public ::testing::Test {
protected:
    QString folder() const { return dir.file(QStringLiteral("config/Vaktavlen")); }
    QString keyFile() const { return folder() + QStringLiteral("/secret.key"); }
    QString secretsFile() const { return folder() + QStringLiteral("/secrets.dat"); }
    SecretStore store() const { return SecretStore(SecretStore::Backend::KeyFile, folder()); }

    // Returns only the permission bits (mask 07777), so the file-type bits are left out of the
    // comparison with 0600 or 0700. When stat fails it returns 0, so a missing file fails those
    // expectations instead of the test crashing.
    static unsigned mode(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return 0;
        return st.st_mode & 07777;
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT_TRUE inside a void helper returns only from this helper, so the calling test goes on
    // after a failed open.
    static void write(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    vaktest::ScratchDir dir;
};

TEST_F(SecretStoreTest, RoundTripThroughAReferenceThatFitsTheColumn) {
    // The passwords cover non-ASCII letters, leading and trailing spaces, 30 characters and 200
    // characters. Since the reference must still fit within ColumnWidth, it cannot carry the
    // password itself.
    const QString passwords[] = {
        QStringLiteral("hemmelig"),     QStringLiteral("Ærø Åbenrå ø 123 !\"#"),
        QStringLiteral(" mellemrum "),  QStringLiteral("123456789012345678901234567890"),
        QString(200, QLatin1Char('x')),
    };
    SecretStore writer = store();
    QStringList references;
    for (const QString& plain : passwords) {
        const QString stored = writer.protect(plain);
        SCOPED_TRACE(stored.toStdString());
        EXPECT_TRUE(SecretStore::isProtected(stored));
        EXPECT_LE(stored.size(), SecretStore::ColumnWidth);
        // The trimmed password is checked, so " mellemrum " is looked for as "mellemrum".
        EXPECT_FALSE(stored.contains(plain.trimmed()));
        references << stored;
    }
    // removeDuplicates returns how many it dropped, so 0 means every protect call gave a distinct
    // reference.
    EXPECT_EQ(references.removeDuplicates(), 0);
    EXPECT_FALSE(read(secretsFile()).contains("hemmelig"));

    // Another run of the program reads them back.
    const SecretStore reader = store();
    for (int i = 0; i < references.size(); ++i) {
        // The error starts non-empty so that the expectation below proves unprotect clears it on
        // success.
        QString error = QStringLiteral("unset");
        EXPECT_EQ(reader.unprotect(references[i], &error), passwords[i]);
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(reader.lookup(references[i]), vak::SecretLookup::Found);
    }
}

// After a single protect, the test expects a 32-byte key file and secrets file with owner-only
// permissions (0600), an owner-only folder (0700), and no lock file left behind.
TEST_F(SecretStoreTest, KeyFileAndFolderAreTheUsersAlone) {
    store().protect(QStringLiteral("hemmelig"));
    EXPECT_EQ(mode(keyFile()), 0600u);
    EXPECT_EQ(QFile(keyFile()).size(), 32);
    EXPECT_EQ(mode(secretsFile()), 0600u);
    EXPECT_EQ(mode(folder()), 0700u);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/secrets.lock")));
}

TEST_F(SecretStoreTest, PlainValuesFromOlderInstallationsReadAsThemselves) {
    const SecretStore s = store();
    // These values only resemble references: one has a short id, one has an unknown letter, one a
    // leading space, and one is empty. None counts as protected, and each comes back unchanged.
    const QString legacy[] = {
        QStringLiteral("gammeltpw"),
        QStringLiteral("{vakpw:f:xyz}"),
        QStringLiteral("{vakpw:q:0123456789abcdef}"),
        QStringLiteral(" {vakpw:f:0123456789abcdef}"),
        QString(),
    };
    for (const QString& value : legacy) {
        SCOPED_TRACE(value.toStdString());
        QString error = QStringLiteral("unset");
        EXPECT_FALSE(SecretStore::isProtected(value));
        EXPECT_EQ(s.unprotect(value, &error), value);
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(s.lookup(value), vak::SecretLookup::Found);
    }
    // The folder check shows that reading plain values creates no key file and no folder.
    EXPECT_FALSE(QFile::exists(folder())); // reading a plain value touches nothing
}

TEST_F(SecretStoreTest, DamagedStoreGivesEmptyPasswordAndAReason) {
    SecretStore s = store();
    const QString stored = s.protect(QStringLiteral("hemmelig"));
    // The prefix "{vakpw:f:" is 9 characters long, so mid(9, 16) takes the 16-character id that
    // follows it in the reference.
    const QString id = stored.mid(9, 16);
    const QByteArray goodKey = read(keyFile());
    const QByteArray goodSecrets = read(secretsFile());

    using vak::SecretLookup;
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString stored;
        SecretLookup found; // an entry this store never held is another user's (or an emptied store's)
    };
    const Case cases[] = {
        {"unknown reference", [] {}, QStringLiteral("{vakpw:f:00000000deadbeef}"), SecretLookup::NotHeld},
        {"entry changed",
         [&] {
             // A secrets line has the form "id base64"; value(1) is the base64 part. Flipping one
             // bit in the middle of the decoded entry must give Unreadable, not an altered
             // password.
             QByteArray blob = QByteArray::fromBase64(goodSecrets.split(' ').value(1).trimmed());
             blob[blob.size() / 2] = char(blob[blob.size() / 2] ^ 1);
             write(secretsFile(), id.toLatin1() + ' ' + blob.toBase64() + '\n');
         },
         stored, SecretLookup::Unreadable},
        {"entry not base64", [&] { write(secretsFile(), id.toLatin1() + " ***\n"); }, stored, SecretLookup::Unreadable},
        {"entry cut short", [&] { write(secretsFile(), id.toLatin1() + " AAAA\n"); }, stored, SecretLookup::Unreadable},
        {"entry moved to another id",
         [&] { write(secretsFile(), "00000000deadbeef " + goodSecrets.split(' ').value(1)); },
         QStringLiteral("{vakpw:f:00000000deadbeef}"), SecretLookup::Unreadable},
        {"another key", [&] { write(keyFile(), QByteArray(32, 'k')); }, stored, SecretLookup::Unreadable},
        {"key cut short", [&] { write(keyFile(), goodKey.left(20)); }, stored, SecretLookup::Unreadable},
        {"key gone", [&] { QFile::remove(keyFile()); }, stored, SecretLookup::Unreadable},
        {"secrets file gone", [&] { QFile::remove(secretsFile()); }, stored, SecretLookup::NotHeld},
    };
    // Good copies of the key and secrets files are written back before each damage, so the cases
    // do not affect one another. The same store s is reused, so the expectations hold only if it
    // works from the files as they are at each call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(keyFile(), goodKey);
        write(secretsFile(), goodSecrets);
        c.damage();
        QString error;
        // Every case expects an empty password and a non-empty reason that does not contain the
        // password. lookup must give the same reason and tell NotHeld, where there is no entry for
        // the id, apart from Unreadable, where an entry or a key is present but cannot be used.
        EXPECT_EQ(s.unprotect(c.stored, &error), QString());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QStringLiteral("hemmelig")));
        QString reason;
        EXPECT_EQ(s.lookup(c.stored, &reason), c.found);
        EXPECT_EQ(reason, error);
    }

    // A key that cannot be read is never replaced: the entries made with it would be lost.
    write(secretsFile(), goodSecrets);
    write(keyFile(), goodKey.left(20));
    // A 20-byte key next to existing entries makes protect throw, and the key file is left byte
    // for byte as it was.
    EXPECT_THROW(s.protect(QStringLiteral("nyt")), vak::SecretStoreError);
    EXPECT_EQ(read(keyFile()), goodKey.left(20));
}

// A key file that holds no key (one an older version wrote in place and was cut short in) is made anew
// while no stored password depends on it; one that may hold the key of stored passwords stays.
TEST_F(SecretStoreTest, AKeyFileThatHoldsNoKeyIsMadeAnewWhileNoEntryDependsOnIt) {
    // A well-formed entry line: a 16-character id, a space and base64 text, so the secrets file
    // holds something that may depend on the key.
    const QByteArray entry = "0123456789abcdef AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n";
    // madeAnew is true only where there is no secrets file or an empty one; any entry keeps the
    // bad key in place.
    const struct {
        const char* name;
        QByteArray key;
        std::optional<QByteArray> secrets; // none: no secrets file
        bool madeAnew;
    } cases[] = {
        {"empty", "", std::nullopt, true},
        {"empty, with an empty secrets file", "", QByteArray(), true},
        {"cut short", QByteArray(20, 'k'), std::nullopt, true},
        {"too long", QByteArray(40, 'k'), std::nullopt, true},
        {"empty, with an entry", "", entry, false},
        {"cut short, with an entry", QByteArray(20, 'k'), entry, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for each case, so nothing from an earlier case is left in it.
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        write(keyFile(), c.key);
        if (c.secrets)
            write(secretsFile(), *c.secrets);
        SecretStore s = store();
        if (!c.madeAnew) {
            EXPECT_THROW(s.protect(QStringLiteral("hemmelig")), vak::SecretStoreError);
            EXPECT_EQ(read(keyFile()), c.key);
            EXPECT_EQ(read(secretsFile()), c.secrets.value_or(QByteArray()));
            continue;
        }
        const QString stored = s.protect(QStringLiteral("hemmelig"));
        EXPECT_EQ(store().unprotect(stored), QStringLiteral("hemmelig"));
        EXPECT_EQ(QFile(keyFile()).size(), 32);
        EXPECT_EQ(mode(keyFile()), 0600u);
        // QDir::Hidden is included, so a leftover dot-file would also break this two-file list.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"secret.key", "secrets.dat"}));
    }

    // Anything but a plain file is the user's to sort out.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // mkpath makes a directory where the key file should be; protect must throw and leave that
    // directory in place.
    ASSERT_TRUE(QDir().mkpath(keyFile()));
    EXPECT_THROW(store().protect(QStringLiteral("hemmelig")), vak::SecretStoreError);
    EXPECT_TRUE(QFileInfo(keyFile()).isDir());
}

TEST_F(SecretStoreTest, SavingAgainKeepsTheReferenceAndForgetRemovesTheEntry) {
    SecretStore s = store();
    const QString first = s.protect(QStringLiteral("gammelt"));
    // Passing the previous reference rewrites its entry, so the reference stored in the column
    // stays the same.
    const QString second = s.protect(QStringLiteral("nyt"), first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(s.unprotect(second), QStringLiteral("nyt"));

    // A legacy value or another backend's reference gets a new one.
    const QString fromLegacy = s.protect(QStringLiteral("nyt"), QStringLiteral("gammeltpw"));
    EXPECT_NE(fromLegacy, first);
    EXPECT_TRUE(SecretStore::isProtected(fromLegacy));

    // An empty password stores nothing and drops the old entry.
    EXPECT_EQ(s.protect(QString(), first), QString());
    QString error;
    EXPECT_EQ(s.unprotect(first, &error), QString());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.unprotect(fromLegacy), QStringLiteral("nyt"));
    s.forget(fromLegacy);
    EXPECT_EQ(s.unprotect(fromLegacy), QString());
    // Once the last entry is forgotten, the secrets file reads as empty.
    EXPECT_EQ(read(secretsFile()), QByteArray());
}

// A password moved into the store again and again for one place (a setting) keeps one entry.
TEST_F(SecretStoreTest, RepeatedMovesForAPlaceKeepOneEntry) {
    // protectAt is keyed by a place string. Each place keeps a single reference, so after three
    // more rounds there are still two lines, and the last value written ("ftp-4") is the one read
    // back.
    SecretStore s = store();
    const QString ftp = QStringLiteral("/x/Vaktavle3.ini|FTP/PASSWORD");
    const QString server = QStringLiteral("/x/Vaktavle3.ini|SERVER/PASSWORD");
    const QString first = s.protectAt(ftp, QStringLiteral("ftp-1"));
    EXPECT_TRUE(SecretStore::isProtected(first));
    EXPECT_NE(s.protectAt(server, QStringLiteral("db-1")), first);
    for (int round = 2; round <= 4; ++round) {
        EXPECT_EQ(s.protectAt(ftp, QStringLiteral("ftp-%1").arg(round)), first);
        s.protectAt(server, QStringLiteral("db-%1").arg(round));
    }
    EXPECT_EQ(read(secretsFile()).count('\n'), 2);
    EXPECT_EQ(store().unprotect(first), QStringLiteral("ftp-4"));

    // An empty password removes the place's entry.
    EXPECT_EQ(s.protectAt(ftp, QString()), QString());
    EXPECT_EQ(s.unprotect(first), QString());
    EXPECT_EQ(read(secretsFile()).count('\n'), 1);
}

// Automatic is expected to pick the service (prefix "{vakpw:s:") when one is available, and
// otherwise the key file ("{vakpw:f:"); only in the second case does a key file appear. forget at
// the end keeps a keyring entry from outliving the test.
TEST_F(SecretStoreTest, AutomaticChoiceFollowsTheSession) {
    SecretStore automatic(SecretStore::Backend::Automatic, folder());
    const QString stored = automatic.protect(QStringLiteral("hemmelig"));
    const bool service = vak::SecretStoreService().available();
    EXPECT_TRUE(stored.startsWith(service ? QStringLiteral("{vakpw:s:") : QStringLiteral("{vakpw:f:")));
    EXPECT_EQ(QFile::exists(keyFile()), !service);
    EXPECT_EQ(automatic.unprotect(stored), QStringLiteral("hemmelig"));
    automatic.forget(stored);
}

// This runs only without a Secret Service. A service reference then gives an empty password with a
// reason, and the SecretService-only backend refuses to store.
TEST_F(SecretStoreTest, WithoutASessionKeyringReferencesFailClearly) {
    if (vak::SecretStoreService().available())
        GTEST_SKIP() << "this session has a Secret Service";
    // A keyring reference cannot be read here, and asking only for the keyring refuses to store.
    SecretStore automatic(SecretStore::Backend::Automatic, folder());
    QString error;
    EXPECT_EQ(automatic.unprotect(QStringLiteral("{vakpw:s:0123456789abcdef}"), &error), QString());
    EXPECT_FALSE(error.isEmpty());
    SecretStore serviceOnly(SecretStore::Backend::SecretService, folder());
    EXPECT_THROW(serviceOnly.protect(QStringLiteral("hemmelig")), vak::SecretStoreError);
}

TEST_F(SecretStoreTest, SecretServiceRoundTripWhereTheSessionOffersOne) {
    if (!vak::SecretStoreService().available()) {
        // With VAK_REQUIRE_SECRET_SERVICE set, a missing service fails the test instead of
        // skipping it.
        if (qEnvironmentVariableIsSet("VAK_REQUIRE_SECRET_SERVICE"))
            FAIL() << "the keyring started for this test cannot be reached";
        GTEST_SKIP() << "no Secret Service in this session";
    }
    SecretStore s(SecretStore::Backend::SecretService, folder());
    const QString stored = s.protect(QStringLiteral("hemmelig æøå"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{vakpw:s:")));
    EXPECT_LE(stored.size(), SecretStore::ColumnWidth);
    EXPECT_EQ(s.unprotect(stored), QStringLiteral("hemmelig æøå"));
    EXPECT_EQ(s.protect(QStringLiteral("nyt"), stored), stored);
    EXPECT_EQ(s.unprotect(stored), QStringLiteral("nyt"));
    s.forget(stored);
    QString error;
    EXPECT_EQ(s.unprotect(stored, &error), QString());
    EXPECT_FALSE(error.isEmpty());
    // The service backend is expected to create no key file.
    EXPECT_FALSE(QFile::exists(keyFile()));
}

} // namespace
