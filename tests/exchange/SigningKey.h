#pragma once
// An Ed25519 key pair made for a test: the public half in the settings form, signatures of files.
#include <QByteArray>
#include <QString>

#include <memory>

namespace exchangetest {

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

} // namespace exchangetest
