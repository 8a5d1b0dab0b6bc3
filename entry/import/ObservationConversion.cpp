/*
 * Converts the staged rows of IMPORT22 into trips and observations of the local database.
 * ConvertObservations reads the rows not yet marked TRANS and orders them so that each trip's rows
 * follow one another. Each row is converted under its own savepoint inside a batch transaction:
 * its trip is found or appended, then one or more observations are appended. A failed row is
 * rolled back to its savepoint, and the user chooses to skip it, retry it or discard the whole
 * conversion. Converted and skipped rows are marked TRANS in the batch's own commit, so a later
 * run continues where this one stopped. TransferBreedingNumbers and ConvertedMessage report the
 * outcome afterwards.
 */
#include "entry/import/ObservationConversion.h"

#include "core/IntList.h"
#include "core/VakError.h"
#include "core/WarningCapture.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/BreedingRecordConversion.h"
#include "entry/import/ConversionMessages.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ImportErrorLog.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/ui/Prompts.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// One savepoint name serves every row, because each savepoint is released or rolled back before
// the next row starts.
const QString RowSavepoint = QStringLiteral("import22_row");
// events.ProcessMessages is called after every tenth row passed.
constexpr int RowsBetweenMessages = 10;
const QChar CR = QLatin1Char('\r');

// Looks the field up by name each time and sets it, replacing any default.
void set(vak::DataSet& table, const char* field, const QVariant& value) {
    table.fieldByName(QLatin1String(field))->setValue(value);
}

// Sets the field unless the staging value is null, so the table's default stays.
void setGiven(vak::DataSet& table, const char* field, const QVariant& value) {
    // A null or invalid value leaves the field as append() set it.
    if (!value.isNull() && value.isValid())
        set(table, field, value);
}

bool isBlank(const QVariant& value) {
    // Blank means null, invalid or empty text; a value of a single space is not blank.
    return value.isNull() || !value.isValid() || value.toString().isEmpty();
}

// The whole number written in a text column; 0 when empty.
int wholeNumber(const QVariant& value) {
    if (isBlank(value))
        return 0;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (!ok)
        throw EVakError(QLatin1Char('\'') + value.toString() + QStringLiteral("' er ikke et gyldigt tal"));
    return number;
}

// The old sex codes: "K" (female) is "F", "H" (unknown) is "-".
QString sexCode(const QVariant& value) {
    // Codes other than "K" and "H", such as "M", pass through unchanged.
    const QString code = CodePart(value);
    if (code == QStringLiteral("K"))
        return QStringLiteral("F");
    if (code == QStringLiteral("H"))
        return QStringLiteral("-");
    return code;
}

