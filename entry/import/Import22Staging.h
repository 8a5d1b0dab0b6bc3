#pragma once
// The staging table Import22 of the System folder, which holds the rows of an older-version or VK3
// file between reading and converting them. Its column order is the column order of old export files.
#include "platform/db/TableDef.h"

#include <QString>
#include <QStringList>

class TVakDataModule;
namespace vak {
class Database;
}

class TImport22Staging {
public:
    static inline const QString TableName = QStringLiteral("Import22");
    static inline const QString IndexName = QStringLiteral("DATOORDER");
    // The row's own columns: never a field of a file.
    static bool IsOwnColumn(const QString& column);

    explicit TImport22Staging(TVakDataModule& dataModule);

    // "<program folder>System/Import22.dat", the table as statements name it.
    QString TablePath() const;
    // The table's layout as stored.
    vak::TableDef Layout() const;
    // The columns a file's fields may fill, in the table's order.
    QStringList DataColumns() const;

    // Deletes every row.
    void EmptyImportTable();
    // Adds OBSTID1, OBSTID2 and METODE when a table of an older installation lacks them.
    void UpgradeImportTable();

    int RowCount() const;
    int CountUnconverted() const;
    // The distinct OBSER values (null as empty text) in ascending order.
    QStringList DistinctObservers() const;
    int CountSpecies() const;
    // A new locality for a row (a line whose locality number was unknown).
    void SetLocality(qint64 recId, int lokNr);

private:
    vak::Database& db() const;
    int count(const QString& sql) const;

    TVakDataModule& m_dm;
};
