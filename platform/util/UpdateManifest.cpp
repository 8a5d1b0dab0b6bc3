/*
 * Loads the update manifest, verifies its Ed25519 signature against the publisher key from the
 * settings, and only then parses the settings-format text into one entry per lower-case section.
 * Load checks the key, then the manifest, then the signature, and the first failure fixes the
 * verdict. entry(), checkFile() and roleOfFile() all go through isValid(), so an unverified
 * manifest yields no entry. Downloaded files are matched to entries by their SHA-256, which
 * FileSha256 computes.
 */
#include "platform/util/UpdateManifest.h"

#include "platform/util/VersionOrder.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace vak {

namespace {

// These deleters free the key and the verify context on every early return from Load.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// An empty file reads as true with empty data; false only when the file cannot be opened or a read
// error is recorded.
bool readAll(const QString& path, QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

UpdateManifest UpdateManifest::Load(const QString& manifestFile, const QString& signatureFile,
                                    const QString& publisherKey) {
    UpdateManifest manifest;
    if (publisherKey.isEmpty()) {
        manifest.m_verdict = Verdict::NoPublisherKey;
        return manifest;
    }
    // AbortOnBase64DecodingErrors makes a setting with any stray character decode to nothing, so
    // it ends as BadPublisherKey instead of a partly decoded key.
    const auto decoded =
        QByteArray::fromBase64Encoding(publisherKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray der = decoded ? *decoded : QByteArray();
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_PUBKEY parses the DER public-key structure; an empty buffer is not handed to it at all.
    std::unique_ptr<EVP_PKEY, KeyFree> key(der.isEmpty() ? nullptr : d2i_PUBKEY(nullptr, &cursor, long(der.size())));
    // A well-formed key of any other algorithm is refused the same as unreadable bytes.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        manifest.m_verdict = Verdict::BadPublisherKey;
        return manifest;
    }
    QByteArray text;
    if (!QFile::exists(manifestFile) || !readAll(manifestFile, text)) {
        manifest.m_verdict = Verdict::NoManifest;
        return manifest;
    }
    QByteArray signature;
    // Set before the signature is read, so each early return below reports BadSignature.
    manifest.m_verdict = Verdict::BadSignature;
    if (!QFile::exists(signatureFile) || !readAll(signatureFile, signature))
        return manifest;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 is verified in one shot: init without a digest, then EVP_DigestVerify over the whole
    // text; only a result of 1 counts as a match.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                         size_t(signature.size()), reinterpret_cast<const unsigned char*>(text.constData()),
                         size_t(text.size())) != 1)
        return manifest;

    // Read from the bytes that were verified, not from the file again.
    QString section;
    // For example, "[Program]" then "sha256 = ab…" stores the digest under section "program";
    // comment lines starting with ';' or '#' are skipped.
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Lower-cased so entry() finds it by role whatever its letter case.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines before the first section, or without '=', are ignored.
        if (section.isEmpty() || equals < 0)
            continue;
        // Key names ignore case and values keep theirs; splitting at the first '=' lets a value
        // contain '='.
        const QString name = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1).trimmed();
        // The entry exists once a section has any key line, even an unknown one; a repeated
        // section merges into it, and a later key overrides an earlier one.
        Entry& entry = manifest.m_entries[section];
        if (name == QLatin1String("FILE"))
            entry.file = value;
        else if (name == QLatin1String("VERSION"))
            entry.version = value;
        else if (name == QLatin1String("SHA256"))
            entry.sha256 = QByteArray::fromHex(value.toLatin1());
    }
    manifest.m_verdict = Verdict::Valid;
    return manifest;
}

// An entry counts only with a file name and a 32-byte digest, the SHA-256 length, so a malformed
// hex digest makes the role absent.
bool UpdateManifest::entry(const QString& role, Entry& found) const {
    if (!isValid())
        return false;
    const auto it = m_entries.constFind(role.toLower());
    if (it == m_entries.constEnd() || it->file.isEmpty() || it->sha256.size() != 32)
        return false;
    found = *it;
    return true;
}

QByteArray UpdateManifest::FileSha256(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result marks any failure, because a real digest is never empty.
    if (!hash.addData(&in))
        return {};
    return hash.result();
}

UpdateManifest::Verdict UpdateManifest::checkFile(const QString& role, const QString& serverName,
                                                  const QString& localFile) const {
    if (!isValid())
        return m_verdict;
    Entry found;
    // A matching digest under another server name is still NoEntry.
    if (!entry(role, found) || found.file.compare(serverName, Qt::CaseInsensitive) != 0)
        return Verdict::NoEntry;
    const QByteArray digest = FileSha256(localFile);
    if (digest.isEmpty())
        return Verdict::Unreadable;
    return digest == found.sha256 ? Verdict::Valid : Verdict::Changed;
}

// The file is hashed once and the roles are tried in the given order, so the first role whose
// digest matches wins.
QString UpdateManifest::roleOfFile(const QStringList& roles, const QString& localFile) const {
    const QByteArray digest = FileSha256(localFile);
    if (digest.isEmpty())
        return {};
    for (const QString& role : roles) {
        Entry found;
        if (entry(role, found) && found.sha256 == digest)
            return role;
    }
    return {};
}

// A malformed version gives no order and so false; equal versions give 0, also false.
bool UpdateManifest::IsNewer(const QString& a, const QString& b) {
    const std::optional<int> order = CompareVersions(a, b);
    return order && *order > 0;
}

// Valid has no reason text; the final return covers a value outside the enum.
QString UpdateManifest::ReasonText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Valid:
        return QString();
    case Verdict::NoPublisherKey:
        return QStringLiteral("der er ingen offentlig nøgle for udgiveren i indstillingerne");
    case Verdict::BadPublisherKey:
        return QStringLiteral("udgiverens offentlige nøgle i indstillingerne kan ikke læses");
    case Verdict::NoManifest:
        return QStringLiteral("opdateringsmanifestet mangler på serveren");
    case Verdict::BadSignature:
        return QStringLiteral("opdateringsmanifestets signatur mangler eller passer ikke");
    case Verdict::NoEntry:
        return QStringLiteral("manifestet nævner ikke filen til dette formål");
    case Verdict::Changed:
        return QStringLiteral("filen er ikke den, manifestet nævner");
    case Verdict::Unreadable:
        return QStringLiteral("filen kan ikke læses");
    case Verdict::NotNewer:
        return QStringLiteral("versionen er ikke nyere end den installerede");
    case Verdict::OtherVersion:
        return QStringLiteral("manifestets version er ikke den, opdateringsbeskrivelsen tilbyder");
    }
    return QString();
}

} // namespace vak
