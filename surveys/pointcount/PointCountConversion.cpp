/*
 * Reads one stored point count from the local database and turns it into trips and observations.
 * PrepareTransfer must run first: it records the count id, loads the count's weather into Weather
 * and builds m_table. That table is an in-memory grid with one row per species and, per locality,
 * an integer total column followed by a text column listing that locality's points. UpdateTotal
 * keeps each row's Total equal to the sum of its locality totals, also after a user edits a total.
 * ActTransferExecute then walks the grid one locality column at a time inside one local
 * transaction, writing a trip and its observations per locality, and finally opens the entry
 * window at the first new trip.
 */
#include "surveys/pointcount/PointCountConversion.h"

#include "core/LocalTransaction.h"
#include "core/MainFormU.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "platform/db/MemTable.h"
#include "platform/ui/Prompts.h"

#include <QTime>

namespace {

// Written into METODE of every trip this transfer creates.
constexpr int TransferMethod = 8;
// Bit ORed into each locality total's tag by buildTable; the tag's other bits are kept.
constexpr int TabStopFlag = 4;

// Fixed column names of the species grid. Locality columns are named by locality number instead,
// so IsLocalityTotal can tell them apart by whether the name parses as an integer.
const QString SpeciesNumber = QStringLiteral("ARTNR");
const QString SpeciesName = QStringLiteral("ARTNAVN");
const QString TotalName = QStringLiteral("Total");

// A number box's value for the trip: null when empty, the number otherwise.
QVariant integerBox(const QString& text) {
    if (text.isEmpty())
        return {};
    bool ok = false;
    const int value = text.toInt(&ok);
    // A non-empty text that doesn't parse, such as "12a" or "3.5", raises an error instead of
    // being written as zero. writeTrip calls this during the transfer, so the error reaches
    // ActTransferExecute's handler before the commit.
    if (!ok)
        throw EVakError(QLatin1Char('\'') + text + QStringLiteral("' er ikke et gyldigt heltal."));
    return value;
}

// Text of a whole number, or empty for a null or invalid value, so a missing value leaves its box
// blank.
QString numberText(const QVariant& value) {
    return value.isNull() || !value.isValid() ? QString() : QString::number(value.toLongLong());
}

// The first five characters of a stored time's text.
QString timeText(const QVariant& value) {
    // Checking first keeps a missing time empty instead of formatting an invalid QTime.
    if (value.isNull() || !value.isValid())
        return {};
    // left(5) keeps hours and minutes: 07:45:30 becomes "07:45", the same form as Weather's
    // "00:00" defaults.
    return value.toTime().toString(QStringLiteral("hh:mm:ss")).left(5);
}

// Assigns by field name, using fieldByName's result without a check, so each name must exist in
// the target table.
void setValue(vak::DataSet& dataSet, const char* name, const QVariant& value) {
    dataSet.fieldByName(QLatin1String(name))->setValue(value);
}

} // namespace

// Index 0 is the empty entry, so a chosen index maps straight to an entry. writeTrip reads it with
// value(), which yields an empty string for an index past the end.
const QStringList& TPktTransferWeather::WindDirections() {
    static const QStringList entries{QString(),
                                     QStringLiteral("N"),
                                     QStringLiteral("NNØ"),
                                     QStringLiteral("NØ"),
                                     QStringLiteral("ØNØ"),
                                     QStringLiteral("Ø"),
                                     QStringLiteral("ØSØ"),
                                     QStringLiteral("SØ"),
                                     QStringLiteral("SSØ"),
                                     QStringLiteral("S"),
                                     QStringLiteral("SSV"),
                                     QStringLiteral("SV"),
                                     QStringLiteral("VSV"),
                                     QStringLiteral("V"),
                                     QStringLiteral("VNV"),
                                     QStringLiteral("NV"),
                                     QStringLiteral("NNV")};
    return entries;
}

