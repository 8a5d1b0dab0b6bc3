#pragma once
// Keeps a password protected at rest for the current user, readable back by the program.
//
// The owner table's password column is only 30 characters wide, too narrow for a ciphertext with its
// nonce and tag, so the column holds a reference ("{vakpw:<backend>:<16 hex digits>}", 26 characters)
// and the password itself lives with the user:
//  - in the desktop's Secret Service (the user's keyring), where the session offers one;
//  - otherwise encrypted with AES-256-GCM in "secrets.dat" under the user's config folder, with a
//    random key in "secret.key" beside it; both files are readable by the user only.
// A column value that is not a reference is a password from an older installation and reads as itself;
// the next save replaces it with a reference.
#include <QString>

#include <memory>
#include <stdexcept>

namespace vak {

class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// What a look-up in a store found.
enum class SecretLookup {
    Found,
    NotHeld,    // the store holds no entry of the id: it was kept in another user's store (or one since emptied)
    Unreadable, // the store cannot be read now, or its entry is damaged
};

// One place a protected password can be kept, addressed by the reference's id.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // The letter that stands for this backend in a reference.
    virtual QChar kind() const = 0;
    virtual bool available() = 0;
    // Raises SecretStoreError when the secret cannot be kept.
    virtual void store(const QString& id, const QString& secret) = 0;
    // Anything but Found comes with an error text.
    virtual SecretLookup lookup(const QString& id, QString& secret, QString& error) = 0;
    virtual void remove(const QString& id) = 0;
};

class SecretStore {
public:
    enum class Backend {
        Automatic,     // the Secret Service when the session offers one, else the key file
        SecretService, // the Secret Service only
        KeyFile,       // the encrypted file only
    };

    // keyFolder: where the key file backend keeps its files; empty for the user's config folder.
    explicit SecretStore(Backend preferred = Backend::Automatic, const QString& keyFolder = {});
    ~SecretStore();

    static constexpr int ColumnWidth = 30;

    // The text to store in place of the password (empty for an empty password). When `previous` is a
    // reference of the chosen backend, it is kept and its entry overwritten. Raises SecretStoreError
    // when the password cannot be kept.
    QString protect(const QString& plain, const QString& previous = {});

    // The same for the password of one named place (a setting of one settings file): the entry's id
    // follows from the name, so every move of a clear password into the store for that place replaces
    // its one entry instead of adding another. An empty password removes the entry.
    QString protectAt(const QString& place, const QString& plain);

    // The password for a stored text. A text that is not a reference is returned as it is. A reference
    // whose password cannot be read gives an empty text and, when asked for, a reason.
    QString unprotect(const QString& stored, QString* error = nullptr) const;
    // Whether the password of a stored text can be read back here: Found for a plain text or a
    // reference this store gives back; otherwise why not, with the reason in `error`. Each user's store
    // is their own, so another user of the same settings file or owner row gets NotHeld.
    SecretLookup lookup(const QString& stored, QString* error = nullptr) const;

    // Removes the entry a reference points to; other texts are left alone.
    void forget(const QString& stored);

    static bool isProtected(const QString& stored);

    // ~/.config/Vaktavlen (the user's config folder).
    static QString defaultKeyFolder();

private:
    // placeId: the fixed id of protectAt, else empty.
    QString keep(const QString& plain, const QString& previous, const QString& placeId);
    SecretBackend& backendFor(QChar kind) const;
    SecretBackend& chosenBackend();

    Backend m_preferred;
    QString m_keyFolder;
    mutable std::unique_ptr<SecretBackend> m_keyFile;
    mutable std::unique_ptr<SecretBackend> m_service;
};

} // namespace vak
