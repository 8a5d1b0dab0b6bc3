#include "exchange/update/UpdateDescription.h"

#include "platform/settings/IniDocument.h"
#include "platform/settings/IniFile.h"
#include "platform/util/VersionOrder.h"

#include <stdexcept>

namespace {

int compare(const QString& a, const QString& b) {
    const std::optional<int> order = vak::CompareVersions(a, b);
    // CompareVersions gives no value for a malformed version; an exception here keeps callers from
    // taking it as equal.
    if (!order)
        throw std::invalid_argument("malformed version");
    return *order;
}

// Reads through read(section, key, default).
template <typename Reader> TUpdateDescription readDescription(const Reader& read, bool testChannel) {
    const QString section = testChannel ? QStringLiteral("TESTEXEFILE") : QStringLiteral("EXEFILE");
    TUpdateDescription d;
    d.testChannel = testChannel;
    d.version = read(section, QStringLiteral("VERSION"), QStringLiteral("0.0.0.0"));
    d.date = read(section, QStringLiteral("DATE"), QStringLiteral("0001.01.01"));
    d.description = read(section, QStringLiteral("DESCRIPTION"), QStringLiteral("<ingen beskrivelse>"));
    d.requiredVersion = read(QStringLiteral("DOWNLOAD"),
                             testChannel ? QStringLiteral("REQ_TESTEXEFILE") : QStringLiteral("REQ_EXEFILE"),
                             QStringLiteral("9.99.99.99"));
    return d;
}

} // namespace

bool TUpdateDescription::UsesTestChannel(const QString& programVersion, bool allowTestVersions) {
    const std::optional<vak::VersionParts> own = vak::ParseVersion(programVersion);
    return (own && (*own)[3] % 10 != 0 && *own > vak::VersionParts{3, 1, 1, 15}) || allowTestVersions;
}

TUpdateDescription TUpdateDescription::Read(const vak::IniFile& ini, bool testChannel) {
    return readDescription([&](const QString& section, const QString& key,
                               const QString& defaultValue) { return ini.ReadString(section, key, defaultValue); },
                           testChannel);
}

TUpdateDescription TUpdateDescription::Read(const vak::IniDocument& text, bool testChannel) {
    // A key absent from the text takes the default.
    return readDescription([&](const QString& section, const QString& key,
                               const QString& defaultValue) { return text.value(section, key).value_or(defaultValue); },
                           testChannel);
}

QString TUpdateDescription::VersionDigits(const QString& version) {
    QStringList parts = version.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        bool ok = false;
        part.toInt(&ok);
        // The trimmed check rejects parts with white space around them, whatever toInt makes of
        // them. An empty version splits into one empty part and throws here, so parts.last() below
        // always has a part.
        if (!ok || part.trimmed() != part)
            throw std::invalid_argument("malformed version");
    }
    if (parts.last().toInt() < 10)
        parts.last().prepend(QLatin1Char('0'));
    return parts.join(QString());
}

bool TUpdateDescription::IsNewerThan(const QString& programVersion) const {
    return compare(version, programVersion) > 0;
}

bool TUpdateDescription::NeedsInstaller(const QString& programVersion) const {
    return compare(programVersion, requiredVersion) < 0;
}