// A batch of rows in one transaction: started when a row needs it and committed where a trip ends
// once it has enough rows, so that a trip is committed whole. The rows converted in it are marked
// converted in the same transaction, just before it commits.
class BatchTransaction {
public:
    // rowsPerCommit counts the rows marked done, both converted and skipped.
    BatchTransaction(vak::Database& db, int rowsPerCommit) : m_db(db), m_rowsPerCommit(rowsPerCommit) {}
    // A batch still open when the conversion leaves by an exception is rolled back, and any error
    // from that rollback is swallowed.
    ~BatchTransaction() {
        if (m_open && m_db.inTransaction()) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    BatchTransaction(const BatchTransaction&) = delete;
    BatchTransaction& operator=(const BatchTransaction&) = delete;

    // The transaction starts once per batch; later rows join it until commit, rollback or forget.
    void begin() {
        if (!m_open) {
            m_db.startTransaction();
            m_open = true;
        }
    }
    void rowDone(int recId) { m_converted.Add(recId); }
    // full() is only checked at a trip boundary, so a batch can grow past rowsPerCommit by the
    // rest of a trip.
    bool full() const { return m_converted.Count() >= m_rowsPerCommit; }
    // The engine undid the whole transaction after an error (a full disk): nothing of the batch stays.
    bool lost() const { return m_open && !m_db.inTransaction(); }
    // Resets the batch without touching the database, for when the engine has already undone the
    // transaction.
    void forget() {
        m_converted.Clear();
        m_open = false;
    }
    // The UPDATE runs inside the transaction before the commit, so rows are marked TRANS exactly
    // when their trips and observations are committed. If the commit fails, neither stays.
    void commit() {
        if (!m_open)
            return;
        if (m_converted.Count() > 0)
            m_db.exec(QStringLiteral("UPDATE IMPORT22 SET TRANS = TRUE WHERE RECID IN (") + m_converted.CommaText() +
                      QLatin1Char(')'));
        m_db.commit();
        m_converted.Clear();
        m_open = false;
    }
    void rollback() {
        // Rolls back only if the engine still has the transaction open; the batch is reset either
        // way.
        if (m_open && m_db.inTransaction())
            m_db.rollback();
        forget();
    }

private:
    vak::Database& m_db;
    int m_rowsPerCommit;
    bool m_open = false;
    TIntlist m_converted;
};

// The trip and observation tables for the conversion: open, quiet and in conversion mode while it
// runs; afterwards as they were, with the rows written. The observations do not follow the trips
// meanwhile (each observation is given its trip), which spares a relink of every observation per trip.
class ConversionScope {
public:
    // The steps run in order: record the observations' master link, open the trips and
    // observations and save any row being typed, cut the link, disable controls, open the look-up
    // tables, then turn on conversion mode. If a step throws, the destructor does not run, so
    // nothing is restored.
    explicit ConversionScope(TVakDataModule& dm) : m_dm(dm) {
        vak::LocalTable* observations = m_dm.tblFugleData;
        m_master = observations->masterSource();
        m_masterFields = observations->masterFields().join(QLatin1Char(';'));
        m_detailFields = observations->detailFields().join(QLatin1Char(';'));
        for (vak::LocalTable* table : tables()) {
            m_wasOpen << table->isActive();
            if (!table->isActive())
                table->open();
            // A row being typed in the entry window is saved (or refused) before anything is written.
            table->checkBrowseMode();
        }
        observations->clearMasterSource();
        for (vak::LocalTable* table : tables())
            table->disableControls();
        // The field checks look values up in these; closed, each look-up would read a whole table.
        for (vak::LocalTable* table : lookupTables())
            if (!table->isActive()) {
                table->open();
                m_openedLookups << table;
            }
        m_dm.SetConversionMode(true);
    }
    // Undoes the constructor in reverse: cancel pending edits, leave conversion mode, restore the
    // master link, close the look-ups it opened, and re-enable and close the tables it opened.
    // Errors are swallowed so that every step is tried.
    ~ConversionScope() {
        const QList<vak::LocalTable*> all = tables();
        for (vak::LocalTable* table : all)
            if (table->isEditing())
                table->cancel();
        m_dm.SetConversionMode(false);
        try {
            if (m_master)
                m_dm.tblFugleData->setMasterSource(m_master, m_masterFields, m_detailFields);
        } catch (...) {
        }
        for (vak::LocalTable* table : m_openedLookups) {
            try {
                table->close();
            } catch (...) {
            }
        }
        // Observations come before trips; m_wasOpen is indexed in the same order that tables()
        // gives.
        for (int i = int(all.size()) - 1; i >= 0; --i) {
            all.at(i)->enableControls();
            try {
                if (!m_wasOpen.value(i))
                    all.at(i)->close();
            } catch (...) {
            }
        }
    }
    ConversionScope(const ConversionScope&) = delete;
    ConversionScope& operator=(const ConversionScope&) = delete;

private:
    // The order is fixed as trips then observations, and m_wasOpen relies on it.
    QList<vak::LocalTable*> tables() const { return {m_dm.tblTurData, m_dm.tblFugleData}; }
    QList<vak::LocalTable*> lookupTables() const {
        return {m_dm.tblArtData, m_dm.tblLokalitet, m_dm.tblObser, m_dm.tblAdf, m_dm.tblAlder, m_dm.tblDragt};
    }

