#pragma once
// The search and search-next commands of the lookup and browse windows: an input box asks for a
// text, which is remembered and sought anywhere in a column, letter case ignored.
#include <QString>

namespace vak {

class DataSet;

class LookupSearch {
public:
    const QString& text() const { return m_text; }
    void clear() { m_text.clear(); }

    // Asks for a text; a non-empty answer is remembered and sought from the first row.
    void search(DataSet& dataSet, const QString& fieldName);
    // Seeks the remembered text from the row after the current one; nothing without one.
    void searchNext(DataSet& dataSet, const QString& fieldName);

private:
    void find(DataSet& dataSet, const QString& fieldName, bool fromFirst);

    QString m_text;
};

} // namespace vak
