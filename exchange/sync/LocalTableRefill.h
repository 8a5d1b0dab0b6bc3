#pragma once
// Rewrites one local master table from server rows. The refill runs inside a local transaction: the
// table's old rows go (through the data module's ExecLocalSQL) and the new rows come in as bound
// values; until commit() nothing of it is visible, and a refill left without commit() (an error on
// the way) rolls back, so the table keeps its old rows.
#include "core/LocalTransaction.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class TVakDataModule;

namespace vak {

class RemoteResult;

class LocalTableRefill {
public:
    // table: the local table's name (a fixed name of the program, never outside input); columns: the
    // local columns every appended row fills, in that order.
    LocalTableRefill(TVakDataModule& dataModule, const QString& table, const QStringList& columns);

    // Appends one row: a value per column, converted to the column's type.
    void append(const QVariantList& values) { m_inserter.insert(values); }
    void commit() { m_transaction.commit(); }

private:
    LocalTransaction m_transaction;
    vak::Database::Inserter m_inserter;
};

// One row of a server result, read by column name (an unknown column is an error) or position.
class ServerRow {
public:
    ServerRow(const vak::RemoteResult& result, int row) : m_result(result), m_row(row) {}
    QVariant operator[](const QString& column) const;
    QVariant at(int column) const;
    // The text of the value, or "?" when it is null or empty.
    QVariant nameOrQuestionMark(const QString& column) const;

private:
    const vak::RemoteResult& m_result;
    int m_row;
};

} // namespace vak