    TVakDataModule& m_dm;
    QList<bool> m_wasOpen;
    QList<vak::LocalTable*> m_openedLookups;
    vak::DataSet* m_master = nullptr;
    QString m_masterFields, m_detailFields;
};

} // namespace

// One staged row. Columns are named by literals; each name is looked up in the result once.
struct TObservationConversion::Row {
    const vak::ResultSet& rows;
    int index;
    QHash<const char*, int>& columns;
    // Indexes are cached by the literal's address. A missing column is cached as a negative index
    // and reads as an invalid QVariant, as does a row shorter than the column.
    QVariant value(const char* column) const {
        auto found = columns.constFind(column);
        if (found == columns.constEnd())
            found = columns.insert(column, rows.columnIndex(QLatin1String(column)));
        return found.value() < 0 ? QVariant() : rows.rows.at(index).value(found.value());
    }
    QString text(const char* column) const { return VariantToText(value(column)); }
};

// The key joins the date (ISO when it is a real date), the locality as a number, both times after
// OldTimeToTime, and the mapped observer, separated by 0x1f so that neighbouring parts cannot run
// together. For example, LOKNR "012" and 12 give the same key.
QString TObservationConversion::tripKey(const Row& row) const {
    const QVariant dato = row.value("DATO");
    return QStringList{
        dato.toDate().isValid() ? dato.toDate().toString(Qt::ISODate) : dato.toString(),
        QString::number(row.value("LOKNR").toLongLong()), OldTimeToTime(row.value("TID1")).toString().trimmed(),
        OldTimeToTime(row.value("TID2")).toString().trimmed(), MapObserverCode(Mapping, row.text("OBSER"))}
        .join(QChar(0x1f));
}

// Rows are grouped by trip key, with the groups in order of their first row and each group keeping
// the query order. For example, rows with keys A, B, A give the order 0, 2, 1.
QList<int> TObservationConversion::tripOrder(const vak::ResultSet& rows, QHash<const char*, int>& columns) const {
    // The staged values sort "0800" and "800", or two initials of one observer, apart; a trip's rows
    // must follow one another, or a commit could fall between them.
    QHash<QString, int> groupOf;
    QList<QList<int>> groups;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString key = tripKey(Row{rows, i, columns});
        auto group = groupOf.constFind(key);
        if (group == groupOf.constEnd()) {
            group = groupOf.insert(key, int(groups.size()));
            groups.append(QList<int>());
        }
        groups[group.value()].append(i);
    }
    QList<int> order;
    order.reserve(rows.rowCount());
    for (const QList<int>& group : groups)
        order.append(group);
    return order;
}

TObservationConversion::TObservationConversion(TVakDataModule& dataModule, TImport22Staging& staging)
    : m_dm(dataModule), m_staging(staging) {}

// The log section is this conversion's FileName.
void TObservationConversion::LogImportError(const QString& message) {
    WriteImportError(m_dm.ProgramFolder, FileName, message);
}

// Cancels an append or edit that a failed row left pending, so that a rollback or retry starts
// from browse mode.
void TObservationConversion::cancelEdits() {
    for (vak::LocalTable* table : {m_dm.tblFugleData, m_dm.tblTurData})
        if (table->isActive() && table->isEditing())
            table->cancel();
}

