#include "platform/db/Database.h"

#include "platform/db/DatabaseCore.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/StorageValue.h"

#include <sqlite3.h>

namespace vak {

Database::RowWriter::RowWriter(Database& database, const QString& table) : m_database(database), m_table(table) {}

Database::RowWriter::~RowWriter() = default;

bool Database::RowWriter::refresh() {
    DatabaseCore& core = *m_database.m_core;
    core.ensureOpen();
    const quint64 generation = core.layoutGeneration();
    if (m_cached && generation == m_generation)
        return false;
    const TableRef ref = core.resolveExisting(m_table);
    m_def = core.requireDefinition(ref);
    // The memory tables' layouts are not watched by the generation.
    m_cached = ref.location == DbLocation::Data || ref.location == DbLocation::System;
    m_generation = generation;
    m_qualified = ref.schema() + QLatin1Char('.') + SqlTokenizer::quoteName(ref.name);
    m_quoted.clear();
    for (const ColumnDef& column : std::as_const(m_def.columns))
        m_quoted << SqlTokenizer::quoteName(column.name);
    m_inserts.clear();
    m_select = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(m_qualified);
    m_delete = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(m_qualified);
    m_selectTypes.clear();
    StatementLease stmt(core, m_select);
    for (int c = 0; c < stmt->columnCount(); ++c) {
        const ColumnDef* column = m_def.column(stmt->columnName(c));
        m_selectTypes << (column ? column->type : FieldType::Unknown);
    }
    return true;
}

qint64 Database::RowWriter::insert(const QVector<QVariant>& values) {
    DatabaseCore& core = *m_database.m_core;
    const int count = int(m_def.columns.size());
    QByteArray given(count, '\0');
    for (int c = 0; c < count && c < values.size(); ++c)
        given[c] = values[c].isValid() ? 1 : 0;
    auto sql = m_inserts.constFind(given);
    if (sql == m_inserts.constEnd()) {
        QStringList names, marks;
        for (int c = 0; c < count; ++c) {
            if (!given[c])
                continue;
            names << m_quoted[c];
            marks << QStringLiteral("?%1").arg(names.size());
        }
        sql = m_inserts.insert(given, names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_qualified)
                                                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                            .arg(m_qualified, names.join(QStringLiteral(", ")),
                                                                 marks.join(QStringLiteral(", "))));
    }
    StatementLease stmt(core, *sql);
    int parameter = 0;
    for (int c = 0; c < count; ++c)
        if (given[c])
            stmt->bind(++parameter, StorageValue::toStorage(values[c], m_def.columns[c].type));
    stmt->step();
    return sqlite3_last_insert_rowid(core.handle());
}

void Database::RowWriter::deleteRow(qint64 rowId) {
    StatementLease stmt(*m_database.m_core, m_delete);
    stmt->bind(1, rowId);
    stmt->step();
}

QVector<QVariant> Database::RowWriter::readRow(qint64 rowId) {
    StatementLease stmt(*m_database.m_core, m_select);
    stmt->bind(1, rowId);
    QVector<QVariant> row;
    if (!stmt->step())
        return row;
    const int count = stmt->columnCount();
    row.reserve(count);
    sqlite3_stmt* handle = stmt->handle();
    for (int c = 0; c < count; ++c) {
        const FieldType type = c < m_selectTypes.size() ? m_selectTypes[c] : FieldType::Unknown;
        // Integers and texts converted straight from the cell, as a table read does.
        sqlite3_value* cell = sqlite3_column_value(handle, c);
        switch (sqlite3_value_type(cell)) {
        case SQLITE_NULL:
            row.append(QVariant());
            break;
        case SQLITE_INTEGER:
            row.append(StorageValue::fromStorageInteger(sqlite3_value_int64(cell), type));
            break;
        case SQLITE_TEXT:
            row.append(StorageValue::fromStorageText(
                QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(cell)), sqlite3_value_bytes(cell)),
                type));
            break;
        default:
            row.append(StorageValue::fromStorage(stmt->value(c), type));
            break;
        }
    }
    return row;
}

} // namespace vak
