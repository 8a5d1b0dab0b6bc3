#include "exchange/download/TripMerge.h"

#include "core/LocalTransaction.h"
#include "core/NamedDatabaseSettings.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/remote/RemoteQuery.h"
#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <array>

namespace {

const QString NoTime = QStringLiteral("00:00");
const QString NoCode = QStringLiteral("-");
const QString TripKey = QStringLiteral("DATO;TIDFRA;TIDTIL;LOKNR;OBSERID");
const QString ObservationKey = QStringLiteral("TURID;ARTNR;ADF;SEX;ALDER;DRAGT;TID;TID2");
constexpr int RowsBetweenRepaints = 10;

QVariant valueOf(const vak::Field* field) {
    return field ? field->value() : QVariant();
}
QString textOf(const vak::Field* field) {
    return field ? VariantToText(field->value()) : QString();
}

// A time as the local tables keep it: "00:00" means no time.
QVariant storedTime(const QVariant& time) {
    return time.isNull() || time.toString() == NoTime ? QVariant() : time;
}

// Secret flags: a Boolean as it is, a number as "above 0".
QVariant secretFlag(const QVariant& value) {
    if (value.isNull() || value.typeId() == QMetaType::Bool)
        return value;
    return IsPositiveValue(value);
}

// The source's columns, found once; null where the source has no such column.
struct SourceColumns {
    explicit SourceColumns(vak::DataSet& s) {
        auto f = [&s](const char* name) { return s.findField(QLatin1String(name)); };
        turId = f("TURID"), dato = f("dato"), tidFra = f("tidfra"), tidTil = f("tidtil"), lokNr = f("loknr");
        obserId = f("obserid"), medObser = f("medobser"), metode = f("metode"), vindRetning = f("vindretning");
        vindStyrke = f("vindstyrke"), skyDaekke = f("skydaekke"), temperatur = f("temperatur");
        nedboerType = f("nedboertype"), nedboer = f("nedboer"), sigtbarhed = f("sigtbarhed");
        turNoter = f("turnoter"), fullList = f("fulllist"), iface = f("iface"), interfaceColumn = f("interface");
        uploadet = f("UPLOADET"), turWebId = f("turweb_id");
        artNr = f("ARTNR"), antal = f("ANTAL"), sex = f("SEX"), adf = f("ADF"), alder = f("ALDER");
        dragt = f("DRAGT"), tid = f("TID"), tid2 = f("TID2"), yngleMin = f("YNGLEMIN"), yngleMax = f("YNGLEMAX");
        hemmelig = f("HEMMELIG"), markering = f("MARKERING"), fuglNoter = f("FUGLNOTER"), userId = f("USERID");
        obsId = f("OBSID"), fuglWebId = f("FUGLWEB_ID");
        yid = f("yid"), yAdf = f("YADF"), ypMin = f("YPMIN"), ypMax = f("YPMAX"), yngleNoter = f("YNGLENOTER");
        yUserId = f("YUSERID"), yngleWebId = f("YNGLEWEB_ID");
        id = f("id"), ynglNoter = f("YNGLNOTER"), recordMetode = f("metode_1"), ypId = f("YPID");
    }

    vak::Field *turId, *dato, *tidFra, *tidTil, *lokNr, *obserId, *medObser, *metode, *vindRetning, *vindStyrke,
        *skyDaekke, *temperatur, *nedboerType, *nedboer, *sigtbarhed, *turNoter, *fullList, *iface, *interfaceColumn,
        *uploadet, *turWebId;
    vak::Field *artNr, *antal, *sex, *adf, *alder, *dragt, *tid, *tid2, *yngleMin, *yngleMax, *hemmelig, *markering,
        *fuglNoter, *userId, *obsId, *fuglWebId;
    vak::Field *yid, *yAdf, *ypMin, *ypMax, *yngleNoter, *yUserId, *yngleWebId;
    vak::Field *id, *ynglNoter, *recordMetode, *ypId;
};

// Switches the merge mode on with the tables open, and off again with them closed.
class MergeScope {
public:
    MergeScope(TVakDataModule& dm, QList<vak::DataSet*> tables) : m_dm(dm), m_tables(std::move(tables)) {
        for (vak::DataSet* table : m_tables)
            if (!table->isActive())
                table->open();
        m_dm.MergeMode = true;
    }
    ~MergeScope() {
        cancelEdits();
        for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
            try {
                (*it)->close();
            } catch (...) {
                // Closing after a failure must not hide it.
            }
        }
        m_dm.MergeMode = false;
    }
    // Drops a row left half-written by a failure, before a rollback could let it be posted again.
    void cancelEdits() {
        for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
            try {
                if ((*it)->isEditing())
                    (*it)->cancel();
            } catch (...) {
            }
        }
    }
    MergeScope(const MergeScope&) = delete;
    MergeScope& operator=(const MergeScope&) = delete;

