/*
 * Builds a throwaway local installation in a scratch folder and gives tests direct access to its
 * database. The constructor creates the installation database and opens a data module on it. It
 * installs that module as the global VakDataModule and seeds the master data that the header's
 * constants name. The destructor clears the global again. The add methods insert rows into the
 * local tables with plain SQL and return the newest key of that table, and value and rows read
 * query results back in a form tests compare easily.
 */
#include "tests/exchange/LocalInstallation.h"

#include "core/installation/InstallationDatabase.h"
#include "platform/settings/SecretStore.h"

namespace exchangetest {

LocalInstallation::LocalInstallation() {
    // The installation database is created on disk before the data module opens files in the same
    // folder.
    vak::InstallationDatabase(m_dir.path(), QStringLiteral("3.1.3.7")).create();
    m_dm = std::make_unique<TVakDataModule>(m_dir.file(QStringLiteral("Vaktavle3")));
    m_dm->ProgramVersion = QStringLiteral("3.1.3.07");
    m_dm->ProgramVersionNumber = 31307;
    // Owner secrets go to a key file inside the scratch folder, next to the installation's other
    // files.
    m_dm->SetOwnerSecrets(
        std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile, m_dir.file(QStringLiteral("keys"))));
    m_dm->LocalDatabase.open(m_dir.file(QStringLiteral("Data")), m_dir.file(QStringLiteral("System")));
    m_dm->SelectActiveDatabase(QStringLiteral("Data"));
    // From here on the program's code reaches this module through the global, until the destructor
    // clears it.
    VakDataModule = m_dm.get();

    vak::Database& db = m_dm->LocalDatabase;
    // The master data matches the header constants: Species1 and Species2, the three localities,
    // and OwnerId and OtherObserver. OwnerId has OBSERKODE 'EJER', the code addTrip and Assessment
    // use.
    db.exec(QStringLiteral(
        "INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN) VALUES ('01020', 'GRLAP', 'Gråstrubet Lappedykker'), "
        "('05110', 'ENGSN', 'Engsnarre')"));
    db.exec(QStringLiteral("INSERT INTO LOKALITETDATA (LOKNR, LOKNAVN) VALUES (101001, 'Ørestad Sø'), "
                           "(101002, 'Kalvebod Fælled'), (202001, 'Vejlerne')"));
    db.exec(QStringLiteral(
        "INSERT INTO OBSERDATA (OBSERID, INITIALER, OBSERKODE, AREA, FORNAVN, EFTERNAVN, POSTNR) VALUES "
        "(5001, 'EJ', 'EJER', '', 'Eva', 'Ejer', '2300'), (5002, 'AN', 'ANDEN', '', 'Anders', 'Anden', '8000')"));
    // Each code table gets a '-' entry, the value Observation defaults ADF, ALDER and DRAGT to.
    // ADF also holds 'R', which addBreedingRecord always writes.
    db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('-', 0), ('R', 11), ('T', 12)"));
    db.exec(QStringLiteral("INSERT INTO ALDER (KODE, KODENR) VALUES ('-', 0), ('AD', 21)"));
    db.exec(QStringLiteral("INSERT INTO DRAGT (KODE, KODENR) VALUES ('-', 0), ('S', 31)"));
    m_dm->tblSystem->open();
    m_dm->tblObser->open();
}

LocalInstallation::~LocalInstallation() {
    // The global is cleared only if it still points at this module, so a newer installation that
    // replaced it keeps its place.
    if (VakDataModule == m_dm.get())
        VakDataModule = nullptr;
}

void LocalInstallation::setOwner(const QVariant& userId, const QString& password) {
    vak::LocalTable& system = *m_dm->tblSystem;
    // Everything below acts on the first row of the system table.
    system.first();
    if (userId.isNull()) {
        // USERID is required: an owner without one is no owner row.
        while (!system.isEmpty())
            system.deleteRecord();
        return;
    }
    // One owner row is kept: an empty table gets a new row, otherwise the first row is
    // overwritten.
    if (system.isEmpty())
        system.append();
    else
        system.edit();
    system.fieldByName(QStringLiteral("USERID"))->setValue(userId);
    // A null QString becomes a null QVariant, so PASSWRD is stored as NULL rather than as an empty
    // text.
    system.fieldByName(QStringLiteral("PASSWRD"))->setValue(password.isNull() ? QVariant() : QVariant(password));
    system.post();
}

