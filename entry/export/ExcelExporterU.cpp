/*
 * Writes exported records into an .xlsx workbook created in a fresh temporary folder, then copies
 * it to the chosen file. WriteHeader records the field names and starts the workbook. Each
 * ExportRecord writes one row, and SaveToFile closes the book, copies it and releases both the
 * book and the folder.
 */
#include "entry/export/ExcelExporterU.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/export/XlsxWorkbook.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

const QString WorkbookName = QStringLiteral("Vaktavle3.xlsx");

} // namespace

TExcelExporter::TExcelExporter() = default;
TExcelExporter::~TExcelExporter() = default;

void TExcelExporter::startWorkbook() {
    // The previous workbook is destroyed before its folder is replaced, and with it removed.
    m_book.reset();
    m_folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vaktavle-export-XXXXXX")));
    if (!m_folder->isValid())
        throw vak::ExportError(
            QStringLiteral("Regnearket kan ikke oprettes i den midlertidige mappe: %1").arg(m_folder->errorString()));
    m_book = std::make_unique<vak::XlsxWorkbook>(m_folder->filePath(WorkbookName), true);
    m_book->addSheet(QStringLiteral("Vaktavle3"));
    // The header row spans at least 26 columns, so A to Z are grey even with fewer fields; columns
    // past the last field get null cells.
    const int headerColumns = qMax(GreyColumns, int(m_header.size()));
    for (int column = 0; column < headerColumns; ++column) {
        const QVariant name = column < m_header.size() ? QVariant(m_header.at(column)) : QVariant();
        m_book->write(0, column, name, column < GreyColumns ? vak::XlsxWorkbook::Header : vak::XlsxWorkbook::Plain);
    }
}

void TExcelExporter::WriteHeader() {
    m_header = DataSet->fieldNames();
    startWorkbook();
}

void TExcelExporter::ExportRecord() {
    TExporter::ExportRecord();
    int column = 0;
    for (const vak::Field* field : DataSet->fields()) {
        const QVariant value = field->value();
        QVariant cell;
        if (!IsNumberValue(*field, value))
            cell = ValueText(*field, value);
        else if (vak::fieldCategory(field->dataType()) == vak::FieldCategory::Float)
            cell = value.toDouble();
        else
            cell = value.toLongLong();
        // The row index is Count as it stands after the base ExportRecord call; row 0 holds the
        // header.
        m_book->write(Count, column++, cell);
    }
}

void TExcelExporter::SaveToFile(const QString& fileName, bool) {
    // Without a WriteHeader call, an empty workbook with only the grey header cells is still
    // written.
    if (!m_book)
        startWorkbook();
    m_book->close();
    try {
        vak::SafeSaveFile::copyFile(m_folder->filePath(WorkbookName), fileName);
    } catch (const vak::FileWriteError& e) {
        throw vak::ExportError(e.message());
    }
    m_book.reset();
    m_folder.reset();
}
