#pragma once
// Writes every row of a dataset somewhere: walks the dataset from its first row, counts the rows
// and reports the running count; subclasses write the header and each row and save the result.
#include <QString>
#include <QVariant>

#include <functional>

namespace vak {
class DataSet;
class Field;
} // namespace vak

// Called with the running number of rows written, after each row.
using TExportProgressEvent = std::function<void(int count)>;

class TExporter {
public:
    TExporter();
    virtual ~TExporter();
    TExporter(const TExporter&) = delete;
    TExporter& operator=(const TExporter&) = delete;

    int Count = 0; // rows written so far

    void SetDataSet(vak::DataSet* dataSet) { DataSet = dataSet; }
    void SetOnProgress(TExportProgressEvent handler) { OnProgress = std::move(handler); }

    // Writes the header, then every row; the dataset's current row and its controls are restored
    // afterwards, also when an error ends the walk.
    virtual void Execute();
    // Writes the result to the file; `flag` is not used.
    virtual void SaveToFile(const QString& fileName, bool flag = false) = 0;

protected:
    virtual void ExportRecord();
    virtual void WriteHeader() {}

    // Whether the value goes out as a bare number: a non-null value of a field whose values are
    // 32-bit integers or floating point numbers. Everything else goes out as text.
    static bool IsNumberValue(const vak::Field& field, const QVariant& value);
    // The value as text in the program's formats; null as an empty text.
    static QString ValueText(const vak::Field& field, const QVariant& value);

    TExportProgressEvent OnProgress;
    vak::DataSet* DataSet = nullptr; // not owned
};