private:
    TVakDataModule& m_dm;
    QList<vak::DataSet*> m_tables;
};

// The date, locality and observer of the trips a locate by the trip key can find: a source trip whose
// combination is not among them is not looked for. Only ever too many, never too few: built from the
// table's rows, then each trip posted is added and none removed. Values the key set cannot hold
// exactly (null, other types) leave the locate to decide.
class TripKeys {
public:
    void build(vak::DataSet& trips) {
        m_keys.clear();
        m_odd = false;
        m_fields = {trips.findField(QStringLiteral("DATO")), trips.findField(QStringLiteral("LOKNR")),
                    trips.findField(QStringLiteral("OBSERID"))};
        const vak::FieldCategory wanted[] = {vak::FieldCategory::Date, vak::FieldCategory::Integer,
                                             vak::FieldCategory::Integer};
        m_usable = true;
        for (int i = 0; i < 3; ++i)
            m_usable = m_usable && m_fields[i] && m_fields[i]->isDataField() &&
                       vak::fieldCategory(m_fields[i]->dataType()) == wanted[i];
        if (!m_usable)
            return;
        for (int row = 0; row < trips.viewCount(); ++row)
            addKey(
                {trips.valueAt(row, *m_fields[0]), trips.valueAt(row, *m_fields[1]), trips.valueAt(row, *m_fields[2])},
                false);
    }
    // The trips table's current values (the row being edited, or the row posted).
    void addCurrent() {
        if (m_usable)
            addKey({m_fields[0]->value(), m_fields[1]->value(), m_fields[2]->value()}, false);
    }
    // False when no trip has the date, locality and observer (as a locate compares them).
    bool mayHold(const QVariant& date, const QVariant& locality, const QVariant& observer) const {
        Key key;
        return !m_usable || m_odd || keyOf({date, locality, observer}, true, key) != Taken::Yes || m_keys.contains(key);
    }

private:
    using Key = QPair<qint64, QPair<qint64, qint64>>;
    enum class Taken { Yes, Null, Odd };
    void addKey(const std::array<QVariant, 3>& values, bool normalize) {
        Key key;
        switch (keyOf(values, normalize, key)) {
        case Taken::Yes:
            m_keys.insert(key);
            break;
        case Taken::Null: // a row with a null value is found by no key without one
            break;
        case Taken::Odd:
            m_odd = true;
            break;
        }
    }
    // The values as a locate compares them: dates by day, numbers as integers.
    Taken keyOf(const std::array<QVariant, 3>& values, bool normalize, Key& key) const {
        std::array<QVariant, 3> v = values;
        try {
            for (int i = 0; i < 3; ++i) {
                if (normalize)
                    v[i] = vak::normalizeValue(m_fields[i]->dataType(), v[i]);
                if (vak::isNullVariant(v[i]))
                    return Taken::Null;
            }
        } catch (const std::exception&) {
            return Taken::Odd;
        }
        const QDate date = v[0].toDate();
        if (!date.isValid())
            return Taken::Odd;
        key = {date.toJulianDay(), {v[1].toLongLong(), v[2].toLongLong()}};
        return Taken::Yes;
    }

    std::array<const vak::Field*, 3> m_fields{};
    bool m_usable = false;
    bool m_odd = false; // a row whose values could not be taken: every locate is made
    QSet<Key> m_keys;
};

