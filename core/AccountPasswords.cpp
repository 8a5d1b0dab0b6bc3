#include "core/AccountPasswords.h"

#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"

namespace {

QString sectionOf(int kind) { return kind == akFtp ? QStringLiteral("FTP") : QStringLiteral("SERVER"); }
const QString PasswordKey = QStringLiteral("PASSWORD");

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
            ini.WriteString(sectionOf(kind), PasswordKey, store.protect(stored));
        } catch (const vak::SecretStoreError&) {
            // No store to keep it in: it stays as configured until there is one.
        }
    }
}
