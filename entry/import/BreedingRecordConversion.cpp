/*
 * Moves breeding numbers out of observation tables into the paired breeding tables, using one
 * transaction per table. For each matching table, the caller first adjusts a status column and
 * then lets TableConversion walk its rows. A row carrying breeding numbers becomes a breeding
 * record. Its observation is then deleted or zeroed. A row whose move fails is written to a shared
 * problem list, together with its trip's date, locality and observer. TransferBreedingPairs frames
 * that list with a heading and a closing line.
 */
#include "entry/import/BreedingRecordConversion.h"

#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"

namespace {

// A code with either prefix reaches the breeding record with the breeding prefix, since an
// observation prefix is swapped for it. A kept observation that had the breeding prefix gets the
// observation prefix instead. A code with neither prefix is not carried into the record.
const QString BreedingCode = QStringLiteral("YP");
const QString ObservationCode = QStringLiteral("YF");

// One observation table with its breeding and trip tables ("FUGLEDATA_x", "YNGLEDATA_x", "TURDATA_x").
class TableConversion {
public:
    // mid(5) keeps "DATA_x" of "FUGLEDATA_x", which gives "YNGLEDATA_x" and "TURDATA_x"; the table
    // names matched by the mask all start with "FUGLEDATA".
    TableConversion(vak::Database& db, const QString& observationTable, QStringList& problems)
        : m_db(db), m_problems(problems), m_observations(observationTable),
          m_records(QStringLiteral("YNGLE") + observationTable.mid(5)),
          m_trips(QStringLiteral("TUR") + observationTable.mid(5)) {}

    void run() {
        // The three tables must be there before any row is touched.
        for (const QString& table : {m_records, m_trips})
            m_db.tableDef(table);
        // All inserts, deletes and updates of one table share this transaction. Failures of single
        // rows are caught in convertRow and do not end it. An error that escapes the loop leaves
        // the transaction without a commit.
        LocalTransaction transaction(m_db);
        // The rows are read once, before any change; later deletes and updates address rows by the
        // ids kept in this result, not by reading again.
        const vak::ResultSet rows = m_db.readTable(m_observations);
        for (int row = 0; row < rows.rowCount(); ++row)
            convertRow(rows, row);
        transaction.commit();
    }

private:
    static qint64 number(const vak::ResultSet& rows, int row, const QString& column) {
        return rows.value(row, column).toLongLong();
    }
    // Gives the column's name as the result set stores it, found by the given name; updateRow gets
    // these names as its keys.
    static QString column(const vak::ResultSet& rows, const QString& name) {
        return rows.columns.at(rows.columnIndex(name)).name;
    }

    void convertRow(const vak::ResultSet& rows, int row) {
        // Both breeding numbers zero means nothing to move, and the row is left untouched; a null
        // value converts to 0 and counts as zero.
        if (number(rows, row, QStringLiteral("YNGLEMIN")) == 0 && number(rows, row, QStringLiteral("YNGLEMAX")) == 0)
            return;
        const QString adf = rows.value(row, QStringLiteral("ADF")).toString();
        QVariantMap record{{QStringLiteral("turid"), rows.value(row, QStringLiteral("TURID"))},
                           {QStringLiteral("artnr"), rows.value(row, QStringLiteral("ARTNR"))},
                           {QStringLiteral("ypmin"), rows.value(row, QStringLiteral("YNGLEMIN"))},
                           {QStringLiteral("ypmax"), rows.value(row, QStringLiteral("YNGLEMAX"))},
                           {QStringLiteral("noter"), rows.value(row, QStringLiteral("NOTER"))},
                           {QStringLiteral("shortcut"), rows.value(row, QStringLiteral("SHORTCUT"))},
                           {QStringLiteral("userid"), rows.value(row, QStringLiteral("USERID"))}};
        if (adf.startsWith(BreedingCode))
            record.insert(QStringLiteral("adf"), adf);
        else if (adf.startsWith(ObservationCode))
            record.insert(QStringLiteral("adf"), BreedingCode + adf.mid(2));

        // Stays -1 only while the insert has not returned; a failed insert returns before the
        // value is used.
        qint64 recordRow = -1;
        try {
            recordRow = m_db.insertRow(m_records, record);
        } catch (const std::exception&) {
            addProblem(rows, row);
            return;
        }
        // rowIds holds the table's row id at the same index as the row that was read.
        const qint64 observationRow = rows.rowIds.at(row);
        try {
            // An observation with ANTAL zero carried only breeding numbers and is deleted.
            // Otherwise it stays with both breeding numbers zeroed. For example, YNGLEMIN 2,
            // YNGLEMAX 3 and ANTAL 5 keeps the row with 5 birds and the two numbers at 0.
            if (number(rows, row, QStringLiteral("ANTAL")) == 0) {
                m_db.deleteRow(m_observations, observationRow);
            } else {
                QVariantMap changes{{column(rows, QStringLiteral("YNGLEMIN")), 0},
                                    {column(rows, QStringLiteral("YNGLEMAX")), 0}};
                if (adf.startsWith(BreedingCode))
                    changes.insert(column(rows, QStringLiteral("ADF")), ObservationCode + adf.mid(2));
                m_db.updateRow(m_observations, observationRow, changes);
            }
        } catch (const std::exception&) {
            // The observation keeps its numbers, so its record must go again or a later run adds it twice.
            try {
                // If this delete fails as well, its error is dropped and the row is still listed
                // as a problem.
                m_db.deleteRow(m_records, recordRow);
            } catch (const std::exception&) {
            }
            addProblem(rows, row);
        }
    }

