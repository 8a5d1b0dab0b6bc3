/*
 * Wraps a prepared statement of the MySQL C API. The constructor prepares the UTF-8 text and turns
 * on max-length updates. execute binds each named parameter, in placeholder order, from its key in
 * the RemoteParams, then runs the statement. fetchAll and fetchEach store the result unless it is
 * streamed, bind one buffer per column chosen from its field metadata, and turn each fetched row
 * into QVariants. Every failure is thrown as a RemoteError built from the statement's error
 * number, message and SQL state.
 */
#include "platform/remote/MysqlStatement.h"

#include "platform/remote/RemoteError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace vak {

namespace {

// Columns with this character set number are typed and read as bytes rather than text.
constexpr unsigned BinaryCharset = 63;

bool isIntegerType(enum_field_types type) {
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

bool isTemporalType(enum_field_types type) {
    return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_TIME ||
           type == MYSQL_TYPE_DATETIME || type == MYSQL_TYPE_TIMESTAMP;
}

bool isUnsigned(const MYSQL_FIELD& field) {
    return (field.flags & UNSIGNED_FLAG) != 0;
}

// The value type of a column: int where every value fits, 64-bit otherwise.
QMetaType integerType(const MYSQL_FIELD& field) {
    // An unsigned INT can reach 4294967295, which is above INT_MAX, so it becomes qlonglong; an
    // unsigned BIGINT becomes qulonglong, and a signed BIGINT becomes qlonglong.
    if (field.type == MYSQL_TYPE_LONGLONG)
        return isUnsigned(field) ? QMetaType::fromType<qulonglong>() : QMetaType::fromType<qlonglong>();
    if (field.type == MYSQL_TYPE_LONG && isUnsigned(field))
        return QMetaType::fromType<qlonglong>();
    return QMetaType::fromType<int>();
}

// A TIME of -01:30:00 or 25:00:00 cannot be a QTime, so it comes back as that text instead.
QVariant temporalValue(const MYSQL_TIME& t, enum_field_types type) {
    if (type == MYSQL_TYPE_TIME) {
        if (t.neg || t.hour > 23) // outside a time of day: keep the server's text
            return QStringLiteral("%1%2:%3:%4")
                .arg(t.neg ? QStringLiteral("-") : QString())
                .arg(t.hour, 2, 10, QLatin1Char('0'))
                .arg(t.minute, 2, 10, QLatin1Char('0'))
                .arg(t.second, 2, 10, QLatin1Char('0'));
        // second_part holds microseconds, so dividing by 1000 gives QTime's milliseconds.
        return QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000));
    }
    // A zero month or day makes the QDate invalid, and the value then reads as null.
    const QDate date(int(t.year), int(t.month), int(t.day));
    if (!date.isValid()) // zero dates ("0000-00-00") and partial zero dates
        return QVariant();
    if (type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE)
        return date;
    return QDateTime(date, QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)));
}

void setDate(MYSQL_TIME& t, const QDate& d) {
    t.year = unsigned(d.year());
    t.month = unsigned(d.month());
    t.day = unsigned(d.day());
}

void setTime(MYSQL_TIME& t, const QTime& time) {
    t.hour = unsigned(time.hour());
    t.minute = unsigned(time.minute());
    t.second = unsigned(time.second());
    // QTime carries milliseconds, so 250 ms becomes a second_part of 250000 microseconds.
    t.second_part = static_cast<unsigned long>(time.msec()) * 1000;
}

// The bound buffer of a text or binary column of a streamed result.
constexpr unsigned long StreamedBuffer = 1024;

} // namespace

