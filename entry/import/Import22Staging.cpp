/*
 * Wraps the staging table in the data module's local database, and every method reaches it through
 * db(). DataColumns leaves out the row's own columns, so the reader maps file fields only to the
 * rest, in the table's order. UpgradeImportTable must run before a read uses Layout or
 * DataColumns, so the added columns are present. The count and update methods work on the same
 * table after the read.
 */
#include "entry/import/Import22Staging.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/Database.h"

// The comparison ignores case, so "recid" counts as an own column.
bool TImport22Staging::IsOwnColumn(const QString& column) {
    for (const char* own : {"RECID", "SOURCELINE", "TRANS"})
        if (column.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TImport22Staging::TImport22Staging(TVakDataModule& dataModule) : m_dm(dataModule) {}

vak::Database& TImport22Staging::db() const {
    return m_dm.LocalDatabase;
}

QString TImport22Staging::TablePath() const {
    // Used quoted in ALTER TABLE, so the whole path stays one name in the statement.
    return m_dm.ProgramFolder + QStringLiteral("System/") + TableName + QStringLiteral(".dat");
}

vak::TableDef TImport22Staging::Layout() const {
    return db().tableDef(TableName);
}

QStringList TImport22Staging::DataColumns() const {
    QStringList columns;
    for (const vak::ColumnDef& column : Layout().columns)
        if (!IsOwnColumn(column.name))
            columns << column.name;
    return columns;
}

void TImport22Staging::EmptyImportTable() {
    db().exec(QStringLiteral("DELETE FROM ") + TableName);
}

void TImport22Staging::UpgradeImportTable() {
    const QString path = QLatin1Char('"') + TablePath() + QLatin1Char('"');
    const struct {
        const char* column;
        const char* declaration;
    } added[] = {{"OBSTID1", "ADD OBSTID1 CHARACTER(5)"},
                 {"OBSTID2", "ADD OBSTID2 CHARACTER(5)"},
                 {"METODE", "ADD METODE INTEGER DEFAULT 1"}};
    // Each column is checked against the column set of a one-row query and skipped when present,
    // so a second run changes nothing.
    for (const auto& column : added) {
        const vak::ResultSet first = db().query(QStringLiteral("SELECT TOP 1 * FROM ") + path);
        if (first.columnIndex(QLatin1String(column.column)) >= 0)
            continue;
        db().exec(QStringLiteral("ALTER TABLE ") + path + QLatin1Char(' ') + QLatin1String(column.declaration));
        // The upgrade log entry is written only when METODE is added.
        if (qstrcmp(column.column, "METODE") == 0)
            m_dm.WriteLog(QStringLiteral("DB_UPGRADE IMPORT22"), m_dm.ProgramVersion);
    }
}

int TImport22Staging::count(const QString& sql) const {
    const vak::ResultSet result = db().query(sql);
    // A result with no row gives 0.
    return result.rows.isEmpty() ? 0 : result.rows.first().value(0).toInt();
}

int TImport22Staging::RowCount() const {
    return count(QStringLiteral("SELECT COUNT(*) AS CNT FROM ") + TableName);
}

int TImport22Staging::CountUnconverted() const {
    return count(QStringLiteral("SELECT COUNT(*) AS TRNS FROM IMPORT22 WHERE TRANS = FALSE"));
}

QStringList TImport22Staging::DistinctObservers() const {
    QStringList observers;
    for (const QVector<QVariant>& row :
         db().query(QStringLiteral("SELECT DISTINCT OBSER FROM IMPORT22 ORDER BY OBSER")).rows)
        observers << row.value(0).toString();
    return observers;
}

int TImport22Staging::CountSpecies() const {
    // Counts distinct ARTNR values by counting result rows; under SQL DISTINCT, null ARTNR values
    // count as a single value.
    return int(db().query(QStringLiteral("SELECT DISTINCT ARTNR FROM IMPORT22")).rows.size());
}

void TImport22Staging::SetLocality(qint64 recId, int lokNr) {
    // Only the row with this RECID changes; its TRANS flag is left as it is.
    db().exec(QStringLiteral("UPDATE IMPORT22 SET LOKNR = :LOKNR WHERE RECID = :RECID"),
              {{QStringLiteral("LOKNR"), lokNr}, {QStringLiteral("RECID"), recId}});
}
