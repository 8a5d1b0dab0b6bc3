// The species merge and the code tables of the synchronisation.
#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/sync/MasterDataSync.h"
#include "exchange/sync/SyncSupport.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QSet>

using vak::ServerRow;

namespace {

// Name of the local species table that every read, update, insert and delete in the merge goes to.
const QString SpeciesTable = QStringLiteral("ARTDATA");

// Category by the species number: 1, or 2 to 5 for the number's first matching marker.
int speciesCategory(const QString& number) {
    // The markers are tried in this order, with a case-sensitive match, so the first hit wins:
    // "LEMA7" gives 2, not 5, and "ma12" matches nothing.
    const std::pair<const char*, int> markers[] = {{"MA", 2}, {"AM", 3}, {"RE", 4}, {"LE", 5}};
    for (const auto& [marker, category] : markers)
        if (number.contains(QLatin1String(marker)))
            return category;
    // A number with none of the four markers, such as "01234", falls into category 1.
    return 1;
}

// Merges the server's species into ARTDATA inside one local transaction: local species the server
// does not have go, the others are updated or appended.
class SpeciesMerge {
public:
    // Only references are kept, so the server result and the callback must outlive the object;
    // updateSpecies uses it as a temporary within one statement.
    SpeciesMerge(TVakDataModule& dm, const vak::RemoteResult& server, bool sixLetter, bool shortOnes,
                 const TSyncProgressEvent& progress)
        : m_dm(dm), m_server(server), m_sixLetter(sixLetter), m_short(shortOnes), m_progress(progress) {}

    // The order matters: checkLocalSpecies fills m_rows, which takeServerSpecies uses to choose
    // between update and insert. commit is reached only when both passes finish, so an exception
    // from either leaves it unreached.
    void run() {
        LocalTransaction transaction(m_dm.LocalDatabase);
        checkLocalSpecies();
        takeServerSpecies();
        transaction.commit();
    }

private:
    vak::Database& db() { return m_dm.LocalDatabase; }

    // First pass: shortcuts back to the numbers (when a shortcut option is set), and the local species
    // whose number (padded to five) the server does not have are deleted.
    void checkLocalSpecies() {
        // Server numbers are stored exactly as the server sends them and are compared with padded
        // local numbers below.
        QSet<QString> serverNumbers;
        for (int i = 0; i < m_server.rowCount(); ++i)
            serverNumbers.insert(ServerRow(m_server, i)[QStringLiteral("ARTNR")].toString());
        const vak::ResultSet local = db().readTable(SpeciesTable, QStringLiteral("ARTNR"));
        const int number = local.columnIndex(QStringLiteral("ARTNR"));
        const int name = local.columnIndex(QStringLiteral("ARTNAVN"));
        // The progress maximum is the local row count, and each row reports its index as the
        // position.
        ReportProgress(m_progress, QString(), spMaximum, int(local.rows.size()));
        for (int i = 0; i < local.rows.size(); ++i) {
            const QString speciesNumber = local.rows[i].value(number).toString();
            const qint64 rowId = local.rowIds.value(i);
            // The status text is built only when a callback is set.
            if (m_progress)
                ReportProgress(m_progress,
                               QStringLiteral("Kontrollerer lokal artliste: (") +
                                   VariantToText(local.rows[i].value(name)) + QLatin1Char(')'),
                               spStatus, i);
            // With either shortcut option, every local row's SHORTCUT is reset to its own number,
            // including rows deleted just below. The second pass then writes the server shortcuts
            // over it.
            if (m_sixLetter || m_short)
                db().updateRow(SpeciesTable, rowId, {{QStringLiteral("SHORTCUT"), speciesNumber}});
            // A local "42" is looked up as "00042". Kept rows are recorded under their
            // upper-cased, unpadded number; all other local rows are deleted.
            if (serverNumbers.contains(PadLeft(speciesNumber, 5, QLatin1Char('0'))))
                m_rows.insert(speciesNumber.toUpper(), rowId);
            else
                db().deleteRow(SpeciesTable, rowId);
        }
    }

