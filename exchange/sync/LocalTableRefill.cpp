/*
 * Sets up a table refill, deleting the table's old rows while the refill is built, and reads one
 * server row's values by column name or position.
 */
#include "exchange/sync/LocalTableRefill.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/remote/RemoteResult.h"

namespace vak {

namespace {

// The table's old rows go first, inside the refill's transaction.
vak::Database& emptied(TVakDataModule& dataModule, const QString& table) {
    dataModule.ExecLocalSQL(QStringLiteral("DELETE FROM ") + table);
    return dataModule.LocalDatabase;
}

} // namespace

// Members are constructed in declaration order, so the transaction is open before emptied()
// deletes the old rows; the deletion then rolls back with any refill left without commit().
LocalTableRefill::LocalTableRefill(TVakDataModule& dataModule, const QString& table, const QStringList& columns)
    : m_transaction(dataModule.LocalDatabase), m_inserter(emptied(dataModule, table), table, columns) {}

QVariant ServerRow::operator[](const QString& column) const {
    return m_result.value(m_row, column);
}

QVariant ServerRow::at(int column) const {
    return m_result.value(m_row, column);
}

QVariant ServerRow::nameOrQuestionMark(const QString& column) const {
    return NameOrQuestionMark((*this)[column]);
}

} // namespace vak
