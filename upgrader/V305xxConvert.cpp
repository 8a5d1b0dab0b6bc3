// Moving breeding numbers from the observations into the breeding-record tables.
#include "upgrader/V305xxU.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QVariantMap>

namespace {

// The cell as a 64-bit integer, for the zero checks on the breeding and count columns.
qint64 integerOf(const vak::ResultSet& rows, int row, const QString& column) {
    return rows.value(row, column).toLongLong();
}

QString textOf(const vak::ResultSet& rows, int row, const QString& column) {
    return rows.value(row, column).toString();
}

// The row's value under the table's own spelling of the column; absent columns are left out.
void copyValue(QVariantMap& into, const QString& key, const vak::ResultSet& rows, int row, const QString& column) {
    // A column the table lacks adds no key, so the record carries only the columns this table has.
    if (rows.columnIndex(column) >= 0)
        into.insert(key, rows.value(row, column));
}

// The table's own spelling of a column, so the update below names the column exactly as it is
// stored.
QString columnName(const vak::ResultSet& rows, const QString& column) {
    return rows.columns.at(rows.columnIndex(column)).name;
}

} // namespace

void TVer305xx::ConvertYngleData() {
    bool anyFailed = false;
    bool headerLogged = false;
    for (const QString& table : DataTables(QStringLiteral("FUGLEDATA*"))) {
        const QString quoted = QuotedDataTable(table);
        // Both changes ignore errors, so a table that already lacks OBS_STATUS or already has
        // YOBS_STATUS goes on to its conversion.
        ExecIgnoringError(QStringLiteral("ALTER TABLE ") + quoted + QStringLiteral(" DROP \"OBS_STATUS\""));
        ExecIgnoringError(QStringLiteral("ALTER TABLE ") + quoted +
                          QStringLiteral(" ADD \"YOBS_STATUS\" INTEGER NOT NULL DEFAULT 0"));
        // A failed row in one table does not stop the other tables; the failure is only gathered
        // here.
        if (!convertTable(table, headerLogged))
            anyFailed = true;
        // Posted for every table, even one where some rows could not be moved.
        Progress(QStringLiteral("- Tabellen [") + TableFileName(table) +
                 QStringLiteral("] er opdateret. Ynglepar er nu overført til nyt format"));
    }
    // The closing advice comes once, after all tables, and only when some row failed.
    if (anyFailed) {
        AddLog(QString());
        AddLog(QStringLiteral("Kontakt evt. programmøren for hjælp til retelserne"));
    }
}

