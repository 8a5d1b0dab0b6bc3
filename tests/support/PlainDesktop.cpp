/*
 * Gives a test an environment in which the desktop opener finds no desktop session, display or
 * session bus, with the XDG data and config variables pointed at empty folders inside the scratch
 * folder. Every variable it changes goes through set() or unset(), which first record the old
 * value or its absence in m_saved. The destructor puts them all back. setBrowser and setDesktop
 * add shell scripts in the same scratch folder.
 */
#include "tests/support/PlainDesktop.h"

#include <QDir>
#include <QFile>

namespace vaktest {

namespace {

// A shell script with this body that its owner may run.
void writeScript(const QString& path, const QByteArray& script) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n" + script + '\n');
        file.close();
        // Owner read, write and execute, so the script can be run as a program.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

} // namespace

PlainDesktop::PlainDesktop() {
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
          "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"})
        unset(name);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        const QString folder = m_dir.file(QString::fromLatin1(name));
        QDir().mkpath(folder);
        set(name, QFile::encodeName(folder));
    }
    // Without BROWSER the opener tries the well-known browsers; a name that is no program stops that.
    set("BROWSER", "vak-no-browser");
}

PlainDesktop::~PlainDesktop() {
    // Reverse order: for a name saved twice, such as XDG_CURRENT_DESKTOP (unset by the
    // constructor, then set by setDesktop), the earliest saved value is applied last and wins.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void PlainDesktop::setBrowser(const QByteArray& script) {
    const QString path = m_dir.file(QStringLiteral("browser"));
    writeScript(path, script);
    // qputenv directly rather than set(), because the constructor already saved BROWSER, so the
    // destructor restores it anyway.
    qputenv("BROWSER", QFile::encodeName(path));
}

void PlainDesktop::setDesktop(const QByteArray& desktop, const QString& tool, const QByteArray& script) {
    const QString folder = m_dir.file(QStringLiteral("bin"));
    QDir().mkpath(folder);
    // Putting the folder first on PATH makes the script win over any installed program of the same
    // name.
    writeScript(folder + QLatin1Char('/') + tool, script);
    set("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    set("XDG_CURRENT_DESKTOP", desktop);
}

void PlainDesktop::save(const char* name) {
    // A missing value records that the variable was unset, so the destructor removes it rather
    // than setting it to an empty string.
    m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
}

void PlainDesktop::set(const char* name, const QByteArray& value) {
    save(name);
    qputenv(name, value);
}

void PlainDesktop::unset(const char* name) {
    save(name);
    qunsetenv(name);
}

} // namespace vaktest
