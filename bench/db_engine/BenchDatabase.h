#pragma once
// A local database with observations, trips and localities shaped like the dictionary's tables.
#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace bench {

struct BenchSize {
    int localities = 20000;
    int trips = 10000;
    int observations = 100000;
    int species = 300;
};

// The rows of a fill: per table its INSERT (dialect, named parameters), the parameter names in the
// order of the table's columns, and one value list per row in that order.
struct BenchTable {
    QString insert;
    QStringList parameters;
    QList<QVariantList> rows;
};

class BenchDatabase {
public:
    // A new database in a temporary folder.
    explicit BenchDatabase(BenchSize size = {});
    // The database of existing Data and System folders (an installation's).
    BenchDatabase(const QString& dataFolder, const QString& systemFolder, BenchSize size = {});
    // Creates the tables unless they exist and fills them in one transaction; returns the milliseconds
    // the inserts took (the rows are made before).
    qint64 fill();
    // The parts of fill(): the tables, the rows (the same every time), and the inserts through the
    // layer in one transaction (milliseconds).
    void createTablesOnce();
    QList<BenchTable> rows() const;
    double insert(const QList<BenchTable>& tables);

    vak::Database& db() { return m_db; }
    QString dataFile() const;
    const BenchSize& size() const { return m_size; }

private:
    void createTables();

    QTemporaryDir m_dir;
    BenchSize m_size;
    vak::Database m_db;
};

} // namespace bench
