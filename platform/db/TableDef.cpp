/*
 * Lookup helpers over a table definition: columns and indexes are found by case-insensitive name,
 * and an index's field text is split into names.
 */
#include "platform/db/TableDef.h"

namespace vak {

QStringList IndexDef::fieldList() const {
    QStringList result;
    QString current;
    bool quoted = false;
    // Trims the name collected so far and drops empty ones, so "A;;B" or a trailing separator adds
    // no blank entries.
    auto flush = [&] {
        const QString name = current.trimmed();
        if (!name.isEmpty())
            result << name;
        current.clear();
    };
    // Double quotes toggle quoting and are themselves dropped, so separators inside them stay part
    // of the name: "\"A;B\", C" gives A;B and C.
    for (const QChar c : fields) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char(','))) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return result;
}

int TableDef::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const ColumnDef* TableDef::column(const QString& name) const {
    const int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[i];
}

bool TableDef::namesRowId(const QString& field) const {
    return field.compare(QLatin1String("RecordID"), Qt::CaseInsensitive) == 0 && columnIndex(field) < 0;
}

int TableDef::indexIndex(const QString& name) const {
    for (int i = 0; i < indexes.size(); ++i) {
        const IndexDef& index = indexes[i];
        // An empty name matches the first index flagged Primary, whatever its own name is.
        if (name.isEmpty() ? index.isPrimary() : index.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TableDef::columnNames() const {
    QStringList names;
    for (const ColumnDef& c : columns)
        names << c.name;
    return names;
}

} // namespace vak
