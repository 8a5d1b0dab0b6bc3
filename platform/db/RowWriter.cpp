#include "platform/db/Database.h"

#include "platform/db/DatabaseCore.h"
#include "platform/db/SchemaSql.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlTranslation.h"
#include "platform/db/StorageValue.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>

namespace vak {

namespace {

// Row ids a window statement names at most.
constexpr int IdsPerStatement = 64;

// The columns from `first` on, as a table read converts them: integers and texts straight from the cell.
QVector<QVariant> decodeRow(SqliteStatement& stmt, int first, const QList<FieldType>& types) {
    const int count = stmt.columnCount();
    QVector<QVariant> row;
    row.reserve(count - first);
    sqlite3_stmt* handle = stmt.handle();
    for (int c = first; c < count; ++c) {
        const FieldType type = c - first < types.size() ? types[c - first] : FieldType::Unknown;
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
            row.append(StorageValue::fromStorage(stmt.value(c), type));
            break;
        }
    }
    return row;
}

// True when a value bound for the column is kept as the column keeps its values (text in a text
// column, a number in a numeric one), so that it compares alike without the column's affinity.
bool sameStorageClass(FieldType type, const QVariant& stored) {
    const QString kind = SchemaSql::columnType(type);
    switch (stored.typeId()) {
    case QMetaType::QString:
        return kind == QLatin1String("TEXT");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return kind == QLatin1String("INTEGER") || kind == QLatin1String("REAL");
    default:
        return false;
    }
}

} // namespace

Database::RowWriter::RowWriter(Database& database, const QString& table) : m_database(database), m_table(table) {}

Database::RowWriter::~RowWriter() = default;

bool Database::RowWriter::refresh() {
    DatabaseCore& core = *m_database.m_core;
    core.ensureOpen();
    // Once the table's file is known, only that file is looked at.
    const quint64 generation = m_cached ? core.layoutGeneration(m_location) : core.layoutGeneration();
    if (m_cached && generation == m_generation)
        return false;
    const TableRef ref = core.resolveExisting(m_table);
    m_location = ref.location;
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
    QStringList marks;
    for (int i = 1; i <= IdsPerStatement; ++i)
        marks << QStringLiteral("?%1").arg(i);
    m_selectIn =
        QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)").arg(m_qualified, marks.join(QLatin1Char(',')));
    m_selectRange = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid BETWEEN ?1 AND ?2").arg(m_qualified);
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