    // Second pass: each server species updates the local one of the same number (any case) or is
    // appended with its number as shortcut.
    void takeServerSpecies() {
        // The progress range restarts for the second pass, now counting server rows.
        ReportProgress(m_progress, QString(), spMaximum, m_server.rowCount());
        // When the server result lacks a shortcut column, the matching option has no effect.
        const bool hasShortcut1 = m_server.indexOf(QStringLiteral("shortcut1")) >= 0;
        const bool hasShortcut2 = m_server.indexOf(QStringLiteral("shortcut2")) >= 0;
        for (int i = 0; i < m_server.rowCount(); ++i) {
            const ServerRow r(m_server, i);
            const QString number = r[QStringLiteral("artnr")].toString();
            // Each write sets all of these fields. The names fall back through nameOrQuestionMark.
            QVariantMap values{{QStringLiteral("ARTNR"), number},
                               {QStringLiteral("OLD_ARTNR"), r[QStringLiteral("old_artnr")]},
                               {QStringLiteral("ARTNAVN"), r.nameOrQuestionMark(QStringLiteral("artnavn"))},
                               {QStringLiteral("LATIN"), r.nameOrQuestionMark(QStringLiteral("latin"))},
                               {QStringLiteral("ENGLISH"), r.nameOrQuestionMark(QStringLiteral("english"))},
                               {QStringLiteral("DK"), r[QStringLiteral("dk")]},
                               {QStringLiteral("RARSY"), r[QStringLiteral("rarsy")]},
                               {QStringLiteral("REDLIST"), r[QStringLiteral("redlist")]},
                               {QStringLiteral("YELLOWLIST"), r[QStringLiteral("yellowlist")]},
                               {QStringLiteral("SPEC"), r[QStringLiteral("spec")]},
                               {QStringLiteral("PKT"), r[QStringLiteral("pkt")]},
                               // A server value above 0 hides the species.
                               {QStringLiteral("VIS"), !IsPositiveValue(r[QStringLiteral("vis")])}};
            // The lookup is case-insensitive through the upper-cased key, so "ab12" updates a
            // local "AB12".
            const auto found = m_rows.constFind(number.toUpper());
            // Only species that are new locally get their number as SHORTCUT. Existing rows keep
            // their current shortcut unless an option below sets one.
            if (found == m_rows.constEnd())
                values.insert(QStringLiteral("SHORTCUT"), number);
            // shortcut1 is applied first and shortcut2 after it, so with both options set and both
            // values non-empty, shortcut2 wins.
            if (m_sixLetter && hasShortcut1 && !VariantToText(r[QStringLiteral("shortcut1")]).isEmpty())
                values.insert(QStringLiteral("SHORTCUT"), r[QStringLiteral("shortcut1")]);
            if (m_short && hasShortcut2 && !VariantToText(r[QStringLiteral("shortcut2")]).isEmpty())
                values.insert(QStringLiteral("SHORTCUT"), r[QStringLiteral("shortcut2")]);
            // SUART is true when the text of dk contains an upper-case 'U', for example "AU"; "au"
            // gives false.
            values.insert(QStringLiteral("SUART"), VariantToText(r[QStringLiteral("dk")]).contains(QLatin1Char('U')));
            values.insert(QStringLiteral("KATEGORI"), speciesCategory(number));

            // Row id 0 tells write to append rather than update.
            const qint64 rowId = found == m_rows.constEnd() ? 0 : *found;
            // Only a key violation is retried, and only once, with the Latin name as shortcut. Any
            // other error, or a second violation, propagates and leaves the transaction
            // uncommitted.
            try {
                write(rowId, number, values);
            } catch (const vak::DbError& e) {
                if (e.code() != vak::KeyViolationCode)
                    throw;
                // The shortcut is taken: the Latin name serves instead.
                values.insert(QStringLiteral("SHORTCUT"), VariantToText(r[QStringLiteral("latin")]));
                write(rowId, number, values);
            }
            // The status shows the name that was written, which may be the question-mark fallback.
            if (m_progress)
                ReportProgress(m_progress,
                               QStringLiteral("Opdaterer lokal artliste (") +
                                   values.value(QStringLiteral("ARTNAVN")).toString() + QLatin1Char(')'),
                               spStatus, i);
        }
    }

    // An insert records its new row id under the number, so a later server row with the same
    // number in any case updates that row instead of inserting a second one.
    void write(qint64 rowId, const QString& number, const QVariantMap& values) {
        if (rowId != 0)
            db().updateRow(SpeciesTable, rowId, values);
        else
            m_rows.insert(number.toUpper(), db().insertRow(SpeciesTable, values));
    }

