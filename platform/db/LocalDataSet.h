#pragma once
// The part that tables and queries of the local database share: the rows of a result held in
// memory, or rows read from their table by row id when they are needed; posts written through to one
// table by row id (with the row read back, so values the store sets show at once), and a reload after
// a rollback of the database.
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/ResultSet.h"
#include "platform/db/RowPager.h"

#include <memory>

namespace vak {

class LocalDataSet : public DataSet, private RowSource {
    Q_OBJECT
public:
    ~LocalDataSet() override;

    // The database must outlive its open datasets.
    Database* database() const { return m_database; }
    void setDatabase(Database* database);

protected:
    LocalDataSet(Database* database, QObject* parent);

    Database& db() const;
    // Binds fields to the columns (unless only the rows are read again) and takes the rows (with
    // their row ids) as the dataset's rows. Values go to the bound columns by name when the result's
    // columns differ from them (the table's layout changed since the fields were bound).
    void adoptResult(ResultSet& result, const QList<ColumnDef>& columns, bool bindFields = true);
    // Runs the SELECT, binds the fields to its columns and takes its rows as they are read (a large
    // result goes to a spill file as it comes); returns the result without rows.
    ResultSet adoptQueryRows(const QString& sql, const Params& params);
    // Binds fields as adoptResult does and takes a row per id, read from the write table when needed.
    void adoptRowIds(const std::vector<qint64>& ids, const QList<ColumnDef>& columns, bool bindFields = true);
    // Takes the rows of the write table whose columns hold the values, with their values, in the order
    // of the columns ("A;B"); the fields stay as they are.
    void adoptRowsWhere(const Database::RowWriter::ColumnValues& columnValues, const QString& orderByColumns);
    // The row ids of the write table's rows whose columns hold the values, found through its indexes.
    std::vector<qint64> writeTableRowIds(const Database::RowWriter::ColumnValues& columnValues, bool caseInsensitive);
    // The table posts are written to; empty: the dataset is read-only.
    void setWriteTable(const QString& table);
    QString writeTable() const { return m_writeTable; }
    // Reloads the rows when the database rolls a transaction back (until closed).
    void watchRollback();

    void closeData() override;
    bool isModifiable() const override { return !m_writeTable.isEmpty(); }
    void writeInsert(DataRecord& record) override;
    void writeUpdate(const DataRecord& current, DataRecord& changed, const QList<Field*>& changedFields) override;
    void writeDelete(const DataRecord& record) override;

private:
    void readValues(const std::vector<DataRecord*>& records, std::vector<DataRecord*>& gone) override;
    // A row of the write table's layout now, in the data slots of the fields of its columns' names.
    QVector<QVariant> toDataSlots(QVector<QVariant>& row) const;
    void bindResultColumns(const QList<ColumnDef>& columns);
    bool isTableColumn(const Field& field) const;
    void readBack(DataRecord& record);
    void unwatchRollback();
    // The write table's statements, with the fields found for its columns (again when its layout changed).
    Database::RowWriter& rowWriter();

    struct WritePlan {
        QVector<int> slotOfColumn;          // data slot written to each column, -1: none
        QVector<const Field*> readField;    // data field each column is read back into
        QList<QPair<QString, int>> missing; // fields written that the table no longer has, by name
    };

    Database* m_database = nullptr;
    QString m_writeTable;
    TableDef m_writeDef;
    QStringList m_boundColumns;
    std::unique_ptr<Database::RowWriter> m_writer;
    WritePlan m_plan;
    int m_rollbackListener = -1;
};

} // namespace vak
