#include "platform/settings/SecretStoreKeyFile.h"

#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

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

} // namespace

SecretStoreKeyFile::SecretStoreKeyFile(const QString& folder) : m_folder(folder) {}

QString SecretStoreKeyFile::keyFileName() const {
    return m_folder + QStringLiteral("/secret.key");
}

QString SecretStoreKeyFile::secretsFileName() const {
    return m_folder + QStringLiteral("/secrets.dat");
}

QByteArray SecretStoreKeyFile::key(bool create, QString& error) const {
    const QString name = keyFileName();
    QByteArray data;
    int openErrno = 0;
    if (readExactly(name, kKeySize, data, openErrno))
        return data;
    if (openErrno != ENOENT || !create) {
        OPENSSL_cleanse(data.data(), size_t(data.size()));
        error = openErrno == ENOENT
                    ? QStringLiteral("Nøglefilen %1 findes ikke, så det gemte password kan ikke læses.").arg(name)
                    : QStringLiteral("Nøglefilen %1 kan ikke læses eller er beskadiget.").arg(name);
        return {};
    }

    if (!QDir(m_folder).exists()) {
        if (!QDir().mkpath(m_folder))
            throw SecretStoreError(QStringLiteral("Mappen %1 kan ikke oprettes.").arg(m_folder));
        QFile::setPermissions(m_folder, kOwnerOnly | QFileDevice::ExeOwner);
    }
    data.resize(kKeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(data.data()), kKeySize) != 1)
        throw SecretStoreError(QStringLiteral("Der kunne ikke dannes en nøgle."));
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) {
        // Made by another process a moment ago.
        OPENSSL_cleanse(data.data(), size_t(data.size()));
        return key(false, error);
    }
    bool written = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                   ::write(fd, data.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written) {
        OPENSSL_cleanse(data.data(), size_t(data.size()));
        ::unlink(QFile::encodeName(name).constData());
        throw SecretStoreError(QStringLiteral("Nøglefilen %1 kan ikke skrives.").arg(name));
    }
    return data;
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
    SafeSaveFile file(secretsFileName());
    bool ok = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly);
    for (auto it = entries.cbegin(); ok && it != entries.cend(); ++it)
        ok = file.write(it.key().toLatin1() + ' ' + it.value() + '\n') >= 0;
    if (!ok || !file.commit())
        throw SecretStoreError(QStringLiteral("Filen %1 kan ikke skrives.").arg(secretsFileName()));
}

void SecretStoreKeyFile::store(const QString& id, const QString& secret) {
    QString error;
    Wiped k{key(true, error)};
    if (k.bytes.isEmpty())
        throw SecretStoreError(error);
    Wiped plain{secret.toUtf8()};
    const QByteArray blob = encrypt(k.bytes, id, plain.bytes).toBase64();

    QLockFile lock(m_folder + QStringLiteral("/secrets.lock"));
    if (!lock.lock())
        throw SecretStoreError(QStringLiteral("Filen %1 er låst.").arg(secretsFileName()));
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
    QLockFile lock(m_folder + QStringLiteral("/secrets.lock"));
    if (!lock.lock())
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
