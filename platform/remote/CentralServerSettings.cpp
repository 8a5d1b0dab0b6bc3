/*
 * Reads the central server's host, install type, port, account, password, compression and TLS
 * options from the SYSTEM and SERVER sections of an IniFile, each with a fallback value. It then
 * builds connection parameters whose database name depends on the install type and on which
 * central database is wanted.
 */
#include "platform/remote/CentralServerSettings.h"

#include "platform/settings/IniFile.h"

namespace vak {

CentralServerSettings CentralServerSettings::read(const IniFile& ini) {
    const QString system = QStringLiteral("SYSTEM"), server = QStringLiteral("SERVER");
    CentralServerSettings s;
    s.host = ini.ReadString(system, QStringLiteral("SERVERHOST"), QString());
    s.installType = ini.ReadString(system, QStringLiteral("INSTALLTYPE"), QStringLiteral("STANDARD"));
    s.port = ini.ReadInteger(server, QStringLiteral("PORT"), 3306);
    s.account = ini.ReadString(server, QStringLiteral("ACCOUNT"), QStringLiteral("vaktavlen_lqs"));
    s.password = ini.ReadString(server, QStringLiteral("PASSWORD"), QString());
    s.compression = ini.ReadBool(server, QStringLiteral("COMPRESSION"), false);
    s.tlsRequired = ini.ReadBool(server, QStringLiteral("TLS_REQUIRED"), false);
    // The CA file path is trimmed, so a value of only spaces counts as empty.
    s.tlsCaFile = ini.ReadString(server, QStringLiteral("TLS_CA_FILE"), QString()).trimmed();
    return s;
}

// The install type is compared upper-cased, so "test" selects the TEST names. Any other value,
// such as "obs2", is returned as "OBS2" for both databases.
QString CentralServerSettings::databaseName(CentralDatabase database) const {
    const QString type = installType.toUpper();
    const bool iba = database == CentralDatabase::Iba;
    if (type == QLatin1String("STANDARD"))
        return iba ? QStringLiteral("vaktavlen_dk_iba") : QStringLiteral("vaktavlen_dk001");
    if (type == QLatin1String("TEST"))
        return iba ? QStringLiteral("vaktavlen_dk_iba_test") : QStringLiteral("vaktavlen_dk_test");
    return type;
}

RemoteServerParams CentralServerSettings::params(CentralDatabase database) const {
    return {host, port, account, password, databaseName(database), compression, tlsRequired, tlsCaFile};
}

} // namespace vak
