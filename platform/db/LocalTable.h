#pragma once
// A table of the local database by its logical name: a record per row in entry order (the primary
// index's order) whose values are read a window at a time when needed, the table's indexes as named
// orders, posts written through by row id. As the detail of a master it reads only the rows of the
// master's current row, through the store's index.
#include "platform/db/LocalDataSet.h"

namespace vak {

class LocalTable : public LocalDataSet {
    Q_OBJECT
public:
    explicit LocalTable(Database* database = nullptr, QObject* parent = nullptr);

    QString tableName() const { return m_tableName; }
    void setTableName(const QString& name); // closed tables only

protected:
    void openData() override;
    void reloadData() override;
    void selectRecords() override;
    bool findsRowIdsBy(const QList<Field*>& fields) const override;
    std::vector<qint64> rowIdsMatching(const QList<Field*>& fields, const QVariantList& values,
                                       bool caseInsensitive) override;

private:
    // The rows held: none read yet, every row, or those of one master row's link values.
    struct HeldRows {
        enum Kind { Unread, All, Linked } kind = Unread;
        QVariantList values; // Linked: the link values (a null one: no row)
    };
    HeldRows wantedRows() const;
    bool holds(const HeldRows& wanted) const;
    void readRows(const HeldRows& wanted);

    QString m_tableName;
    TableDef m_def;
    bool m_firstRead = true; // the layout read at open serves the first read
    HeldRows m_held;
};

} // namespace vak
