/*
 * Verifies a program file against a detached Ed25519 signature with OpenSSL, checking the key,
 * then the signature file, then the program file, so the first missing or broken piece decides the
 * result. ReasonText turns each result other than Valid into a Danish message for the user.
 */
#include "exchange/ProgramSignature.h"

#include "platform/settings/IniFile.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// Deleters for the unique_ptrs below, so every early return in Verify frees the key and the
// context.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// False when the file cannot be opened or a read error remains afterwards; an empty file gives
// true with empty data.
bool readAll(const QString& path, QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

QString TProgramSignature::PublisherKey(const vak::IniFile& ini) {
    // Trimmed so spaces or a line break around the base64 text do not make the decoding fail.
    return ini.ReadString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), QString()).trimmed();
}

TProgramSignature::Result TProgramSignature::Verify(const QString& file, const QString& signatureFile,
                                                    const QString& publisherKey) {
    if (publisherKey.isEmpty())
        return Result::NoPublisherKey;
    // AbortOnBase64DecodingErrors makes any character outside base64 an error (BadPublisherKey)
    // instead of skipping it.
    const auto decoded =
        QByteArray::fromBase64Encoding(publisherKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Result::BadPublisherKey;
    const QByteArray der = *decoded;
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_PUBKEY parses the DER public key; a key that parses but is not Ed25519 is rejected like
    // an unreadable one.
    std::unique_ptr<EVP_PKEY, KeyFree> key(d2i_PUBKEY(nullptr, &cursor, long(der.size())));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return Result::BadPublisherKey;

    QByteArray signature;
    if (!QFile::exists(signatureFile) || !readAll(signatureFile, signature))
        return Result::NoSignature;
    QByteArray data;
    if (!readAll(file, data))
        return Result::Unreadable;

    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs in one pass, so the digest argument is null and EVP_DigestVerify below takes
    // the whole file at once.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Result::Invalid;
    const int verdict =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                         size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                         size_t(data.size()));
    // Only 1 is a match; a mismatch (0) and an error (negative) both give Invalid.
    return verdict == 1 ? Result::Valid : Result::Invalid;
}

QString TProgramSignature::ReasonText(Result result) {
    switch (result) {
    case Result::Valid:
        return QString();
    case Result::NoPublisherKey:
        return QStringLiteral("der er ingen offentlig nøgle for udgiveren i indstillingerne");
    case Result::BadPublisherKey:
        return QStringLiteral("udgiverens offentlige nøgle i indstillingerne kan ikke læses");
    case Result::NoSignature:
        return QStringLiteral("signaturen mangler på serveren");
    case Result::Invalid:
        return QStringLiteral("signaturen passer ikke til filen");
    case Result::Unreadable:
        return QStringLiteral("filen kan ikke læses");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}