// Entries are the digits 1 to 8 as text. LoadCountWeather finds a stored cover by the text's
// position, so a stored 5 gives index 5, and writeTrip turns the entry back into the integer 5.
const QStringList& TPktTransferWeather::CloudCovers() {
    static const QStringList entries{QString(),           QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                     QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
    return entries;
}

// writeTrip writes the entry as text into NEDBOERTYPE when the chosen index is 1 or more.
const QStringList& TPktTransferWeather::PrecipitationKinds() {
    static const QStringList entries{QString(), QStringLiteral("Regn"), QStringLiteral("Hagl"), QStringLiteral("Slud"),
                                     QStringLiteral("Sne")};
    return entries;
}

TPktConversion::TPktConversion(TVakDataModule& dataModule, QObject* parent) : QObject(parent), m_dm(dataModule) {}

TPktConversion::~TPktConversion() = default;

// The weather and the grid are rebuilt whether or not the user declines a repeat, so the result
// only reports the answer.
bool TPktConversion::PrepareTransfer(int countId) {
    m_countId = countId;
    bool result = true;
    const vak::ResultSet flag =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT TRANSFERED FROM PKTTAELLING WHERE TAELLINGID = :ID"),
                                 vak::Params{{QStringLiteral("ID"), countId}});
    // A missing count row or a false TRANSFERED skips the question. Only a flagged count asks, and
    // any answer but yes makes the result false.
    if (!flag.rows.isEmpty() && flag.rows.first().value(0).toBool() &&
        vak::MessageDlg(QStringLiteral("Tællingen er allerede overført. Skal den overføres igen? (Vil medføre fejl "
                                       "ved overførslen, hvis ikke de tidligere overførte data er slettet forinden) "),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        result = false;
    LoadCountWeather(countId);
    buildTable(countId);
    return result;
}

// Only the date, times, cloud cover, wind force, precipitation amount and visibility come from the
// row. The other Weather members, and all of them when no row matches, keep what they held.
void TPktConversion::LoadCountWeather(int countId) {
    const vak::ResultSet count =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTTAELLING WHERE (TAELLINGID=:TAELLINGID)"),
                                 vak::Params{{QStringLiteral("TAELLINGID"), countId}});
    if (count.rows.isEmpty())
        return;
    auto value = [&](const char* name) { return count.value(0, QLatin1String(name)); };
    Weather.Dato = value("DATO").toDate();
    Weather.TidFra = timeText(value("STARTTID"));
    Weather.TidTil = timeText(value("SLUTTID"));
    // No stored cloud cover picks the empty entry; a value of no entry (0 included) picks none.
    Weather.Skydaekke = int(TPktTransferWeather::CloudCovers().indexOf(numberText(value("SKYDAEKKE"))));
    // These three stay text for their boxes; integerBox turns them back into numbers in writeTrip.
    Weather.Vindstyrke = numberText(value("VINDSTYRKE"));
    Weather.Maengde = numberText(value("NEDBOER"));
    Weather.Sigt = numberText(value("SIGT"));
}

// Two passes over the same rows: the first defines the columns and the second fills them. The rows
// are ordered by locality and then species, so equal localities are adjacent and one previous
// value is enough to define each locality's columns once.
void TPktConversion::buildTable(int countId) {
    const vak::ResultSet rows = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT O.ARTNR,A.ARTNAVN,O.ANTAL,P.LOKNR,L.LOKNAVN, P.NUMMER "
                       "FROM PKTOBS O, PKTPUNKT P, LOKALITETDATA L, PKTTAELLING T, ARTDATA A "
                       "WHERE (O.TAELLINGID=:TAELLINGID) AND (O.TAELLINGID=T.TAELLINGID) AND (O.PUNKTID=P.PUNKTID) "
                       "AND (P.LOKNR=L.LOKNR) AND (O.ARTNR=A.ARTNR) "
                       "ORDER BY P.LOKNR, O.ARTNR "),
        vak::Params{{QStringLiteral("TAELLINGID"), countId}});
    // Column positions in the query's select list.
    enum { Species, Name, Number, Locality, LocalityName, Point };

    // A rebuild discards the previous grid with its fields and hooks.
    delete m_table;
    m_table = new vak::MemTable(this);
    m_table->addFieldDef(SpeciesNumber, vak::FieldType::String, 5);
    m_table->addFieldDef(SpeciesName, vak::FieldType::String, 45);
    QVariant previous;
    for (const QVector<QVariant>& row : rows.rows) {
        if (row.value(Locality) == previous)
            continue;
        previous = row.value(Locality);
        const QString locality = numberText(previous);
        // Locality 12 named "Moor" gives an integer column "12" followed directly by a text column
        // "12_Moor". The later fieldIndex + 1 lookups depend on the detail column sitting right
        // after its total.
        m_table->addFieldDef(locality, vak::FieldType::Integer);
        m_table->addFieldDef(locality + QLatin1Char('_') + row.value(LocalityName).toString(), vak::FieldType::String,
                             100);
    }
    // Total comes last, after all locality pairs.
    m_table->addFieldDef(TotalName, vak::FieldType::Integer);
    m_table->createTable();
    m_table->open();
    m_table->fieldByName(SpeciesNumber)->setDisplayLabel(QStringLiteral("Artnr"));
    m_table->fieldByName(SpeciesNumber)->setDisplayWidth(7);
    m_table->fieldByName(SpeciesName)->setDisplayLabel(QStringLiteral("Artnavn"));
    m_table->fieldByName(SpeciesName)->setDisplayWidth(20);

    for (const QVector<QVariant>& row : rows.rows) {
        const QString species = row.value(Species).toString();
        // One row per species: the first observation appends it, and later ones at other points or
        // localities edit it.
        if (m_table->locate(SpeciesNumber, species))
            m_table->edit();
        else
            m_table->append();
        const int index = m_table->fieldIndex(m_table->fieldByName(numberText(row.value(Locality))));
        vak::Field* total = m_table->field(index);
        vak::Field* detail = m_table->field(index + 1);
        // The detail text builds up point:number pairs. Points 3 and 5 with 2 and 4 birds give
        // "P3:2 + P5:4", and the total adds each observation's number.
        QString text = detail->asString();
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        detail->setValue(text + QLatin1Char('P') + numberText(row.value(Point)) + QLatin1Char(':') +
                         numberText(row.value(Number)));
        total->setValue(total->asInteger() + row.value(Number).toInt());
        m_table->fieldByName(SpeciesNumber)->setValue(species);
        m_table->fieldByName(SpeciesName)->setValue(row.value(Name));
        // UpdateTotal runs after post, when the table is no longer editing, so it opens and posts
        // its own edit to write Total.
        m_table->post();
        UpdateTotal();
    }

    // The hooks are attached only after filling, so the fill itself never triggers them. Each
    // total gets the tab-stop bit and recomputes Total when changed, while the detail columns and
    // Total are read-only.
    for (vak::Field* total : LocalityTotals()) {
        vak::Field* detail = m_table->field(m_table->fieldIndex(total) + 1);
        const QString name = detail->fieldName();
        // The label drops the locality number and its underscore: "12_Moor" shows as "Moor".
        detail->setDisplayLabel(name.mid(name.indexOf(QLatin1Char('_')) + 1));
        detail->setDisplayWidth(17);
        detail->setReadOnly(true);
        total->setDisplayWidth(7);
        total->setTag(total->tag() | TabStopFlag);
        total->onChange = [this](vak::Field&) { UpdateTotal(); };
    }
    m_table->fieldByName(TotalName)->setReadOnly(true);
    m_table->first();
}

