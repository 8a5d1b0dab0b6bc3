#pragma once
// Protected passwords in a folder of the user's: "secret.key" holds a random 256-bit key, "secrets.dat"
// one line per entry, the id and the AES-256-GCM nonce, ciphertext and tag in base64. The id is bound
// into each ciphertext, so entries cannot be swapped. Both files and a folder made here are the user's
// alone (0600, 0700). Both files are written whole (SafeSaveFile), by one writer at a time (a lock on
// "secrets.lock", which a killed writer lets go of).
#include "platform/settings/SecretStore.h"

#include <QByteArray>
#include <QMap>

namespace vak {

class SecretStoreKeyFile : public SecretBackend {
public:
    explicit SecretStoreKeyFile(const QString& folder);

    QString keyFileName() const;
    QString secretsFileName() const;

    QChar kind() const override { return QLatin1Char('f'); }
    bool available() override { return true; }
    void store(const QString& id, const QString& secret) override;
    SecretLookup lookup(const QString& id, QString& secret, QString& error) override;
    void remove(const QString& id) override;

private:
    QString lockFileName() const;
    // The key, made when `create` and there is none (or the key file holds none and no entry depends
    // on it); empty with an error text otherwise. Made under the lock only.
    QByteArray key(bool create, QString& error) const;
    // Whether a key file that cannot be read as a key may still hold one (or is not a plain file).
    static bool holdsKey(const QString& name);
    // Whether secrets.dat holds an entry, or may (it cannot be read).
    bool holdsEntries() const;
    void makeFolder() const;
    QMap<QString, QByteArray> readEntries() const;
    void writeEntries(const QMap<QString, QByteArray>& entries) const;

    QString m_folder;
};

} // namespace vak
