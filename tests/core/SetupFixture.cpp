#include "tests/core/SetupFixture.h"

#include "core/installation/InstallationDatabase.h"
#include "platform/db/Catalogue.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"

namespace setuptest {

Installation::Installation() {
    vak::InstallationDatabase(path(), QStringLiteral("3.1.3.7")).create();
    m_dm = std::make_unique<TVakDataModule>(file(QStringLiteral("Vaktavle3")));
    m_dm->ProgramVersion = QStringLiteral("3.1.3.07");
    m_dm->ProgramVersionNumber = 31307;
    // Owner passwords go to a key file under the folder's "keys", so the user's own secret store
    // is never touched.
    m_dm->SetOwnerSecrets(
        std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile, file(QStringLiteral("keys"))));
    m_dm->LocalDatabase.open(file(QStringLiteral("Data")), file(QStringLiteral("System")));
    // The owner and observer tables are opened before SelectActiveDatabase runs.
    m_dm->tblSystem->open();
    m_dm->tblObser->open();
    m_dm->SelectActiveDatabase();
    // The global points at a module owned by this object, so it is valid only while the
    // Installation lives.
    VakDataModule = m_dm.get();
}

Installation::~Installation() {
    // The data sets are closed while the module still exists, and the global is cleared once the
    // module is gone so that later code finds no module.
    m_dm->CloseAllDataSets();
    m_dm.reset();
    VakDataModule = nullptr;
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

void Installation::exec(const QString& sql) const {
    m_dm->LocalDatabase.exec(sql);
}

QVariant Installation::scalar(const QString& sql) const {
    const vak::ResultSet result = m_dm->LocalDatabase.query(sql);
    // No rows gives an invalid QVariant, and so does a first row with no columns, because
    // QList::value returns a default-constructed value when the index is out of range.
    return result.rows.isEmpty() ? QVariant() : result.rows.first().value(0);
}

bool Installation::tableExists(const QString& table) const {
    return m_dm->LocalDatabase.catalogue().exists(table);
}

void Installation::addObserver(int id, const QString& code, const QString& firstName, const QString& lastName) const {
    vak::Params p;
    p.set(QStringLiteral("ID"), qint64(id));
    p.set(QStringLiteral("KODE"), code);
    p.set(QStringLiteral("FORNAVN"), firstName);
    p.set(QStringLiteral("EFTERNAVN"), lastName);
    // Only the id, code and two names vary; the remaining columns get fixed values.
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO OBSERDATA (OBSERID, INITIALER, OBSERKODE, AREA, FORNAVN, EFTERNAVN, ADRESSE, "
                       "POSTNR, CITY, TELEFON, EMAIL) VALUES (:ID, 'XX', :KODE, 'DK', :FORNAVN, :EFTERNAVN, "
                       "'Engvej 3', '8000', 'Aarhus', '86123456', 'fugl@example.dk')"),
        p);
    // The refresh makes the open observer table pick up the row just inserted.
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
    // first moves the owner table to its first row, so code that reads the current owner sees a
    // row.
    m_dm->tblSystem->first();
}

} // namespace setuptest
