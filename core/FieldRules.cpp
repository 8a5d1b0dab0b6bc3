// Binding the rules to the table components; opening, closing, new rows, edits and last values.
#include "core/FieldRules.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"

#include <QFileInfo>

namespace {

// lastValueKind compares these upper-case table words with the start of an upper-cased table name.
// The same words name the settings section given to ApplyFieldSetup or ReadIniString.
const QString TurData = QStringLiteral("TURDATA");
const QString FugleData = QStringLiteral("FUGLEDATA");
const QString DataEntry = QStringLiteral("DATAENTRY");
const QString YngleData = QStringLiteral("YNGLEDATA");
const QString YnglePar = QStringLiteral("YNGLEPAR");

// The design of one field of a table component.
struct FieldDesign {
    const char* name;
    // An empty text member means applyDesign leaves that property of the field untouched. The
    // required flag is always applied, so a false entry clears a required flag.
    bool required = false;
    const char* mask = "";
    const char* label = "";
    const char* displayValues = "";
    const char* defaultExpression = "";
};

// Masks in the program's mask syntax: ">" upper case, "c" any character, "9" optional digit,
// "0" required digit, "/" and ":" the date and time separators.
const FieldDesign TripDesign[] = {
    {"DATO", true, "99/99/9999"},
    {"TIDFRA", false, "00:00"},
    {"TIDTIL", false, "00:00"},
    {"LOKNR", true},
    {"OBSER_KODE", true, "", "OBSERKODE"},
    {"OBSERID", true},
    {"METODE", true},
    {"fulllist", false, "", "Alle arter"},
};

// USERID is declared required here, but tblFugleDataAfterOpen clears the flag again right after
// applyDesign.
const FieldDesign ObservationDesign[] = {
    {"ARTNR", true},
    {"SHORTCUT", false, ">cccccc"},
    {"ANTAL", true},
    {"SEX", false, ">c", "KØN"},
    {"ALDER", false, ">ccc"},
    {"DRAGT", false, ">ccc"},
    {"ADF", false, ">cccccccccc"},
    {"TID", false, "99:99"},
    {"tid2", false, "99:99", "TIDTIL"},
    {"HEMMELIG", false, "", "", "Ja;Nej", "Nej"},
    {"USERID", true},
};

const FieldDesign BreedingDesign[] = {
    {"adf", false, ">cccccccccc"},
    {"shortcut", false, ">cccccc"},
    {"YHEMMELIG", true, "", "", "Ja;Nej", "Nej"},
};

// Cloud cover is given in eighths.
constexpr int HighestCloudCover = 8;

} // namespace

// Only a reference to the data module is held, so the module must outlive this object and every
// handler it installs.
TFieldRules::TFieldRules(TVakDataModule& dataModule) : m_dm(dataModule) {}