qint64 LocalInstallation::addTrip(const Trip& t) {
    // Every trip is recorded under observer code 'EJER' whatever obserId is, and an empty note is
    // stored as NULL.
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO turdata_Data (OBSER_KODE, DATO, TIDFRA, TIDTIL, LOKNR, OBSERID, METODE, NOTER) "
                       "VALUES ('EJER', :DATO, :TIDFRA, :TIDTIL, :LOKNR, :OBSERID, :METODE, :NOTER)"),
        {{QStringLiteral("DATO"), t.dato},
         {QStringLiteral("TIDFRA"), t.tidFra},
         {QStringLiteral("TIDTIL"), t.tidTil},
         {QStringLiteral("LOKNR"), t.lokNr},
         {QStringLiteral("OBSERID"), t.obserId},
         {QStringLiteral("METODE"), t.metode},
         {QStringLiteral("NOTER"), t.noter.isEmpty() ? QVariant() : QVariant(t.noter)}});
    // The trip's id is read back as the largest TURID, which is the new row's as long as keys only
    // grow.
    return value(QStringLiteral("SELECT MAX(TURID) FROM turdata_Data")).toLongLong();
}

qint64 LocalInstallation::addObservation(qint64 turId, const Observation& o) {
    // Unlike addTrip, the note and time go in exactly as given, so a null QVariant stays NULL and
    // an empty string stays empty.
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO fugledata_Data (TURID, ARTNR, ANTAL, SEX, ALDER, DRAGT, ADF, TID, NOTER, USERID) "
                       "VALUES (:TURID, :ARTNR, :ANTAL, :SEX, :ALDER, :DRAGT, :ADF, :TID, :NOTER, :USERID)"),
        {{QStringLiteral("TURID"), turId},
         {QStringLiteral("ARTNR"), o.artNr},
         {QStringLiteral("ANTAL"), o.antal},
         {QStringLiteral("SEX"), o.sex},
         {QStringLiteral("ALDER"), o.alder},
         {QStringLiteral("DRAGT"), o.dragt},
         {QStringLiteral("ADF"), o.adf},
         {QStringLiteral("TID"), o.tid},
         {QStringLiteral("NOTER"), o.noter},
         {QStringLiteral("USERID"), o.userId}});
    return value(QStringLiteral("SELECT MAX(OBSNR) FROM fugledata_Data")).toLongLong();
}

qint64 LocalInstallation::addBreedingRecord(qint64 turId, const QString& artNr, int ypMin, int ypMax, int metode) {
    // The adf code is always 'R' and the record always belongs to OwnerId, whatever the trip's
    // observer.
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO yngledata_Data (turid, artnr, ypmin, ypmax, adf, metode, userid) "
                       "VALUES (:TURID, :ARTNR, :YPMIN, :YPMAX, 'R', :METODE, :USERID)"),
        {{QStringLiteral("TURID"), turId},
         {QStringLiteral("ARTNR"), artNr},
         {QStringLiteral("YPMIN"), ypMin},
         {QStringLiteral("YPMAX"), ypMax},
         {QStringLiteral("METODE"), metode},
         {QStringLiteral("USERID"), OwnerId}});
    return value(QStringLiteral("SELECT MAX(id) FROM yngledata_Data")).toLongLong();
}

qint64 LocalInstallation::addAssessment(const Assessment& a) {
    // visits, hemmelig and markering are fixed at -1, FALSE and an empty text, and bearbdato is
    // always 2024-07-01.
    m_dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO ynglepar_Data (datofra, datotil, ypyear, loknr, obserkode, userid, metodeid, "
                       "visits, hemmelig, markering, bearbdato, artnr, ypmin, ypmax, noter) VALUES (:D1, :D2, :YR, "
                       ":LOK, :OBS, :USR, :MET, -1, FALSE, '', :BEA, :ART, :YPMIN, :YPMAX, :NOTER)"),
        {{QStringLiteral("D1"), a.datoFra},
         {QStringLiteral("D2"), a.datoTil},
         {QStringLiteral("YR"), a.ypYear},
         {QStringLiteral("LOK"), a.lokNr},
         {QStringLiteral("OBS"), a.obserKode},
         {QStringLiteral("USR"), a.userId},
         {QStringLiteral("MET"), a.metodeId},
         {QStringLiteral("BEA"), QDate(2024, 7, 1)},
         {QStringLiteral("ART"), a.artNr},
         {QStringLiteral("YPMIN"), a.ypMin},
         {QStringLiteral("YPMAX"), a.ypMax},
         {QStringLiteral("NOTER"), a.noter}});
    return value(QStringLiteral("SELECT MAX(id) FROM ynglepar_Data")).toLongLong();
}

QVariant LocalInstallation::value(const QString& sql, const vak::Params& params) {
    const vak::ResultSet result = m_dm->LocalDatabase.query(sql, params);
    // Only the first column of the first row is returned; no rows gives a null QVariant, which
    // toLongLong turns into 0.
    return result.rows.isEmpty() ? QVariant() : result.rows.first().value(0);
}

QStringList LocalInstallation::rows(const QString& sql, const vak::Params& params) {
    QStringList lines;
    for (const auto& row : m_dm->LocalDatabase.query(sql, params).rows) {
        QStringList values;
        for (const QVariant& v : row)
            values << (v.isNull() ? QStringLiteral("null") : v.toString());
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace exchangetest
