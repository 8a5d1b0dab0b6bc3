#include "platform/settings/SecretStoreKeyFile.h"

#include "platform/util/FileLock.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vak {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// How long a writer waits for another one, which holds the lock for a few small writes.
constexpr int kLockWaitMs = 10000;

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Wipes a buffer that held a key or a password when it goes.
struct Wiped {
    QByteArray bytes;
    ~Wiped() {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

QByteArray aadFor(const QString& id) {
    return QByteArrayLiteral("vakpw:") + id.toLatin1();
}

QByteArray encrypt(const QByteArray& key, const QString& id, const QByteArray& plain) {
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        throw SecretStoreError(QStringLiteral("Der kunne ikke dannes tilfældige tal til krypteringen."));
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const QByteArray aad = aadFor(id);
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(key.constData()),
                                        reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                                 int(aad.size())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx.get(), o + kNonceSize, &len,
                                 reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), o + kNonceSize + len, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + kNonceSize + plain.size()) == 1;
    if (!ok)
        throw SecretStoreError(QStringLiteral("Passwordet kunne ikke krypteres."));
    std::copy(nonce.cbegin(), nonce.cend(), out.begin());
    return out;
}

// False when the blob is not one this key made for this id (wrong key, changed or cut short).
bool decrypt(const QByteArray& key, const QString& id, const QByteArray& blob, QByteArray& plain) {
    if (blob.size() < kNonceSize + kTagSize)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(blob.constData());
    const int textSize = int(blob.size()) - kNonceSize - kTagSize;
    QByteArray tag = blob.right(kTagSize);
    const QByteArray aad = aadFor(id);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    plain.resize(textSize);
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(key.constData()), b) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                                 int(aad.size())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), p, &len, b + kNonceSize, textSize) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), p + len, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        plain.clear();
    }
    return ok;
}