// Empty before the first buildTable.
QList<vak::Field*> TPktConversion::LocalityTotals() const {
    QList<vak::Field*> totals;
    if (m_table)
        for (vak::Field* field : m_table->fields())
            if (IsLocalityTotal(*field))
                totals.append(field);
    return totals;
}

// A field is a locality total exactly when its whole name parses as an integer: "12" does, while
// "12_Moor", ARTNR and Total don't.
bool TPktConversion::IsLocalityTotal(const vak::Field& field) {
    bool number = false;
    field.fieldName().toInt(&number);
    return number;
}

// Skipped when there is no grid or no row. Total is read-only, so it is unlocked for the write and
// its earlier state is put back on both the normal and the exception path.
void TPktConversion::UpdateTotal() {
    if (!m_table || m_table->isEmpty())
        return;
    int sum = 0;
    for (const vak::Field* field : LocalityTotals())
        sum += field->asInteger();
    vak::Field* total = m_table->fieldByName(TotalName);
    const bool readOnly = total->readOnly();
    total->setReadOnly(false);
    // Inside an edit of the row (a changed total) the row is posted by whoever edits it.
    const bool editing = m_table->isEditing();
    try {
        // Outside an edit this opens and posts its own edit of the current row.
        if (!editing)
            m_table->edit();
        total->setValue(sum);
        if (!editing)
            m_table->post();
    } catch (...) {
        total->setReadOnly(readOnly);
        throw;
    }
    total->setReadOnly(readOnly);
}

