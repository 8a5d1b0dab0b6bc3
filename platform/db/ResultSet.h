#pragma once
// Rows of a query with the logical column layout.
#include "platform/db/TableDef.h"

#include <QList>
#include <QVariant>
#include <QVector>

namespace vak {

struct ResultSet {
    QList<ColumnDef> columns{};      // logical types from the catalogue where the column maps to a table
                                     // column; otherwise derived from the values
    QList<QVector<QVariant>> rows{}; // dates as QDate, times as QTime, date-times as QDateTime, booleans
                                     // as bool, integers as qint64, floats as double, text as QString,
                                     // binary as QByteArray, null as QVariant()
    QString sourceTable{};           // set when the SELECT reads one table only (live result)
    QList<qint64> rowIds{};          // with sourceTable: the hidden row id of each row

    int columnIndex(const QString& name) const; // case-insensitive; -1 when missing
    QVariant value(int row, const QString& column) const;
    int rowCount() const { return rows.size(); }
};

} // namespace vak
