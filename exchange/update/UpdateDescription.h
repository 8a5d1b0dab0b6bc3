#pragma once
// The update description "Version.inf": which program version the server offers on the program's
// channel (ordinary or test), and the lowest installed version that may take the plain program file.
#include <QString>

namespace vak {
class IniDocument;
class IniFile;
} // namespace vak

struct TUpdateDescription {
    bool testChannel = false;
    QString version;         // four dot-separated numbers
    QString date;            // shown as text
    QString description;     // shown as text
    QString requiredVersion; // below it the installer is fetched instead of the program file

    // The test channel applies to test builds after 3.1.1.15 (a build number that is no multiple of
    // 10) and whenever test versions are allowed.
    static bool UsesTestChannel(const QString& programVersion, bool allowTestVersions);
    // Reads the channel's section (EXEFILE or TESTEXEFILE) and its required version (DOWNLOAD).
    static TUpdateDescription Read(const vak::IniFile& ini, bool testChannel);
    // The same from the description's text.
    static TUpdateDescription Read(const vak::IniDocument& text, bool testChannel);

    // The version's digits with the last part at least two digits long ("3.1.3.7" -> "31307").
    // Throws std::invalid_argument for a part that is not a number.
    static QString VersionDigits(const QString& version);
    // Versions compare part by part (3.1.10.0 is newer than 3.1.9.9); the program's version may carry
    // its padded last part ("3.1.3.07"). Both throw std::invalid_argument for a malformed version.
    // Whether the offered version is newer than the program's.
    bool IsNewerThan(const QString& programVersion) const;
    // Whether the program's version is below the required one, so that the installer is fetched.
    bool NeedsInstaller(const QString& programVersion) const;
};