// The local database is opened if needed, and the species mapping and the set of known localities
// are loaded before any row.
TConversionEnd TObservationConversion::ConvertObservations(const TConversionEvents& events) {
    if (!m_dm.IsLocalDatabaseOpen())
        m_dm.OpenLocalDatabase();
    vak::Database& db = m_dm.LocalDatabase;
    m_species.Load(db);
    QSet<qint64> localities;
    // A row whose LOKNR is not in this set is left in staging unmarked and counted as Left, so a
    // run after the locality is corrected converts it.
    for (const QVector<QVariant>& row : db.query(QStringLiteral("SELECT LOKNR FROM LOKALITETDATA")).rows)
        localities.insert(row.value(0).toLongLong());
    // The trip caches belong to one run; findTrip finds trips committed by earlier runs.
    m_trips.clear();
    m_lastTrip.clear();
    m_tripId = {};

    ConversionScope scope(m_dm);
    const vak::ResultSet rows =
        db.query(QStringLiteral("SELECT * FROM IMPORT22 ORDER BY DATO, LOKNR, OBSER, TID1, TID2, RECID"));
    BatchTransaction batch(db, RowsPerCommit);
    QHash<const char*, int> columns;
    // Rows converted before (in an earlier run) are not this run's to count.
    QList<int> order;
    // Rows already marked TRANS are dropped after ordering, so total counts only this run's rows.
    for (const int index : tripOrder(rows, columns))
        if (!IsTrueValue(Row{rows, index, columns}.value("TRANS")))
            order << index;
    const int total = int(order.size());
    m_counts = TConversionCounts();
    m_counts.ToConvert = total;
    m_ran = true;
    if (events.Progress)
        events.Progress(0, 0, total);
    int passed = 0;
    for (int i = 0; i < total; ++i) {
        const Row row{rows, order.at(i), columns};
        if (events.Status)
            events.Status(row.text("DATO") + QStringLiteral(", ") + row.text("LOKNR") + QStringLiteral(", ") +
                          row.text("ARTNR") + QLatin1Char(' ') + row.text("ANTAL"));
        const QVariant lokNr = row.value("LOKNR");
        const bool skip = lokNr.isNull() || !localities.contains(lokNr.toLongLong());
        if (skip)
            ++m_counts.Left;
        // Once the batch is full, it commits just before the first row of a new trip, so a trip is
        // never split across commits.
        if (!skip && batch.full() && tripKey(row) != m_lastTrip)
            batch.commit();
        // The loop repeats the same row while the user answers Retry; a skipped row never enters
        // it.
        while (!skip) {
            // The trip state is saved so that a failed row can restore it after its rollback.
            const QString lastTrip = m_lastTrip;
            m_rowTrip.clear();
            const QVariant tripId = m_tripId;
            QString error;
            std::exception_ptr failure;
            batch.begin();
            db.savepoint(RowSavepoint);
            try {
                // Warnings raised during the row are captured. A SilentAbort turns them into the
                // row's error, while any other exception also keeps the exception itself for a
                // possible rethrow.
                WarningCapture warnings;
                try {
                    convertRow(row);
                } catch (const vak::SilentAbort&) {
                    // A save rule refused the row after its warning; the warning is the error.
                    error = warnings.warnings().join(CR);
                    if (error.isEmpty())
                        error = QStringLiteral("Posten kunne ikke gemmes");
                }
            } catch (const std::exception& e) {
                error = ExceptionMessage(e);
                failure = std::current_exception();
            }
            // Success releases the savepoint and marks the row for the batch's TRANS update.
            if (error.isEmpty()) {
                db.releaseSavepoint(RowSavepoint);
                batch.rowDone(row.value("RECID").toInt());
                ++m_counts.Converted;
                break;
            }
            cancelEdits();
            // When the engine has undone the whole batch, no savepoint is left to return to. The
            // batch is forgotten, the open tables re-read, and the original exception (or the
            // warnings as EVakError) ends the conversion.
            if (batch.lost()) {
                // The rows of the batch are staged still; the conversion ends with the cause.
                batch.forget();
                refreshOpenTables();
                if (failure)
                    std::rethrow_exception(failure);
                throw EVakError(error);
            }
            // Nothing of the failed row stays; the trip it may have begun is gone with it.
            db.rollbackToSavepoint(RowSavepoint);
            // A trip first cached by this row was rolled back with it, so its cache entry goes
            // too.
            if (!m_rowTrip.isEmpty())
                m_trips.remove(m_rowTrip);
            m_lastTrip = lastTrip;
            m_tripId = tripId;
            const Answer answer = askAfterError(row, error, i);
            // A skipped row is listed with its source line and still marked TRANS, so later runs
            // do not retry it.
            if (answer == Answer::Skip) {
                if (events.ErrorListAdd)
                    events.ErrorListAdd(error + QStringLiteral(":") + QStringLiteral("   ") + row.text("SOURCELINE"));
                batch.rowDone(row.value("RECID").toInt());
                break;
            }
            // Discarding rolls back the open batch, deletes the conversion's committed rows
            // through DeleteUnapprovedConversion, empties the staging table and ends the run.
            if (answer == Answer::Discard) {
                batch.rollback();
                m_dm.DeleteUnapprovedConversion();
                m_staging.EmptyImportTable();
                return TConversionEnd::Discarded;
            }
        }
        // passed also counts rows skipped for an unknown locality, so the call comes every ten
        // rows seen.
        if (++passed % RowsBetweenMessages == 0 && events.ProcessMessages)
            events.ProcessMessages();
        if (events.Progress)
            events.Progress(i + 1, m_counts.Converted, total);
    }
    // Commits the last batch, however small.
    batch.commit();
    return TConversionEnd::Finished;
}

