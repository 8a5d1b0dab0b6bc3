#pragma once
// A table file chosen for import. Tables live in their folder's database file, so
// "<folder>/<TABLE>.dat" is the table <TABLE> of the database file in <folder>: the program's own
// connection serves its Data and System folders, any other folder is read through a connection of its
// own. The working copy is a table of the work folder's database file, so rows deleted from it never
// touch the chosen table.
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"

#include <QString>

#include <memory>

namespace vak {

class ImportTableFile {
public:
    // `local` is the program's connection; `workFolder` (an existing folder) holds the working copy's
    // database file.
    ImportTableFile(Database& local, const QString& workFolder);
    ~ImportTableFile();
    ImportTableFile(const ImportTableFile&) = delete;
    ImportTableFile& operator=(const ImportTableFile&) = delete;

    // Opens the chosen table itself. A folder without a database file or a missing table gives DbError.
    LocalTable& open(const QString& path);
    // Copies the chosen table to `copyName` (a table name, "IMPORT.DAT") in the work folder, replacing
    // an older copy, and opens the copy.
    LocalTable& openCopy(const QString& path, const QString& copyName);
    void close();

    LocalTable& table() { return m_table; }
    bool isOpen() const { return m_table.isActive(); }
    // The chosen file the open table comes from (itself or copied); empty when closed.
    QString chosenPath() const { return isOpen() ? m_chosenPath : QString(); }

private:
    // The connection whose files hold the folder's tables.
    Database& connectionFor(const QString& folder);
    Database& workConnection();
    // The chosen table by its path on the connection that holds it; checks that it exists.
    QString resolveChosen(const QString& path, Database*& connection);

    Database& m_local;
    QString m_workFolder;
    std::unique_ptr<Database> m_work;
    std::unique_ptr<Database> m_other;
    LocalTable m_table;
    QString m_chosenPath;
};

} // namespace vak
