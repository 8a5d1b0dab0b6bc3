#pragma once
// A scratch installation for the start-up and main-window tests: a complete, empty installation whose
// "Vaktavle3" is this test program (it carries the version record 3.1.3.7), with the locality
// memory-table file.
#include "tests/support/KeyStrokes.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <QPair>

#include <functional>

class TVakDataModule;

namespace vaktest {

class TestInstallation {
public:
    TestInstallation();

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString programFile() const { return folder() + QStringLiteral("Vaktavle3"); }
    QString iniFile() const { return folder() + QStringLiteral("Vaktavle3.ini"); }

    void setIni(const QString& section, const QString& key, const QString& value) const;
    // The owner row (USERID) and the owner as an observer with the observer code.
    void setOwner(int userId, const QString& observerCode) const;
    // A named database with its tables, its entry in the DATABASE section and some observations.
    void addNamedDatabase(const QString& name, const QString& description, int observations) const;
    // The same for a name an older version could store (it refused only "/"): the tables are made
    // under a plain name and renamed. The settings file keeps the key as it reads it back (trimmed).
    // Localities numbered 1 to count (the locality table file is left as it is).
    void addLocalities(int count) const;
    QString localityFile() const { return folder() + QStringLiteral("Data/_QLOK.MT"); }
    // An IBA count with the server id webtid (0: never uploaded) and the birds, species number and
    // number each; its local id.
    int addIbaCount(int webtid, const QList<QPair<QString, int>>& birds = {}) const;
    void addStoredNamedDatabase(const QString& name, const QString& description, int observations) const;

private:
    // Runs the work on a data module of the installation with the local database open.
    void withDatabase(const std::function<void(TVakDataModule&)>& work) const;

    ScratchDir m_dir;
};

// Removes the start-up's windows and data module (ShutDown) and forgets every scripted answer.
void shutDownProgram();

// StartUp on the installation as the program runs it: the start-up's messages are handled while the
// main window is still hidden (as behind the splash), then the splash ends and the main window shows.
void startProgram(const TestInstallation& installation);

} // namespace vaktest
