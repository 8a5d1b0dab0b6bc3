#pragma once
// A dataset held only in memory: field and index definitions of its own, rows kept while it is
// closed, index maintenance that can be paused, copying from any dataset, and a file form.
#include "platform/db/DataSet.h"
#include "platform/db/MemTableFile.h"

namespace vak {

class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // --- structure (changing the field definitions empties the table)
    QList<ColumnDef> fieldDefs() const { return m_defs; }
    void addFieldDef(const QString& name, FieldType type, int size = 0, bool required = false);
    void setFieldDefs(const QList<ColumnDef>& defs);
    void clearFieldDefs();
    void addIndexDef(const QString& name, const QString& fields, int options = 0);
    void clearIndexDefs();
    // Makes the fields from the definitions (or the definitions from declared data fields) with
    // no rows; closes the table first.
    void createTable();
    void emptyTable();

    // --- index maintenance: while disabled, posted rows keep their place; enabling orders again
    void disableIndexes();
    void enableIndexes();
    bool indexesEnabled() const { return m_indexesEnabled; }

    // --- copying: with the structure, the table takes the source's fields (every field of it, as
    // data fields) and only its rows; without, the source's rows are appended, by field name.
    // Rows are those the source shows, in its order; the source's cursor does not move.
    enum CopyMode { AppendRows, CopyStructure };
    void loadFromDataSet(DataSet& source, CopyMode mode);

    // --- files: structure, indexes and every row in the current order (filters, ranges and links
    // ignored; calculated and lookup fields not saved). Loading replaces structure and rows.
    void saveToFile(const QString& path);
    void loadFromFile(const QString& path);
    MemTableImage image();
    void loadImage(MemTableImage image);

protected:
    void openData() override;
    void closeData() override {}
    void writeInsert(DataRecord& record) override;
    bool maintainsOrder() const override { return m_indexesEnabled; }

private:
    QList<ColumnDef> effectiveDefs() const;
    void replaceStructure(const QList<ColumnDef>& defs);

    QList<ColumnDef> m_defs;
    QList<ColumnDef> m_boundDefs;           // the structure the rows were made for
    QList<QVector<QVariant>> m_pendingRows; // rows of a loaded file, taken at the next open
    bool m_indexesEnabled = true;
};

} // namespace vak
