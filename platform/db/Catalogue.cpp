/*
 * Implements table-level operations on top of DatabaseCore. Each public method first makes sure
 * the core is open and resolves the logical table name to a TableRef. It then either reads from
 * the core or hands the change to a SchemaEditor. Mask matching turns "*" and "?" into an
 * anchored, case-insensitive regular expression and filters the table names of one location. The
 * writability test checks this connection's own transaction state, and otherwise probes the file
 * through a separate SQLite connection.
 */
#include "platform/db/Catalogue.h"

#include "platform/db/DatabaseCore.h"
#include "platform/db/SchemaEditor.h"
#include "platform/db/SqliteStatement.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace vak {

namespace {

// Every other character is escaped, so a mask such as "A.B*" matches a literal dot. Anchoring
// makes the pattern cover the whole name: "FUGL?" matches "FUGLE" but not "FUGLEDATA".
QRegularExpression maskExpression(const QString& mask) {
    QString pattern;
    for (const QChar c : mask) {
        if (c == QLatin1Char('*'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption);
}

} // namespace

Catalogue::Catalogue(DatabaseCore& core) : m_core(core) {}

QStringList Catalogue::match(const QString& mask, DbLocation location) const {
    m_core.ensureOpen();
    QString name = mask;
    // Backslashes become slashes so that either separator marks off the folder part.
    const QString normalised = QString(mask).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = int(normalised.lastIndexOf(QLatin1Char('/')));
    // A mask with a folder is resolved like a table path, and the folder's location replaces the
    // location argument.
    if (slash >= 0 || normalised.startsWith(QLatin1String("MEMORY/"), Qt::CaseInsensitive)) {
        // The folder part picks the file; resolve it as a table name would be.
        const TableRef ref = m_core.translator().resolveTableName(normalised.left(slash + 1) + QStringLiteral("x"));
        // Only the location of the resolved reference is kept; the name to match is the part of
        // the mask after the last slash.
        location = ref.location;
        name = normalised.mid(slash + 1);
    }
    // A ".dat" suffix is dropped so that file-style masks match logical names.
    if (name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        name.chop(4);
    // A folder that does not resolve falls back to the data file.
    if (location == DbLocation::Unresolved)
        location = DbLocation::Data;
    const QRegularExpression expression = maskExpression(name);
    QStringList result;
    for (const QString& table : m_core.tableNames(location))
        if (expression.match(table).hasMatch())
            result << table;
    return result;
}

bool Catalogue::exists(const QString& table) const {
    m_core.ensureOpen();
    return m_core.exists(m_core.resolve(table));
}

void Catalogue::rename(const QString& table, const QString& newName) {
    m_core.ensureOpen();
    const TableRef target = m_core.translator().resolveTableName(newName);
    SchemaEditor(m_core).rename(m_core.resolveExisting(table), target.name);
}

void Catalogue::drop(const QString& table) {
    m_core.ensureOpen();
    SchemaEditor(m_core).dropTable(m_core.resolveExisting(table), false);
}

quint32 Catalogue::userMajorVersion(const QString& table) const {
    m_core.ensureOpen();
    return m_core.requireDefinition(m_core.resolveExisting(table)).userMajorVersion;
}

void Catalogue::setUserMajorVersion(const QString& table, quint32 version) {
    m_core.ensureOpen();
    SchemaEditor(m_core).setUserMajorVersion(m_core.resolveExisting(table), version);
}

bool Catalogue::isWritable(const QString& table) const {
    return isWritable(location(table));
}

DbLocation Catalogue::location(const QString& table) const {
    m_core.ensureOpen();
    return m_core.resolveExisting(table).location;
}

bool Catalogue::isWritable(DbLocation location) const {
    m_core.ensureOpen();
    if (location == DbLocation::Memory)
        return true;
    // If this connection already writes to the file's schema, the file counts as writable. Probing
    // here would report the connection's own lock as busy.
    if (sqlite3_txn_state(m_core.handle(), TableRef::schemaOf(location).toUtf8().constData()) == SQLITE_TXN_WRITE)
        return true; // this connection is the writer
    // A short write transaction on a connection of its own: busy means another holds the file.
    sqlite3* probe = nullptr;
    const QByteArray path = m_core.filePath(location).toUtf8();
    // The probe opens read-write without create, so a missing file counts as not writable. The
    // handle is closed even on failure, since sqlite3_open_v2 can return one together with an
    // error.
    if (sqlite3_open_v2(path.constData(), &probe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(probe);
        return false;
    }
    // BEGIN IMMEDIATE takes the write lock at once, so it fails while any other connection or
    // process writes. The new connection has no busy timeout, so it does not wait.
    const bool writable = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The probe's transaction is rolled back at once, so the lock is held only for the test.
    if (writable)
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(probe);
    return writable;
}

int Catalogue::formatVersion(const QString& table) const {
    m_core.ensureOpen();
    const TableRef place = m_core.resolveExisting(table);
    // Memory tables have no file and report the current storage format.
    if (place.location == DbLocation::Memory)
        return DatabaseCore::StorageFormat;
    // The file's format is read from the SQLite user_version of the schema the table is attached
    // under.
    SqliteStatement version(m_core.handle(), QStringLiteral("PRAGMA %1.user_version").arg(place.schema()));
    version.step();
    return int(version.int64(0));
}

QString Catalogue::engineOptions(const QString& table) const {
    m_core.ensureOpen();
    return m_core.engineOptions(m_core.resolveExisting(table)).join(QLatin1Char('\n'));
}

} // namespace vak
