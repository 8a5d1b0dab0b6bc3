#include "core/AccountPasswords.h"

#include "platform/settings/IniFile.h"

QString BuildAccountPassword(const vak::IniFile& ini, int kind) {
    switch (kind) {
    case akFtp:
        return ini.ReadString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QString());
    case akDatabase:
        return ini.ReadString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), QString());
    default:
        return QString();
    }
}
