/*
 * Drives the row walk shared by every exporter. Execute writes the header, disables the dataset's
 * controls and walks from the first row, calling ExportRecord for each row. It then puts the
 * dataset back on the row it started from. Subclasses override WriteHeader and ExportRecord to
 * produce output, and SaveToFile to write it.
 */
#include "entry/export/ExporterU.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"

namespace {

// Restores the dataset's controls when the walk ends, however it ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(vak::DataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.disableControls(); }
    ~ControlsDisabled() { m_dataSet.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    vak::DataSet& m_dataSet;
};

} // namespace

TExporter::TExporter() = default;
TExporter::~TExporter() = default;

void TExporter::Execute() {
    WriteHeader();
    // Declared after the header is written and before the bookmark is taken, so its destructor
    // re-enables the controls only after the bookmark was restored, on the normal path and the
    // error path alike.
    ControlsDisabled disabled(*DataSet);
    const vak::Bookmark position = DataSet->bookmark();
    try {
        for (DataSet->first(); !DataSet->eof(); DataSet->next())
            ExportRecord();
    } catch (...) {
        // The row is restored before the error goes on, so a failed export leaves the dataset
        // where the caller had it.
        DataSet->gotoBookmark(position);
        throw;
    }
    DataSet->gotoBookmark(position);
}

void TExporter::ExportRecord() {
    // Count and the progress report advance only here, so an override that writes a row has to
    // call this base version; Execute does not reset Count.
    ++Count;
    if (OnProgress)
        OnProgress(Count);
}

bool TExporter::IsNumberValue(const vak::Field& field, const QVariant& value) {
    if (vak::isNullVariant(value))
        return false;
    switch (field.dataType()) {
    case vak::FieldType::SmallInt:
    case vak::FieldType::Integer:
    case vak::FieldType::Word:
    case vak::FieldType::AutoInc:
    case vak::FieldType::Float:
    case vak::FieldType::Currency:
        return true;
    default:
        return false;
    }
}

QString TExporter::ValueText(const vak::Field& field, const QVariant& value) {
    return vak::valueToText(field.dataType(), value);
}
