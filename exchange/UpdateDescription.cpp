/*
 * Reads the channel's section of the update description and compares version texts as whole
 * numbers made from their digits.
 */
#include "exchange/UpdateDescription.h"

#include "core/ProgramVersion.h"
#include "platform/settings/IniFile.h"

#include <stdexcept>

namespace {

qint64 digitsValue(const QString& digits) {
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Rejects text that is empty or not a whole number, so a malformed version never compares as
    // 0.
    if (!ok || digits.isEmpty())
        throw std::invalid_argument("malformed version");
    return value;
}

} // namespace

bool TUpdateDescription::UsesTestChannel(int programVersionNumber, bool allowTestVersions) {
    return (programVersionNumber % 10 != 0 && programVersionNumber > 31115) || allowTestVersions;
}

TUpdateDescription TUpdateDescription::Read(const vak::IniFile& ini, bool testChannel) {
    const QString section = testChannel ? QStringLiteral("TESTEXEFILE") : QStringLiteral("EXEFILE");
    TUpdateDescription d;
    d.testChannel = testChannel;
    d.version = ini.ReadString(section, QStringLiteral("VERSION"), QStringLiteral("0.0.0.0"));
    d.date = ini.ReadString(section, QStringLiteral("DATE"), QStringLiteral("0001.01.01"));
    d.description =
        ini.ReadString(section, QStringLiteral("DESCRIPTION"), QStringLiteral("<ingen beskrivelse>"));
    d.requiredVersion =
        ini.ReadString(QStringLiteral("DOWNLOAD"),
                       testChannel ? QStringLiteral("REQ_TESTEXEFILE") : QStringLiteral("REQ_EXEFILE"),
                       QStringLiteral("9.99.99.99"));
    return d;
}

QString TUpdateDescription::VersionDigits(const QString& version) {
    // Each part must be a number without surrounding spaces: "3.1. 3.7" and "3..3.7" throw,
    // because toInt fails on an empty part.
    QStringList parts = version.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        bool ok = false;
        part.toInt(&ok);
        if (!ok || part.trimmed() != part)
            throw std::invalid_argument("malformed version");
    }
    if (parts.last().toInt() < 10)
        parts.last().prepend(QLatin1Char('0'));
    return parts.join(QString());
}

bool TUpdateDescription::IsNewerThan(const QString& programVersion) const {
    // Both sides become integers before comparing: "31307" against "31312" gives 31307 < 31312, so
    // the offered version is newer.
    const qint64 own = digitsValue(::VersionDigits(programVersion));
    const qint64 remote = digitsValue(VersionDigits(version));
    return own < remote;
}

int TUpdateDescription::RequiredVersionNumber() const {
    return VersionToInt(requiredVersion);
}
