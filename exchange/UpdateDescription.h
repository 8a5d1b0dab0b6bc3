#pragma once
// The update description "Version.inf": which program version the server offers on the program's
// channel (ordinary or test), and the lowest installed version that may take the plain program file.
#include <QString>

namespace vak {
class IniFile;
}

struct TUpdateDescription {
    bool testChannel = false;
    QString version;         // four dot-separated numbers
    QString date;            // shown as text
    QString description;     // shown as text
    QString requiredVersion; // below it the installer is fetched instead of the program file

    // The test channel applies to test builds after 3.1.1.15 (a version number that is no multiple of
    // 10) and whenever test versions are allowed.
    static bool UsesTestChannel(int programVersionNumber, bool allowTestVersions);
    // Reads the channel's section (EXEFILE or TESTEXEFILE) and its required version (DOWNLOAD).
    static TUpdateDescription Read(const vak::IniFile& ini, bool testChannel);

    // The version's digits with the last part at least two digits long ("3.1.3.7" -> "31307").
    // Throws std::invalid_argument for a part that is not a number.
    static QString VersionDigits(const QString& version);
    // Whether the offered version is newer than the program's padded version text ("3.1.3.07").
    // Throws std::invalid_argument for a malformed version.
    bool IsNewerThan(const QString& programVersion) const;
    // VersionToInt of the required version; throws std::invalid_argument when malformed.
    int RequiredVersionNumber() const;
};
