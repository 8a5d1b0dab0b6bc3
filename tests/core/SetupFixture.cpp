#include "tests/core/SetupFixture.h"

#include "platform/db/Catalogue.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"

#include <QDir>

namespace setuptest {

namespace {

const char* const kTables[] = {
    R"(CREATE TABLE "%1/SYSTEM.dat" ("ID" AUTOINC NOT NULL, "USERID" INTEGER NOT NULL, "FORNAVN" VARCHAR(35),
       "EFTERNAVN" VARCHAR(35), "POSTNR" VARCHAR(5), "BY" VARCHAR(50), "TLF" VARCHAR(10), "ADRESSE" VARCHAR(50),
       "EMAIL" VARCHAR(50), "PASSWRD" VARCHAR(30), PRIMARY KEY ("ID")))",
    R"(CREATE TABLE "obserdata" ("OBSERID" INTEGER NOT NULL, "INITIALER" VARCHAR(4) NOT NULL,
       "OBSERKODE" VARCHAR(8) NOT NULL, "AREA" VARCHAR(50), "FORNAVN" VARCHAR(25) NOT NULL,
       "EFTERNAVN" VARCHAR(25) NOT NULL, "ADRESSE" VARCHAR(50), "POSTNR" VARCHAR(5) NOT NULL, "CITY" VARCHAR(50),
       "LAND" VARCHAR(25), "TELEFON" VARCHAR(10), "EMAIL" VARCHAR(50), PRIMARY KEY ("OBSERID")))",
    R"(CREATE INDEX "INITIALER" ON "obserdata" ("INITIALER"))",
    R"(CREATE TABLE "lokgrp" ("id" INTEGER NOT NULL, "navn" VARCHAR(50) NOT NULL, "grptype" INTEGER NOT NULL,
       "refkode" VARCHAR(10), PRIMARY KEY ("id")))",
    R"(CREATE TABLE "lokgrptype" ("id" INTEGER NOT NULL, "navn" VARCHAR(50) NOT NULL, PRIMARY KEY ("id")))",
};

} // namespace

Installation::Installation() {
    for (const char* folder : {"Data", "System", "Temp"})
        QDir().mkpath(file(QString::fromLatin1(folder)));
    m_dm = std::make_unique<TVakDataModule>(file(QStringLiteral("Vaktavle3")));
    m_dm->ProgramVersion = QStringLiteral("3.1.3.07");
    m_dm->ProgramVersionNumber = 31307;
    m_dm->SetOwnerSecrets(
        std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile, file(QStringLiteral("keys"))));
    m_dm->LocalDatabase.open(file(QStringLiteral("Data")), file(QStringLiteral("System")));
    for (const char* sql : kTables)
        exec(QString::fromUtf8(sql).replace(QStringLiteral("%1"), file(QStringLiteral("System"))));
    m_dm->CreateDatabaseTables(QStringLiteral("Data"));
    m_dm->tblSystem->open();
    m_dm->tblObser->open();
    m_dm->SelectActiveDatabase();
}

Installation::~Installation() {
    m_dm->CloseAllDataSets();
    m_dm.reset();
}

QString Installation::readSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    return vak::IniFile(iniFile()).ReadString(section, key, defaultValue);
}

void Installation::writeSetting(const QString& section, const QString& key, const QString& value) const {
    vak::IniFile(iniFile()).WriteString(section, key, value);
}

QStringList Installation::settingKeys(const QString& section) const {
    return vak::IniFile(iniFile()).ReadSection(section);
}

void Installation::exec(const QString& sql) const { m_dm->LocalDatabase.exec(sql); }

QVariant Installation::scalar(const QString& sql) const {
    const vak::ResultSet result = m_dm->LocalDatabase.query(sql);
    return result.rows.isEmpty() ? QVariant() : result.rows.first().value(0);
}

bool Installation::tableExists(const QString& table) const { return m_dm->LocalDatabase.catalogue().exists(table); }

void Installation::addObserver(int id, const QString& code, const QString& firstName, const QString& lastName) const {
    vak::Params p;
    p.set(QStringLiteral("ID"), qint64(id));
    p.set(QStringLiteral("KODE"), code);
    p.set(QStringLiteral("FORNAVN"), firstName);
    p.set(QStringLiteral("EFTERNAVN"), lastName);
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO OBSERDATA (OBSERID, INITIALER, OBSERKODE, AREA, FORNAVN, EFTERNAVN, ADRESSE, "
                       "POSTNR, CITY, TELEFON, EMAIL) VALUES (:ID, 'XX', :KODE, 'DK', :FORNAVN, :EFTERNAVN, "
                       "'Engvej 3', '8000', 'Aarhus', '86123456', 'fugl@example.dk')"),
        p);
    m_dm->tblObser->refresh();
}

void Installation::addOwner(int userId, const QString& password) const {
    vak::Params p;
    p.set(QStringLiteral("ID"), qint64(userId));
    p.set(QStringLiteral("PW"), password);
    m_dm->LocalDatabase.exec(QStringLiteral("INSERT INTO SYSTEM (USERID, FORNAVN, EFTERNAVN, PASSWRD) "
                                            "VALUES (:ID, 'Ole', 'Olsen', :PW)"),
                             p);
    m_dm->tblSystem->refresh();
    m_dm->tblSystem->first();
}

} // namespace setuptest
