#pragma once
// A local database with observations, trips and localities shaped like the dictionary's tables.
#include "platform/db/Database.h"

#include <QString>
#include <QTemporaryDir>

namespace bench {

struct BenchSize {
    int localities = 20000;
    int trips = 10000;
    int observations = 100000;
    int species = 300;
};

class BenchDatabase {
public:
    // A new database in a temporary folder.
    explicit BenchDatabase(BenchSize size = {});
    // The database of existing Data and System folders (an installation's).
    BenchDatabase(const QString& dataFolder, const QString& systemFolder, BenchSize size = {});
    // Creates the tables unless they exist and fills them in one transaction; returns the milliseconds
    // it took.
    qint64 fill();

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