// The field binding happens in the after-open handlers set here. A table opened before Install
// gets no validation or design until it is reopened.
void TFieldRules::Install() {
    TVakDataModule& dm = m_dm;
    dm.tblTurData->addLookupField(QStringLiteral("Loknavn"), vak::FieldType::String, 50, QStringLiteral("LOKNR"),
                                  dm.tblLokalitet, QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN"));
    dm.tblTurData->addLookupField(QStringLiteral("METODENAVN"), vak::FieldType::String, 40, QStringLiteral("METODE"),
                                  dm.tblMetode, QStringLiteral("METODEID"), QStringLiteral("NAVN"));
    dm.tblYngleData->addLookupField(QStringLiteral("METODENAVN"), vak::FieldType::String, 60, QStringLiteral("metode"),
                                    dm.tblYngleMetode, QStringLiteral("id"), QStringLiteral("metodenavn"));
    for (vak::LocalTable* table : {dm.tblFugleData, dm.tblYngleData})
        table->addLookupField(QStringLiteral("ARTNAVN"), vak::FieldType::String, 50, QStringLiteral("ARTNR"),
                              dm.tblArtData, QStringLiteral("ARTNR"), QStringLiteral("ARTNAVN"));
    // Observation rows and breeding rows are tied to the trip table through the trip id field,
    // which the breeding table spells in lower case.
    dm.tblFugleData->setMasterSource(dm.tblTurData, QStringLiteral("TURID"), QStringLiteral("TURID"));
    dm.tblYngleData->setMasterSource(dm.tblTurData, QStringLiteral("TURID"), QStringLiteral("turid"));

    using DS = vak::DataSet;
    // on wraps a member handler in a callable that captures this, so each table event calls back
    // into this object.
    auto on = [this](void (TFieldRules::*handler)(DS&)) { return [this, handler](DS& ds) { (this->*handler)(ds); }; };

    dm.tblTurData->beforeOpen = on(&TFieldRules::tblTurDataBeforeOpen);
    dm.tblTurData->afterOpen = on(&TFieldRules::tblTurDataAfterOpen);
    dm.tblTurData->onNewRecord = on(&TFieldRules::tblNewRecord);
    dm.tblTurData->beforeEdit = on(&TFieldRules::tblTurDataBeforeEdit);
    // Inserting a trip remembers last values exactly as an edit does, so the values of the row
    // that was current carry over.
    dm.tblTurData->beforeInsert = on(&TFieldRules::tblTurDataBeforeEdit);
    dm.tblTurData->beforePost = on(&TFieldRules::tblTurDataBeforePost);
    dm.tblTurData->beforeDelete = on(&TFieldRules::tblTurDataBeforeDelete);

    dm.tblFugleData->beforeOpen = on(&TFieldRules::tblFugleDataBeforeOpen);
    dm.tblFugleData->afterOpen = on(&TFieldRules::tblFugleDataAfterOpen);
    dm.tblFugleData->onNewRecord = on(&TFieldRules::tblNewRecord);
    dm.tblFugleData->beforeEdit = on(&TFieldRules::tblFugleDataBeforeEdit);
    dm.tblFugleData->beforePost = on(&TFieldRules::tblFugleDataBeforePost);
    dm.tblFugleData->beforeClose = on(&TFieldRules::DataSetBeforeClose);

    dm.tblDataEntry->beforeOpen = on(&TFieldRules::tblDataEntryBeforeOpen);
    dm.tblDataEntry->afterOpen = on(&TFieldRules::tblDataEntryAfterOpen);
    dm.tblDataEntry->onNewRecord = on(&TFieldRules::tblNewRecord);
    dm.tblDataEntry->beforeEdit = on(&TFieldRules::tblDataEntryBeforeEdit);
    dm.tblDataEntry->beforeInsert = on(&TFieldRules::tblDataEntryBeforeEdit);
    dm.tblDataEntry->beforePost = on(&TFieldRules::tblDataEntryBeforePost);
    dm.tblDataEntry->beforeClose = on(&TFieldRules::DataSetBeforeClose);

    dm.tblYngleData->beforeOpen = on(&TFieldRules::tblYngleDataBeforeOpen);
    dm.tblYngleData->afterOpen = on(&TFieldRules::tblYngleDataAfterOpen);
    dm.tblYngleData->onNewRecord = on(&TFieldRules::tblNewRecord);
    // Breeding data remembers its values after entering edit state and has no before-insert
    // handler, unlike the other tables.
    dm.tblYngleData->afterEdit = on(&TFieldRules::tblYngleDataAfterEdit);
    dm.tblYngleData->beforePost = on(&TFieldRules::tblYngleDataBeforePost);
    dm.tblYngleData->beforeClose = on(&TFieldRules::DataSetBeforeClose);

    // Its before-open event belongs to the open-time repairs.
    dm.tblYnglepar->afterOpen = on(&TFieldRules::tblYngleparAfterOpen);
    dm.tblYnglepar->onNewRecord = on(&TFieldRules::tblNewRecord);
    dm.tblYnglepar->beforePost = on(&TFieldRules::tblYngleparBeforePost);
    dm.tblYnglepar->beforeClose = on(&TFieldRules::DataSetBeforeClose);
}

// ---------------------------------------------------------------- field handlers and design

void TFieldRules::bindFields(vak::LocalTable& table) {
    using Check = void (TFieldRules::*)(vak::Field&);
    // A field the table does not have is skipped, so a table lacking a column still opens without
    // error.
    auto bind = [&](const char* name, Check check) {
        if (vak::Field* f = table.findField(QLatin1String(name)))
            f->onValidate = [this, check](vak::Field& field) { (this->*check)(field); };
    };
    TVakDataModule& dm = m_dm;
    // Tables are told apart by address, not by name, so only the data module's own components get
    // these rules.
    if (&table == dm.tblTurData) {
        // Validation handlers are shared between tables regardless of the table word in their
        // names; the trip's LOKNR uses the observation handler.
        bind("LOKNR", &TFieldRules::tblFugleDataLOKNRValidate);
        bind("OBSER_KODE", &TFieldRules::tblTurDataOBSER_KODEValidate);
        bind("OBSERID", &TFieldRules::tblTurDataOBSERIDValidate);
        bind("DATO", &TFieldRules::tblTurDataDATOValidate);
        if (vak::Field* f = table.findField(QStringLiteral("fulllist")))
            f->onChange = [this](vak::Field& field) { tblTurDatafulllistChange(field); };
        if (vak::Field* f = table.findField(QStringLiteral("SKYDAEKKE")))
            f->onValidate = [](vak::Field& field) {
                if (!field.isNull() && (field.asInteger() < 0 || field.asInteger() > HighestCloudCover))
                    throw EVakError(
                        QStringLiteral("%1 er ikke en gyldig værdi for feltet '%2'. Tilladte værdier er 0 til %3")
                            .arg(field.asInteger())
                            .arg(field.displayName())
                            .arg(HighestCloudCover));
            };
    } else if (&table == dm.tblFugleData || &table == dm.tblDataEntry) {
        // The data-entry table carries trip columns as well, so it also gets the trip validators
        // for LOKNR, OBSER_KODE and DATO.
        const bool entry = &table == dm.tblDataEntry;
        bind("ARTNR", entry ? &TFieldRules::tblDataEntryARTNRValidate : &TFieldRules::tblFugleDataARTNRValidate);
        bind("SHORTCUT",
             entry ? &TFieldRules::tblDataEntrySHORTCUTValidate : &TFieldRules::tblFugleDataSHORTCUTValidate);
        bind("SEX", &TFieldRules::tblFugleDataSEXValidate);
        bind("ALDER", &TFieldRules::tblFugleDataALDERValidate);
        bind("DRAGT", &TFieldRules::tblFugleDataDRAGTValidate);
        bind("ADF", &TFieldRules::tblFugleDataADFValidate);
        if (entry) {
            bind("LOKNR", &TFieldRules::tblFugleDataLOKNRValidate);
            bind("OBSER_KODE", &TFieldRules::tblTurDataOBSER_KODEValidate);
            bind("DATO", &TFieldRules::tblTurDataDATOValidate);
        }
    } else if (&table == dm.tblYngleData) {
        bind("artnr", &TFieldRules::tblFugleDataARTNRValidate);
        bind("shortcut", &TFieldRules::tblFugleDataSHORTCUTValidate);
        bind("adf", &TFieldRules::tblYngleDataadfValidate);
    }
}

void TFieldRules::applyDesign(vak::LocalTable& table) {
    // m_designed makes the design run once per table. A reopen does not reapply it, and it does
    // not undo later changes such as the USERID flag.
    if (m_designed.contains(&table))
        return;
    m_designed.append(&table);
    auto apply = [&](const auto& designs) {
        for (const FieldDesign& d : designs) {
            vak::Field* f = table.findField(QLatin1String(d.name));
            if (!f)
                continue;
            f->setRequired(d.required);
            if (*d.mask)
                f->setEditMask(QString::fromUtf8(d.mask));
            if (*d.label)
                f->setDisplayLabel(QString::fromUtf8(d.label));
            if (*d.displayValues)
                f->setDisplayValues(QString::fromUtf8(d.displayValues));
            if (*d.defaultExpression)
                f->setDefaultExpression(QString::fromUtf8(d.defaultExpression));
        }
    };
    // Any other table gets no design but is still recorded in m_designed.
    if (&table == m_dm.tblTurData)
        apply(TripDesign);
    else if (&table == m_dm.tblFugleData)
        apply(ObservationDesign);
    else if (&table == m_dm.tblYngleData)
        apply(BreedingDesign);
}

void TFieldRules::applyFieldSetup(vak::DataSet& dataSet, const QString& tableWord) {
    // The settings file is read on each call, and the table word names the section passed on.
    const vak::IniFile ini = m_dm.GetIniFile();
    m_dm.ApplyFieldSetup(dataSet, ini, tableWord);
}

// ---------------------------------------------------------------- last values

TFieldRules::LastValueKind TFieldRules::lastValueKind(const QString& tableName) {
    // A prefix match on the upper-cased name, so "fugledata.db" still gives lvFugleData. None of
    // the four words is a prefix of another, so the order of the tests does not matter.
    const QString upper = tableName.toUpper();
    if (upper.startsWith(TurData))
        return lvTurData;
    if (upper.startsWith(FugleData))
        return lvFugleData;
    if (upper.startsWith(DataEntry))
        return lvDataEntry;
    if (upper.startsWith(YngleData))
        return lvYngleData;
    return lvNone;
}

void TFieldRules::createLastValues(vak::LocalTable& table) {
    const LastValueKind kind = lastValueKind(table.tableName());
    if (kind != lvNone)
        m_lastValues[kind] = QVector<QVariant>(table.fieldCount());
}

void TFieldRules::RememberLastValues(vak::DataSet& table) {
    // Datasets that are not LocalTable instances keep no last values.
    auto* local = qobject_cast<vak::LocalTable*>(&table);
    if (!local)
        return;
    // The file's base name without path or extensions is matched, so a full table path still finds
    // its kind.
    const LastValueKind kind = lastValueKind(QFileInfo(local->tableName()).completeBaseName());
    if (kind == lvNone)
        return;
    QVector<QVariant>& buffer = m_lastValues[kind];
    // The buffer is resized every time in case the field count differs from when the table was
    // opened.
    buffer.resize(table.fieldCount());
    for (int i = 0; i < table.fieldCount(); ++i)
        buffer[i] = table.field(i)->value();
}

QVariant TFieldRules::GetLastValue(const QString& tableName, int fieldIndex) const {
    const LastValueKind kind = lastValueKind(tableName);
    if (kind == lvNone)
        return {};
    // QVector::value returns an invalid QVariant for an index out of range instead of failing.
    return m_lastValues[kind].value(fieldIndex);
}

// ---------------------------------------------------------------- opening

void TFieldRules::tblTurDataBeforeOpen(vak::DataSet& dataSet) {
    // The trip sort index is read from the SORTINDEX key of the DATAENTRY section; an empty text
    // keeps the table's default order.
    dataSet.setIndexName(m_dm.ReadIniString(DataEntry, QStringLiteral("SORTINDEX"), QString()));
}

void TFieldRules::tblFugleDataBeforeOpen(vak::DataSet& dataSet) {
    // The trip table's index must already be set: an unsorted trip table gives the TUR index, a
    // sorted one gives UNIK-INDEX.
    dataSet.setIndexName(m_dm.tblTurData->indexName().isEmpty() ? QStringLiteral("TUR") : QStringLiteral("UNIK-INDEX"));
}

void TFieldRules::tblDataEntryBeforeOpen(vak::DataSet& dataSet) {
    const bool sorted = !m_dm.ReadIniString(DataEntry, QStringLiteral("SORTINDEX"), QString()).isEmpty();
    // The data-entry table is sorted by UNIK-INDEX only when a sort index is configured; otherwise
    // it has no index.
    dataSet.setIndexName(sorted ? QStringLiteral("UNIK-INDEX") : QString());
}

void TFieldRules::tblYngleDataBeforeOpen(vak::DataSet& dataSet) {
    dataSet.setIndexName(m_dm.tblTurData->indexName().isEmpty() ? QStringLiteral("tur") : QStringLiteral("art"));
}

void TFieldRules::tblTurDataAfterOpen(vak::DataSet& dataSet) {
    // These handlers are only installed on LocalTable members, so the downcast holds.
    auto& table = static_cast<vak::LocalTable&>(dataSet);
    bindFields(table);
    applyDesign(table);
    createLastValues(table);
    // In merge mode the user's field setup from the settings file is not applied.
    if (!m_dm.MergeMode)
        applyFieldSetup(table, TurData);
}

void TFieldRules::tblFugleDataAfterOpen(vak::DataSet& dataSet) {
    auto& table = static_cast<vak::LocalTable&>(dataSet);
    bindFields(table);
    applyDesign(table);
    createLastValues(table);
    // This must run after applyDesign, which marks USERID required, or the design would turn the
    // requirement back on when the table first opens.
    if (vak::Field* userId = table.findField(QStringLiteral("USERID")))
        userId->setRequired(false);
    if (!m_dm.MergeMode)
        applyFieldSetup(table, FugleData);
}

void TFieldRules::tblDataEntryAfterOpen(vak::DataSet& dataSet) {
    auto& table = static_cast<vak::LocalTable&>(dataSet);
    bindFields(table);
    // The data-entry table gets no design, and its field setup is applied even in merge mode.
    createLastValues(table);
    applyFieldSetup(table, DataEntry);
}

void TFieldRules::tblYngleDataAfterOpen(vak::DataSet& dataSet) {
    auto& table = static_cast<vak::LocalTable&>(dataSet);
    bindFields(table);
    applyDesign(table);
    createLastValues(table);
    if (!m_dm.MergeMode)
        applyFieldSetup(table, YngleData);
}

// Breeding pairs get only the field setup: no validators, design or last-value buffer.
void TFieldRules::tblYngleparAfterOpen(vak::DataSet& dataSet) {
    if (!m_dm.MergeMode)
        applyFieldSetup(dataSet, YnglePar);
}

// ---------------------------------------------------------------- closing, new rows, edits

void TFieldRules::DataSetBeforeClose(vak::DataSet& dataSet) {
    // A row in edit or insert is posted, so the save rules run on it; a refusal keeps the table open.
    // A new row nobody typed into is dropped: the grids append one on Down and Tab, and posting it
    // would store an empty row or stop every close with the save rules' refusal.
    if (!dataSet.isEditing())
        return;
    // Checked again because pushing the open editor's text can itself end edit state.
    dataSet.updateRecord(); // an open cell editor's text counts as typed
    if (!dataSet.isEditing())
        return;
    // A grid-appended row with nothing typed is cancelled. A typed insert or any edit is posted,
    // and the save rules then run on it.
    if (dataSet.state() == vak::DataSetState::Insert && !dataSet.modified())
        dataSet.cancel();
    else
        dataSet.post();
}

void TFieldRules::tblNewRecord(vak::DataSet& dataSet) {
    // Only data fields take defaults, so lookup fields are skipped. JA or J sets true and NEJ or N
    // sets false, in any case, so HEMMELIG's "Nej" stores false; any other text is set as a
    // string.
    for (vak::Field* field : dataSet.fields()) {
        const QString expression = field->defaultExpression();
        if (expression.isEmpty() || !field->isDataField())
            continue;
        const QString upper = expression.toUpper();
        if (upper == QStringLiteral("JA") || upper == QStringLiteral("J"))
            field->setValue(true);
        else if (upper == QStringLiteral("NEJ") || upper == QStringLiteral("N"))
            field->setValue(false);
        else
            field->setAsString(expression);
    }
}

void TFieldRules::tblTurDataBeforeEdit(vak::DataSet& dataSet) {
    // Called before edit starts, so the snapshot holds the row as stored before the change.
    RememberLastValues(dataSet);
}

void TFieldRules::tblFugleDataBeforeEdit(vak::DataSet& dataSet) {
    RememberLastValues(dataSet);
}

void TFieldRules::tblDataEntryBeforeEdit(vak::DataSet& dataSet) {
    RememberLastValues(dataSet);
}

void TFieldRules::tblYngleDataAfterEdit(vak::DataSet& dataSet) {
    // Called after edit starts but before any field changes, so the snapshot still holds the
    // stored values.
    RememberLastValues(dataSet);
}
