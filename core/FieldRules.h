#pragma once
// The field checks and save rules of the data module's entry tables: trips (tblTurData),
// observations (tblFugleData), one-line entries (tblDataEntry), breeding records (tblYngleData) and
// breeding-pair assessments (tblYnglepar). Install() binds every handler to those table components
// once, so every window that edits them through the data module gets the same rules. MergeMode
// switches off all but the species-number check of observations and breeding records; ConversionMode
// switches off the date check and the checks after the owner id in the save rules.
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>

class TVakDataModule;

namespace vak {
class DataSet;
class Field;
class LocalTable;
} // namespace vak

class TFieldRules {
public:
    explicit TFieldRules(TVakDataModule& dataModule);

    // Lookup fields, master links and every handler; call once, while the tables are closed.
    void Install();

    // True for a clock time "hh:mm" (00:00 to 23:59): what a trip's TIDFRA and TIDTIL may hold.
    static bool IsValidTime(const QString& text);

    // The result fields' value (a list for several) in the master table's row whose key field equals
    // the value; null when there is none. A closed table is opened for the look-up.
    static QVariant lookupIn(vak::LocalTable& table, const QString& keyField, const QVariant& value,
                             const QString& resultFields);

    // --- last values: one buffer per table kind, one slot per field position
    void RememberLastValues(vak::DataSet& table);
    QVariant GetLastValue(const QString& tableName, int fieldIndex) const;

    // --- field checks (a refused value raises EVakError, or aborts silently after a message box)
    void tblFugleDataLOKNRValidate(vak::Field& field);
    void tblFugleDataARTNRValidate(vak::Field& field);
    void tblFugleDataSHORTCUTValidate(vak::Field& field);
    void tblDataEntryARTNRValidate(vak::Field& field);
    void tblDataEntrySHORTCUTValidate(vak::Field& field);
    void tblFugleDataSEXValidate(vak::Field& field);
    void tblFugleDataALDERValidate(vak::Field& field);
    void tblFugleDataDRAGTValidate(vak::Field& field);
    void tblFugleDataADFValidate(vak::Field& field);
    void tblYngleDataadfValidate(vak::Field& field);
    void tblTurDataOBSER_KODEValidate(vak::Field& field);
    void tblTurDataOBSERIDValidate(vak::Field& field);
    void tblTurDataDATOValidate(vak::Field& field);
    void tblTurDatafulllistChange(vak::Field& field);

    // --- save rules (a refusal shows a warning box and aborts the post silently)
    void tblFugleDataBeforePost(vak::DataSet& dataSet);
    void tblTurDataBeforePost(vak::DataSet& dataSet);
    void tblDataEntryBeforePost(vak::DataSet& dataSet);
    void tblYngleDataBeforePost(vak::DataSet& dataSet);
    void tblYngleparBeforePost(vak::DataSet& dataSet);
    void tblTurDataBeforeDelete(vak::DataSet& dataSet);

    // --- open, close, new row and edit
    void tblTurDataBeforeOpen(vak::DataSet& dataSet);
    void tblFugleDataBeforeOpen(vak::DataSet& dataSet);
    void tblDataEntryBeforeOpen(vak::DataSet& dataSet);
    void tblYngleDataBeforeOpen(vak::DataSet& dataSet);
    void tblTurDataAfterOpen(vak::DataSet& dataSet);
    void tblFugleDataAfterOpen(vak::DataSet& dataSet);
    void tblDataEntryAfterOpen(vak::DataSet& dataSet);
    void tblYngleDataAfterOpen(vak::DataSet& dataSet);
    void tblYngleparAfterOpen(vak::DataSet& dataSet);
    void DataSetBeforeClose(vak::DataSet& dataSet);
    void tblNewRecord(vak::DataSet& dataSet);
    void tblTurDataBeforeEdit(vak::DataSet& dataSet);
    void tblFugleDataBeforeEdit(vak::DataSet& dataSet);
    void tblDataEntryBeforeEdit(vak::DataSet& dataSet);
    void tblYngleDataAfterEdit(vak::DataSet& dataSet);

private:
    enum LastValueKind { lvTurData, lvFugleData, lvDataEntry, lvYngleData, lvNone };
    static LastValueKind lastValueKind(const QString& tableName);
    void createLastValues(vak::LocalTable& table);

    // Field handlers and the field design (required flags, masks, labels, display values), bound
    // when the fields exist: at each open, the design only at the table's first.
    void bindFields(vak::LocalTable& table);
    void applyDesign(vak::LocalTable& table);
    void applyFieldSetup(vak::DataSet& dataSet, const QString& tableWord);

    // Null, or a text that is empty (clearing a text field leaves an empty text).
    static bool isBlank(const QVariant& value);
    [[noreturn]] static void refuseWithWarning(const QString& message);
    void checkSpeciesNumber(vak::Field& field, bool withHint);
    void checkCode(vak::Field& field, vak::LocalTable& codeTable, const QString& messageStart);
    void breedingBeforePost(vak::DataSet& dataSet, bool rememberValues);
    void normalizeTripTime(vak::Field& field);
    // The detail tables of the trips: observations and breeding records.
    QList<vak::DataSet*> details() const;
    static void refuseInvalidNoteChar(const vak::Field* notes);

    TVakDataModule& m_dm;
    std::array<QVector<QVariant>, 4> m_lastValues;
    QList<const vak::DataSet*> m_designed;
};
