#pragma once
// The entry window's search: a value typed for a field is converted by the field's type and sought
// as an exact match; "search next" goes on from the row after the current one.
#include "platform/db/DataSet.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace vak {

class EntrySearch {
public:
    // The text converted by the field's type: whole numbers as integer, dates, times and date-times
    // as typed dates and times, anything else as text. Throws the conversion error.
    static QVariant convert(const Field& field, const QString& text);

    // Converts the text (nothing is remembered when it does not convert), remembers field and value
    // and moves the field's dataset to the first row whose field equals the value; true when found.
    bool search(Field& field, const QString& text);
    // Reads the rows after the current one of the remembered field's dataset until one has exactly
    // the value; when none has, the cursor goes back. False without a remembered search.
    bool searchNext();

    bool hasSearch() const;
    QString fieldName() const { return m_fieldName; }
    QVariant value() const { return m_value; }
    DataSet* dataSet() const { return m_dataSet; }

private:
    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    QVariant m_value;
};

} // namespace vak