// Re-reads the open trip and observation tables after the engine has undone work behind them; each
// error is swallowed.
void TObservationConversion::refreshOpenTables() noexcept {
    for (vak::LocalTable* table : {m_dm.tblTurData, m_dm.tblFugleData}) {
        try {
            if (table->isActive())
                table->refresh();
        } catch (...) {
        }
    }
}

TObservationConversion::Answer TObservationConversion::askAfterError(const Row& row, const QString& error, int passed) {
    const QString question = QStringLiteral("Der er opdståen en fejl:") + CR + error + CR + CR +
                             QStringLiteral("Skal der fortsættes. (observationen vil ikke blive konverteret)") + CR +
                             CR + QStringLiteral("Art: ") + row.text("ARTNR") + QStringLiteral(" Dato: ") +
                             row.text("DATO");
    // Yes to the first question skips the row. After No, Yes to the second discards the
    // conversion, and No retries the row.
    if (vak::MessageDlg(question, vak::DialogType::Confirmation, vak::mbYesNo | vak::mbHelp, HelpContext) == vak::mrYes)
        return Answer::Skip;
    if (vak::MessageDlg(QStringLiteral("Skal de %1 allerede konverterede observationer annulleres?").arg(passed),
                        vak::DialogType::Confirmation, vak::mbYesNo | vak::mbHelp, HelpContext) == vak::mrYes)
        return Answer::Discard;
    return Answer::Retry;
}

