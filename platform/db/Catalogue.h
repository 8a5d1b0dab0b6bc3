#pragma once
// Table-level operations where the original program worked on table files: masks, existence, rename,
// drop, per-table version stamps and the "can it be opened for writing" test.
#include "platform/db/TableRef.h"

#include <QString>
#include <QStringList>

namespace vak {

class DatabaseCore;

class Catalogue {
public:
    explicit Catalogue(DatabaseCore& core);

    // Logical table names matching a mask ("*" and "?", case-insensitive; "FUGLEDATA*.dat" means the
    // same as "FUGLEDATA*"). A mask with a folder picks the file of that folder, otherwise `location`.
    QStringList match(const QString& mask, DbLocation location = DbLocation::Data) const;
    bool exists(const QString& table) const;
    void rename(const QString& table, const QString& newName);
    void drop(const QString& table);
    quint32 userMajorVersion(const QString& table) const;
    void setUserMajorVersion(const QString& table, quint32 version);
    // False while another connection or process holds a write transaction on the table's file.
    bool isWritable(const QString& table) const;
    // The file (or the memory tables) a table lives in, and the same test for a whole file.
    DbLocation location(const QString& table) const;
    bool isWritable(DbLocation location) const;
    // The storage format of the file the table lives in (memory tables: the current one).
    int formatVersion(const QString& table) const;
    // The engine clauses recorded at creation (locale, encryption request, ...), as text.
    QString engineOptions(const QString& table) const;

private:
    DatabaseCore& m_core;
};

} // namespace vak
