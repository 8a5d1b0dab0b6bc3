#include "entry/export/ExcelExporterU.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/export/XlsxWorkbook.h"

TExcelExporter::TExcelExporter() = default;
TExcelExporter::~TExcelExporter() = default;

void TExcelExporter::WriteHeader() {
    m_header = DataSet->fieldNames();
}

void TExcelExporter::ExportRecord() {
    TExporter::ExportRecord();
    QVector<QVariant> row;
    for (const vak::Field* field : DataSet->fields()) {
        const QVariant value = field->value();
        if (!IsNumberValue(*field, value))
            row << QVariant(ValueText(*field, value));
        else if (vak::fieldCategory(field->dataType()) == vak::FieldCategory::Float)
            row << QVariant(value.toDouble());
        else
            row << QVariant(value.toLongLong());
    }
    m_rows << row;
}

void TExcelExporter::SaveToFile(const QString& fileName, bool) {
    vak::XlsxWorkbook book(fileName, true);
    book.addSheet(QStringLiteral("Vaktavle3"));
    const int headerColumns = qMax(GreyColumns, int(m_header.size()));
    for (int column = 0; column < headerColumns; ++column) {
        const QVariant name = column < m_header.size() ? QVariant(m_header.at(column)) : QVariant();
        book.write(0, column, name, column < GreyColumns ? vak::XlsxWorkbook::Header : vak::XlsxWorkbook::Plain);
    }
    for (int row = 0; row < m_rows.size(); ++row)
        for (int column = 0; column < m_rows.at(row).size(); ++column)
            book.write(row + 1, column, m_rows.at(row).at(column));
    book.close();
}