void TObservationConversion::convertRow(const Row& row) {
    // Rows are told apart by what their trips store: "0730" and "730" are one start time.
    const QString key = tripKey(row);
    m_lastTrip = key;
    if (const auto made = m_trips.constFind(key); made != m_trips.constEnd()) {
        m_tripId = made.value();
    } else {
        if (!findTrip(row))
            appendTrip(row);
        m_trips.insert(key, m_tripId);
        m_rowTrip = key;
    }

    // Stays false until an observation is posted; AddCodeNotes reads it.
    m_rowPostedObservation = false;
    const QString adf = OldAdfToYfCode(CodePart(row.value("ADF")));
    const QString dragt = CodePart(row.value("DRAGT"));
    const int breedingMin = wholeNumber(row.value("YNGLMIN"));
    const int breedingMax = wholeNumber(row.value("YNGLMAX"));
    const bool breeding = breedingMin > 0 || breedingMax > 0;
    const char* counts[] = {"ADULTE", "JUVENILE", "IMMATURE", "PULL", "HANNER", "HUNNER"};
    // The row is split when any of the six count columns is positive.
    bool split = false;
    for (const char* count : counts)
        split = split || IsPositiveValue(row.value(count));

    if (!split) {
        // An unsplit row with breeding numbers but an ADF other than YF.. or YP.. is still
        // converted; only a log line is written.
        if (breeding && !adf.startsWith(QStringLiteral("YF")) && !adf.startsWith(QStringLiteral("YP")))
            LogImportError(QStringLiteral("YF.. eller YP.. burde anvendes: ") + row.text("DATO") + QLatin1Char(' ') +
                           row.text("LOKNR") + QLatin1Char(' ') + MapObserverCode(Mapping, row.text("OBSER")) +
                           QLatin1Char(' ') + row.text("ARTNR"));
        appendObservation(row, row.value("ANTAL"), sexCode(row.value("SEX")), CodePart(row.value("ALDER")), adf, dragt,
                          breeding ? QVariant(breedingMin) : QVariant(), breeding ? QVariant(breedingMax) : QVariant(),
                          true);
    } else {
        // Worked example: ANTAL 5, ADULTE 3, JUVENILE 2, HANNER 1. Adults give 3 (sum 3),
        // juveniles give 2 because 3 < 5 (sum 5), and the males are dropped because 5 >= 5. An
        // empty ANTAL gives 0, so only the adults are kept.
        const qint64 stated = row.value("ANTAL").toLongLong();
        const QString sex = sexCode(row.value("SEX"));
        const QString alder = CodePart(row.value("ALDER"));
        qint64 sum = 0;
        const struct {
            const char* column;
            const char* sex;   // null: the row's sex
            const char* alder; // null: the row's age
        } parts[] = {{"ADULTE", nullptr, "AD"}, {"JUVENILE", nullptr, "JUV"}, {"IMMATURE", nullptr, "IMM"},
                     {"PULL", nullptr, "PULL"}, {"HANNER", "M", nullptr},     {"HUNNER", "F", nullptr}};
        for (const auto& part : parts) {
            const QVariant number = row.value(part.column);
            if (!IsPositiveValue(number))
                continue;
            // The adults always; the others only while the counts so far stay below the row's number.
            if (qstrcmp(part.column, "ADULTE") != 0 && sum >= stated)
                continue;
            sum += number.toLongLong();
            appendObservation(row, number, part.sex ? QString::fromLatin1(part.sex) : sex,
                              part.alder ? QString::fromLatin1(part.alder) : alder, adf, dragt, {}, {}, false);
        }
        // Breeding numbers of a split row go to an extra observation of count 0 with ADF "YF" and
        // dashes for sex, age and plumage.
        if (breeding) {
            const QString dash = QStringLiteral("-");
            appendObservation(row, 0, dash, dash, QStringLiteral("YF"), dash, breedingMin, breedingMax, false);
        }
    }
    // Code notes go to the observation posted last for this row.
    AddCodeNotes(row);
}

// A trip of this conversion with the row's trip values, converted before (in an earlier run, or
// before a row whose locality was corrected): the row joins it.
bool TObservationConversion::findTrip(const Row& row) {
    const QVariant from = OldTimeToTime(row.value("TID1"));
    const QVariant to = OldTimeToTime(row.value("TID2"));
    // Candidates share the date, locality and mapped observer and come from either import kind;
    // the times are compared below as text.
    const vak::ResultSet found = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT TURID, TIDFRA, TIDTIL FROM ") + m_dm.QuotedTableName(tkTurData) +
            QStringLiteral(" WHERE DATO = :DATO AND LOKNR = :LOKNR AND OBSER_KODE = :OBSER AND IFACE IN (%1, %2)")
                .arg(VK3Iface)
                .arg(OldExportIface),
        {{QStringLiteral("DATO"), row.value("DATO")},
         {QStringLiteral("LOKNR"), row.value("LOKNR")},
         {QStringLiteral("OBSER"), MapObserverCode(Mapping, row.text("OBSER"))}});
    // A blank stored time matches only a blank row time; otherwise the texts must be equal.
    auto same = [](const QVariant& stored, const QVariant& value) {
        return isBlank(stored) ? isBlank(value) : stored.toString() == value.toString();
    };
    for (const QVector<QVariant>& trip : found.rows) {
        // The first matching trip is used.
        if (same(trip.value(1), from) && same(trip.value(2), to)) {
            m_tripId = trip.value(0);
            return true;
        }
    }
    return false;
}

