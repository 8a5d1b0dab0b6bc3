#pragma once
// A filter text such as "(LOKNR = 5) AND (OBSERID <> 7)", parsed once against a dataset's fields
// and evaluated per row. Comparisons (=, <>, <, >, <=, >=), IN (...), IS [NOT] NULL, AND, OR, NOT
// and parentheses; literals in single or double quotes, numbers, TRUE, FALSE, NULL. A text literal
// ending in "*" compared with "=" matches values that begin with the rest.
#include <QString>
#include <QVariant>

#include <memory>

namespace vak {

class DataSet;
struct DataRecord;

class FilterExpression {
public:
    struct Node;

    // Throws DataSetError for a text that does not parse or names an unknown field.
    static std::shared_ptr<FilterExpression> parse(const QString& text, const DataSet& dataSet);
    ~FilterExpression();

    bool matches(const DataSet& dataSet, const DataRecord& record, bool caseInsensitive) const;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
};

} // namespace vak
