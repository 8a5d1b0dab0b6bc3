/*
 * Wraps one prepared SQLite statement: prepared from text in the constructor, bound from QVariant
 * values, stepped row by row and read by column, and finalized in the destructor. Any failing
 * SQLite call goes through throwSqliteError, which maps SQLite's result code and message to a
 * DbErrorCode and a Danish user text, with the engine text plus the SQL kept as detail. A full
 * disk is reported by naming the file concerned, and a corrupt or foreign file by running SQLite's
 * quick check on the attached files. clearUpperVectorState runs before preparing and before each
 * step. reset rewinds the statement and drops its bindings.
 */
#include "platform/db/SqliteStatement.h"

#include "platform/db/DbError.h"
#include "platform/db/VectorState.h"
#include "platform/db/WriteFailureVfs.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>

#include <cerrno>
#include <sqlite3.h>

namespace vak {

namespace {

// Binds text as UTF-8. Short ASCII texts, most bound values, are copied on the stack, not into a
// QByteArray first.
int bindText(sqlite3_stmt* stmt, int index, QStringView text) {
    // Up to 256 ASCII characters are copied into a stack buffer; SQLITE_TRANSIENT makes SQLite
    // take its own copy before returning, so the buffer may go out of scope. A character of 0x80
    // or above, or a longer text, goes through the UTF-8 conversion. An empty text binds as
    // zero-length text, not NULL.
    constexpr qsizetype Short = 256;
    if (text.size() <= Short) {
        char buffer[Short];
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80)
                break;
            buffer[i] = char(c);
        }
        if (i == text.size())
            return sqlite3_bind_text64(stmt, index, buffer, sqlite3_uint64(i), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int codeFor(int extended) {
    // The specific constraint kinds are read from the extended code first; after that the low
    // byte, the primary code, picks the broad class. So SQLITE_CONSTRAINT_CHECK gives Constraint
    // and SQLITE_IOERR_WRITE gives Io.
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return KeyViolationCode;
    case SQLITE_CONSTRAINT_NOTNULL:
        return DbErrorCode::RequiredField;
    default:
        break;
    }
    switch (extended & 0xff) {
    case SQLITE_CONSTRAINT:
        return DbErrorCode::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorCode::Locked;
    case SQLITE_CORRUPT:
        return DbErrorCode::Corrupt;
    case SQLITE_NOTADB:
        return DbErrorCode::NotOurFile;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbErrorCode::Io;
    default:
        return DbErrorCode::General;
    }
}

// The field a constraint message names: "NOT NULL constraint failed: FUGLEDATA_Data.ANTAL" gives
// ANTAL, "CHECK constraint failed: MIN SKYDAEKKE" gives SKYDAEKKE.
QString constraintField(const QString& engineText) {
    const QString marker = QStringLiteral("constraint failed: ");
    const qsizetype at = engineText.indexOf(marker);
    if (at < 0)
        return {};
    // After the marker, the text is cut at the first comma, then its last space-separated word is
    // taken, then its last dot part, with quotes removed. "UNIQUE constraint failed: t.a, t.b"
    // gives "t.a", then "a".
    QString name = engineText.mid(at + marker.size()).section(QLatin1Char(','), 0, 0).section(QLatin1Char(' '), -1);
    name = name.section(QLatin1Char('.'), -1);
    name.remove(QLatin1Char('"'));
    return name.trimmed();
}

// The user's text of an engine error; the engine's own text goes into the error's detail.
QString messageFor(int code, const QString& engineText) {
    const QString field = constraintField(engineText);
    switch (code) {
    case KeyViolationCode:
        return QStringLiteral("Posten findes i forvejen: der er allerede en post med de samme nøgleværdier.");
    case DbErrorCode::RequiredField:
        return field.isEmpty() ? QStringLiteral("Et felt, der skal udfyldes, er tomt.")
                               : QStringLiteral("Feltet %1 skal udfyldes.").arg(field);
    case DbErrorCode::Constraint:
        return field.isEmpty() ? QStringLiteral("En værdi ligger uden for det tilladte område.")
                               : QStringLiteral("Værdien i feltet %1 ligger uden for det tilladte område.").arg(field);
    case DbErrorCode::Locked:
        return QStringLiteral("Tabellen er låst af en anden bruger eller et andet program. Prøv igen om lidt.");
    case DbErrorCode::Corrupt:
        return QStringLiteral("Databasefilen er beskadiget.");
    case DbErrorCode::NotOurFile:
        return QStringLiteral("Filen er ikke en database fra dette program.");
    case DbErrorCode::Io:
        return QStringLiteral(
            "Databasefilen kan ikke læses eller skrives (disken kan være fuld eller skrivebeskyttet).");
    case DbErrorCode::NoSuchTable:
        // The name is the text after the first ": " up to the next space: "no such table: kunde"
        // gives kunde.
        return QStringLiteral("Tabellen findes ikke: %1")
            .arg(engineText.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0));
    case DbErrorCode::NoSuchColumn:
        return QStringLiteral("Feltet findes ikke: %1")
            .arg(engineText.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0));
    default:
        // Statement errors (syntax, unknown functions) are for whoever wrote the statement.
        return QStringLiteral("Fejl i SQL-sætningen: ") + engineText;
    }
}

