/*
 * Sets up a throwaway local installation for benchmarks and the prompts that answer in place of a
 * user. The constructor installs the prompts, creates the installation database in a temporary
 * folder, opens a data module on it and makes it the global VakDataModule. The destructor undoes
 * those steps in reverse. The helpers fill master data and trips with plain SQL in single
 * transactions, so setup costs little of the measured time.
 */
#include "bench/common/BenchInstallation.h"

#include "core/installation/InstallationDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/settings/SecretStore.h"

#include <QApplication>
#include <QDate>

#include <cstdio>
#include <exception>

namespace bench {

// Every message box is counted and echoed to standard error, so a benchmark can tell afterwards
// whether the code under test tried to ask something.
int BenchPrompts::messageDlg(const QString& text, vak::DialogType, int buttons, int) {
    ++asked;
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    // The buttons are tested in the fixed order Yes, No, OK, Cancel, and the first one present
    // wins. mbYes|mbNo gives mrYes, mbOK|mbCancel gives mrOk, and no known button falls through to
    // mrOk.
    for (const auto& [button, result] : {std::pair{vak::mbYes, vak::mrYes},
                                         {vak::mbNo, vak::mrNo},
                                         {vak::mbOK, vak::mrOk},
                                         {vak::mbCancel, vak::mrCancel}})
        if (buttons & button)
            return result;
    return vak::mrOk;
}

void BenchPrompts::showMessage(const QString& text) {
    messageDlg(text, vak::DialogType::Information, vak::mbOK);
}

// Questions also raise `asked`, so messagesShown counts them together with message boxes.
// Returning false answers as if the user cancelled, and the value is left unchanged.
bool BenchPrompts::inputQuery(const QString& caption, const QString&, QString&) {
    ++asked;
    std::fprintf(stderr, "question: %s\n", qPrintable(caption));
    return false;
}

BenchInstallation::BenchInstallation() {
    // The prompts are installed before anything else, so any dialog raised while the installation
    // is created or opened goes to them instead of waiting for a user.
    vak::Prompts::setInstance(&m_prompts);
    vak::InstallationDatabase(m_dir.path(), QStringLiteral("3.1.3.7")).create();
    m_dm = std::make_unique<TVakDataModule>(m_dir.filePath(QStringLiteral("Vaktavle3")));
    m_dm->ProgramVersion = QStringLiteral("3.1.3.07");
    m_dm->ProgramVersionNumber = 31307;
    // Owner secrets are kept in a key file inside the temporary folder.
    m_dm->SetOwnerSecrets(
        std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile, m_dir.filePath(QStringLiteral("keys"))));
    m_dm->LocalDatabase.open(m_dir.filePath(QStringLiteral("Data")), m_dir.filePath(QStringLiteral("System")));
    // The global is set only after the local database is open, so nothing reaches this module
    // through VakDataModule half-built.
    VakDataModule = m_dm.get();
}

BenchInstallation::~BenchInstallation() {
    // The global is cleared only while it still points at this module, so a newer installation
    // that replaced it is left alone. The module is destroyed before the prompts are removed, so
    // dialogs raised during teardown still go to the benchmark prompts.
    if (VakDataModule == m_dm.get())
        VakDataModule = nullptr;
    m_dm.reset();
    vak::Prompts::setInstance(nullptr);
}

// Gives five digits, zero-padded, of i times ten: 1 gives "00010" and 12 gives "00120".
QString BenchInstallation::speciesNumber(int i) {
    return QStringLiteral("%1").arg(i * 10, 5, 10, QLatin1Char('0'));
}

void BenchInstallation::setOwner(int userId, const QString& password) {
    vak::LocalTable& system = *m_dm->tblSystem;
    system.open();
    system.first();
    // The first row of the system table is edited if one exists; an empty table gets a new row
    // appended.
    if (system.isEmpty())
        system.append();
    else
        system.edit();
    system.fieldByName(QStringLiteral("USERID"))->setValue(userId);
    system.fieldByName(QStringLiteral("PASSWRD"))->setValue(password);
    system.post();
}