QString Database::RowWriter::condition(const ColumnValues& columnValues, bool caseInsensitive,
                                       QList<QVariant>& stored) const {
    QList<Compared> compared;
    for (const auto& [name, value] : columnValues) {
        const ColumnDef* column = m_def.column(name);
        if (!column)
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(m_def.name, name));
        Compared c;
        c.column = column->name;
        if (value.isValid() && !value.isNull()) {
            stored << StorageValue::toStorage(value, column->type);
            c.parameter = QStringLiteral("?%1").arg(stored.size());
            c.danish = caseInsensitive && isTextType(column->type);
            c.sameClass = sameStorageClass(column->type, stored.last());
        }
        compared << c;
    }
    const QStringList extra = indexTerms(compared);
    QStringList terms;
    for (const Compared& c : std::as_const(compared)) {
        const QString name = SqlTokenizer::quoteName(c.column);
        if (c.parameter.isEmpty()) {
            terms << name + QStringLiteral(" IS NULL");
            continue;
        }
        // Where an index expression finds the value, the plain term must not lead SQLite to another
        // index: the unary plus keeps it from serving one (the value is kept as the column keeps its
        // values, so the column's affinity changes nothing).
        QString term = (c.viaExpression ? QStringLiteral("+") : QString()) + name + QStringLiteral(" = ") + c.parameter;
        if (c.danish)
            term += QStringLiteral(" COLLATE DANISH");
        terms << term;
    }
    terms << extra;
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// An index built on ifnull(column, x'') or on a column's text in the Danish order serves a search
// for the column's value only when the condition names that expression: such a term is added beside
// the plain one wherever the plain one implies it (a value equal as stored is equal in the Danish
// order too), so the rows found stay the same and only the way SQLite finds them changes.
QStringList Database::RowWriter::indexTerms(QList<Compared>& compared) const {
    QStringList terms;
    const auto find = [&compared](const QString& field) -> Compared* {
        for (Compared& c : compared)
            if (c.column.compare(field, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    for (const IndexDef& index : m_def.indexes) {
        if (SchemaSql::isRowKeyIndex(m_def, index))
            continue;
        // Only a leading run of the index's fields can serve.
        for (const QString& field : index.fieldList()) {
            Compared* c = find(field);
            if (!c)
                break;
            const SchemaSql::IndexTerm term = SchemaSql::indexTerm(m_def, index, field);
            QString extra;
            if (c->parameter.isEmpty()) { // IS NULL
                if (term.emptyAsNull)
                    extra = term.expression + QStringLiteral(" = x''");
            } else if (term.danish == c->danish && !term.emptyAsNull) {
                continue; // the plain term serves the index
            } else if (term.danish || !c->danish) {
                if (term.emptyAsNull && !c->sameClass)
                    break;
                extra = term.expression + QStringLiteral(" = ") + c->parameter;
                c->viaExpression = c->viaExpression || term.emptyAsNull;
            } else {
                break; // a search without regard to case cannot use an index that regards it
            }
            if (!extra.isEmpty() && !terms.contains(extra))
                terms << extra;
        }
    }
    return terms;
}

void Database::RowWriter::readWhere(const ColumnValues& columnValues, const QString& orderByColumns,
                                    const std::function<void(qint64, QVector<QVariant>&)>& row) {
    QList<QVariant> stored;
    // The row id first, under the name an order by the row id names.
    const QString sql =
        QStringLiteral("SELECT rowid AS \"%1\", * FROM %2").arg(QLatin1String(RowIdColumn), m_qualified) +
        condition(columnValues, false, stored) + orderByClause(m_def, orderByColumns);
    StatementLease stmt(*m_database.m_core, sql);
    for (int i = 0; i < stored.size(); ++i)
        stmt->bind(i + 1, stored[i]);
    while (stmt->step()) {
        QVector<QVariant> values = decodeRow(*stmt, 1, m_selectTypes);
        row(sqlite3_column_int64(stmt->handle(), 0), values);
    }
}

std::vector<qint64> Database::RowWriter::findRowIds(const ColumnValues& columnValues, bool caseInsensitive) {
    QList<QVariant> stored;
    const QString sql =
        QStringLiteral("SELECT rowid FROM %1").arg(m_qualified) + condition(columnValues, caseInsensitive, stored);
    StatementLease stmt(*m_database.m_core, sql);
    for (int i = 0; i < stored.size(); ++i)
        stmt->bind(i + 1, stored[i]);
    std::vector<qint64> ids;
    while (stmt->step())
        ids.push_back(sqlite3_column_int64(stmt->handle(), 0));
    return ids;
}

void Database::RowWriter::deleteRow(qint64 rowId) {
    StatementLease stmt(*m_database.m_core, m_delete);
    stmt->bind(1, rowId);
    stmt->step();
}

QVector<QVariant> Database::RowWriter::readRow(qint64 rowId) {
    StatementLease stmt(*m_database.m_core, m_select);
    stmt->bind(1, rowId);
    if (!stmt->step())
        return {};
    return decodeRow(*stmt, 0, m_selectTypes);
}

void Database::RowWriter::readRows(const std::vector<qint64>& ids,
                                   const std::function<void(size_t, QVector<QVariant>&)>& row) {
    DatabaseCore& core = *m_database.m_core;
    QHash<qint64, size_t> positions;
    positions.reserve(qsizetype(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        positions.insert(ids[i], i);
    std::vector<qint64> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto take = [&](SqliteStatement& stmt) {
        while (stmt.step()) {
            const auto at = positions.constFind(sqlite3_column_int64(stmt.handle(), 0));
            if (at == positions.constEnd())
                continue; // a row between the ids of a range
            QVector<QVariant> values = decodeRow(stmt, 1, m_selectTypes);
            row(at.value(), values);
        }
    };
    for (size_t first = 0; first < sorted.size();) {
        const size_t last = std::min(sorted.size(), first + size_t(IdsPerStatement));
        const qint64 low = sorted[first], high = sorted[last - 1];
        // Ids close together (rows in entry order) are read as one range of the table.
        if (quint64(high - low) < 2 * quint64(last - first)) {
            StatementLease stmt(core, m_selectRange);
            stmt->bind(1, low);
            stmt->bind(2, high);
            take(*stmt);
        } else {
            StatementLease stmt(core, m_selectIn);
            for (int i = 0; i < IdsPerStatement; ++i)
                stmt->bind(i + 1, first + size_t(i) < last ? QVariant(sorted[first + size_t(i)]) : QVariant());
            take(*stmt);
        }
        first = last;
    }
}

} // namespace vak