// No statement handle exists when init fails, so the error comes from the connection handle.
MysqlStatement::MysqlStatement(MYSQL* mysql, const NamedParameterSql& sql) {
    m_stmt = mysql_stmt_init(mysql);
    if (!m_stmt)
        throw RemoteError(int(mysql_errno(mysql)), QString::fromUtf8(mysql_error(mysql)));
    const QByteArray text = sql.text().toUtf8();
    if (mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail();
    // With this attribute set, storing a result fills each field's max_length, which prepareColumn
    // uses to size its text and binary buffers.
    const my_bool updateMaxLength = 1;
    mysql_stmt_attr_set(m_stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
}

MysqlStatement::~MysqlStatement() {
    if (m_stmt)
        mysql_stmt_close(m_stmt);
}

void MysqlStatement::fail() const {
    throw RemoteError(int(mysql_stmt_errno(m_stmt)), QString::fromUtf8(mysql_stmt_error(m_stmt)),
                      QString::fromLatin1(mysql_stmt_sqlstate(m_stmt)));
}

// names and keys are parallel lists in placeholder order. The placeholder count must equal their
// length, and every key must have a value in params, otherwise a RemoteError naming the parameter
// is thrown before anything is sent.
void MysqlStatement::execute(const QStringList& names, const QStringList& keys, const RemoteParams& params) {
    const unsigned long count = mysql_stmt_param_count(m_stmt);
    if (count != static_cast<unsigned long>(names.size()))
        throw RemoteError(
            0,
            QStringLiteral("Sætningen har %1 pladsholdere til %2 navngivne parametre.").arg(count).arg(names.size()));
    // The binds and buffers are members sized once before binding. bindValue stores pointers into
    // m_params, and these stay valid because the vector does not grow afterwards.
    m_paramBinds.assign(count, MYSQL_BIND{});
    m_params.assign(count, ParamBuffer{});
    for (unsigned long i = 0; i < count; ++i) {
        const QString& name = names.at(qsizetype(i));
        const QVariant* value = params.findKey(keys.at(qsizetype(i)));
        if (!value)
            throw RemoteError(0, QStringLiteral("Parameteren :%1 har ingen værdi.").arg(name));
        bindValue(m_paramBinds[i], m_params[i], name, *value);
    }
    // A statement without placeholders skips binding and runs directly.
    if (count > 0 && mysql_stmt_bind_param(m_stmt, m_paramBinds.data()) != 0)
        fail();
    if (mysql_stmt_execute(m_stmt) != 0)
        fail();
}

void MysqlStatement::bindValue(MYSQL_BIND& bind, ParamBuffer& buffer, const QString& name, const QVariant& value) {
    // is_null and length always point into the parameter's own buffer, so every branch below only
    // sets the type and the data pointer.
    bind.is_null = &buffer.isNull;
    bind.length = &buffer.length;
    const auto bindNull = [&] {
        bind.buffer_type = MYSQL_TYPE_NULL;
        buffer.isNull = 1;
    };
    const auto bindInteger = [&](long long v, bool isUnsignedValue) {
        buffer.integer = v;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &buffer.integer;
        bind.is_unsigned = isUnsignedValue;
    };
    const auto bindTime = [&](enum_field_types type, enum_mysql_timestamp_type kind) {
        buffer.time.time_type = kind;
        bind.buffer_type = type;
        bind.buffer = &buffer.time;
        bind.buffer_length = sizeof(MYSQL_TIME);
    };

    // An invalid or null variant of any type is sent as SQL NULL.
    if (!value.isValid() || value.isNull()) {
        bindNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        bindInteger(value.toBool() ? 1 : 0, false);
        return;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        // Every type narrower than 64 bits, signed or not, widens to a signed long long without
        // loss.
        bindInteger(value.toLongLong(), false);
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The bits are passed as they are and flagged unsigned, so 2^64 - 1 travels as -1 and the
        // server reads it as unsigned.
        bindInteger(static_cast<long long>(value.toULongLong()), true);
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        buffer.real = value.toDouble();
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &buffer.real;
        return;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        if (value.typeId() == QMetaType::QString) {
            // Text is sent as UTF-8 under the STRING type and byte arrays as BLOB. The bytes live
            // in the buffer, so the bound pointer stays valid while the statement runs.
            buffer.bytes = value.toString().toUtf8();
            bind.buffer_type = MYSQL_TYPE_STRING;
        } else {
            buffer.bytes = value.toByteArray();
            bind.buffer_type = MYSQL_TYPE_BLOB;
        }
        buffer.length = static_cast<unsigned long>(buffer.bytes.size());
        bind.buffer = buffer.bytes.data();
        bind.buffer_length = buffer.length;
        return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return bindNull();
        setDate(buffer.time, d);
        bindTime(MYSQL_TYPE_DATE, MYSQL_TIMESTAMP_DATE);
        return;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return bindNull();
        setTime(buffer.time, t);
        bindTime(MYSQL_TYPE_TIME, MYSQL_TIMESTAMP_TIME);
        return;
    }
    case QMetaType::QDateTime: {
        // The value is converted to local time before it is split, so a UTC value is sent as the
        // local date and time of the same moment.
        const QDateTime dt = value.toDateTime().toLocalTime();
        if (!dt.isValid())
            return bindNull();
        setDate(buffer.time, dt.date());
        setTime(buffer.time, dt.time());
        bindTime(MYSQL_TYPE_DATETIME, MYSQL_TIMESTAMP_DATETIME);
        return;
    }
    // Any other variant type throws, naming the type and the parameter.
    default:
        throw RemoteError(0, QStringLiteral("Værditypen %1 understøttes ikke for parameteren :%2.")
                                 .arg(QString::fromLatin1(value.typeName()), name));
    }
}

bool MysqlStatement::hasResult() const {
    return mysql_stmt_field_count(m_stmt) > 0;
}

void MysqlStatement::discardResult() {
    // A pending result is stored and freed, so the connection can take its next command; with no
    // result set nothing happens.
    if (hasResult() && (mysql_stmt_store_result(m_stmt) != 0 || mysql_stmt_free_result(m_stmt) != 0))
        fail();
}

quint64 MysqlStatement::affectedRows() const {
    const my_ulonglong rows = mysql_stmt_affected_rows(m_stmt);
    // The API reports -1 when no count applies, and that is mapped to 0.
    return rows == static_cast<my_ulonglong>(-1) ? 0 : rows;
}

quint64 MysqlStatement::insertId() const {
    return mysql_stmt_insert_id(m_stmt);
}

// Maps each field to a RemoteColumn. Integers get their width from integerType, BIT becomes
// qulonglong, and FLOAT, DOUBLE and DECIMAL become double. Dates, times and datetimes get their Qt
// types, binary-charset fields other than NULL become QByteArray, and everything else becomes
// QString.
RemoteColumn MysqlStatement::describe(const MYSQL_FIELD& field) {
    RemoteColumn c;
    c.sourceName = QString::fromUtf8(field.name, field.name_length);
    c.table = QString::fromUtf8(field.table, field.table_length);
    c.size = int(field.length);
    c.decimals = int(field.decimals);
    c.nullable = (field.flags & NOT_NULL_FLAG) == 0;
    c.primaryKey = (field.flags & PRI_KEY_FLAG) != 0;
    c.autoIncrement = (field.flags & AUTO_INCREMENT_FLAG) != 0;
    if (isIntegerType(field.type))
        c.type = integerType(field);
    else if (field.type == MYSQL_TYPE_BIT)
        c.type = QMetaType::fromType<qulonglong>();
    else if (field.type == MYSQL_TYPE_FLOAT || field.type == MYSQL_TYPE_DOUBLE || field.type == MYSQL_TYPE_DECIMAL ||
             field.type == MYSQL_TYPE_NEWDECIMAL)
        c.type = QMetaType::fromType<double>();
    else if (field.type == MYSQL_TYPE_DATE || field.type == MYSQL_TYPE_NEWDATE)
        c.type = QMetaType::fromType<QDate>();
    else if (field.type == MYSQL_TYPE_TIME)
        c.type = QMetaType::fromType<QTime>();
    else if (field.type == MYSQL_TYPE_DATETIME || field.type == MYSQL_TYPE_TIMESTAMP)
        c.type = QMetaType::fromType<QDateTime>();
    else if (field.charsetnr == BinaryCharset && field.type != MYSQL_TYPE_NULL)
        c.type = QMetaType::fromType<QByteArray>();
    else
        c.type = QMetaType::fromType<QString>();
    return c;
}

void MysqlStatement::prepareColumn(MYSQL_BIND& bind, ColumnBuffer& buffer, const MYSQL_FIELD& field) {
    using Kind = ColumnBuffer::Kind;
    bind.is_null = &buffer.isNull;
    bind.length = &buffer.length;
    bind.error = &buffer.error;
    if (isIntegerType(field.type)) {
        buffer.kind = Kind::Integer;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &buffer.integer;
        // Integers are always fetched as 64 bits, with the unsigned flag taken from the field, so
        // an unsigned BIGINT keeps its bits.
        bind.is_unsigned = isUnsigned(field);
    } else if (field.type == MYSQL_TYPE_FLOAT || field.type == MYSQL_TYPE_DOUBLE) {
        buffer.kind = Kind::Real;
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &buffer.real;
    } else if (isTemporalType(field.type)) {
        buffer.kind = Kind::Temporal;
        // Temporal columns are bound with their own field type and read into MYSQL_TIME.
        bind.buffer_type = field.type;
        bind.buffer = &buffer.time;
        bind.buffer_length = sizeof(MYSQL_TIME);
    } else {
        if (field.type == MYSQL_TYPE_DECIMAL || field.type == MYSQL_TYPE_NEWDECIMAL)
            buffer.kind = Kind::Decimal;
        else if (field.type == MYSQL_TYPE_BIT)
            buffer.kind = Kind::Bit;
        else if (field.charsetnr == BinaryCharset)
            buffer.kind = Kind::Binary;
        else
            buffer.kind = Kind::Text;
        // max_length is the longest value of a stored result (0 while streaming, when a short buffer
        // serves most values); a longer one is read again by itself.
        const unsigned long size = field.max_length > 0 ? field.max_length : std::min(field.length, StreamedBuffer);
        // A VARCHAR of length 20000 in a streamed result gets a 1024-byte buffer. At least one
        // byte is always allocated, so the bound pointer refers to real storage even for a
        // max_length of 0.
        buffer.bytes.resize(qsizetype(std::max<unsigned long>(size, 1)));
        // Text and DECIMAL are fetched as strings, and BIT and binary as BLOB.
        bind.buffer_type =
            buffer.kind == Kind::Text || buffer.kind == Kind::Decimal ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
        bind.buffer = buffer.bytes.data();
        bind.buffer_length = static_cast<unsigned long>(buffer.bytes.size());
    }
}

QVariant MysqlStatement::readColumn(MYSQL_BIND& bind, ColumnBuffer& buffer, const MYSQL_FIELD& field, unsigned index) {
    using Kind = ColumnBuffer::Kind;
    if (buffer.isNull || field.type == MYSQL_TYPE_NULL)
        return QVariant();
    switch (buffer.kind) {
    case Kind::Integer: {
        // The fetched 64 bits are narrowed by the same rule describe used, so the value's type
        // matches its column's type.
        const QMetaType type = integerType(field);
        if (type == QMetaType::fromType<qulonglong>())
            return QVariant(static_cast<qulonglong>(buffer.integer));
        if (type == QMetaType::fromType<qlonglong>())
            return QVariant(static_cast<qlonglong>(buffer.integer));
        return QVariant(int(buffer.integer));
    }
    case Kind::Real:
        return buffer.real;
    case Kind::Temporal:
        return temporalValue(buffer.time, field.type);
    default:
        break;
    }

    QByteArray bytes;
    // length reports the value's full size even when the buffer was shorter. A 3000-byte text in a
    // 1024-byte buffer is therefore fetched again from offset 0 into a buffer of exactly 3000
    // bytes.
    if (buffer.length > bind.buffer_length) { // longer than the bound buffer: fetch it whole
        bytes.resize(qsizetype(buffer.length));
        MYSQL_BIND whole{};
        whole.buffer_type = bind.buffer_type;
        whole.buffer = bytes.data();
        whole.buffer_length = buffer.length;
        if (mysql_stmt_fetch_column(m_stmt, &whole, index, 0) != 0)
            fail();
    } else {
        bytes = QByteArray(buffer.bytes.constData(), qsizetype(buffer.length));
    }
    switch (buffer.kind) {
    case Kind::Decimal:
        return QString::fromLatin1(bytes).toDouble();
    case Kind::Bit: {
        qulonglong v = 0;
        // BIT bytes come most significant first, so 0x01 0x02 gives 258.
        for (const char b : bytes)
            v = (v << 8) | static_cast<unsigned char>(b);
        return v;
    }
    case Kind::Binary:
        return bytes;
    default:
        return QString::fromUtf8(bytes);
    }
}

// Collects every row into a RemoteResult, reserving room for the row count that fetchEach reports
// before the first row.
RemoteResult MysqlStatement::fetchAll() {
    QList<RemoteColumn> columns;
    QList<QVariantList> rows;
    fetchEach(
        [&](const QList<RemoteColumn>& described, quint64 count) {
            columns = described;
            rows.reserve(qsizetype(count));
        },
        [&](QVariantList& row) { rows.append(std::move(row)); });
    return RemoteResult(std::move(columns), std::move(rows));
}

void MysqlStatement::fetchEach(const std::function<void(const QList<RemoteColumn>&, quint64)>& columnsRead,
                               const std::function<void(QVariantList&)>& rowRead, bool streamed) {
    // A statement without a result set returns without calling either callback.
    if (!hasResult())
        return;
    // The result is stored before its metadata is taken, so max_length is filled in for
    // prepareColumn.
    if (!streamed && mysql_stmt_store_result(m_stmt) != 0)
        fail();
    // Metadata taken after storing carries each column's longest value; a streamed result's has none.
    MYSQL_RES* meta = mysql_stmt_result_metadata(m_stmt);
    if (!meta)
        fail();
    const unsigned count = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);

    QList<RemoteColumn> columns;
    QStringList names;
    std::vector<MYSQL_BIND> binds(count, MYSQL_BIND{});
    std::vector<ColumnBuffer> buffers(count);
    for (unsigned i = 0; i < count; ++i) {
        columns.append(describe(fields[i]));
        names.append(columns.last().sourceName);
        prepareColumn(binds[i], buffers[i], fields[i]);
    }
    // Duplicate source names get unique names through RemoteResult::uniqueNames, while sourceName
    // keeps each column's original name.
    const QStringList unique = RemoteResult::uniqueNames(names);
    for (unsigned i = 0; i < count; ++i)
        columns[i].name = unique.at(i);

    // If a callback or a fetch throws, the metadata and the statement's result are freed before
    // the exception is rethrown.
    try {
        columnsRead(columns, mysql_stmt_num_rows(m_stmt));
        if (mysql_stmt_bind_result(m_stmt, binds.data()) != 0)
            fail();
        for (;;) {
            const int status = mysql_stmt_fetch(m_stmt);
            if (status == MYSQL_NO_DATA)
                break;
            // Only status 1 is an error. A truncation status continues, because readColumn fetches
            // each over-long value again by itself.
            if (status == 1)
                fail();
            // Each value is moved into its place in a row made at its full width.
            QVariantList row(count);
            // The row is created at full width, so each value is assigned into its slot without
            // appending.
            QVariant* cells = row.data();
            for (unsigned i = 0; i < count; ++i)
                cells[i] = readColumn(binds[i], buffers[i], fields[i], i);
            // rowRead gets a non-const row, so it may move the values out, as fetchAll does.
            rowRead(row);
        }
    } catch (...) {
        mysql_free_result(meta);
        mysql_stmt_free_result(m_stmt);
        throw;
    }
    mysql_free_result(meta);
    mysql_stmt_free_result(m_stmt);
}

} // namespace vak