// The schemas of the connection that have a file, with their files, the main one first.
QList<QPair<QString, QString>> schemaFiles(sqlite3* db) {
    QList<QPair<QString, QString>> schemas; // name, file
    sqlite3_stmt* list = nullptr;
    // The rows of database_list hold name and file in columns 1 and 2. A schema with an empty file
    // name (temporary or in memory) is skipped. If preparing fails, the list stays empty, and
    // finalizing a null handle does nothing.
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW) {
            const auto* file = reinterpret_cast<const char*>(sqlite3_column_text(list, 2));
            if (file && *file)
                schemas.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1))),
                                QString::fromUtf8(file)});
        }
    sqlite3_finalize(list);
    return schemas;
}

// The files of the connection that fail SQLite's quick check (only asked when one is damaged, as the
// check reads every page of a sound file).
QStringList damagedFiles(sqlite3* db) {
    QStringList damaged;
    for (const auto& [schema, file] : schemaFiles(db)) {
        // quick_check(1) stops at the first problem and answers a single "ok" row when the file is
        // sound. A failure to prepare or step also counts the file as damaged.
        const QByteArray sql = "PRAGMA \"" + schema.toUtf8() + "\".quick_check(1)";
        sqlite3_stmt* check = nullptr;
        bool sound = sqlite3_prepare_v2(db, sql.constData(), -1, &check, nullptr) == SQLITE_OK &&
                     sqlite3_step(check) == SQLITE_ROW &&
                     qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        if (!sound)
            damaged << file;
    }
    return damaged;
}

// The user's text of a full disk: the file whose write found it full (the folder of a temporary file,
// which has no name). When SQLite's own page limit stood in for the disk, no write failed and no file is
// known: every file of the connection is named.
QString fullDiskMessage(sqlite3* db) {
    const QString cause = SystemErrorText(ENOSPC);
    if (const std::optional<FullDiskFailure> failure = TakeFullDiskFailure()) {
        if (!failure->file.isEmpty())
            return QStringLiteral("Databasefilen %1 kan ikke skrives: %2.")
                .arg(QDir::toNativeSeparators(failure->file), cause);
        return QStringLiteral("Databasens midlertidige fil i mappen %1 kan ikke skrives: %2.")
            .arg(QDir::toNativeSeparators(failure->folder), cause);
    }
    // Without a recorded failure, one file or several choose the wording; with no file at all only
    // the cause is given.
    QStringList files;
    for (const auto& schema : schemaFiles(db))
        files << QDir::toNativeSeparators(schema.second);
    if (files.isEmpty())
        return QStringLiteral("Databasen kan ikke skrives: %1.").arg(cause);
    return (files.size() == 1 ? QStringLiteral("Databasefilen %1 kan ikke skrives: %2.")
                              : QStringLiteral("En af databasefilerne %1 kan ikke skrives: %2."))
        .arg(files.join(QStringLiteral(", ")), cause);
}

} // namespace

