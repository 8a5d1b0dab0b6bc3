/*
 * Rebuilds a memory table from two query results: its fields are the union of their data fields by
 * name, and its rows are the rows of each active result, appended in turn.
 */
#include "entry/export/ExportDataTable.h"

#include "platform/db/MemTable.h"

#include <QStringList>

void BuildExportDataTable(vak::MemTable& table, vak::DataSet& observations, vak::DataSet& breedingRecords) {
    table.close();
    table.clearFieldDefs();
    QStringList names;
    for (vak::DataSet* rows : {&observations, &breedingRecords}) {
        if (!rows->isActive())
            continue;
        for (const vak::Field* field : rows->fields()) {
            // Names are compared case-insensitively, so a breeding field differing only in case
            // from an observation field is not added again; fields that are not data fields are
            // skipped.
            if (!field->isDataField() || names.contains(field->fieldName(), Qt::CaseInsensitive))
                continue;
            names << field->fieldName();
            // Not required: each half of the rows leaves the other half's fields empty.
            table.addFieldDef(field->fieldName(), field->dataType(), field->size(), false);
        }
    }
    table.createTable();
    table.open();
    for (vak::DataSet* rows : {&observations, &breedingRecords})
        if (rows->isActive())
            table.loadFromDataSet(*rows, vak::MemTable::AppendRows);
    // Leaves the cursor on the first row for the grid.
    table.first();
}