void TObservationConversion::appendTrip(const Row& row) {
    vak::LocalTable& trips = *m_dm.tblTurData;
    const QString observer = MapObserverCode(Mapping, row.text("OBSER"));
    trips.append();
    set(trips, "DATO", row.value("DATO"));
    set(trips, "LOKNR", row.value("LOKNR"));
    set(trips, "OBSER_KODE", observer);
    setGiven(trips, "TIDFRA", OldTimeToTime(row.value("TID1")));
    setGiven(trips, "TIDTIL", OldTimeToTime(row.value("TID2")));
    setGiven(trips, "MEDOBSER", row.value("MEDOBSER"));
    setGiven(trips, "METODE", row.value("METODE"));
    for (const char* weather :
         {"VINDRETNING", "VINDSTYRKE", "SKYDAEKKE", "TEMPERATUR", "NEDBOERTYPE", "NEDBOER", "SIGTBARHED"})
        setGiven(trips, weather, row.value(weather));
    setGiven(trips, "NOTER", row.value("TURNOTER"));
    set(trips, "IFACE", FileKind == TImportFileKind::Vk3 ? VK3Iface : OldExportIface);
    trips.post();
    // The trip number is read after post(), when the new row holds it.
    m_tripId = trips.fieldByName(QStringLiteral("TURID"))->value();
    // A future date is logged, and the trip is kept.
    if (row.value("DATO").toDate() > vak::Prompts::instance().now().date())
        LogImportError(QStringLiteral("Fremtidig dato: ") + row.text("DATO") + QLatin1Char(' ') + observer);
}

void TObservationConversion::appendObservation(const Row& row, const QVariant& antal, const QString& sex,
                                               const QString& alder, const QString& adf, const QString& dragt,
                                               const QVariant& breedingMin, const QVariant& breedingMax,
                                               bool withTimes) {
    vak::LocalTable& observations = *m_dm.tblFugleData;
    observations.append();
    set(observations, "TURID", m_tripId);
    set(observations, "ARTNR", m_species.MapSpeciesNumber(row.text("ARTNR"), FileKind == TImportFileKind::OldExport));
    set(observations, "ANTAL", antal);
    set(observations, "ADF", adf);
    set(observations, "SEX", sex);
    set(observations, "ALDER", alder);
    set(observations, "DRAGT", dragt);
    setGiven(observations, "NOTER", row.value("NOTER"));
    setGiven(observations, "YNGLEMIN", breedingMin);
    setGiven(observations, "YNGLEMAX", breedingMax);
    // Observation times are set only for an unsplit row; the parts of a split row have none.
    if (withTimes) {
        setGiven(observations, "TID", row.value("OBSTID1"));
        setGiven(observations, "TID2", row.value("OBSTID2"));
    }
    observations.post();
    m_rowPostedObservation = true;
}

// Each non-blank code column gives a note through OldCodeNote. The notes are appended, one per
// line, to NOTER of the observation table's current row, after any note already there.
void TObservationConversion::AddCodeNotes(const Row& row) {
    QStringList notes;
    for (const char* column : {"DKNING", "DATOSPEC", "SUPPLERENDE"})
        if (!isBlank(row.value(column)))
            notes << OldCodeNote(QLatin1String(column), row.value(column).toString());
    // A row that gave no observation has none to explain.
    if (notes.isEmpty() || !m_rowPostedObservation)
        return;
    vak::LocalTable& observations = *m_dm.tblFugleData;
    vak::Field* noter = observations.fieldByName(QStringLiteral("NOTER"));
    observations.edit();
    QString text = noter->isNull() ? QString() : noter->asString();
    for (const QString& note : notes)
        text = text.isEmpty() ? note : text + QLatin1Char('\n') + note;
    noter->setValue(text);
    observations.post();
}

