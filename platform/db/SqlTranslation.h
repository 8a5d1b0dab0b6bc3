#pragma once
// The result of translating one statement of the original dialect.
#include "platform/db/TableDef.h"
#include "platform/db/TableRef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vak {

// Which column a parameter is compared with or assigned to, so its value can be stored in that
// column's form (a date-time bound against a DATE column is stored as a date).
struct ParamHint {
    QString qualifier; // table name or alias as written; empty = any table of the statement
    QString column;    // empty = no hint
    int position = -1; // INSERT without a column list: the column's position
};

struct StatementTable {
    TableRef ref;
    QString alias; // as written; empty when none
};

struct AlterAction {
    enum class Kind { AddColumn, DropColumn, RedefineColumn, RenameTable, RenameColumn };
    Kind kind = Kind::AddColumn;
    ColumnDef column; // AddColumn, RedefineColumn (the new definition)
    QString name;     // DropColumn, RedefineColumn, RenameColumn: the existing column
    QString newName;  // RenameTable, RenameColumn
    bool ifExists = false;
    bool ifNotExists = false;
};

struct Translation {
    enum class Kind {
        Select,
        SelectInto,
        Modify,
        CreateTable,
        CreateIndex,
        DropTable,
        DropIndex,
        AlterTable,
        RepairTable,
        UpgradeTable,
        EmptyTable
    };
    Kind kind = Kind::Select;
    QString sql;                  // SQLite text (Select, SelectInto: the SELECT; Modify)
    QStringList params;           // unique parameter names; SQLite ?N is position N-1
    QList<ParamHint> hints;       // one per parameter
    QList<StatementTable> tables; // tables the statement names (Select, Modify)
    TableRef target;              // INTO table, modified table, DDL table
    bool live = false;            // result column 0 is the row id of `tables[0]`

    // DDL
    TableDef tableDef;         // CreateTable
    QStringList engineOptions; // accepted engine clauses, recorded (never a password)
    std::optional<quint32> userMajorVersion;
    bool ifExists = false;
    bool ifNotExists = false;
    IndexDef index;            // CreateIndex, DropIndex (name)
    QList<AlterAction> alters; // AlterTable

    // Column types of the parameters, filled on first binding for one catalogue generation.
    mutable QList<FieldType> hintTypeCache;
    mutable quint64 hintGeneration = 0;

    bool isDdl() const { return kind != Kind::Select && kind != Kind::SelectInto && kind != Kind::Modify; }
};

inline constexpr const char* RowIdColumn = "vak$rowid";

} // namespace vak
