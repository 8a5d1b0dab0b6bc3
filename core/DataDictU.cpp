/*
 * Builds and reads the data dictionary. Add on the two definition lists appends a declaration and
 * returns the stored copy. TDictionaryTable passes its field and index declarations on to those
 * lists. TVaktavleDataDict owns its tables through unique pointers. DataDictionary builds the
 * whole dictionary once and hands out a const reference. ColumnSql turns one field declaration
 * into column text for an SQL statement, for example a required String field A of size 10 with
 * default x gives A VARCHAR(10) NOT NULL DEFAULT 'x'.
 */
#include "core/DataDictU.h"

#include <stdexcept>

using vak::dict::FieldType;

const TFldDef& TFldDefs::Add(const QString& name, FieldType dataType, int size, bool required,
                             const QString& defaultText) {
    m_items.push_back(TFldDef{name, dataType, size, required, defaultText});
    // The reference points into the vector, so the next Add may reallocate it and leave it
    // dangling; copy the definition if it must be kept.
    return m_items.back();
}

const TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, int options) {
    m_items.push_back(TIndexDef{name, fields, options});
    return m_items.back();
}

void TDictionaryTable::AddField(QAnyStringView name, FieldType fieldType, int size, bool required,
                                QAnyStringView defaultText, QAnyStringView /*minimum*/, QAnyStringView /*maximum*/,
                                QAnyStringView /*spareText*/, int /*letterCase*/) {
    m_fieldDefs.Add(name.toString(), fieldType, size, required, defaultText.toString());
}

void TDictionaryTable::AddIndex(QAnyStringView name, QAnyStringView fields, int options) {
    m_indexDefs.Add(name.toString(), fields.toString(), options);
}

TDictionaryTable* TVaktavleDataDict::AddTable(QAnyStringView name) {
    // Each table sits behind its own unique_ptr, so the pointer returned here stays valid while
    // later tables are appended.
    m_tables.push_back(std::make_unique<TDictionaryTable>(name.toString()));
    return m_tables.back().get();
}

const TVaktavleDataDict& DataDictionary() {
    // A function-local static is initialised once on the first call, thread-safely since C++11.
    // Every later call returns the same built dictionary.
    static const TVaktavleDataDict dictionary = [] {
        TVaktavleDataDict d;
        d.Build();
        return d;
    }();
    return dictionary;
}

QString ColumnSql(const TFldDef& field) {
    QString sql = field.Name;
    // String and integer defaults are written quoted; boolean, date and timestamp defaults go into
    // the statement as written.
    bool quoteDefault = false;
    switch (field.DataType) {
    case FieldType::String:
        sql += QStringLiteral(" VARCHAR(%1)").arg(field.Size);
        quoteDefault = true;
        break;
    case FieldType::Integer:
        sql += QStringLiteral(" INTEGER");
        quoteDefault = true;
        break;
    case FieldType::Boolean:
        sql += QStringLiteral(" BOOLEAN");
        break;
    case FieldType::Date:
        sql += QStringLiteral(" DATE");
        break;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        sql += QStringLiteral(" TIMESTAMP");
        break;
    default:
        // Any type without a column word here stops the statement text rather than producing an
        // incomplete column.
        throw std::runtime_error(
            QStringLiteral("Unsupporten fieldtype for field \"%1\"").arg(field.Name).toStdString());
    }
    if (field.Required)
        sql += QStringLiteral(" NOT NULL");
    // An empty default adds no DEFAULT clause at all.
    if (!field.Default.isEmpty()) {
        QString value = field.Default;
        if (quoteDefault)
            value = QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        sql += QStringLiteral(" DEFAULT ") + value;
    }
    return sql;
}