class TripMerger {
public:
    // folded collects the server ids of trips that were merged into a local trip of another server trip.
    // A folded trip's observation whose local key the trip holds already is counted in clashes.
    TripMerger(TVakDataModule& dm, vak::DataSet& source, const TMergeProgressEvent& progress, bool overWrite,
               QSet<qint64>& folded, int& clashes)
        : m_dm(dm), m_source(source), m_c(source), m_progress(progress), m_overWrite(overWrite),
          m_fromServer(qobject_cast<vak::RemoteQuery*>(&source) != nullptr), m_folded(folded), m_clashes(clashes) {}

    // Walks the source: a row of a new trip merges the trip first, then the row goes into the pass's
    // table: observations (and the breeding records of a file), or breeding records.
    void mergeRows(bool breedingPass);

    // The failure text of the source's current row.
    QString failureText(const std::exception& error, bool withKeys) const;

private:
    void reportRow();
    bool mergeTrip(bool breedingPass);
    bool locateTrip();
    void appendTrip();
    void mergeObservation(bool tripKept);
    void mergeRecordOfFile(bool tripKept);
    void mergeBreedingRecord(bool tripKept);
    // A breeding record of either kind of source: the found one edited, or a new one of the trip with
    // the species and behaviour code; then the values both kinds give alike.
    void writeRecord(bool found, const QVariant& tripId, const QString& adf, const vak::Field* notes,
                     const vak::Field* userId);
    void deleteTripRows(int tableKind, const QVariant& localTripId);
    QVariant webId(const vak::Field* serverId, const vak::Field* fileWebId) const;
    QString code(const char* table, const vak::Field* number);
    QString observerCode(const QVariant& observerId);
    void set(vak::DataSet& table, const char* field, const QVariant& value) {
        this->field(table, field)->setValue(value);
    }
    // A local table's field, found by name at its first use (the tables stay open while merging).
    vak::Field* field(vak::DataSet& table, const char* name) {
        vak::Field*& found = m_fields[{&table, name}];
        if (!found)
            found = table.fieldByName(QLatin1String(name));
        return found;
    }
    QVariant localTripId() { return field(*m_dm.tblTurData, "TURID")->value(); }

    TVakDataModule& m_dm;
    vak::DataSet& m_source;
    SourceColumns m_c;
    const TMergeProgressEvent& m_progress;
    bool m_overWrite;
    bool m_fromServer;
    QSet<qint64>& m_folded;
    int& m_clashes;
    // The current row's trip shares its local key with a local trip of another server trip: that trip
    // stays as it is and the row's observations and records are added to it.
    bool m_tripFolded = false;
    int m_rowNumber = 0;
    QHash<qint64, QString> m_observerCodes;
    QHash<QPair<const vak::DataSet*, const char*>, vak::Field*> m_fields;
    QHash<QPair<const char*, int>, QString> m_codes; // by code table and number
    TripKeys m_tripKeys;
};