    void addProblem(const vak::ResultSet& rows, int row) {
        // The list is shared by all tables of one call, so the heading and its blank line are
        // written once, before the first problem.
        if (m_problems.isEmpty())
            m_problems << QStringLiteral("Følgende kunne ikke konverteres og bør behandles manuelt:") << QString();
        vak::ResultSet trip;
        try {
            trip = m_db.readTable(m_trips, {}, QStringLiteral("TURID = :TURID"),
                                  {{QStringLiteral("TURID"), rows.value(row, QStringLiteral("TURID"))}});
        } catch (const std::exception&) {
            // Without its trip the line names the observation only.
        }
        // With no trip row found, or none readable, the date, locality and observer parts come out
        // empty.
        auto tripText = [&trip](const QString& name) {
            return trip.rowCount() > 0 ? VariantToText(trip.value(0, name)) : QString();
        };
        // One line per failed row, giving the table file, the trip's date, locality and observer,
        // the species number and the observation number.
        m_problems << m_observations + QStringLiteral(".dat:    Dato:") + tripText(QStringLiteral("DATO")) +
                          QStringLiteral(" Loknr:") + tripText(QStringLiteral("LOKNR")) + QStringLiteral(" Obser:") +
                          tripText(QStringLiteral("OBSER_KODE")) + QStringLiteral(" Art:") +
                          VariantToText(rows.value(row, QStringLiteral("ARTNR"))) + QStringLiteral("   id:(") +
                          VariantToText(rows.value(row, QStringLiteral("OBSNR"))) + QLatin1Char(')');
    }

    vak::Database& m_db;
    QStringList& m_problems;
    QString m_observations, m_records, m_trips;
};

// Runs column changes that may already have been made by an earlier run; their errors are dropped
// so the conversion of the table still goes ahead.
void execIgnoringError(vak::Database& db, const QString& sql) {
    try {
        db.exec(sql);
    } catch (const std::exception&) {
        // The column is gone or there already.
    }
}

} // namespace

QStringList TransferBreedingPairs(TVakDataModule& dataModule, const QString& name) {
    // The database the program has open, where the import wrote its observations.
    vak::Database* db = &dataModule.LocalDatabase;

    // An empty name matches every observation table; otherwise the mask names the one table
    // "FUGLEDATA_<name>.DAT".
    const QString mask = name.isEmpty() ? QStringLiteral("FUGLEDATA*.DAT")
                                        : QStringLiteral("FUGLEDATA_") + name + QStringLiteral(".DAT");
    QStringList problems;
    for (const QString& table : db->catalogue().match(mask, vak::DbLocation::Data)) {
        const QString quoted = QLatin1Char('"') + table + QStringLiteral(".dat\"");
        // The column changes run before the conversion and outside its transaction, so they remain
        // even when converting that table fails.
        execIgnoringError(*db, QStringLiteral("ALTER TABLE ") + quoted + QStringLiteral(" DROP \"OBS_STATUS\";"));
        execIgnoringError(*db, QStringLiteral("ALTER TABLE ") + quoted +
                                   QStringLiteral(" ADD \"YOBS_STATUS\" INTEGER NOT NULL DEFAULT 0;"));
        TableConversion(*db, table, problems).run();
    }
    // The closing lines are added only when some row failed, so an empty result means every row
    // was converted.
    if (!problems.isEmpty())
        problems << QString() << QStringLiteral("Kontakt evt. programmøren for hjælp til retelserne");
    return problems;
}
