#include "tests/core/TestInstallation.h"

#include "core/DataModuleU.h"
#include "core/StartUp.h"
#include "platform/db/MemTable.h"
#include "platform/settings/IniFile.h"
#include "platform/util/VersionRecordFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The version record of the test program, which stands in for the main program.
// clang-format off
VAK_VERSION_RECORD(VAK_VERSION_RECORD_MAGIC "\0"
                   "040604E4\\FileVersion\0" "3.1.3.7\0"
                   "040604E4\\ProductName\0" "Vaktavlen 3\0");
// clang-format on

namespace vaktest {

TestInstallation::TestInstallation() {
    QDir root(m_dir.path());
    for (const char* sub : {"Data", "System", "Temp"})
        root.mkpath(QString::fromLatin1(sub));
    QFile::link(QCoreApplication::applicationFilePath(), programFile());
    setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    setIni(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Standarddatabase"));

    withDatabase([this](TVakDataModule& dm) {
        vak::Database& db = dm.LocalDatabase;
        const QString system = QLatin1Char('"') + db.systemFolder() + QStringLiteral("/SYSTEM.dat\"");
        db.exec(QStringLiteral("CREATE TABLE ") + system +
                QStringLiteral(" (\"ID\" AUTOINC, \"USERID\" INTEGER, \"FORNAVN\" CHARACTER(35), "
                               "\"EFTERNAVN\" CHARACTER(35), \"PASSWRD\" CHARACTER(30), PRIMARY KEY (\"ID\"))"));
        db.exec(QStringLiteral("CREATE TABLE \"OBSERDATA\" (\"OBSERID\" INTEGER NOT NULL, \"OBSERKODE\" CHARACTER(8), "
                               "\"NAVN\" CHARACTER(50), PRIMARY KEY (\"OBSERID\"))"));
        db.exec(QStringLiteral("CREATE TABLE \"ARTDATA\" (\"ARTNR\" CHARACTER(6) NOT NULL, \"NAVN\" CHARACTER(50), "
                               "PRIMARY KEY (\"ARTNR\"))"));
        db.exec(QStringLiteral("CREATE TABLE \"LOKALITETDATA\" (\"LOKNR\" INTEGER NOT NULL, \"NAVN\" CHARACTER(50), "
                               "PRIMARY KEY (\"LOKNR\"))"));
        for (const char* code : {"METODE", "ADF", "ALDER", "DRAGT"})
            db.exec(QStringLiteral("CREATE TABLE \"%1\" (\"KODE\" CHARACTER(10) NOT NULL, \"TEKST\" CHARACTER(50), "
                                   "PRIMARY KEY (\"KODE\"))")
                        .arg(QLatin1String(code)));
        dm.CreateDatabaseTables(QStringLiteral("Data"));
    });

    vak::MemTable localities;
    localities.addFieldDef(QStringLiteral("LOKNR"), vak::FieldType::Integer);
    localities.addFieldDef(QStringLiteral("NAVN"), vak::FieldType::String, 50);
    localities.createTable();
    localities.open();
    localities.saveToFile(folder() + QStringLiteral("Data/_QLOK.MT"));
}

void TestInstallation::setIni(const QString& section, const QString& key, const QString& value) const {
    vak::IniFile(iniFile()).WriteString(section, key, value);
}

void TestInstallation::setOwner(int userId, const QString& observerCode) const {
    withDatabase([&](TVakDataModule& dm) {
        vak::Params p;
        p.set(QStringLiteral("ID"), qint64(userId));
        p.set(QStringLiteral("KODE"), observerCode);
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"SYSTEM\" (\"USERID\", \"FORNAVN\") VALUES (:ID, 'Ejer')"), p);
        dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"OBSERDATA\" (\"OBSERID\", \"OBSERKODE\") VALUES (:ID, :KODE)"), p);
    });
}

void TestInstallation::addNamedDatabase(const QString& name, const QString& description, int observations) const {
    withDatabase([&](TVakDataModule& dm) {
        if (name != QLatin1String("Data"))
            dm.CreateDatabaseTables(name);
        for (int i = 0; i < observations; ++i) {
            vak::Params p;
            p.set(QStringLiteral("ARTNR"), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
            dm.LocalDatabase.exec(QStringLiteral("INSERT INTO \"FUGLEDATA_%1\" (\"TURID\", \"ARTNR\", \"ANTAL\", \"USERID\") "
                                                 "VALUES (1, :ARTNR, 2, 1)")
                                      .arg(name),
                                  p);
        }
    });
    setIni(QStringLiteral("DATABASE"), name, description);
}

void TestInstallation::withDatabase(const std::function<void(TVakDataModule&)>& work) const {
    TVakDataModule dm(programFile());
    dm.LocalDatabase.open(folder() + QStringLiteral("Data"), folder() + QStringLiteral("System"));
    work(dm);
    dm.LocalDatabase.close();
}

void shutDownProgram() { ShutDown(); }

} // namespace vaktest
