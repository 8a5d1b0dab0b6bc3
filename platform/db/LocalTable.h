#pragma once
// A table of the local database by its logical name: every row held in memory (entry order is the
// primary index's order), the table's indexes as named orders, posts written through by row id.
#include "platform/db/LocalDataSet.h"

namespace vak {

class LocalTable : public LocalDataSet {
    Q_OBJECT
public:
    explicit LocalTable(Database* database = nullptr, QObject* parent = nullptr);

    QString tableName() const { return m_tableName; }
    void setTableName(const QString& name);  // closed tables only

protected:
    void openData() override;
    void reloadData() override;

private:
    void readRows(bool bindFields);

    QString m_tableName;
    TableDef m_def;
};

} // namespace vak