void BenchInstallation::addMasterData(int species, int localities) {
    vak::Database& db = m_dm->LocalDatabase;
    // All inserts share one transaction, so rows are not committed one by one.
    db.startTransaction();
    for (int i = 1; i <= species; ++i)
        db.exec(
            QStringLiteral("INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN, VIS, KATEGORI) VALUES (:A, :S, :N, 1, 1)"),
            {{QStringLiteral("A"), speciesNumber(i)},
             {QStringLiteral("S"), QStringLiteral("A%1").arg(i)},
             {QStringLiteral("N"), QStringLiteral("Art nummer %1").arg(i)}});
    for (int i = 1; i <= localities; ++i)
        db.exec(QStringLiteral("INSERT INTO LOKALITETDATA (LOKNR, LOKNAVN) VALUES (:L, :N)"),
                {{QStringLiteral("L"), i}, {QStringLiteral("N"), QStringLiteral("Lokalitet %1").arg(i)}});
    // Observers 7 and 4242 match ObserverId and OwnerId. Each code table gets a '-' entry numbered
    // 0 beside its real codes.
    db.exec(QStringLiteral("INSERT INTO OBSERDATA (OBSERID, OBSERKODE, INITIALER, AREA, FORNAVN, EFTERNAVN, POSTNR) "
                           "VALUES (7, 'ABC', 'ABC', 'DK', 'Anne', 'Bech', '8000'), "
                           "(4242, 'EJER', 'EJ', 'DK', 'Eva', 'Ejer', '2300')"));
    db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('-', 0), ('R', 11), ('T', 12)"));
    db.exec(QStringLiteral("INSERT INTO ALDER (KODE, KODENR) VALUES ('-', 0), ('AD', 21)"));
    db.exec(QStringLiteral("INSERT INTO DRAGT (KODE, KODENR) VALUES ('-', 0), ('S', 31)"));
    db.exec(QStringLiteral("INSERT INTO METODE (METODEID, NAVN) VALUES (1, 'Standard')"));
    db.commit();
}

void BenchInstallation::addTrips(int trips, int observationsPerTrip, int species, int localities, int firstTrip) {
    vak::Database& db = m_dm->LocalDatabase;
    // Both inserters are prepared once and reused for every row of the loop.
    vak::Database::Inserter trip(db, QStringLiteral("turdata_Data"),
                                 {QStringLiteral("TURID"), QStringLiteral("OBSER_KODE"), QStringLiteral("DATO"),
                                  QStringLiteral("TIDFRA"), QStringLiteral("TIDTIL"), QStringLiteral("LOKNR"),
                                  QStringLiteral("OBSERID"), QStringLiteral("METODE"), QStringLiteral("IFACE")});
    vak::Database::Inserter observation(db, QStringLiteral("fugledata_Data"),
                                        {QStringLiteral("TURID"), QStringLiteral("ARTNR"), QStringLiteral("ANTAL"),
                                         QStringLiteral("TID"), QStringLiteral("NOTER"), QStringLiteral("USERID")});
    const QString code = QStringLiteral("ABC"), from = QStringLiteral("07:00"), to = QStringLiteral("09:00"),
                  time = QStringLiteral("07:30"), note = QStringLiteral("Set fra dæmningen");
    db.startTransaction();
    // `trips` is the last trip id, not a count: addTrips(200, 5, s, l, 101) adds trips 101 to 200.
    for (int t = firstTrip; t <= trips; ++t) {
        // Trip t is dated t days after 1 January 1990, so trip 1 falls on 2 January. Its locality
        // is t % localities + 1: with 50 localities, trip 49 gets 50 and trip 50 gets 1. Both this
        // modulo and the species one need counts above zero.
        trip.insert({qint64(t), code, QDate(1990, 1, 1).addDays(t), from, to, qint64(t % localities + 1),
                     qint64(ObserverId), qint64(1), qint64(1)});
        // The species comes from (t*7 + o*13) % species + 1: trip 1 gives 8 for o=0 and 21 for o=1
        // when there are at least 21 species. ANTAL is o+1, every fifth observation (o = 0, 5, …)
        // carries the note, and each row belongs to OwnerId.
        for (int o = 0; o < observationsPerTrip; ++o)
            observation.insert({qint64(t), speciesNumber((t * 7 + o * 13) % species + 1), qint64(o + 1), time,
                                o % 5 == 0 ? QVariant(note) : QVariant(), qint64(OwnerId)});
    }
    db.commit();
}

void BenchInstallation::openTables() {
    for (vak::LocalTable* t : {m_dm->tblSystem, m_dm->tblArtData, m_dm->tblMetode, m_dm->tblAdf, m_dm->tblAlder,
                               m_dm->tblDragt, m_dm->tblObser, m_dm->tblLokalitet})
        t->open();
    m_dm->SelectActiveDatabase();
}

int runBenchmark(int argc, char** argv, const char* name, int (*run)()) {
    // A QApplication needs a platform plugin. Without a display, offscreen lets it start, and a
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        // Exit code 2 for an exception keeps it apart from 1, which Results::exitCode gives for a
        // missed target.
        return 2;
    }
}

} // namespace bench