void TripMerger::reportRow() {
    ++m_rowNumber;
    if (m_progress)
        m_progress(QStringLiteral("Dato:") + textOf(m_c.dato) + QStringLiteral(", Artnr:") + textOf(m_c.artNr),
                   m_rowNumber);
    if (m_rowNumber % RowsBetweenRepaints == 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TripMerger::mergeRows(bool breedingPass) {
    QVariant previousTrip = qint64(-1);
    bool tripKept = false;
    m_tripKeys.build(*m_dm.tblTurData);
    for (m_source.first(); !m_source.eof(); m_source.next()) {
        reportRow();
        if (valueOf(m_c.turId) != previousTrip) {
            tripKept = mergeTrip(breedingPass);
            previousTrip = valueOf(m_c.turId);
        }
        if (breedingPass)
            mergeBreedingRecord(tripKept);
        else if (!m_c.yid || m_c.yid->asLargeInt() <= 0)
            mergeObservation(tripKept);
        else
            mergeRecordOfFile(tripKept);
    }
}

bool TripMerger::locateTrip() {
    vak::LocalTable& trips = *m_dm.tblTurData;
    if (!m_tripKeys.mayHold(valueOf(m_c.dato), valueOf(m_c.lokNr), valueOf(m_c.obserId)))
        return false; // neither locate below could find a trip
    if (trips.locate(TripKey, {valueOf(m_c.dato), valueOf(m_c.tidFra), valueOf(m_c.tidTil), valueOf(m_c.lokNr),
                               valueOf(m_c.obserId)}))
        return true;
    if (textOf(m_c.tidFra) + textOf(m_c.tidTil) != NoTime + NoTime)
        return false;
    return trips.locate(TripKey, {valueOf(m_c.dato), QVariant(), QVariant(), valueOf(m_c.lokNr), valueOf(m_c.obserId)});
}

void TripMerger::deleteTripRows(int tableKind, const QVariant& localTripId) {
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM ") + m_dm.QuotedTableName(tableKind) +
                                QStringLiteral(" WHERE TURID = :TUR"),
                            {{QStringLiteral("TUR"), localTripId}});
    // The open table would otherwise still show the deleted rows, and a locate could find one.
    vak::DataSet* table = tableKind == tkFugleData ? static_cast<vak::DataSet*>(m_dm.tblFugleData)
                                                   : static_cast<vak::DataSet*>(m_dm.tblYngleData);
    if (table->isActive())
        table->forgetRows(QStringLiteral("TURID"), localTripId);
}

// The trip of the current row: found and kept (true), found and replaced or edited, or added.
bool TripMerger::mergeTrip(bool breedingPass) {
    vak::LocalTable& trips = *m_dm.tblTurData;
    bool kept = false;
    m_tripFolded = false;
    if (locateTrip()) {
        const QVariant localId = field(trips, "TURID")->value();
        const vak::Field* localWebId = field(trips, "TURWEB_ID");
        const qint64 incoming = webId(m_c.turId, m_c.turWebId).toLongLong();
        if (incoming > 0 && !localWebId->isNull() && localWebId->asLargeInt() > 0 &&
            localWebId->asLargeInt() != incoming) {
            // Another server trip with the same date, times, locality and observer: replacing or
            // editing the local trip would lose that trip's rows or give it this trip's web id.
            m_tripFolded = true;
            m_folded.insert(incoming);
            return false;
        }
        if (m_overWrite && !breedingPass) {
            deleteTripRows(tkFugleData, localId);
            // Breeding records of a replaced trip would be left without their trip.
            deleteTripRows(tkYngleData, localId);
            trips.deleteRecord();
            appendTrip();
        } else if (m_overWrite) {
            deleteTripRows(tkYngleData, localId);
            trips.edit();
        } else {
            kept = true;
            trips.edit();
        }
    } else {
        appendTrip();
    }

    set(trips, "MEDOBSER", valueOf(m_c.medObser));
    set(trips, "METODE", valueOf(m_c.metode));
    set(trips, "VINDRETNING", valueOf(m_c.vindRetning));
    set(trips, "VINDSTYRKE", valueOf(m_c.vindStyrke));
    set(trips, "SKYDAEKKE", valueOf(m_c.skyDaekke));
    set(trips, "TEMPERATUR", valueOf(m_c.temperatur));
    set(trips, "NEDBOERTYPE", valueOf(m_c.nedboerType));
    set(trips, "NEDBOER", valueOf(m_c.nedboer));
    set(trips, "SIGTBARHED", valueOf(m_c.sigtbarhed));
    set(trips, "NOTER", valueOf(m_c.turNoter));
    if (m_c.fullList && !breedingPass)
        set(trips, "fulllist", m_c.fullList->value());
    if (breedingPass) {
        if (m_c.iface || m_c.interfaceColumn)
            set(trips, "IFACE", valueOf(m_c.iface ? m_c.iface : m_c.interfaceColumn));
    } else {
        if (m_c.iface)
            set(trips, "IFACE", m_c.iface->value());
        if (m_c.interfaceColumn)
            set(trips, "IFACE", m_c.interfaceColumn->value());
    }
    set(trips, "TURWEB_ID", webId(m_c.turId, m_c.turWebId));
    m_tripKeys.addCurrent();
    trips.post();
    m_tripKeys.addCurrent();
    return kept;
}

void TripMerger::appendTrip() {
    vak::LocalTable& trips = *m_dm.tblTurData;
    trips.append();
    set(trips, "DATO", valueOf(m_c.dato));
    if (textOf(m_c.tidFra) + textOf(m_c.tidTil) != NoTime + NoTime) {
        set(trips, "TIDFRA", valueOf(m_c.tidFra));
        set(trips, "TIDTIL", valueOf(m_c.tidTil));
    }
    set(trips, "LOKNR", valueOf(m_c.lokNr));
    set(trips, "OBSERID", valueOf(m_c.obserId));
    set(trips, "OBSER_KODE", observerCode(valueOf(m_c.obserId)));
}

QString TripMerger::observerCode(const QVariant& observerId) {
    const qint64 id = observerId.toLongLong();
    if (const auto it = m_observerCodes.constFind(id); it != m_observerCodes.constEnd())
        return it.value();
    const vak::ResultSet result = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT OBSERKODE FROM OBSERDATA WHERE OBSERID = :ID"), {{QStringLiteral("ID"), id}});
    if (result.rows.isEmpty())
        throw EVakError(QStringLiteral("Observatøren med ID:") + observerId.toString() +
                        QStringLiteral(" findes ikke lokalt. Prøv at synkronisere databasen inden der downloades."));
    const QString code = result.rows.first().value(0).toString();
    m_observerCodes.insert(id, code);
    return code;
}

QString TripMerger::code(const char* table, const vak::Field* number) {
    if (!number || number->isNull())
        return NoCode;
    // The code tables are not written while merging: each code is looked up once.
    const int value = number->asInteger();
    const auto it = m_codes.constFind({table, value});
    if (it != m_codes.constEnd())
        return it.value();
    const QString found = m_dm.GetCodeByNumber(QLatin1String(table), value);
    return m_codes.insert({table, value}, found.isEmpty() ? NoCode : found).value();
}

QVariant TripMerger::webId(const vak::Field* serverId, const vak::Field* fileWebId) const {
    if (m_fromServer)
        return valueOf(serverId);
    if (m_c.uploadet)
        return 0;
    return fileWebId ? fileWebId->value() : QVariant(-1);
}

void TripMerger::mergeObservation(bool tripKept) {
    vak::LocalTable& observations = *m_dm.tblFugleData;
    const QVariant tripId = localTripId();
    const QString adf = code("ADF", m_c.adf);
    const QString alder = code("ALDER", m_c.alder);
    const QString dragt = code("DRAGT", m_c.dragt);
    const QString sexText = textOf(m_c.sex);
    const QString sex = sexText == QStringLiteral("M") || sexText == QStringLiteral("F") ? sexText : NoCode;
    const QVariant tid = valueOf(m_c.tid), tid2 = valueOf(m_c.tid2);

    bool found = false;
    if (m_tripFolded) {
        const QVariant rowWebId = webId(m_c.obsId, m_c.fuglWebId);
        found = rowWebId.toLongLong() > 0 && observations.locate(QStringLiteral("FUGLWEB_ID"), rowWebId);
        // The local key allows one such observation per trip: the other trip's stays, this one is counted.
        if (!found && observations.locate(QStringLiteral("TURID;ARTNR;TID;SEX;ALDER;DRAGT;ADF"),
                                          {tripId, valueOf(m_c.artNr), storedTime(tid), sex, alder, dragt, adf})) {
            ++m_clashes;
            return;
        }
    } else if (tripKept) {
        const QVariant artNr = valueOf(m_c.artNr);
        found = observations.locate(ObservationKey, {tripId, artNr, adf, valueOf(m_c.sex), alder, dragt, tid, tid2});
        if (!found && textOf(m_c.tid) == NoTime && textOf(m_c.tid2) == NoTime)
            found = observations.locate(ObservationKey,
                                        {tripId, artNr, adf, valueOf(m_c.sex), alder, dragt, QVariant(), QVariant()});
        // The row as an earlier merge stored it (sex and times normalised).
        if (!found)
            found = observations.locate(ObservationKey,
                                        {tripId, artNr, adf, sex, alder, dragt, storedTime(tid), storedTime(tid2)});
    }
    if (found) {
        observations.edit();
    } else {
        observations.append();
        set(observations, "TURID", tripId);
        set(observations, "ARTNR", valueOf(m_c.artNr));
        set(observations, "SEX", sex);
        set(observations, "ADF", adf);
        set(observations, "ALDER", alder);
        set(observations, "DRAGT", dragt);
        if (textOf(m_c.tid) != NoTime)
            set(observations, "TID", tid);
        if (!storedTime(tid2).isNull())
            set(observations, "TID2", tid2);
    }
    set(observations, "ANTAL", valueOf(m_c.antal));
    set(observations, "YNGLEMIN", valueOf(m_c.yngleMin));
    set(observations, "YNGLEMAX", valueOf(m_c.yngleMax));
    if (!valueOf(m_c.hemmelig).isNull())
        set(observations, "HEMMELIG", secretFlag(m_c.hemmelig->value()));
    set(observations, "MARKERING", valueOf(m_c.markering));
    set(observations, "NOTER", valueOf(m_c.fuglNoter));
    set(observations, "USERID", valueOf(m_c.userId));
    set(observations, "FUGLWEB_ID", webId(m_c.obsId, m_c.fuglWebId));
    observations.post();
}

void TripMerger::mergeRecordOfFile(bool tripKept) {
    vak::LocalTable& records = *m_dm.tblYngleData;
    const QVariant tripId = localTripId();
    const QString adf = code("ADF", m_c.yAdf);
    const QVariant rowWebId = m_c.yngleWebId ? m_c.yngleWebId->value() : QVariant();
    const bool found =
        m_tripFolded ? rowWebId.toLongLong() > 0 && records.locate(QStringLiteral("yngleweb_id"), rowWebId)
                     : tripKept && records.locate(QStringLiteral("turid;artnr;adf"), {tripId, valueOf(m_c.artNr), adf});
    writeRecord(found, tripId, adf, m_c.yngleNoter, m_c.yUserId);
    if (!m_fromServer)
        set(records, "yngleweb_id", webId(nullptr, m_c.yngleWebId));
    records.post();
}

void TripMerger::mergeBreedingRecord(bool tripKept) {
    vak::LocalTable& records = *m_dm.tblYngleData;
    const QVariant tripId = localTripId();
    const QString adf = code("ADF", m_c.adf);
    // The record's own method; the trip's where the source has no column of its own for it.
    const QVariant method = valueOf(m_c.recordMetode ? m_c.recordMetode : m_c.metode);
    bool found = false;
    if (tripKept || m_tripFolded) {
        found = m_c.id && !m_c.id->isNull() && records.locate(QStringLiteral("yngleweb_id"), m_c.id->value());
        if (!found && tripKept)
            found = records.locate(QStringLiteral("turid;artnr;adf;metode"), {tripId, valueOf(m_c.artNr), adf, method});
    }
    writeRecord(found, tripId, adf, m_c.ynglNoter, m_c.userId);
    set(records, "yngleweb_id", webId(m_c.ypId, m_c.yngleWebId));
    if (m_c.recordMetode)
        set(records, "metode", m_c.recordMetode->value());
    records.post();
}

void TripMerger::writeRecord(bool found, const QVariant& tripId, const QString& adf, const vak::Field* notes,
                             const vak::Field* userId) {
    vak::LocalTable& records = *m_dm.tblYngleData;
    if (found) {
        records.edit();
    } else {
        records.append();
        set(records, "turid", tripId);
        set(records, "artnr", valueOf(m_c.artNr));
        set(records, "adf", adf);
    }
    set(records, "ypmin", valueOf(m_c.ypMin));
    set(records, "ypmax", valueOf(m_c.ypMax));
    if (!valueOf(m_c.hemmelig).isNull())
        set(records, "yhemmelig", secretFlag(m_c.hemmelig->value()));
    set(records, "noter", valueOf(notes));
    set(records, "userid", valueOf(userId));
}

QString TripMerger::failureText(const std::exception& error, bool withKeys) const {
    QString text = QStringLiteral("   DATABASEFEJL ved obs fra datoen ") + textOf(m_c.dato) + QLatin1Char('\r') +
                   QStringLiteral("Alle hentede data er annulleret. ") + QLatin1Char('\r');
    if (withKeys) {
        QStringList keys;
        const std::pair<const char*, const vak::Field*> parts[] = {{"turid", m_c.turId},
                                                                   {"loknr", m_c.lokNr},
                                                                   {"obserid", m_c.obserId},
                                                                   {"artnr", m_c.artNr},
                                                                   {"adf", m_c.adf}};
        for (const auto& [name, field] : parts)
            if (field)
                keys << QLatin1String(name) + QStringLiteral(": ") + textOf(field);
        text += QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')') + QLatin1Char('\r');
    }
    return text + ExceptionMessage(error);
}

} // namespace

