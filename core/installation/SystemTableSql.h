#pragma once
// The tables the installation delivers in the System folder and no program creates: the owner table
// SYSTEM, the stored queries QueryData and QueryParam, and the staging table Import22.
#include <QStringList>

namespace vak {

// Names of the delivered System tables, in creation order.
QStringList SystemTableNames();

// The statements that create one of them (the table, then its indexes). `tableName` is how the
// statements name the table (a quoted path picks the file); the table carries `userMajorVersion`.
QStringList SystemTableStatements(const QString& table, const QString& tableName, quint32 userMajorVersion);

} // namespace vak
