#pragma once
// The table the export-to-disk window writes: every field of the trip-and-observation rows, then the
// fields of the breeding-record rows not among them; the observation rows first, then the
// breeding-record rows, each value in the field of the same name (the others stay null).
namespace vak {
class DataSet;
class MemTable;
} // namespace vak

// Rebuilds `table` from the two results (either may be inactive: it adds nothing).
void BuildExportDataTable(vak::MemTable& table, vak::DataSet& observations, vak::DataSet& breedingRecords);
