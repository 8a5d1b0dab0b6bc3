#pragma once
// Rows as ";"-separated text lines: numbers bare, every other value in double quotes, each value
// followed by ";"; optionally the field names first.
#include "entry/export/ExporterU.h"

#include <QStringList>

class TCsvExporter : public TExporter {
public:
    TCsvExporter();
    ~TCsvExporter() override;

    QStringList Lines;
    bool FieldNamesInFirstLine = false; // the header line comes with the first row

    // Every line followed by carriage return and line feed, in the system's encoding; replaces
    // the file.
    void SaveToFile(const QString& fileName, bool flag = false) override;

protected:
    void ExportRecord() override;

private:
    QString RecordLine() const;
};