bool TVer305xx::convertTable(const QString& observationTable, bool& headerLogged) {
    // The other tables' names come from the observation table's: "FUGLEDATA_Data" gives
    // "DATA_Data", so records go to "YNGLEDATA_Data" and trips come from "TURDATA_Data"; the bare
    // "FUGLEDATA" pairs with "YNGLEDATA" and "TURDATA".
    const QString rest = observationTable.mid(QStringLiteral("FUGLE").size()); // "DATA_<name>"
    const QString observations = DataTablePath(observationTable);
    const QString breedingRecords = DataTablePath(QStringLiteral("YNGLE") + rest);
    const QString trips = DataTablePath(QStringLiteral("TUR") + rest);

    const vak::ResultSet rows = database().readTable(observations);
    bool allMoved = true;
    for (int row = 0; row < rows.rowCount(); ++row) {
        // Only rows with both a minimum and a maximum go on; a row with either at zero keeps
        // everything.
        if (integerOf(rows, row, QStringLiteral("YNGLEMIN")) == 0 ||
            integerOf(rows, row, QStringLiteral("YNGLEMAX")) == 0)
            continue;
        const QString adf = textOf(rows, row, QStringLiteral("ADF"));
        QVariantMap record;
        copyValue(record, QStringLiteral("turid"), rows, row, QStringLiteral("TURID"));
        copyValue(record, QStringLiteral("artnr"), rows, row, QStringLiteral("ARTNR"));
        copyValue(record, QStringLiteral("ypmin"), rows, row, QStringLiteral("YNGLEMIN"));
        copyValue(record, QStringLiteral("ypmax"), rows, row, QStringLiteral("YNGLEMAX"));
        copyValue(record, QStringLiteral("noter"), rows, row, QStringLiteral("NOTER"));
        copyValue(record, QStringLiteral("shortcut"), rows, row, QStringLiteral("SHORTCUT"));
        copyValue(record, QStringLiteral("userid"), rows, row, QStringLiteral("USERID"));
        // A YP code is copied as it stands and a YF code is turned into YP ("YF3" gives "YP3");
        // any other code leaves adf out of the record.
        if (adf.startsWith(QLatin1String("YP")))
            record.insert(QStringLiteral("adf"), adf);
        else if (adf.startsWith(QLatin1String("YF")))
            record.insert(QStringLiteral("adf"), QStringLiteral("YP") + adf.mid(2));

        // The row id is what identifies the observation for the delete or update below.
        const qint64 observationRow = rows.rowIds.at(row);
        // Stays -1 until the insert succeeds, so the handler removes only a record this row added.
        qint64 recordRow = -1;
        try {
            recordRow = database().insertRow(breedingRecords, record);
            // An observation whose count is 0 is deleted outright; otherwise its breeding numbers
            // are set to 0 and a YP code becomes YF ("YP3" gives "YF3").
            if (integerOf(rows, row, QStringLiteral("ANTAL")) == 0) {
                database().deleteRow(observations, observationRow);
            } else {
                QVariantMap changes;
                changes.insert(columnName(rows, QStringLiteral("YNGLEMIN")), 0);
                changes.insert(columnName(rows, QStringLiteral("YNGLEMAX")), 0);
                if (adf.startsWith(QLatin1String("YP")))
                    changes.insert(columnName(rows, QStringLiteral("ADF")), QStringLiteral("YF") + adf.mid(2));
                database().updateRow(observations, observationRow, changes);
            }
        } catch (const std::exception&) {
            // The observation keeps its breeding numbers; a record added for it goes again.
            if (recordRow >= 0) {
                try {
                    database().deleteRow(breedingRecords, recordRow);
                } catch (const std::exception&) {
                }
            }
            allMoved = false;
            // headerLogged is shared by reference across all tables, so the heading is written
            // once for the whole run.
            if (!headerLogged) {
                AddLog(QStringLiteral("Følgende kunne ikke konverteres og bør behandles manuelt:"));
                AddLog(QString());
                headerLogged = true;
            }
            vak::ResultSet trip;
            // The trip is looked up by the observation's TURID only to fill the log line.
            try {
                trip = database().readTable(trips, {}, QStringLiteral("TURID = :TURID"),
                                            {{QStringLiteral("TURID"), rows.value(row, QStringLiteral("TURID"))}});
            } catch (const std::exception&) {
                // Without its trip the line names the observation only.
            }
            // With no trip row each trip value is an empty QVariant, which prints as empty text.
            auto tripValue = [&trip](const QString& column) {
                return trip.rowCount() > 0 ? trip.value(0, column) : QVariant();
            };
            const QVariant date = tripValue(QStringLiteral("DATO"));
            // A date value is written as dd-MM-yyyy; any other value is written as its plain text.
            AddLog(TableFileName(observationTable) + QStringLiteral(":    Dato:") +
                   (date.typeId() == QMetaType::QDate ? date.toDate().toString(QStringLiteral("dd-MM-yyyy"))
                                                      : date.toString()) +
                   QStringLiteral(" Loknr:") + tripValue(QStringLiteral("LOKNR")).toString() +
                   QStringLiteral(" Obser:") + tripValue(QStringLiteral("OBSER_KODE")).toString() +
                   QStringLiteral(" Art:") + textOf(rows, row, QStringLiteral("ARTNR")) + QStringLiteral("   id:(") +
                   textOf(rows, row, QStringLiteral("OBSNR")) + QLatin1Char(')'));
        }
    }
    // False when at least one row of this table stayed unmoved.
    return allMoved;
}
