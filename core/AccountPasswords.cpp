#include "core/AccountPasswords.h"

#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"

#include <QFileInfo>

namespace {

QString sectionOf(int kind) {
    return kind == akFtp ? QStringLiteral("FTP") : QStringLiteral("SERVER");
}
const QString PasswordKey = QStringLiteral("PASSWORD");

// The store's place of an account password: the setting of this settings file.
QString placeOf(const vak::IniFile& ini, int kind) {
    const QFileInfo file(ini.FileName());
    const QString path = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    return path + QLatin1Char('|') + sectionOf(kind) + QLatin1Char('/') + PasswordKey;
}

} // namespace

QString BuildAccountPassword(const vak::IniFile& ini, vak::SecretStore& store, int kind) {
    if (kind != akFtp && kind != akDatabase)
        return QString();
    const QString stored = ini.ReadString(sectionOf(kind), PasswordKey, QString());
    return vak::SecretStore::isProtected(stored) ? store.unprotect(stored) : stored;
}

void ProtectAccountPasswords(vak::IniFile& ini, vak::SecretStore& store) {
    for (const int kind : {akFtp, akDatabase}) {
        const QString stored = ini.ReadString(sectionOf(kind), PasswordKey, QString());
        if (stored.isEmpty() || vak::SecretStore::isProtected(stored))
            continue;
        try {
            StoreAccountPassword(ini, store, kind, stored);
        } catch (const vak::SecretStoreError&) {
            // No store to keep it in: it stays as configured until there is one.
        }
    }
}

void StoreAccountPassword(vak::IniFile& ini, vak::SecretStore& store, int kind, const QString& plain) {
    if (kind != akFtp && kind != akDatabase)
        return;
    ini.WriteString(sectionOf(kind), PasswordKey, store.protectAt(placeOf(ini, kind), plain));
}
