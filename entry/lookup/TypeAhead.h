#pragma once
// The text typed into a lookup grid, the row filter it gives, and how a typed key narrows a
// dataset: a text or whole-number column keeps the rows whose value begins with the text (any
// letter case), or, after a leading "*", contains the rest of it.
#include "platform/db/FieldType.h"

#include <QString>

class QKeyEvent;

namespace vak {

class DataSet;
class Field;

class TypeAhead {
public:
    // How a dataset follows the text. Lookup: a text of a blank or less switches the filter off,
    // and the cursor goes to the row whose value equals the text. Browse: only an empty text
    // switches the filter off, and the cursor stays.
    enum class Mode { Lookup, Browse };

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    void clear() { m_text.clear(); }
    // A typed key: a blank is added as it is, anything else trimmed (a control character adds
    // nothing).
    void add(const QString& typed);
    // Removes the last character and trims the rest.
    void removeLast();
    // The printable text a key types into a lookup grid; empty for moves, commands and keys with
    // Ctrl or Alt.
    static QString typedText(const QKeyEvent& event);

    // Column types the filter looks at: text, and the whole numbers.
    static bool isTextType(FieldType type);
    static bool isWholeNumberType(FieldType type);
    static bool filters(const Field* column);
    // Whether a value passes for the typed text; both are compared in capitals.
    static bool matches(const QString& value, const QString& typed);
    // Whether the column's value in the row being read passes (columns of other types pass).
    bool passes(const Field* column) const;
    // Whether the text reads as a whole number.
    bool isNumber(qint64* number = nullptr) const;

    // Makes the dataset follow the text in the column, after a key was typed: the filter runs
    // again (the caller's record filter calls passes()) or is switched off; in a whole-number
    // column a text that is not a number is emptied instead.
    void apply(DataSet& dataSet, const Field* column, Mode mode);

private:
    QString m_text;
};

} // namespace vak
