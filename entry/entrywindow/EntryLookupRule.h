#pragma once
// Which lookup the entry window's lookup command opens for a focused field, and the pick-list texts
// of the behaviour codes.
#include <QString>

namespace vak {

struct EntryLookupRule {
    enum Kind { None, Table, Date };

    Kind kind = None;
    QString targetField; // the field of the same row that receives the picked key
    QString tableName;
    QString keyField;
    QString focusField;

    // The rule for a field name (any case); breeding: the field belongs to the breeding records.
    static EntryLookupRule forField(const QString& fieldName, bool breeding);

    // The SQL text of the behaviour-code lookup: codes 89 to 103 for breeding records, the others
    // for everything else.
    static QString behaviourCodeSql(bool breeding);
};

} // namespace vak
