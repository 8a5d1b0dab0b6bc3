#pragma once
// An Ed25519 key pair made for a test: the public half in the settings form, signatures of files.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace vaktest {

class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // Base64 of the public key's DER form (the UPDATE/PUBLISHERKEY setting).
    QString publicKey() const;
    // The detached signature of the bytes.
    QByteArray sign(const QByteArray& data) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// One role of an update manifest: the server file, its version and its bytes.
struct ManifestEntry {
    QString role;
    QString file;
    QString version;
    QByteArray bytes;
};
// The text of an update manifest naming the entries (with their bytes' SHA-256).
QByteArray ManifestText(const QList<ManifestEntry>& entries);

} // namespace vaktest
