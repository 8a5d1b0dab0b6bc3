/*
 * Makes a fresh Ed25519 key with OpenSSL for each SigningKey. It exports the public half as Base64
 * of its DER form and signs data in one pass, since Ed25519 takes the whole message rather than a
 * digest. ManifestText needs no key: it writes one section per entry with the SHA-256 of that
 * entry's bytes.
 */
#include "tests/support/SigningKey.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace vaktest {

// Keeps the OpenSSL type out of the header. EVP_PKEY_free accepts a null key, so a Key whose
// generation failed is still freed cleanly.
struct SigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

SigningKey::SigningKey() : m_key(std::make_unique<Key>()) {
    m_key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!m_key->pkey)
        throw std::runtime_error("no Ed25519 key");
}

// Defined here, where Key is complete, so that unique_ptr can delete it.
SigningKey::~SigningKey() = default;

QString SigningKey::publicKey() const {
    unsigned char* der = nullptr;
    // With *der null, i2d_PUBKEY allocates the buffer itself and returns its length, and the
    // buffer is then released with OPENSSL_free.
    const int size = i2d_PUBKEY(m_key->pkey, &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray SigningKey::sign(const QByteArray& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    // Two calls. The first, with a null buffer, asks for the signature size; the second writes the
    // signature. Null digest and engine arguments are what Ed25519 takes. If setup or the size
    // query fails, the result is an empty array.
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pkey) == 1 &&
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size())) == 1) {
        signature.resize(qsizetype(size));
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    }
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray ManifestText(const QList<ManifestEntry>& entries) {
    QByteArray text = "; Vaktavlen update manifest\n";
    // Each entry becomes a [role] header followed by FILE=, VERSION= and SHA256= lines, with the
    // hash in lowercase hex.
    for (const ManifestEntry& e : entries)
        text += "[" + e.role.toUtf8() + "]\nFILE=" + e.file.toUtf8() + "\nVERSION=" + e.version.toUtf8() +
                "\nSHA256=" + QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256).toHex() + "\n";
    return text;
}

} // namespace vaktest
