/*
 * Builds an installation in a folder for the tests to run the program against. The constructor
 * links the test binary in as the program file, points the ini file at a database named Data,
 * creates the installation database and builds the locality lookup once. Each helper goes through
 * withDatabase, which opens a fresh data module on the folder's Data and System databases, runs
 * its SQL and closes again, so no connection stays open between calls. startProgram then runs the
 * program's real start-up against that folder and ends the splash screen before handing over to
 * the test.
 */
#include "tests/core/TestInstallation.h"

#include "core/AboutFormU.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "core/installation/InstallationDatabase.h"
#include "platform/db/Catalogue.h"
#include "platform/db/MemTable.h"
#include "platform/settings/IniFile.h"
#include "platform/util/VersionRecordFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

// The version record of the test program, which stands in for the main program.
// clang-format off
VAK_VERSION_RECORD(VAK_VERSION_RECORD_MAGIC "\0"
                   "040604E4\\FileVersion\0" "3.1.3.7\0"
                   "040604E4\\ProductName\0" "Vaktavlen 3\0");
// clang-format on

namespace vaktest {

TestInstallation::TestInstallation() {
    // Code that reads the program file reaches this test binary, whose version record is declared
    // above.
    QFile::link(QCoreApplication::applicationFilePath(), programFile());
    setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    setIni(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Standarddatabase"));

    // The version given here matches the FileVersion in that record.
    vak::InstallationDatabase(folder(), QStringLiteral("3.1.3.7")).create();

    // The locality table comes from its file, built the way the program builds it.
    withDatabase([](TVakDataModule& dm) {
        dm.qryLokLookup->open();
        dm.qryLokLookup->close();
    });
}

void TestInstallation::setIni(const QString& section, const QString& key, const QString& value) const {
    vak::IniFile(iniFile()).WriteString(section, key, value);
}

// The owner gets a SYSTEM row and an OBSERDATA row under the same id, with the given observer
// code.
void TestInstallation::setOwner(int userId, const QString& observerCode) const {
    withDatabase([&](TVakDataModule& dm) {
        vak::Params p;
        p.set(QStringLiteral("ID"), qint64(userId));
        p.set(QStringLiteral("KODE"), observerCode);
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"SYSTEM\" (\"USERID\", \"FORNAVN\") VALUES (:ID, 'Ejer')"),
                              p);
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"OBSERDATA\" (\"OBSERID\", \"INITIALER\", \"OBSERKODE\", "
                                             "\"AREA\", \"FORNAVN\", \"EFTERNAVN\", \"POSTNR\") "
                                             "VALUES (:ID, 'EJ', :KODE, 'DK', 'Ejer', 'Ejersen', '9990')"),
                              p);
    });
}

void TestInstallation::addNamedDatabase(const QString& name, const QString& description, int observations) const {
    withDatabase([&](TVakDataModule& dm) {
        // The tables of "Data" already exist from the installation, so only other names get them
        // created.
        if (name != QLatin1String("Data"))
            dm.CreateDatabaseTables(name);
        for (int i = 0; i < observations; ++i) {
            vak::Params p;
            // Species numbers are zero-padded to five digits, so i = 0 gives "00001". All
            // observations belong to trip 1.
            p.set(QStringLiteral("ARTNR"), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
            dm.LocalDatabase.exec(
                QStringLiteral("INSERT INTO \"FUGLEDATA_%1\" (\"TURID\", \"ARTNR\", \"ANTAL\", \"USERID\") "
                               "VALUES (1, :ARTNR, 2, 1)")
                    .arg(name),
                p);
        }
    });
    setIni(QStringLiteral("DATABASE"), name, description);
}

void TestInstallation::addLocalities(int count) const {
    withDatabase([&](TVakDataModule& dm) {
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"LOKGRP\" (\"id\", \"navn\", \"grptype\", \"refkode\") "
                                             "VALUES (1, 'Lokaliteter', 2, 'R1')"));
        // Localities are numbered 1 to count. Each one is linked to group 1 by a link row whose id
        // equals its locality number.
        for (int i = 1; i <= count; ++i) {
            vak::Params p;
            p.set(QStringLiteral("NR"), qint64(i));
            p.set(QStringLiteral("NAVN"), QStringLiteral("Lokalitet %1").arg(i));
            dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"LOKALITETDATA\" (\"LOKNR\", \"LOKNAVN\", "
                                                 "\"UTM32NORD\", \"UTM32OST\", \"SHOWSTATUS\") "
                                                 "VALUES (:NR, :NAVN, 6000000, 700000, 0)"),
                                  p);
            dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"LOKGRPLINK\" (\"id\", \"grpid\", \"loknr\") "
                                                 "VALUES (:NR, 1, :NR)"),
                                  p);
        }
    });
}

int TestInstallation::addIbaCount(int webtid, const QList<QPair<QString, int>>& birds) const {
    int id = 0;
    withDatabase([&](TVakDataModule& dm) {
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO IBATAELLING (dato, ibalok, webtid) VALUES ('2024-09-14', "
                                             "202001, :W)"),
                              {{QStringLiteral("W"), webtid}});
        // The new count's id is read right after its insert, before the bird rows, which then use
        // it as their ibaturid.
        id = int(dm.LocalDatabase.lastInsertRowId());
        // Behaviour, age and plumage as the count window stores a bird without them.
        for (const auto& [species, number] : birds)
            dm.LocalDatabase.exec(
                QStringLiteral("INSERT INTO IBAOBS (ibaturid, artnr, antal, adf, alder, dragt) "
                               "VALUES (:ID, :A, :N, 1, 1, 1)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("A"), species}, {QStringLiteral("N"), number}});
    });
    return id;
}

// Creates the database under a plain name, then renames its five tables and its ini key to the
// requested name. The result is a database stored under that name without CreateDatabaseTables
// ever being called with it.
void TestInstallation::addStoredNamedDatabase(const QString& name, const QString& description, int observations) const {
    const QString plain = QStringLiteral("StoredByAnOlderVersion");
    addNamedDatabase(plain, description, observations);
    withDatabase([&](TVakDataModule& dm) {
        for (const char* word : {"TURDATA", "FUGLEDATA", "DATAENTRY", "YNGLEDATA", "YNGLEPAR"})
            dm.LocalDatabase.catalogue().rename(QLatin1String(word) + QLatin1Char('_') + plain,
                                                QLatin1String(word) + QLatin1Char('_') + name);
    });
    vak::IniFile(iniFile()).DeleteKey(QStringLiteral("DATABASE"), plain);
    setIni(QStringLiteral("DATABASE"), name, description);
}

void TestInstallation::withDatabase(const std::function<void(TVakDataModule&)>& work) const {
    // A new data module is built for each call, so every helper works on what earlier calls
    // committed.
    TVakDataModule dm(programFile());
    dm.LocalDatabase.open(folder() + QStringLiteral("Data"), folder() + QStringLiteral("System"));
    work(dm);
    dm.LocalDatabase.close();
}

void shutDownProgram() {
    ShutDown();
}

void startProgram(const TestInstallation& installation) {
    StartUp(installation.programFile());
    // Lets the events queued by start-up run before the splash timers are touched.
    settle();
    // The splash's time is up now, not on its timer in the middle of a test (which would show the main
    // window again after the test closed it).
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
    // Runs the splash's timeout handler at once, in place of the stopped timers.
    VakAboutForm->Timer1Timer();
    // The main window is shown explicitly and settled again, so the test starts with it up.
    MainForm->show();
    settle();
}

} // namespace vaktest