// Reads exactly `size` bytes of a regular file; false when it is missing, shorter or longer.
bool readExactly(const QString& fileName, int size, QByteArray& data, int& openErrno) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    openErrno = fd < 0 ? errno : 0;
    if (fd < 0)
        return false;
    data.resize(size + 1);
    ssize_t total = 0;
    while (total < size + 1) {
        const ssize_t n = ::read(fd, data.data() + total, size_t(size + 1 - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    data.resize(int(total));
    return total == size;
}

// The store's lock for one change: taken before it, let go of and removed after it, also when the change
// fails. A holder that is killed leaves the file, held by no one.
class StoreLock {
public:
    explicit StoreLock(const QString& fileName) : m_lock(fileName) {}
    ~StoreLock() { m_lock.unlock(true); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    // False when another writer holds it too long. A file system without locks is not refused.
    bool take() { return m_lock.tryLock(FileLock::Open::CreateMissing, kLockWaitMs) != FileLock::Result::Busy; }

private:
    FileLock m_lock;
};

} // namespace

SecretStoreKeyFile::SecretStoreKeyFile(const QString& folder) : m_folder(folder) {}

QString SecretStoreKeyFile::keyFileName() const {
    return m_folder + QStringLiteral("/secret.key");
}

QString SecretStoreKeyFile::secretsFileName() const {
    return m_folder + QStringLiteral("/secrets.dat");
}

QString SecretStoreKeyFile::lockFileName() const {
    return m_folder + QStringLiteral("/secrets.lock");
}

QByteArray SecretStoreKeyFile::key(bool create, QString& error) const {
    const QString name = keyFileName();
    QByteArray data;
    int openErrno = 0;
    if (readExactly(name, kKeySize, data, openErrno))
        return data;
    OPENSSL_cleanse(data.data(), size_t(data.size()));
    // A file that holds no key (one written in place and cut short) is made anew while no stored
    // password depends on it; one that may hold the key of stored passwords is never replaced.
    const bool remake = create && (openErrno == ENOENT || (openErrno == 0 && !holdsKey(name) && !holdsEntries()));
    if (!remake) {
        error = openErrno == ENOENT
                    ? QStringLiteral("Nøglefilen %1 findes ikke, så det gemte password kan ikke læses.").arg(name)
                    : QStringLiteral("Nøglefilen %1 kan ikke læses eller er beskadiget.").arg(name);
        return {};
    }
    if (openErrno == 0 && ::unlink(QFile::encodeName(name).constData()) != 0 && errno != ENOENT)
        throw SecretStoreError(QStringLiteral("Nøglefilen %1 er beskadiget og kan ikke fjernes.").arg(name));

    // Written whole beside its place, the user's alone from the first byte, and put in place only where
    // no other writer has put a key meanwhile.
    data.resize(kKeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(data.data()), kKeySize) != 1)
        throw SecretStoreError(QStringLiteral("Der kunne ikke dannes en nøgle."));
    SafeSaveFile file(name, SafeSaveFile::Access::OwnerOnly);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == kKeySize && file.commitNew();
    if (!written) {
        OPENSSL_cleanse(data.data(), size_t(data.size()));
        if (file.errorNumber() == EEXIST)
            return key(false, error);
        throw SecretStoreError(
            QStringLiteral("Nøglefilen %1 kan ikke skrives: %2.").arg(name, FileErrorText(name, file.errorNumber())));
    }
    return data;
}

bool SecretStoreKeyFile::holdsKey(const QString& name) {
    // Anything but a plain file (a folder, a link) is left to the user.
    struct stat info {};
    return ::lstat(QFile::encodeName(name).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
           info.st_size == kKeySize;
}

bool SecretStoreKeyFile::holdsEntries() const {
    QFile file(secretsFileName());
    if (!file.exists())
        return false;
    return !file.open(QIODevice::ReadOnly) || !readEntries().isEmpty();
}

void SecretStoreKeyFile::makeFolder() const {
    if (QDir(m_folder).exists())
        return;
    if (!QDir().mkpath(m_folder))
        throw SecretStoreError(QStringLiteral("Mappen %1 kan ikke oprettes.").arg(m_folder));
    QFile::setPermissions(m_folder, kOwnerOnly | QFileDevice::ExeOwner);
}

QMap<QString, QByteArray> SecretStoreKeyFile::readEntries() const {
    QMap<QString, QByteArray> entries;
    QFile file(secretsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        if (parts.size() == 2)
            entries.insert(QString::fromLatin1(parts[0]), parts[1]);
    }
    return entries;
}

void SecretStoreKeyFile::writeEntries(const QMap<QString, QByteArray>& entries) const {
    SafeSaveFile file(secretsFileName(), SafeSaveFile::Access::OwnerOnly);
    bool ok = file.open(QIODevice::WriteOnly);
    for (auto it = entries.cbegin(); ok && it != entries.cend(); ++it)
        ok = file.write(it.key().toLatin1() + ' ' + it.value() + '\n') >= 0;
    if (!ok || !file.commit())
        throw SecretStoreError(QStringLiteral("Filen %1 kan ikke skrives.").arg(secretsFileName()));
}

void SecretStoreKeyFile::store(const QString& id, const QString& secret) {
    makeFolder();
    // The key is made and the entries are changed by one writer at a time.
    StoreLock lock(lockFileName());
    if (!lock.take())
        throw SecretStoreError(QStringLiteral("Filen %1 er låst.").arg(secretsFileName()));
    QString error;
    Wiped k{key(true, error)};
    if (k.bytes.isEmpty())
        throw SecretStoreError(error);
    Wiped plain{secret.toUtf8()};
    const QByteArray blob = encrypt(k.bytes, id, plain.bytes).toBase64();

    QMap<QString, QByteArray> entries = readEntries();
    entries.insert(id, blob);
    writeEntries(entries);
}

SecretLookup SecretStoreKeyFile::lookup(const QString& id, QString& secret, QString& error) {
    const QMap<QString, QByteArray> entries = readEntries();
    const auto it = entries.constFind(id);
    if (it == entries.cend()) {
        error = QStringLiteral("Det gemte password findes ikke i %1.").arg(secretsFileName());
        return SecretLookup::NotHeld;
    }
    Wiped k{key(false, error)};
    if (k.bytes.isEmpty())
        return SecretLookup::Unreadable;
    const auto decoded = QByteArray::fromBase64Encoding(it.value(), QByteArray::AbortOnBase64DecodingErrors);
    Wiped plain;
    if (!decoded || !decrypt(k.bytes, id, *decoded, plain.bytes)) {
        error = QStringLiteral("Det gemte password i %1 er beskadiget eller hører til en anden nøgle.")
                    .arg(secretsFileName());
        return SecretLookup::Unreadable;
    }
    secret = QString::fromUtf8(plain.bytes);
    return SecretLookup::Found;
}

void SecretStoreKeyFile::remove(const QString& id) {
    if (!QFile::exists(secretsFileName()))
        return;
    StoreLock lock(lockFileName());
    if (!lock.take())
        return;
    QMap<QString, QByteArray> entries = readEntries();
    if (entries.remove(id) == 0)
        return;
    try {
        writeEntries(entries);
    } catch (const SecretStoreError&) {
        // The entry stays; it is useless without its reference.
    }
}

} // namespace vak
