/*
 * Refills one local table with new rows, and reads server rows by column name. The constructor
 * opens a transaction on the local database and deletes every row of the table; each append then
 * inserts one row inside that transaction. ServerRow reads one row of a remote result.
 */
#include "exchange/LocalTableRefill.h"

#include "core/DataModuleHelpers.h"
#include "core/DataModuleU.h"
#include "platform/remote/RemoteResult.h"

namespace vak {

LocalTableRefill::LocalTableRefill(TVakDataModule& dataModule, const QString& table)
    : m_dm(dataModule), m_table(table), m_transaction(dataModule.LocalDatabase) {
    m_dm.ExecLocalSQL(QStringLiteral("DELETE FROM ") + m_table);
}

void LocalTableRefill::append(const QVariantMap& values) {
    const QStringList columns = values.keys();
    // A QVariantMap keeps its keys sorted, so the same set of columns gives an equal list and the
    // inserter is reused; a row with another set (a column left out) builds a new inserter.
    if (!m_inserter || columns != m_columns) {
        m_inserter = std::make_unique<vak::Database::Inserter>(m_dm.LocalDatabase, m_table, columns);
        m_columns = columns;
    }
    // The map's values iterate in key order, the same order as `columns`, so each value lands in
    // its own column.
    m_inserter->insert(QVector<QVariant>(values.cbegin(), values.cend()));
}

QVariant ServerRow::operator[](const QString& column) const {
    return m_result.value(m_row, column);
}

QVariant ServerRow::nameOrQuestionMark(const QString& column) const {
    return NameOrQuestionMark((*this)[column]);
}

} // namespace vak
