/*
 * Turns passwords into short references "{vakpw:<kind>:<id>}" and back, keeping each password in
 * one of two backends that are made on first use and then kept. On reading, the reference's letter
 * picks the backend. On writing, the preferred setting picks it: Automatic tries the Secret
 * Service when it is available and falls back to the key file when it refuses. protect reuses or
 * draws a random id, while protectAt derives a fixed id from the place name. Texts that do not
 * parse as references pass through as plain passwords.
 */
#include "platform/settings/SecretStore.h"

#include "platform/settings/SecretStoreKeyFile.h"
#include "platform/settings/SecretStoreService.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace vak {

namespace {

const QChar kKeyFileKind = QLatin1Char('f');
const QChar kServiceKind = QLatin1Char('s');

struct Reference {
    bool valid = false;
    QChar kind;
    QString id;
};

Reference parseReference(const QString& stored) {
    // Only exactly 16 lowercase hex digits match, so any other text counts as a plain password.
    static const QRegularExpression pattern(QStringLiteral("^\\{vakpw:([fs]):([0-9a-f]{16})\\}$"));
    const QRegularExpressionMatch m = pattern.match(stored);
    if (!m.hasMatch())
        return {};
    return {true, m.captured(1).at(0), m.captured(2)};
}

QString makeReference(QChar kind, const QString& id) {
    return QStringLiteral("{vakpw:") + kind + QLatin1Char(':') + id + QLatin1Char('}');
}

QString newId() {
    // Zero-pads the 64-bit random value to 16 lowercase hex digits (0xabc gives
    // "0000000000000abc"), so every id fits the reference pattern.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

SecretStoreError::SecretStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

SecretStore::SecretStore(Backend preferred, const QString& keyFolder)
    : m_preferred(preferred), m_keyFolder(keyFolder.isEmpty() ? defaultKeyFolder() : keyFolder) {}

SecretStore::~SecretStore() = default;

QString SecretStore::defaultKeyFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vaktavlen");
}

bool SecretStore::isProtected(const QString& stored) {
    return parseReference(stored).valid;
}

// Any letter but the service's gets the key file backend; the members are mutable so const readers
// can create them.
SecretBackend& SecretStore::backendFor(QChar kind) const {
    if (kind == kServiceKind) {
        if (!m_service)
            m_service = std::make_unique<SecretStoreService>();
        return *m_service;
    }
    if (!m_keyFile)
        m_keyFile = std::make_unique<SecretStoreKeyFile>(m_keyFolder);
    return *m_keyFile;
}

SecretBackend& SecretStore::chosenBackend() {
    switch (m_preferred) {
    case Backend::SecretService:
        return backendFor(kServiceKind);
    case Backend::KeyFile:
        return backendFor(kKeyFileKind);
    case Backend::Automatic:
        break;
    }
    SecretBackend& service = backendFor(kServiceKind);
    return service.available() ? service : backendFor(kKeyFileKind);
}

QString SecretStore::protect(const QString& plain, const QString& previous) {
    return keep(plain, previous, QString());
}

QString SecretStore::protectAt(const QString& place, const QString& plain) {
    // The first 16 hex digits of the SHA-256 of the name, so one place always gets the same id.
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (plain.isEmpty()) {
        // Both backends are cleared because the entry may live in either one.
        for (const QChar kind : {kKeyFileKind, kServiceKind})
            backendFor(kind).remove(id);
        return {};
    }
    return keep(plain, QString(), id);
}

QString SecretStore::keep(const QString& plain, const QString& previous, const QString& placeId) {
    const Reference old = parseReference(previous);
    if (plain.isEmpty()) {
        forget(previous);
        return {};
    }
    auto keepIn = [&](SecretBackend& backend) {
        const bool reuse = old.valid && old.kind == backend.kind();
        // A fixed place id wins; otherwise the old id is reused only for the same backend.
        // Example: an old "f" reference kept now in the service gets a new id.
        const QString id = !placeId.isEmpty() ? placeId : reuse ? old.id : newId();
        backend.store(id, plain);
        // The old entry is forgotten only after the new store succeeded, so a failing store leaves
        // it readable.
        if (old.valid && !reuse)
            forget(previous);
        // A place's password lives in one backend only.
        if (!placeId.isEmpty())
            backendFor(backend.kind() == kServiceKind ? kKeyFileKind : kServiceKind).remove(placeId);
        return makeReference(backend.kind(), id);
    };
    SecretBackend& backend = chosenBackend();
    // Only Automatic falls back; an explicit backend's error reaches the caller.
    if (m_preferred == Backend::Automatic && backend.kind() == kServiceKind) {
        try {
            return keepIn(backend);
        } catch (const SecretStoreError&) {
            // A keyring that refuses (locked, prompt dismissed) leaves the file as the place.
        }
        return keepIn(backendFor(kKeyFileKind));
    }
    return keepIn(backend);
}

QString SecretStore::unprotect(const QString& stored, QString* error) const {
    if (error)
        error->clear();
    const Reference ref = parseReference(stored);
    if (!ref.valid)
        return stored;
    QString secret;
    QString reason;
    if (backendFor(ref.kind).lookup(ref.id, secret, reason) != SecretLookup::Found) {
        if (error)
            *error = reason;
        return {};
    }
    return secret;
}

SecretLookup SecretStore::lookup(const QString& stored, QString* error) const {
    if (error)
        error->clear();
    const Reference ref = parseReference(stored);
    if (!ref.valid)
        return SecretLookup::Found;
    QString secret;
    QString reason;
    const SecretLookup found = backendFor(ref.kind).lookup(ref.id, secret, reason);
    // Overwrites the read password before it is dropped, since only the result is wanted here.
    std::fill(secret.begin(), secret.end(), QChar());
    if (error)
        *error = reason;
    return found;
}

void SecretStore::forget(const QString& stored) {
    const Reference ref = parseReference(stored);
    if (ref.valid)
        backendFor(ref.kind).remove(ref.id);
}

} // namespace vak