bool TPktConversion::ActTransferExecute() {
    if (vak::MessageDlg(QStringLiteral("Skal observationerne overføres til den aktive database (") +
                            m_dm.ActiveDatabaseName + QStringLiteral(")?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return false;
    // Posts the grid's pending edit, so the totals read below include it.
    m_table->checkBrowseMode();
    vak::LocalTable* trips = m_dm.tblTurData;
    vak::LocalTable* observations = m_dm.tblFugleData;
    for (vak::LocalTable* table : {trips, observations}) {
        if (!table->isActive())
            table->open();
        // A row still being typed is saved (or refused) first, so that a rollback never takes it along.
        table->checkBrowseMode();
    }

    // Reset before the loop, so a transfer that writes nothing reports 0.
    m_firstTripId = 0;
    {
        LocalTransaction transaction(m_dm.LocalDatabase);
        try {
            // The outer loop goes over locality columns and the inner one over species rows, so
            // each locality's observations follow its trip before the next locality's trip is
            // written.
            for (vak::Field* total : LocalityTotals()) {
                int tripId = 0;
                for (m_table->first(); !m_table->eof(); m_table->next()) {
                    const int number = total->asInteger();
                    // Zero, negative and empty totals are skipped; a locality with no positive
                    // total gets no trip.
                    if (number <= 0)
                        continue;
                    // The trip is written at the locality's first species with a positive number.
                    // Its TURID is then read from the trips table's current row after post.
                    if (tripId == 0) {
                        writeTrip(total->fieldName().toInt());
                        tripId = trips->fieldByName(QStringLiteral("TURID"))->asInteger();
                        if (m_firstTripId == 0)
                            m_firstTripId = tripId;
                    }
                    writeObservation(tripId, m_table->fieldByName(SpeciesNumber)->asString(), number);
                }
            }
            // The count is flagged inside the same transaction, so the flag and the new rows are
            // committed together. PrepareTransfer reads this flag to ask before a repeat.
            m_dm.LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET TRANSFERED = TRUE WHERE TAELLINGID = :ID"),
                                    vak::Params{{QStringLiteral("ID"), m_countId}});
            transaction.commit();
        } catch (...) {
            // Pending appends on both tables are cancelled, so failed rows don't stay in their
            // buffers. The first trip id is cleared before the error is rethrown.
            for (vak::LocalTable* table : {observations, trips})
                if (table->isEditing())
                    table->cancel();
            m_firstTripId = 0;
            throw;
        }
    }

    vak::ShowMessage(QStringLiteral("Observationerne er overført"));
    // The window step runs only after a commit; without a main window the method still returns
    // true.
    if (MainForm) {
        QWidget* form = nullptr;
        bool created = false;
        // A window made here is set up as the main window's own action sets it up.
        if (MainForm->ShowForm(QStringLiteral("TIndtastFormMD"), true, false, &form, &created) && created)
            if (auto* entry = qobject_cast<TIndtastFormMD*>(form))
                entry->SetupEntry();
        // LocateTrip runs for an already open window as well as a new one, whenever a trip was
        // written.
        if (auto* entry = qobject_cast<TIndtastFormMD*>(form); entry && m_firstTripId > 0)
            entry->LocateTrip(m_firstTripId);
    }
    return true;
}

// Appends one trip on tblTurData, the row whose TURID ActTransferExecute then reads. An invalid
// number in a Weather box throws before post and leaves the row appended; the caller's handler
// cancels it.
void TPktConversion::writeTrip(int locality) {
    vak::LocalTable& trips = *m_dm.tblTurData;
    const int owner = m_dm.GetUserId();
    // The observer code is required by the trip table; the owner's code goes with the owner's id.
    const QString ownerCode = m_dm.GetObserverCode(owner);
    trips.append();
    setValue(trips, "DATO", Weather.Dato);
    setValue(trips, "LOKNR", locality);
    // An empty code leaves OBSER_KODE unset instead of writing empty text.
    if (!ownerCode.isEmpty())
        setValue(trips, "OBSER_KODE", ownerCode);
    setValue(trips, "OBSERID", owner);
    setValue(trips, "TIDFRA", Weather.TidFra);
    setValue(trips, "TIDTIL", Weather.TidTil);
    setValue(trips, "METODE", TransferMethod);
    if (!Weather.Medobser.isEmpty())
        setValue(trips, "MEDOBSER", Weather.Medobser);
    // -1 means no choice. Index 0 passes this test and writes the empty entry, unlike cloud cover
    // and precipitation below.
    if (Weather.Vindretning >= 0)
        setValue(trips, "VINDRETNING", TPktTransferWeather::WindDirections().value(Weather.Vindretning));
    if (const QVariant wind = integerBox(Weather.Vindstyrke); !wind.isNull())
        setValue(trips, "VINDSTYRKE", wind);
    // Cloud cover and precipitation need index 1 or more, so their empty entry writes nothing.
    if (Weather.Skydaekke >= 1)
        setValue(trips, "SKYDAEKKE", TPktTransferWeather::CloudCovers().value(Weather.Skydaekke).toInt());
    if (const QVariant temperature = integerBox(Weather.Temperatur); !temperature.isNull())
        setValue(trips, "TEMPERATUR", temperature);
    if (Weather.Nedboer >= 1)
        setValue(trips, "NEDBOERTYPE", TPktTransferWeather::PrecipitationKinds().value(Weather.Nedboer));
    if (const QVariant amount = integerBox(Weather.Maengde); !amount.isNull())
        setValue(trips, "NEDBOER", amount);
    if (const QVariant visibility = integerBox(Weather.Sigt); !visibility.isNull())
        setValue(trips, "SIGTBARHED", visibility);
    trips.post();
}

// Each observation stores the locality total as ANTAL and fixed values in the other four columns.
void TPktConversion::writeObservation(int tripId, const QString& species, int number) {
    vak::LocalTable& observations = *m_dm.tblFugleData;
    observations.append();
    setValue(observations, "TURID", tripId);
    setValue(observations, "ARTNR", species);
    setValue(observations, "ANTAL", number);
    setValue(observations, "ADF", QStringLiteral("R"));
    setValue(observations, "SEX", QStringLiteral("-"));
    setValue(observations, "ALDER", QStringLiteral("-"));
    setValue(observations, "DRAGT", QStringLiteral("-"));
    observations.post();
}
