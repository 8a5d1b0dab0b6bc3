// Transfer of the one-line entry rows into trips and observations of the active named database.
#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/WarningCapture.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"

namespace {

// A row's trip: rows with equal values of these fields (null equal to null) share it.
const char* const GroupFields[] = {"DATO", "TIDFRA", "TIDTIL", "LOKNR", "OBSERID", "MEDOBSER"};
// What a new trip takes from the row.
const char* const TripFields[] = {"DATO", "TIDFRA", "TIDTIL", "LOKNR", "OBSERID", "OBSER_KODE", "MEDOBSER"};
// What the observation takes from the row.
const char* const ObservationFields[] = {"ARTNR", "ANTAL", "ADF",      "SEX",      "ALDER",    "DRAGT",
                                         "NOTER", "TID",   "YNGLEMIN", "YNGLEMAX", "HEMMELIG", "MARKERING"};

constexpr int TimeLength = 5; // "hh:mm"

bool isNullValue(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) == isNullValue(b);
    return a == b;
}

QVariant valueOf(const vak::DataSet& dataSet, const char* name) {
    return dataSet.fieldByName(QLatin1String(name))->value();
}

// The time a new trip is stored with: its save rule completes a time shorter than "hh:mm", so the
// search for an existing trip looks for the completed time as well.
QString storedTripTime(const QVariant& value) {
    const QString text = TVakDataModule::TimeOrZero(value);
    return text.size() < TimeLength ? TVakDataModule::NormalizeTime(text) : text;
}

// A number as written in the failure line; a text that is no number as it stands.
QString numberText(const QVariant& value) {
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? QString::number(number) : value.toString();
}

// The row a failure is reported for.
struct FailingRow {
    QVariant date;
    QVariant locality;
    QVariant species;

    QString line() const {
        const QString dateText = isNullValue(date) ? QString() : date.toDate().toString(ShortDateFormat());
        return QStringLiteral("Fejl ved overførsel af observationen: (") + dateText + QStringLiteral(" LOKNR: ") +
               numberText(locality) + QStringLiteral(" ARTNR:") + numberText(species) + QLatin1Char(')');
    }
};

} // namespace

QString TVakDataModule::TimeOrZero(const QVariant& value) {
    if (isNullValue(value))
        return QStringLiteral("00:00");
    return value.toString();
}

namespace {

// The id of the trip with the row's date, times, locality and observer; -1 when there is none.
int findTrip(TVakDataModule& dm, const vak::DataSet& entry) {
    const vak::ResultSet found = dm.LocalDatabase.query(
        QStringLiteral("SELECT TURID FROM ") + dm.QuotedTableName(tkTurData) +
            QStringLiteral(" WHERE DATO = :DATO AND TIDFRA = :TIDFRA AND TIDTIL = :TIDTIL AND LOKNR = :LOKNR"
                           " AND OBSERID = :OBSERID ORDER BY TURID"),
        vak::Params{{QStringLiteral("DATO"), valueOf(entry, "DATO")},
                    {QStringLiteral("TIDFRA"), storedTripTime(valueOf(entry, "TIDFRA"))},
                    {QStringLiteral("TIDTIL"), storedTripTime(valueOf(entry, "TIDTIL"))},
                    {QStringLiteral("LOKNR"), valueOf(entry, "LOKNR")},
                    {QStringLiteral("OBSERID"), valueOf(entry, "OBSERID")}});
    return found.rows.isEmpty() ? -1 : found.rows.first().value(0).toInt();
}

} // namespace

void TVakDataModule::TransferDataEntry() {
    vak::LocalTable* entry = tblDataEntry;
    vak::LocalTable* trips = tblTurData;
    vak::LocalTable* observations = tblFugleData;
    for (vak::LocalTable* table : {entry, trips, observations}) {
        if (!table->isActive())
            table->open();
        // A row still being typed is saved (or refused) before the transfer starts, so that a
        // rollback of the transfer never takes it along.
        table->checkBrowseMode();
    }

    QVariant previous[std::size(GroupFields)];
    int tripId = -1;
    FailingRow row;
    QString failure;
    bool failed = false;
    {
        LocalTransaction transaction(LocalDatabase);
        WarningCapture warnings;
        entry->disableControls();
        try {
            for (entry->first(); !entry->eof(); entry->next()) {
                row = {valueOf(*entry, "DATO"), valueOf(*entry, "LOKNR"), valueOf(*entry, "ARTNR")};
                bool sameTrip = tripId >= 0;
                for (size_t i = 0; i < std::size(GroupFields); ++i)
                    sameTrip = sameTrip && sameValue(valueOf(*entry, GroupFields[i]), previous[i]);
                if (!sameTrip) {
                    tripId = findTrip(*this, *entry);
                    if (tripId < 0) {
                        trips->append();
                        for (const char* name : TripFields)
                            trips->fieldByName(QLatin1String(name))->setValue(valueOf(*entry, name));
                        trips->post();
                        tripId = trips->fieldByName(QStringLiteral("TURID"))->asInteger();
                    }
                }
                observations->append();
                observations->fieldByName(QStringLiteral("TURID"))->setValue(tripId);
                for (const char* name : ObservationFields)
                    observations->fieldByName(QLatin1String(name))->setValue(valueOf(*entry, name));
                observations->post();
                for (size_t i = 0; i < std::size(GroupFields); ++i)
                    previous[i] = valueOf(*entry, GroupFields[i]);
            }
            // The rows go in the same transaction as the trips and observations made from them.
            LocalDatabase.exec(QStringLiteral("DELETE FROM ") + QuotedTableName(tkDataEntry));
            transaction.commit();
        } catch (const vak::SilentAbort&) {
            failed = true;
            failure = warnings.warnings().join(QLatin1Char('\r'));
        } catch (const std::exception& e) {
            failed = true;
            failure = ExceptionMessage(e);
        }
        if (failed) {
            for (vak::LocalTable* table : {observations, trips, entry})
                if (table->isEditing())
                    table->cancel();
        }
        entry->enableControls();
    } // not committed: rolled back here

    if (!failed) {
        entry->close();
        return;
    }
    if (!failure.isEmpty())
        failure += QLatin1Char('\r');
    failure += row.line();
    for (vak::LocalTable* table : {trips, observations, entry}) {
        table->close();
        table->open();
    }
    throw EVakError(failure);
}
