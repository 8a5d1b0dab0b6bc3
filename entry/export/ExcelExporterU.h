#pragma once
// Rows into a new spreadsheet workbook with one sheet "Vaktavle3": the field names in row 1 on a
// light grey background from A to Z, then one row per record; numbers as numbers, every other
// value as text. The rows are written as they come into a workbook in a private temporary folder
// (one row in memory at a time); SaveToFile puts the finished workbook in its place.
#include "entry/export/ExporterU.h"

#include <QStringList>

#include <memory>

class QTemporaryDir;
namespace vak {
class XlsxWorkbook;
}

class TExcelExporter : public TExporter {
public:
    static constexpr int GreyColumns = 26; // A to Z

    TExcelExporter();
    ~TExcelExporter() override;

    // Writes the .xlsx workbook; throws vak::ExportError when it cannot be written.
    void SaveToFile(const QString& fileName, bool flag = false) override;

protected:
    void WriteHeader() override;
    void ExportRecord() override;

private:
    void startWorkbook();

    QStringList m_header;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<vak::XlsxWorkbook> m_book;
};
