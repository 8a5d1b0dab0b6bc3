#pragma once
// Fills a template workbook into a new one. In the template's texts:
// - "<#Name>" becomes the value of that name;
// - a row holding "<#Set.Field>" of a named dataset is written once per record the dataset shows,
//   with the record's values; the rows below move down (a dataset without records removes the row);
// - "<#Set.*>" writes the dataset's field names from its column on, and its records below them.
// A cell that holds one tag only gets the value with its type (number, date, text). Cell values,
// bold fonts and column widths of the template are kept; other formatting is not.
#include <QList>
#include <QPair>
#include <QString>

namespace vak {

class DataSet;

class XlsxTemplate {
public:
    using Values = QList<QPair<QString, QString>>;
    using DataSets = QList<QPair<QString, DataSet*>>;

    // Throws ExportError when the template is missing or unreadable, names a field its dataset lacks,
    // or the output cannot be written.
    static void fill(const QString& templateFile, const QString& outputFile, const Values& values,
                     const DataSets& dataSets);
};

} // namespace vak
