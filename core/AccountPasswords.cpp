/*
 * Reads, protects and checks the passwords of the program's FTP and database accounts, kept under
 * the PASSWORD key of the FTP or SERVER section in a settings file. ProtectAccountPasswords moves
 * plain-text entries into the secret store through StoreAccountPassword, which keys each one by
 * the settings file's path, section and key. BuildAccountPassword returns the usable password
 * whether it is stored plain or protected. AccountPasswordProblem and StoredPasswordProblem turn a
 * failed store lookup into a message telling the user where to type the password again.
 */
#include "core/AccountPasswords.h"

#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString sectionOf(int kind) {
    // Any kind other than akFtp maps to SERVER, so the public functions reject unknown kinds
    // first.
    return kind == akFtp ? QStringLiteral("FTP") : QStringLiteral("SERVER");
}
const QString PasswordKey = QStringLiteral("PASSWORD");

// The store's place of an account password: the setting of this settings file.
QString placeOf(const vak::IniFile& ini, int kind) {
    const QFileInfo file(ini.FileName());
    // The canonical path, used when the file exists, gives the same place for one file reached by
    // different paths, for example ".../Vaktavle3.ini|FTP/PASSWORD".
    const QString path = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    return path + QLatin1Char('|') + sectionOf(kind) + QLatin1Char('/') + PasswordKey;
}

} // namespace

QString BuildAccountPassword(const vak::IniFile& ini, vak::SecretStore& store, int kind) {
    if (kind != akFtp && kind != akDatabase)
        return QString();
    const QString stored = ini.ReadString(sectionOf(kind), PasswordKey, QString());
    // A value not in protected form is returned as written, and unknown kinds give an empty
    // string.
    return vak::SecretStore::isProtected(stored) ? store.unprotect(stored) : stored;
}

QString ProtectAccountPasswords(vak::IniFile& ini, vak::SecretStore& store) {
    QString reason;
    for (const int kind : {akFtp, akDatabase}) {
        const QString stored = ini.ReadString(sectionOf(kind), PasswordKey, QString());
        // Empty or already protected entries are skipped, so running this at every start only
        // converts new plain-text passwords.
        if (stored.isEmpty() || vak::SecretStore::isProtected(stored))
            continue;
        try {
            StoreAccountPassword(ini, store, kind, stored);
        } catch (const vak::SecretStoreError& e) {
            // No store to keep it in: it stays as configured until there is one.
            if (reason.isEmpty())
                reason = e.message();
        }
    }
    // An empty result means nothing needed attention.
    if (reason.isEmpty())
        return {};
    return QStringLiteral("Passwordene til programmets konti kan ikke gemmes i denne brugers beskyttede lager: %1\r"
                          "De står derfor fortsat i klartekst i %2. Programmet prøver igen ved næste start.")
        .arg(reason, QDir::toNativeSeparators(ini.FileName()));
}

void StoreAccountPassword(vak::IniFile& ini, vak::SecretStore& store, int kind, const QString& plain) {
    if (kind != akFtp && kind != akDatabase)
        return;
    // Overwrites the setting with the protected form bound to this file's place.
    ini.WriteString(sectionOf(kind), PasswordKey, store.protectAt(placeOf(ini, kind), plain));
}

QString StoredPasswordProblem(const vak::SecretStore& store, const QString& stored, const QString& what,
                              const QString& where) {
    QString reason;
    switch (store.lookup(stored, &reason)) {
    case vak::SecretLookup::Found:
        return {};
    case vak::SecretLookup::NotHeld:
        return QStringLiteral("%1 er gemt i en anden brugers beskyttede lager, som denne bruger ikke kan læse. "
                              "Skriv det igen %2.")
            .arg(what, where);
    case vak::SecretLookup::Unreadable:
        // Unreadable falls through to the general message, which includes the store's reason.
        break;
    }
    return QStringLiteral("%1 kan ikke læses: %2 Skriv det igen %3.").arg(what, reason, where);
}

QString AccountPasswordProblem(const vak::IniFile& ini, const vak::SecretStore& store, int kind) {
    if (kind != akFtp && kind != akDatabase)
        return {};
    const QString section = sectionOf(kind);
    return StoredPasswordProblem(
        store, ini.ReadString(section, PasswordKey, QString()),
        kind == akFtp ? QStringLiteral("Passwordet til programmets FTP-konto")
                      : QStringLiteral("Passwordet til programmets databasekonto"),
        QStringLiteral("som PASSWORD i afsnittet [%1] i Vaktavle3.ini; programmet flytter det til denne brugers "
                       "beskyttede lager ved næste start")
            .arg(section));
}
