#pragma once
// Rows into a new spreadsheet workbook with one sheet "Vaktavle3": the field names in row 1 on a
// light grey background from A to Z, then one row per record; numbers as numbers, every other
// value as text. The cells are kept until SaveToFile writes the workbook.
#include "entry/export/ExporterU.h"

#include <QList>
#include <QVector>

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
    QStringList m_header;
    QList<QVector<QVariant>> m_rows; // row n holds record n + 1
};