// The file is "<source>_ypfejl", next to the source when its folder is writable, or else in the
// program folder.
QString TObservationConversion::BreedingProblemFile() const {
    const QFileInfo source(FileName);
    const QFileInfo folder(source.absolutePath());
    if (folder.isDir() && folder.isWritable())
        return source.absoluteFilePath() + QStringLiteral("_ypfejl");
    return m_dm.ProgramFolder + source.fileName() + QStringLiteral("_ypfejl");
}

bool TObservationConversion::ConvertedRowsHoldBreedingNumbers() const {
    // COALESCE counts a null breeding number as 0; only observations on trips of either import
    // kind are counted.
    const vak::ResultSet found = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT COUNT(*) FROM ") + m_dm.QuotedTableName(tkFugleData) +
        QStringLiteral(" WHERE (COALESCE(YNGLEMIN, 0) <> 0 OR COALESCE(YNGLEMAX, 0) <> 0) AND TURID IN (SELECT "
                       "TURID FROM ") +
        m_dm.QuotedTableName(tkTurData) +
        QStringLiteral(" WHERE IFACE IN (%1, %2))").arg(VK3Iface).arg(OldExportIface));
    return !found.rows.isEmpty() && found.rows.first().value(0).toLongLong() > 0;
}

QString TObservationConversion::ConvertedMessage() const {
    const QString file = QLatin1Char('"') + FileName + QLatin1Char('"');
    // Before any run, or when some rows converted, the message says the file was converted.
    QString text = !m_ran || m_counts.Converted > 0
                       ? QStringLiteral("Filen ") + file + QStringLiteral(" er konverteret!")
                       : QStringLiteral("Ingen observationer i filen ") + file + QStringLiteral(" er konverteret!");
    if (m_counts.Left > 0)
        text += CR + ObservationCount(m_counts.Left) +
                QStringLiteral(" med ukendt lokalitetsnummer er ikke konverteret. Ret lokalitetsnumrene i "
                               "fejl-listen og start konverteringen igen.");
    return text;
}

QString TObservationConversion::TransferBreedingNumbers() {
    // Problems come back as lines; the conversion is counted as done even when there are some.
    const QStringList problems = TransferBreedingPairs(m_dm, m_dm.ActiveDatabaseName);
    // Open entry tables hold their rows in memory: they read what the breeding step changed.
    for (vak::LocalTable* table : {m_dm.tblFugleData, m_dm.tblYngleData})
        if (table->isActive())
            table->refresh();
    const QString converted = ConvertedMessage();
    if (problems.isEmpty())
        return converted;

    QString path = BreedingProblemFile();
    // Each problem goes on its own line with a closing newline, written as UTF-8. SafeSaveFile
    // keeps the write only when commit() succeeds.
    auto save = [&problems](const QString& file) {
        vak::SafeSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(problems.join(QLatin1Char('\n')).toUtf8() + '\n');
        return out.commit();
    };
    if (!save(path)) {
        const QString inProgramFolder = m_dm.ProgramFolder + QFileInfo(FileName).fileName() + QStringLiteral("_ypfejl");
        // When the first file fails, the program folder is tried, unless that is the same path. If
        // it also fails, EVakError names the first path.
        if (inProgramFolder == path || !save(inProgramFolder))
            throw EVakError(QStringLiteral("Filen \"") + path + QStringLiteral("\" kan ikke skrives!"));
        path = inProgramFolder;
    }
    return converted + CR +
           QStringLiteral("Men under konverteringen af ynglepar fandtes der observationer, der ikke kunne overføres "
                          "til det nye format. Oplysning om disse findes i filen ") +
           QLatin1Char('"') + QDir::toNativeSeparators(path) + QStringLiteral("\"!");
}
