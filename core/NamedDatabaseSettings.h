#pragma once
// The active named database's name and the names of its five tables.
#include <QString>

// Table kinds of the per-database tables.
enum TDatabaseTableKind : int {
    tkTurData = 1,
    tkFugleData = 2,
    tkDataEntry = 3,
    tkYngleData = 4,
    tkYnglePar = 5,
};

class TVaktavleDatabaseSettings {
public:
    // Sets the name and derives the table names ("turdata_<name>", or the bare word for "").
    void SetName(const QString& name);
    const QString& Name() const { return m_name; }

    // The table name of a kind; empty for an unknown kind.
    QString TableName(int kind) const;
    // The table name of a kind between double quotes; "\"\"" for an unknown kind.
    QString QuotedTableName(int kind) const;

    static QString TableNameFor(int kind, const QString& databaseName);

private:
    QString m_name;
};

// Whether a database name can be used: not empty, and nothing that could name another folder or
// table or break a statement or the settings file (path separators, "..", quotes, "=", brackets,
// ";", control characters, blanks at either end).
bool IsValidDatabaseName(const QString& name);

// Whether a name that is already stored (made by this or an older version) may be used for its tables:
// it names no other folder (no path separator, not "." or ".."), holds no control character and no
// blank at either end (the settings file trims them; see the lookup of such tables). Its
// table names are quoted wherever they reach a statement.
bool IsStoredDatabaseName(const QString& name);
