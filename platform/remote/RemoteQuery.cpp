/*
 * Runs a parameterized SQL text on a RemoteDatabase as a read-only DataSet. Opening and reloading
 * both go through run, which streams the connection's result. A describe callback turns the
 * server's columns into field definitions, and each row is converted to those field types and
 * added as a record between beginRecords and endRecords. Opening also binds fields from the
 * described columns, while reloading only refills the rows. Parameter values live in a
 * RemoteParams and are checked against the names NamedParameterSql finds in the text.
 */
#include "platform/remote/RemoteQuery.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/remote/NamedParameterSql.h"
#include "platform/remote/RemoteDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vak {

namespace {

// Text columns arrive as utf8mb4, whose widths the server gives in bytes.
constexpr int BytesPerChar = 4;
// Longer text columns (TEXT and up) become memo fields.
constexpr int LongestString = 255;

} // namespace

RemoteQuery::RemoteQuery(RemoteDatabase* database, QObject* parent) : DataSet(parent), m_database(database) {}

void RemoteQuery::setDatabase(RemoteDatabase* database) {
    close();
    m_database = database;
}

void RemoteQuery::setSql(const QString& sql) {
    close();
    m_sql = sql;
    // Only values whose names still occur in the new text are carried over, so m_params ends up
    // holding only names the new text uses.
    RemoteParams kept;
    for (const QString& name : paramNames())
        if (m_params.contains(name))
            kept.set(name, m_params.value(name));
    m_params = kept;
}

QStringList RemoteQuery::paramNames() const {
    return NamedParameterSql(m_sql).distinctNames();
}

int RemoteQuery::paramIndex(const QString& name) const {
    QString bare = name;
    if (bare.startsWith(QLatin1Char(':')))
        bare.remove(0, 1);
    const QStringList names = paramNames();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(bare, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RemoteQuery::setParam(const QString& name, const QVariant& value) {
    // The check goes through paramIndex, so the name matches regardless of case and with or
    // without its colon; the text is parsed again on each call.
    if (paramIndex(name) < 0)
        throw DataSetError(QStringLiteral("%1: Parameteren %2 findes ikke.").arg(objectName(), name),
                           DbErrorCode::MissingParameter);
    m_params.set(name, value);
}

RemoteConnection& RemoteQuery::connection() {
    if (!m_database)
        throw DataSetError(QStringLiteral("%1: Der er ingen central database.").arg(objectName()));
    m_database->open();
    return m_database->connection();
}

quint64 RemoteQuery::execSql() {
    m_rowsAffected = connection().exec(m_sql, m_params);
    return m_rowsAffected;
}

FieldType RemoteQuery::fieldTypeOf(const RemoteColumn& column) {
    switch (column.type.id()) {
    case QMetaType::Int:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        // Any other type is sized by column.size divided by BytesPerChar: a size of 1020 gives 255
        // and stays String, while 1024 gives 256 and becomes Memo.
        return column.size / BytesPerChar > LongestString ? FieldType::Memo : FieldType::String;
    }
}

void RemoteQuery::openData() {
    run(true);
}

void RemoteQuery::reloadData() {
    run(false);
}

void RemoteQuery::run(bool bindFields) {
    // The rows as they are read: a large result goes to a spill file as it comes.
    QList<ColumnDef> columns;
    // Records whether the callback ran; a result that never described its columns still gets
    // describe({}) after the loop, so binding happens with no columns.
    bool described = false;
    const auto describe = [&](const QList<RemoteColumn>& result) {
        described = true;
        for (const RemoteColumn& c : result) {
            ColumnDef def{c.name, fieldTypeOf(c)};
            // Only strings get a size, and at least 1, so a size below 4 (for example 0) does not
            // give a zero-width field.
            if (def.type == FieldType::String)
                def.size = std::max(1, c.size / BytesPerChar);
            columns.append(def);
        }
        if (bindFields)
            bindColumns(columns);
    };
    beginRecords();
    try {
        connection().queryEach(m_sql, m_params, describe, [&](QVariantList& row) {
            QVector<QVariant> values(row.size());
            for (qsizetype c = 0; c < row.size(); ++c)
                values[c] = normalizeValue(columns.at(c).type, row.at(c));
            addRecord(std::move(values));
        });
        if (!described)
            describe({});
    } catch (...) {
        abandonRecords();
        throw;
    }
    endRecords();
}

} // namespace vak
