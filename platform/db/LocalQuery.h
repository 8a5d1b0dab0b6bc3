#pragma once
// An SQL text with :NAME parameters on the local database. A SELECT that reads one table gives a
// live result (posts write through to that table); any other result is read-only. Statements
// without a result run with execSql.
#include "platform/db/LocalDataSet.h"
#include "platform/db/Params.h"

namespace vak {

class LocalQuery : public LocalDataSet {
    Q_OBJECT
public:
    explicit LocalQuery(Database* database = nullptr, QObject* parent = nullptr);

    QString sql() const { return m_sql; }
    void setSql(const QString& sql); // closes the query; parameter values of names still used stay

    QStringList paramNames() const;            // in order of first use
    int paramIndex(const QString& name) const; // -1 when the SQL has no such parameter
    // Throws DbError (missing parameter) for a name the SQL does not hold.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const Params& params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    qint64 execSql(); // runs the SQL as a statement; returns the rows it changed
    qint64 rowsAffected() const { return m_rowsAffected; }

    // After open: the table a live result writes to (empty: read-only).
    QString sourceTable() const { return writeTable(); }
    bool isLive() const { return !writeTable().isEmpty(); }

protected:
    void openData() override;
    void reloadData() override;

private:
    void run(bool bindFields);

    QString m_sql;
    Params m_params;
    qint64 m_rowsAffected = 0;
};

} // namespace vak