namespace {

void mergeBreedingRecords(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress,
                          bool overWrite, QSet<qint64>& folded, int& clashes);

// One pass over the source in a local transaction of its own, with the merge mode on: the trips with
// their observations (and the breeding records of a file), or (breedingPass) with their breeding
// records. The failure text, null when the pass went through; a failure is rolled back.
QString mergePass(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress, bool overWrite,
                  QSet<qint64>& folded, int& clashes, bool breedingPass) {
    TripMerger merger(dataModule, source, progress, overWrite, folded, clashes);
    QString failure;
    {
        QList<vak::DataSet*> tables{dataModule.tblTurData, dataModule.tblYngleData};
        if (!breedingPass)
            tables.insert(1, dataModule.tblFugleData);
        MergeScope scope(dataModule, tables);
        LocalTransaction transaction(dataModule.LocalDatabase);
        try {
            merger.mergeRows(breedingPass);
            transaction.commit();
        } catch (const std::exception& e) {
            scope.cancelEdits();
            failure = merger.failureText(e, !breedingPass);
        }
        // Leaving the scope rolls back what was not committed, then closes the tables.
    }
    return failure;
}

void tellFolded(const QSet<qint64>& folded, int clashes) {
    if (folded.isEmpty())
        return;
    QString text = QString::number(folded.size()) +
                   QStringLiteral(" tur(e) fra serveren har samme dato, tidspunkter, lokalitet og observatør som en "
                                  "anden tur. Deres observationer er lagt på den anden tur, som beholder sine egne "
                                  "oplysninger (f.eks. metode).");
    if (clashes > 0)
        text += QStringLiteral(" ") + QString::number(clashes) +
                QStringLiteral(" observation(er) er ikke hentet, fordi den anden tur allerede har en observation af "
                               "samme art med samme tid, køn, alder, dragt og adfærd.");
    vak::ShowMessage(text);
}

} // namespace

void MergeTrips(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress, bool overWrite,
                vak::DataSet* breedingSource) {
    source.first();
    if (source.eof())
        return;
    QSet<qint64> folded;
    int clashes = 0;
    const QString failure = mergePass(dataModule, source, progress, overWrite, folded, clashes, false);
    if (!failure.isNull()) {
        vak::MessageDlg(failure, vak::DialogType::Error, vak::mbOK);
        throw vak::SilentAbort();
    }
    if (breedingSource)
        mergeBreedingRecords(dataModule, *breedingSource, progress, overWrite, folded, clashes);
    tellFolded(folded, clashes);
}

void MergeBreedingRecords(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress,
                          bool overWrite) {
    QSet<qint64> folded;
    int clashes = 0;
    mergeBreedingRecords(dataModule, source, progress, overWrite, folded, clashes);
    tellFolded(folded, clashes);
}

namespace {

void mergeBreedingRecords(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress,
                          bool overWrite, QSet<qint64>& folded, int& clashes) {
    source.first();
    if (source.eof())
        return;
    const QString failure = mergePass(dataModule, source, progress, overWrite, folded, clashes, true);
    if (!failure.isNull())
        throw EVakError(failure);
}

} // namespace