void throwSqliteError(sqlite3* db, int rc, const QString& context) {
    // Without a connection only rc is known, and sqlite3_errstr gives SQLite's generic text. The
    // connection's extended code is used only when its primary part equals rc, so an error left
    // over from another call is not reported.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const int useCode = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString detail = context.isEmpty() ? text : text + QStringLiteral(" [") + context + QLatin1Char(']');
    int code = codeFor(useCode);
    // Errors SQLite reports only as a generic error are refined by the start of the message.
    if (code == DbErrorCode::General) {
        if (text.startsWith(QLatin1String("no such table")))
            code = DbErrorCode::NoSuchTable;
        else if (text.startsWith(QLatin1String("no such column")))
            code = DbErrorCode::NoSuchColumn;
        else if (text.startsWith(QLatin1String("no such function")))
            code = DbErrorCode::Unsupported; // a function of the dialect that has no counterpart
        else if (text.contains(QLatin1String("syntax error")))
            code = DbErrorCode::Syntax;
    }
    QString message = messageFor(code, text);
    // A full disk replaces the Io text with one that names the file; the quick check runs only for
    // corrupt or foreign files, because it reads every page.
    if (db && (useCode & 0xff) == SQLITE_FULL)
        message = fullDiskMessage(db);
    if (db && (code == DbErrorCode::Corrupt || code == DbErrorCode::NotOurFile)) {
        const QStringList damaged = damagedFiles(db);
        if (!damaged.isEmpty())
            message = code == DbErrorCode::Corrupt
                          ? QStringLiteral("Databasefilen %1 er beskadiget.").arg(damaged.join(QStringLiteral(", ")))
                          : QStringLiteral("Filen %1 er ikke en database fra dette program.")
                                .arg(damaged.join(QStringLiteral(", ")));
    }
    throw DbError(code, message, detail);
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql, bool persistent) : m_db(db), m_sql(sql) {
    const QByteArray utf8 = sql.toUtf8();
    clearUpperVectorState();
    // If preparing fails, the handle is finalized before throwing, because the destructor does not
    // run when the constructor throws. Text holding only whitespace or comments prepares without
    // error but gives a null handle, which is reported as an empty statement.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwSqliteError(db, rc, sql);
    }
    if (!m_stmt)
        throw DbError(DbErrorCode::Syntax, QStringLiteral("SQL-sætningen er tom."));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int index, const QVariant& v) {
    int rc = SQLITE_OK;
    // A null or invalid QVariant binds NULL. Booleans and integer types bind as int64 (true is 1).
    // A QString is bound straight from the variant's storage, and any other type through its
    // toString text. Indexes start at 1, and a failed bind throws with the SQL as context.
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            rc = bindText(m_stmt, index, *static_cast<const QString*>(v.constData()));
            break;
        default:
            rc = bindText(m_stmt, index, v.toString());
            break;
        }
    }
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, m_sql);
}

int SqliteStatement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_stmt);
}

bool SqliteStatement::step() {
    clearUpperVectorState();
    // Any result other than ROW or DONE resets the statement before the error is thrown.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    throwSqliteError(m_db, rc, m_sql);
}

void SqliteStatement::reset() {
    // Bindings are cleared too, so a parameter not bound again before the next execution is NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

static QString utf8OrEmpty(const char* s) {
    // The column metadata calls return null for a column that isn't a plain table column, such as
    // an expression; this gives an empty text.
    return s ? QString::fromUtf8(s) : QString();
}

QString SqliteStatement::columnName(int c) const {
    return utf8OrEmpty(sqlite3_column_name(m_stmt, c));
}
QString SqliteStatement::columnDatabase(int c) const {
    return utf8OrEmpty(sqlite3_column_database_name(m_stmt, c));
}
QString SqliteStatement::columnTable(int c) const {
    return utf8OrEmpty(sqlite3_column_table_name(m_stmt, c));
}
QString SqliteStatement::columnOrigin(int c) const {
    return utf8OrEmpty(sqlite3_column_origin_name(m_stmt, c));
}
QString SqliteStatement::columnDeclType(int c) const {
    return utf8OrEmpty(sqlite3_column_decltype(m_stmt, c));
}

QVariant SqliteStatement::value(int c) const {
    // Text is read with its byte count, so an embedded NUL is kept; a NULL column gives an invalid
    // QVariant.
    switch (sqlite3_column_type(m_stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, c));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, c)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, c)));
    }
    default:
        return QVariant();
    }
}

SqliteStatement::StorageClass SqliteStatement::storageClass(int c) const {
    switch (sqlite3_column_type(m_stmt, c)) {
    case SQLITE_INTEGER:
        return StorageClass::Integer;
    case SQLITE_FLOAT:
        return StorageClass::Float;
    case SQLITE_TEXT:
        return StorageClass::Text;
    case SQLITE_BLOB:
        return StorageClass::Blob;
    default:
        return StorageClass::Null;
    }
}

QByteArrayView SqliteStatement::text(int c) const {
    // sqlite3_column_text is called before sqlite3_column_bytes so the count is of the UTF-8 form.
    // The view points into SQLite's memory and is valid only until the next step, reset or
    // finalize.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, c));
}

bool SqliteStatement::isNull(int c) const {
    return sqlite3_column_type(m_stmt, c) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int c) const {
    // A NULL column reads as 0; use isNull to tell them apart.
    return sqlite3_column_int64(m_stmt, c);
}

bool SqliteStatement::isReadOnly() const {
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

} // namespace vak
