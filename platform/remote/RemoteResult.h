#pragma once
// The rows of one server result, held in memory, with their column descriptions.
//
// Column names are unique without regard to case: a name that occurs again gets "_1", "_2", ...
// appended (two columns "ID" become "ID" and "ID_1"), so every column can be found by name.
// Values: integers, doubles (also DECIMAL), QString (UTF-8 text), QByteArray (binary),
// QDate / QTime / QDateTime, and a null QVariant for NULL and for zero dates.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vak {

struct RemoteColumn {
    QString name;       // unique name in the result
    QString sourceName; // the name the server gave (alias or column name)
    QString table;      // table or alias the column came from; empty for expressions
    QMetaType type;     // type of the values
    int size = 0;       // display width in characters
    int decimals = 0;
    bool nullable = true;
    bool primaryKey = false;
    bool autoIncrement = false;
};

class RemoteResult {
public:
    RemoteResult() = default;
    RemoteResult(QList<RemoteColumn> columns, QList<QVariantList> rows);

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    const QList<RemoteColumn>& columns() const { return m_columns; }
    const RemoteColumn& column(int index) const { return m_columns.at(index); }
    QStringList columnNames() const;
    // Index of the column with that name (any case); -1 when there is none.
    int indexOf(const QString& name) const;
    // Like indexOf, but an unknown name is an error.
    int columnIndex(const QString& name) const;

    const QList<QVariantList>& rows() const { return m_rows; }
    const QVariantList& row(int index) const { return m_rows.at(index); }
    QVariant value(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant value(int row, const QString& column) const { return value(row, columnIndex(column)); }
    // Hands the rows over (for a dataset that keeps them); the result is left without rows.
    QList<QVariantList> takeRows();

    // The unique names for a list of source names, by the rule above.
    static QStringList uniqueNames(const QStringList& names);

private:
    QList<RemoteColumn> m_columns;
    QList<QVariantList> m_rows;
};

} // namespace vak
