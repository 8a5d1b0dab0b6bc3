/*
 * Resolves a chosen "<folder>/<name>.dat" path to a table on a connection: the program's
 * connection for its Data and System folders, a work connection opened once, or a connection for
 * any other folder that is held in m_other until close(). open shows the table itself read-only.
 * openCopy copies its definition and rows into a table in the work folder and opens that copy
 * writable. Both methods close the previous table first and record the chosen path only after
 * opening succeeds.
 */
#include "entry/import/ImportTableFile.h"

#include "platform/db/Catalogue.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

namespace {

// Made absolute and cleaned, so relative paths and ".." parts compare equal to the connection
// folders in connectionFor.
QString cleanFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

ImportTableFile::ImportTableFile(Database& local, const QString& workFolder)
    : m_local(local), m_workFolder(cleanFolder(workFolder)) {
    m_table.setObjectName(QStringLiteral("tblImport"));
    QDir().mkpath(m_workFolder);
}

ImportTableFile::~ImportTableFile() {
    m_table.close();
}

// Opened on first use and kept for the object's life, so each openCopy reuses it.
Database& ImportTableFile::workConnection() {
    if (!m_work) {
        auto work = std::make_unique<Database>();
        work->open(m_workFolder, m_workFolder);
        m_work = std::move(work);
    }
    return *m_work;
}

// The folders are compared as cleaned strings, so the same folder reached through another spelling
// or another case does not match and gets its own connection.
Database& ImportTableFile::connectionFor(const QString& folder) {
    if (folder == cleanFolder(m_local.dataFolder()) || folder == cleanFolder(m_local.systemFolder()))
        return m_local;
    if (folder == m_workFolder)
        return workConnection();
    // Another folder is only read: its database file must be there already, nothing is created in it.
    if (!QFileInfo(QDir(folder).filePath(Database::DataFileName)).isFile())
        throw DbError(DbErrorCode::Io, QStringLiteral("The folder %1 holds no database file").arg(folder));
    auto other = std::make_unique<Database>();
    other->open(folder, m_workFolder);
    // Replaces any earlier connection to another folder.
    m_other = std::move(other);
    return *m_other;
}

QString ImportTableFile::resolveChosen(const QString& path, Database*& connection) {
    // Backslashes become slashes so that paths like "..\TEMP\IMPORT.DAT" split into a folder and a
    // file name. The table is addressed by its cleaned folder plus the file name, ".dat" included.
    const QFileInfo info(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString folder = cleanFolder(info.path());
    const QString table = folder + QLatin1Char('/') + info.fileName();
    connection = &connectionFor(folder);
    if (!connection->catalogue().exists(table))
        throw DbError(DbErrorCode::NoSuchTable, QStringLiteral("Tabelfilen %1 findes ikke.").arg(table));
    return table;
}

// Closing also drops the field definitions and the other folder's connection. The work connection
// stays open.
void ImportTableFile::close() {
    m_table.close();
    m_table.clearFields();
    // Another installation's file is not held while nothing is read from it.
    m_other.reset();
}

LocalTable& ImportTableFile::open(const QString& path) {
    close();
    Database* connection = nullptr;
    const QString table = resolveChosen(path, connection);
    m_table.setDatabase(connection);
    m_table.setTableName(table);
    // Rows are only ever deleted from the working copy.
    m_table.setReadOnly(true);
    m_table.open();
    m_chosenPath = path;
    return m_table;
}

LocalTable& ImportTableFile::openCopy(const QString& path, const QString& copyName) {
    close();
    Database* connection = nullptr;
    const QString table = resolveChosen(path, connection);
    // The definition and all the rows are read before the work transaction starts, so the copy
    // does not depend on the source staying open.
    TableDef def = connection->tableDef(table);
    const ResultSet rows = connection->readTable(table);

    Database& work = workConnection();
    const QString copy = m_workFolder + QLatin1Char('/') + copyName;
    // The copy's definition is named after the copy's base name, so "IMPORT.DAT" gives "IMPORT".
    def.name = QFileInfo(copyName).completeBaseName();
    // Dropping the old copy, creating the new table and inserting the rows share one transaction.
    // On any failure it is rolled back and the exception is passed on, leaving m_table closed.
    work.startTransaction();
    try {
        if (work.catalogue().exists(copy))
            work.catalogue().drop(copy);
        work.createTable(copy, def);
        for (const QVector<QVariant>& row : rows.rows) {
            QVariantMap values;
            for (int c = 0; c < rows.columns.size(); ++c)
                values.insert(rows.columns.at(c).name, row.value(c));
            work.insertRow(copy, values);
        }
        work.commit();
    } catch (...) {
        work.rollback();
        throw;
    }
    m_table.setDatabase(&work);
    m_table.setTableName(copy);
    // Writable, because deleting rows from the working copy is how the import is thinned.
    m_table.setReadOnly(false);
    m_table.open();
    m_chosenPath = path;
    return m_table;
}

} // namespace vak
