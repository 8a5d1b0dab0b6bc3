#pragma once
// The tables the upgrade steps add, as the steps declare them, and the statements that create them
// ("IF NOT EXISTS" throughout, so a step can run again over tables that exist).
#include <QList>
#include <QString>
#include <QStringList>

namespace vak {

struct StepIndex {
    QString name{};
    QStringList fields{};
    bool unique = false;
};

struct StepTable {
    QString name{};        // as the steps spell it; per-database tables get their suffix appended
    QStringList columns{}; // "<name> <type and clauses>", in order
    QString primaryKey{};  // empty: no key, the engine's row order
    QString language = QStringLiteral("ANSI Standard");
    QList<StepIndex> indexes{};
};

// The statements that create the table (named by `tableName`, a quoted path) and then its indexes.
QStringList StepTableStatements(const StepTable& table, const QString& tableName);

// Locality groups, IBA counts and point counts (the first of the version steps that adds tables).
QList<StepTable> LocalityGroupTables();
QList<StepTable> IbaCountTables();
QList<StepTable> PointCountTables();

// Breeding records, breeding-pair assessments and the database list (the second one).
StepTable IbaBreedingPairTable();
StepTable BreedingRecordTable(); // YNGLEDATA, named with a database suffix
StepTable BreedingPairTable();   // YNGLEPAR, named with a database suffix
StepTable BreedingMethodTable();
StepTable DatabaseListTable();

} // namespace vak
