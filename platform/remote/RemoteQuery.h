#pragma once
// An SQL text with :NAME parameters on a central database. Opening runs it (connecting the database
// when it is closed) and holds every row in memory; field names compare without regard to case and a
// column name that comes again gets "_1", "_2", ... appended. The result is read-only. Statements
// without a result run with execSql. Every value is bound, never written into the text.
#include "platform/db/DataSet.h"
#include "platform/remote/RemoteParams.h"

namespace vak {

class RemoteDatabase;
struct RemoteColumn;

class RemoteQuery : public DataSet {
    Q_OBJECT
public:
    explicit RemoteQuery(RemoteDatabase* database = nullptr, QObject* parent = nullptr);

    RemoteDatabase* database() const { return m_database; }
    void setDatabase(RemoteDatabase* database);

    QString sql() const { return m_sql; }
    void setSql(const QString& sql); // closes the query; values of names still used stay

    QStringList paramNames() const;            // each name once, in order of first use
    int paramIndex(const QString& name) const; // -1 when the SQL has no such parameter
    // Throws DataSetError (missing parameter) for a name the SQL does not hold.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name); }
    const RemoteParams& params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    quint64 execSql(); // the rows it changed
    quint64 rowsAffected() const { return m_rowsAffected; }

    // The field type a server column is read into.
    static FieldType fieldTypeOf(const RemoteColumn& column);

protected:
    void openData() override;
    void reloadData() override;
    bool isModifiable() const override { return false; }

private:
    void run(bool bindFields);
    class RemoteConnection& connection();

    RemoteDatabase* m_database = nullptr;
    QString m_sql;
    RemoteParams m_params;
    quint64 m_rowsAffected = 0;
};

} // namespace vak