    TVakDataModule& m_dm;
    const vak::RemoteResult& m_server;
    bool m_sixLetter, m_short;
    // A reference to the caller's callback, which may be empty; ReportProgress is still called
    // with it.
    const TSyncProgressEvent& m_progress;
    QHash<QString, qint64> m_rows; // upper-cased species number -> row id
};

// The species table is reopened at the end. When ConnectForSync fails, nothing is fetched or
// changed.
void updateSpecies(TVakDataModule& dm, bool sixLetter, bool shortOnes, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af arter..."), spLog);
    vak::ReopenAtEnd reopen(dm.tblArtData);
    if (vak::ConnectForSync(dm, true)) {
        ReportProgress(progress, QStringLiteral("Henter arter fra server..."), spLog);
        // The whole server table is fetched once, and both passes read from this one result.
        const vak::RemoteResult server = vak::ServerRows(dm, QStringLiteral("SELECT * FROM ARTDATA"));
        ReportProgress(progress, QStringLiteral("Opdaterer lokal artsliste..."), spLog);
        SpeciesMerge(dm, server, sixLetter, shortOnes, progress).run();
        ReportProgress(progress, QStringLiteral("lokal artliste er opdateret"), spLog);
    }
    reopen.finish();
}

// One code table: its name, the data-module table to reopen, and the UTF-8 log texts, with word
// used in the status and final messages.
struct CodeList {
    const char* table;
    // A pointer to member, so updateCodeList reaches the matching table through dm.*component.
    vak::LocalTable* TVakDataModule::*component;
    const char* startText;
    const char* fetchText;
    const char* refillText;
    const char* word;
};

// UpdateSpeciesAndCodes processes the tables in this order.
const CodeList codeLists[] = {
    {"ADF", &TVakDataModule::tblAdf, "Starter opdatering af adfærd...", "Henter adfærdsliste fra server...",
     "Opdaterer lokal adfærdsliste...", "adfærdsliste"},
    {"ALDER", &TVakDataModule::tblAlder, "Starter opdatering af alder...", "Henter aldersliste fra server...",
     "Opdaterer lokal aldersliste...", "aldersliste"},
    {"DRAGT", &TVakDataModule::tblDragt, "Starter opdatering af dragt...", "Henter dragtliste fra server...",
     "Opdaterer lokal dragtliste...", "dragtliste"},
    {"METODE", &TVakDataModule::tblMetode, "Starter opdatering af metoder...", "Henter metodeliste fra server...",
     "Opdaterer lokal metodeliste...", "metodeliste"},
};

// The local columns of a code list from its server columns; ADF, ALDER and DRAGT share a layout.
QList<vak::ColumnCopy> codeColumns(const QString& table) {
    using vak::ServerValue;
    // METODE has its own columns: METODEID is taken from metid as text and NAVN from metodekode.
    // The others derive their column names from the table, so ALDER reads alderkode, alderid and
    // alderbeskrivelse.
    if (table == QLatin1String("METODE"))
        return {{QStringLiteral("METODEID"), QStringLiteral("metid"), ServerValue::Text},
                {QStringLiteral("NAVN"), QStringLiteral("metodekode")}};
    const QString prefix = table.toLower();
    return {{QStringLiteral("KODE"), prefix + QStringLiteral("kode"), ServerValue::Text},
            {QStringLiteral("KODENR"), prefix + QStringLiteral("id")},
            {QStringLiteral("BESKRIVELSE"), prefix + QStringLiteral("beskrivelse"), ServerValue::NameOrQuestionMark}};
}

// Refills one code table from the server through CopyTable, bracketed by log messages, with the
// table reopened at the end.
void updateCodeList(TVakDataModule& dm, const CodeList& list, const TSyncProgressEvent& progress) {
    const QString table = QString::fromLatin1(list.table);
    const QString word = QString::fromUtf8(list.word);
    ReportProgress(progress, QString::fromUtf8(list.startText), spLog);
    vak::ReopenAtEnd reopen(dm.*list.component);
    if (vak::ConnectForSync(dm, true)) {
        ReportProgress(progress, QString::fromUtf8(list.fetchText), spLog);
        // Picks the server column shown in each row's status; ALDER shows alderkode.
        const bool method = table == QLatin1String("METODE");
        const QString codeColumn = table.toLower() + QStringLiteral("kode");
        // The first callback logs the refill text and ignores its argument. The second reports
        // each copied row by its code.
        vak::CopyTable(dm, {table, QStringLiteral("SELECT * FROM ") + table, codeColumns(table),
                            [&](int) { ReportProgress(progress, QString::fromUtf8(list.refillText), spLog); },
                            [&](const ServerRow& r) {
                                // Without a callback, no status text is built per row.
                                if (!progress)
                                    return;
                                const QString code =
                                    method ? r[QStringLiteral("metodekode")].toString() : VariantToText(r[codeColumn]);
                                ReportProgress(progress,
                                               QStringLiteral("Opdaterer lokal ") + word + QStringLiteral(" (") + code +
                                                   QLatin1Char(')'),
                                               spStatus, 0);
                            }});
        // Reached only when the connection succeeded.
        ReportProgress(progress, QStringLiteral("lokal ") + word + QStringLiteral(" er opdateret"), spLog);
    }
    reopen.finish();
}

} // namespace

// Species come first, then the four code tables. Nothing is caught here, so an exception stops
// every table after the failing one.
void UpdateSpeciesAndCodes(TVakDataModule& dm, bool sixLetterShortcuts, bool shortShortcuts,
                           const TSyncProgressEvent& progress) {
    updateSpecies(dm, sixLetterShortcuts, shortShortcuts, progress);
    for (const CodeList& list : codeLists)
        updateCodeList(dm, list, progress);
}
