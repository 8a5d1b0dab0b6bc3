/*
 * Manages the entry of one point count through two work tables and an in-memory list. tblPktTemp
 * holds one row per species with an Antal column per point, tblPktTempHab holds one row per point
 * with a Hab column per habitat kind, and m_habitats mirrors the habitat rows. OpenCount must run
 * first: it empties the work tables, locates the route, and then either loads a stored count or
 * starts a new one from the route's latest habitats. SaveCount checks everything and then writes
 * the count, PKTOBS, PKTHABITAT and the route's dates in one transaction, putting the user's input
 * back on failure.
 */
#include "surveys/pointcount/PointCountEntry.h"

#include "core/LocalTransaction.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/Prompts.h"

namespace {

// Field names of the count table and the habitat work table. CountIdField is compared
// case-insensitively when the count's values are copied.
const QString RouteIdField = QStringLiteral("RuteID");
const QString CountIdField = QStringLiteral("TaellingID");
const QString PointNumber = QStringLiteral("PktNr");
const QString UploadedMessage = QStringLiteral("Der kan ikke rettes i en allerede uploadet tælling!");

// Column names Antal1, Antal2 and so on of the species work table; hab gives Hab1, Hab2 and so on
// of the habitat work table.
QString antal(int point) {
    return QStringLiteral("Antal%1").arg(point);
}
QString hab(int habitat) {
    return QStringLiteral("Hab%1").arg(habitat);
}

// A cell's text as the count's work tables hold it: null for none.
QVariant cellValue(const QString& cell) {
    return cell.isEmpty() ? QVariant() : QVariant(cell);
}

} // namespace

TPktCountEntry::TPktCountEntry(TVakDataModule& dataModule, QObject* parent) : QObject(parent), m_dm(dataModule) {}

vak::LocalTable& TPktCountEntry::Count() const {
    return *m_dm.tblPktTaelling;
}
vak::LocalTable& TPktCountEntry::Species() const {
    return *m_dm.tblPktTemp;
}
vak::LocalTable& TPktCountEntry::HabitatTable() const {
    return *m_dm.tblPktTempHab;
}

// 0 when the count table is closed or empty. A positive WebID marks the count as uploaded, which
// makes it read-only in LoadCount and FollowUpload.
int TPktCountEntry::CountWebId() const {
    return Count().isActive() && !Count().isEmpty() ? Count().fieldByName(QStringLiteral("WebID"))->asInteger() : 0;
}

bool TPktCountEntry::CountEditing() const {
    return Count().isActive() && Count().isEditing();
}

// Only ever switches to read-only, never back: a stored, unedited count whose row now has a WebID
// becomes read-only. locate moves Count()'s current row to this count as a side effect.
bool TPktCountEntry::FollowUpload() {
    if (!m_readOnly && m_countId > 0 && Count().isActive() && !Count().isEditing() &&
        Count().locate(CountIdField, m_countId) && CountWebId() > 0)
        setReadOnly(true);
    return m_readOnly;
}

// ---------------------------------------------------------------- opening

void TPktCountEntry::OpenCount(int countId, int routeId) {
    // Non-positive ids become 0, which means a new count throughout this class.
    m_countId = countId > 0 ? countId : 0;
    m_routeId = routeId;
    m_readOnly = false;
    m_preloaded = false;
    m_printedCountId = 0;
    m_habitats.clear();
    // Per-count state is reset first, and setReadOnly reopens the work tables writable if the
    // previous count left them read-only.
    setReadOnly(false);
    // The work tables are emptied before positioning and reading, so loading and preloading start
    // from no rows.
    clearWorkTables();
    positionRoute();
    readRoute();
    if (m_countId > 0)
        LoadCount();
    else
        NewCount();
    // Elsewhere the signal carries a row index; -1 names no single row after the whole list was
    // rebuilt.
    emit habitatsChanged(-1);
}

// The species table is closed while its rows are deleted by SQL and reopened after, and the
// habitat table is closed and reopened, so both show the emptied tables.
void TPktCountEntry::clearWorkTables() {
    Species().close();
    if (!m_dm.tblPktPunkt->isActive())
        m_dm.tblPktPunkt->open();
    m_dm.ExecLocalSQL(QStringLiteral("DELETE FROM PKTTEMP"));
    m_dm.ExecLocalSQL(QStringLiteral("DELETE FROM PKTTEMPHAB"));
    HabitatTable().close();
    HabitatTable().open();
    Species().open();
}

// Moves tblPktRute only when it isn't already on the route. A missing route, or a missing stored
// count, throws before anything is read.
void TPktCountEntry::positionRoute() {
    vak::LocalTable& routes = *m_dm.tblPktRute;
    if (!routes.isActive())
        routes.open();
    if (routes.isEmpty() || routes.fieldByName(RouteIdField)->asInteger() != m_routeId) {
        if (!routes.locate(RouteIdField, m_routeId))
            throw EVakError(QStringLiteral("Integritetsfejl!. Ruten blev ikke fundet!"));
    }
    if (!Count().isActive())
        Count().open();
    if (m_countId > 0 && !Count().locate(CountIdField, m_countId))
        throw EVakError(QStringLiteral("Tællingen findes ikke i databasen!"));
}

void TPktCountEntry::readRoute() {
    const vak::ResultSet route = m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTRUTE WHERE RUTEID = :ID"),
                                                          {{QStringLiteral("ID"), m_routeId}});
    m_routePoints = route.value(0, QStringLiteral("ANTALPUNKTER")).toInt();
    // SEASON is trimmed and upper-cased, so preListSpecies and WeatherMessages can compare it with
    // "Y" and "V" directly.
    m_season = route.value(0, QStringLiteral("SEASON")).toString().trimmed().toUpper();
}

// Observations come ordered by species, so each species row is located and edited, or appended
// with its number and name on first sight.
void TPktCountEntry::LoadCount() {
    const vak::Params id{{QStringLiteral("ID"), m_countId}};
    vak::LocalTable& species = Species();
    const vak::ResultSet observations = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT O.*, P.Nummer, A.ARTNAVN FROM PKTOBS O LEFT JOIN PKTPUNKT P ON (P.PUNKTID = O.PUNKTID) "
                       "LEFT JOIN ARTDATA A ON (A.ARTNR = O.ARTNR) WHERE (O.TAELLINGID = :ID) ORDER BY O.ARTNR"),
        id);
    for (int row = 0; row < observations.rowCount(); ++row) {
        const QString number = observations.value(row, QStringLiteral("ArtNr")).toString();
        if (species.locate(QStringLiteral("ArtNr"), number)) {
            species.edit();
        } else {
            species.append();
            species.fieldByName(QStringLiteral("ArtNr"))->setValue(number);
            species.fieldByName(QStringLiteral("ArtNavn"))
                ->setValue(observations.value(row, QStringLiteral("ARTNAVN")));
        }
        const QVariant point = observations.value(row, QStringLiteral("Nummer"));
        // A missing point, or a number outside 1..MaxPoints, has no Antal column. The open edit is
        // cancelled before throwing so the table isn't left mid-edit.
        if (point.isNull() || point.toInt() < 1 || point.toInt() > MaxPoints) {
            species.cancel();
            throw EVakError(QStringLiteral("Der er observationer på udefinerede punkter. Kontakt programmøren!"));
        }
        // Point 3 with Antal 7 sets column Antal3 to 7.
        species.fieldByName(antal(point.toInt()))->setValue(observations.value(row, QStringLiteral("Antal")));
        species.post();
    }
    species.first();

    const vak::ResultSet habitats = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT PKTHABITAT.*, PKTPUNKT.NUMMER FROM PKTHABITAT,PKTPUNKT WHERE (TAELLINGID = :ID) AND "
                       "(PKTPUNKT.PUNKTID=PKTHABITAT.PUNKTID) ORDER BY PKTPUNKT.NUMMER"),
        id);
    for (int row = 0; row < habitats.rowCount(); ++row) {
        // A habitat row whose point id matches no point, giving number 0 or less, is skipped.
        const int point = PointNumberForId(habitats.value(row, QStringLiteral("PunktID")).toInt());
        if (point <= 0)
            continue;
        TPktHabitatRow crosses;
        // Each slot holds one code. A code of 2 in two slots makes two crosses in kind 2, both in
        // the local row written to the work table and in m_habitats through AddHabitatCross.
        for (int slot = 1; slot <= PktHabitats::Quarters; ++slot) {
            const int code = habitats.value(row, QStringLiteral("HABITATKODE%1").arg(slot)).toInt();
            if (code > 0 && code <= PktHabitats::Kinds) {
                crosses.addCodes({code});
                AddHabitatCross(point, code);
            }
        }
        // Points without a valid code get no row here; addMissingPoints adds them empty afterwards
        // unless the count is read-only.
        if (crosses.crosses() > 0)
            writeHabitatRow(point, crosses.cells);
    }

    // An uploaded count becomes read-only, and then no rows are added for its missing points.
    setReadOnly(CountWebId() > 0);
    if (!m_readOnly)
        addMissingPoints();
}

// Appends the new count row with the route id and leaves it in insert mode for the user to fill
// and SaveCount to post.
void TPktCountEntry::NewCount() {
    std::unique_ptr<vak::LocalQuery> latest = m_dm.OpenLatestCountHabitats(m_routeId);
    vak::LocalTable& count = Count();
    count.append();
    count.fieldByName(RouteIdField)->setValue(m_routeId);
    // With no earlier habitats every route point is listed empty; otherwise the latest count's
    // habitats are copied in and m_preloaded is set.
    if (latest->isEmpty()) {
        ListPoints();
    } else {
        PreloadHabitats(*latest);
        m_preloaded = true;
    }
    // Runs in both cases to add points the preload didn't cover; then the season's species are
    // listed.
    addMissingPoints();
    preListSpecies();
}

// Rebuilds m_habitats from the route's points in number order, each with no crosses.
// AddHabitatCross with code -1 only creates the row.
void TPktCountEntry::ListPoints() {
    m_habitats.clear();
    const vak::ResultSet points =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTPUNKT WHERE RUTEID = :RUTE ORDER BY NUMMER"),
                                 {{QStringLiteral("RUTE"), m_routeId}});
    for (int row = 0; row < points.rowCount(); ++row) {
        const int point = points.value(row, QStringLiteral("NUMMER")).toInt();
        AddHabitatCross(point, -1);
        // Kinds empty cells, each stored as null by cellValue.
        writeHabitatRow(point, QStringList(PktHabitats::Kinds));
    }
}

// Goes through ChangeHabitatCross, which refuses when read-only, ignores codes above Kinds and
// caps a point at Quarters crosses. OpenCount has made the entry writable beforehand.
void TPktCountEntry::PreloadHabitats(vak::LocalQuery& latest) {
    for (latest.first(); !latest.eof(); latest.next()) {
        // A row of a point that is gone has no place in the list.
        const int point = PointNumberForId(latest.fieldByName(QStringLiteral("PunktID"))->asInteger());
        if (point <= 0)
            continue;
        for (int slot = 1; slot <= PktHabitats::Quarters; ++slot) {
            const int code = latest.fieldByName(QStringLiteral("HABITATKODE%1").arg(slot))->asInteger();
            if (code > 0)
                ChangeHabitatCross(point, code, true);
        }
    }
}

void TPktCountEntry::addMissingPoints() {
    // Points added to the route after the latest count get their row, so they are counted too.
    const vak::ResultSet points =
        m_dm.LocalDatabase.query(QStringLiteral("SELECT NUMMER FROM PKTPUNKT WHERE RUTEID = :RUTE ORDER BY NUMMER"),
                                 {{QStringLiteral("RUTE"), m_routeId}});
    bool added = false;
    for (int row = 0; row < points.rowCount(); ++row) {
        const int point = points.value(row, QStringLiteral("NUMMER")).toInt();
        // Points outside 1..MaxPoints have no column, and points already listed keep their row.
        if (point < 1 || point > MaxPoints || HabitatRowOf(point) >= 0)
            continue;
        listRow(point);
        writeHabitatRow(point, QStringList(PktHabitats::Kinds));
        added = true;
    }
    // listRow appends at the end, so the list is re-sorted by point number only when something was
    // added.
    if (added)
        std::sort(m_habitats.begin(), m_habitats.end(),
                  [](const TPktHabitatRow& a, const TPktHabitatRow& b) { return a.point < b.point; });
}

// A species is listed when its PKT flag contains the route's season letter, so a flag "YV" matches
// both seasons. With no season nothing is listed.
void TPktCountEntry::preListSpecies() {
    std::unique_ptr<vak::LocalQuery> all = m_dm.OpenPointCountSpecies();
    vak::LocalTable& species = Species();
    for (all->first(); !all->eof(); all->next()) {
        const QString flag = all->fieldByName(QStringLiteral("PKT"))->asString().toUpper();
        if (m_season.isEmpty() || !flag.contains(m_season))
            continue;
        species.append();
        species.fieldByName(QStringLiteral("ArtNr"))->setValue(all->fieldByName(QStringLiteral("ARTNR"))->value());
        species.fieldByName(QStringLiteral("ArtNavn"))->setValue(all->fieldByName(QStringLiteral("ARTNAVN"))->value());
        species.post();
    }
    species.first();
}

// A table's read-only setting is changed only while it is closed, so an open table is closed,
// switched and reopened. Tables already in the wanted state are left alone.
void TPktCountEntry::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (vak::LocalTable* table : {&Species(), &HabitatTable()}) {
        if (table->readOnly() == readOnly)
            continue;
        const bool active = table->isActive();
        table->close();
        table->setReadOnly(readOnly);
        if (active)
            table->open();
    }
}

void TPktCountEntry::CloseCount() {
    vak::LocalTable& count = Count();
    // An unsaved edit of the count is discarded first.
    if (count.isActive() && count.isEditing())
        count.cancel();
    // Printing stored the new count; unsaved, it goes again.
    if (m_printedCountId > 0 && m_countId == 0 && count.isActive() && count.locate(CountIdField, m_printedCountId))
        count.deleteRecord();
    m_printedCountId = 0;
    // The work tables end closed and writable, ready for the next OpenCount.
    for (vak::LocalTable* table : {&Species(), &HabitatTable()}) {
        if (table->isActive() && table->isEditing())
            table->cancel();
        table->close();
        table->setReadOnly(false);
    }
    m_readOnly = false;
}

// ---------------------------------------------------------------- points

int TPktCountEntry::PointIdForNumber(int number) const {
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT PUNKTID FROM PKTPUNKT WHERE (RUTEID = :R) AND (NUMMER = :N)"),
               {{QStringLiteral("R"), m_routeId}, {QStringLiteral("N"), number}})
        .value(0, QStringLiteral("PUNKTID"))
        .toInt();
}

// LoadCount and PreloadHabitats treat a result of 0 or less as a point that no longer exists.
int TPktCountEntry::PointNumberForId(int pointId) const {
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT NUMMER FROM PKTPUNKT WHERE PUNKTID = :P"), {{QStringLiteral("P"), pointId}})
        .value(0, QStringLiteral("NUMMER"))
        .toInt();
}

// Maps point number to PUNKTID for the route. SaveCount uses it both to refuse numbers and
// habitats on points the route lacks and to supply the ids it writes.
QHash<int, qint64> TPktCountEntry::routePointIds() const {
    QHash<int, qint64> ids;
    const vak::ResultSet points = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT PUNKTID, NUMMER FROM PKTPUNKT WHERE RUTEID = :R"), {{QStringLiteral("R"), m_routeId}});
    for (int row = 0; row < points.rowCount(); ++row)
        ids.insert(points.value(row, QStringLiteral("NUMMER")).toInt(),
                   points.value(row, QStringLiteral("PUNKTID")).toLongLong());
    return ids;
}

// ---------------------------------------------------------------- habitats

int TPktCountEntry::HabitatRowOf(int point) const {
    for (int row = 0; row < m_habitats.size(); ++row)
        if (m_habitats[row].point == point)
            return row;
    return -1;
}

// Returns the existing row, or appends a row with no crosses at the end; addMissingPoints sorts
// the list afterwards.
int TPktCountEntry::listRow(int point) {
    const int row = HabitatRowOf(point);
    if (row >= 0)
        return row;
    TPktHabitatRow added;
    added.point = point;
    m_habitats.append(added);
    return int(m_habitats.size()) - 1;
}

// Adds a cross without the read-only check or the Quarters cap, and without writing the work
// table. Codes outside 1..Kinds, such as ListPoints' -1, only make sure the row exists.
void TPktCountEntry::AddHabitatCross(int point, int code) {
    const int row = listRow(point);
    if (code >= 1 && code <= PktHabitats::Kinds)
        m_habitats[row].cells[code - 1] += PktHabitats::Cross;
}

// Shows the uploaded-count message when the entry or the habitat table is read-only.
bool TPktCountEntry::refuseWhenReadOnly() const {
    if (!m_readOnly && !HabitatTable().readOnly())
        return false;
    vak::ShowMessage(UploadedMessage);
    return true;
}

// False only when refused. An out-of-range code, or a cross beyond Quarters on the point, is
// ignored but still returns true.
bool TPktCountEntry::ChangeHabitatCross(int point, int code, bool add) {
    if (refuseWhenReadOnly())
        return false;
    if (code <= 0 || code > PktHabitats::Kinds)
        return true;
    const int row = listRow(point);
    TPktHabitatRow& crosses = m_habitats[row];
    QString& cell = crosses.cells[code - 1];
    if (add) {
        if (crosses.crosses() >= PktHabitats::Quarters)
            return true;
        cell += PktHabitats::Cross;
    } else {
        // Removing chops one cross; on an empty cell nothing changes, but the row is still written
        // and the signal still sent.
        cell.chop(1);
    }
    writeHabitatRow(point, crosses.cells);
    emit habitatsChanged(row);
    return true;
}

// Replaces all cells as given, without the Quarters cap; SaveCount later refuses a point with more
// than Quarters crosses.
bool TPktCountEntry::SetHabitats(int point, const QStringList& cells) {
    if (refuseWhenReadOnly())
        return false;
    const int row = listRow(point);
    m_habitats[row].cells = cells;
    writeHabitatRow(point, cells);
    emit habitatsChanged(row);
    return true;
}

// Row 0 has nothing above it. The result is false for it and for rows past the end, and otherwise
// SetHabitats' result.
bool TPktCountEntry::CopyHabitatsFromAbove(int row) {
    if (row < 1 || row >= m_habitats.size())
        return false;
    return SetHabitats(m_habitats[row].point, m_habitats[row - 1].cells);
}

// Updates or inserts the point's row by PktNr. Cells missing from a short list are written as null
// too.
void TPktCountEntry::writeHabitatRow(int point, const QStringList& cells) {
    vak::LocalTable& table = HabitatTable();
    if (table.locate(PointNumber, point)) {
        table.edit();
    } else {
        table.append();
        table.fieldByName(PointNumber)->setValue(point);
    }
    for (int habitat = 1; habitat <= PktHabitats::Kinds; ++habitat)
        table.fieldByName(hab(habitat))->setValue(cellValue(cells.value(habitat - 1)));
    table.post();
}

// A point is complete when its cross characters across all ten Hab columns number at least
// Quarters. An empty table counts as complete.
bool TPktCountEntry::HabitatsComplete() const {
    vak::LocalTable& table = HabitatTable();
    for (int row = 0; row < table.viewCount(); ++row) {
        QString joined;
        for (int habitat = 1; habitat <= 10; ++habitat)
            joined += table.valueAt(row, *table.fieldByName(hab(habitat))).toString();
        if (joined.size() < PktHabitats::Quarters)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- species

void TPktCountEntry::AddSpecies(const QString& number, const QString& name, bool breeding, bool winter) {
    vak::LocalTable& species = Species();
    species.append();
    species.fieldByName(QStringLiteral("ArtNr"))->setValue(number);
    species.fieldByName(QStringLiteral("ArtNavn"))->setValue(name);
    try {
        species.post();
    } catch (...) {
        species.cancel();
        TVakDataModule::TranslateKeyViolation(std::current_exception());
    }
    if (breeding || winter)
        setSpeciesFlag(
            number, QString((breeding ? QStringLiteral("Y") : QString()) + (winter ? QStringLiteral("V") : QString())));
}

// Looks at the current species row's Antal columns up to the route's point count, capped at
// MaxPoints.
bool TPktCountEntry::CurrentSpeciesHasNumbers() const {
    vak::LocalTable& species = Species();
    if (species.isEmpty())
        return false;
    for (int point = 1; point <= m_routePoints && point <= MaxPoints; ++point)
        if (species.fieldByName(antal(point))->asInteger() > 0)
            return true;
    return false;
}

// With alsoFuture the PKT flag is set to null, so preListSpecies no longer lists the species for
// new counts. The current row is deleted either way.
void TPktCountEntry::RemoveCurrentSpecies(bool alsoFuture) {
    vak::LocalTable& species = Species();
    if (alsoFuture)
        setSpeciesFlag(species.fieldByName(QStringLiteral("ArtNr"))->asString(), QVariant());
    species.deleteRecord();
}

// Refreshes tblArtData when it is open, so it shows the new flag.
void TPktCountEntry::setSpeciesFlag(const QString& number, const QVariant& flag) {
    m_dm.LocalDatabase.exec(QStringLiteral("UPDATE ARTDATA SET PKT = :P WHERE ARTNR = :A"),
                            {{QStringLiteral("P"), flag}, {QStringLiteral("A"), number}});
    if (m_dm.tblArtData->isActive())
        m_dm.tblArtData->refresh();
}

// ---------------------------------------------------------------- checks

QString TPktCountEntry::WeatherMessages(const QDate& today) const {
    if (m_readOnly)
        return {};
    const vak::LocalTable& count = Count();
    auto field = [&count](const char* name) { return count.fieldByName(QString::fromLatin1(name)); };
    QString messages;
    auto add = [&messages](const QString& text) { TVakDataModule::AppendText(messages, text, QStringLiteral("\r")); };
    // Negative checks use asFloat, so -0.5 is reported; cloud cover is only required.
    auto required = [&](const char* name, const QString& label, bool nonNegative) {
        const vak::Field* f = field(name);
        if (f->isNull())
            add(QStringLiteral("Der skal angives [%1]").arg(label));
        else if (nonNegative && f->asFloat() < 0)
            add(QStringLiteral("[%1] må ikke være negativ").arg(label));
    };
    required("DATO", QStringLiteral("Dato"), false);
    required("STARTTID", QStringLiteral("Starttid"), false);
    required("SLUTTID", QStringLiteral("Sluttid"), false);
    required("NEDBOER", QStringLiteral("Nedbør"), true);
    required("SIGT", QStringLiteral("Sigt"), true);
    required("VINDSTYRKE", QStringLiteral("Vindstyrke"), true);
    required("SKYDAEKKE", QStringLiteral("Skydække"), false);
    const QDate date = field("DATO")->asDate();
    // Winter (V) counts must fall in December or January and breeding (Y) counts in May or June,
    // so 2 March on a V route gets the message.
    if (date.isValid()) {
        const int month = date.month();
        if (m_season == QStringLiteral("V") && month != 12 && month != 1)
            add(QStringLiteral("Du har forsøgt at oprette en %1tælling uden for den tilladte periode")
                    .arg(QStringLiteral("vinter")));
        else if (m_season == QStringLiteral("Y") && month != 5 && month != 6)
            add(QStringLiteral("Du har forsøgt at oprette en %1tælling uden for den tilladte periode")
                    .arg(QStringLiteral("yngle")));
        // Only the year is compared, so a later date within today's year passes.
        if (date.year() > today.year())
            add(QStringLiteral("Der er indtastet en fremtidig [Dato]"));
    }
    return messages;
}

// ---------------------------------------------------------------- saving

QVariantMap TPktCountEntry::countValues() const {
    QVariantMap values;
    for (const vak::Field* f : Count().fields())
        if (f->isDataField() && f->fieldName().compare(CountIdField, Qt::CaseInsensitive) != 0)
            values.insert(f->fieldName(), f->value());
    return values;
}

// Reopens the insert or the edit of the count and sets the values without validation. If the
// stored count can't be located, nothing is restored.
void TPktCountEntry::restoreCountValues(const QVariantMap& values, bool wasNew) {
    vak::LocalTable& count = Count();
    try {
        if (count.isEditing())
            count.cancel();
        if (wasNew)
            count.append();
        else if (count.locate(CountIdField, m_countId))
            count.edit();
        else
            return;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            count.fieldByName(it.key())->setValueNoValidate(it.value());
    } catch (...) {
        // What cannot be shown again is lost with the failed save only.
    }
}

void TPktCountEntry::SaveCount(const Progress& progress) {
    // Every check comes before anything is written.
    if (m_dm.LocalDatabase
            .query(QStringLiteral("SELECT RUTEID FROM PKTRUTE WHERE RUTEID = :ID"), {{QStringLiteral("ID"), m_routeId}})
            .rows.isEmpty())
        throw EVakError(QStringLiteral("Integritetsfejl!. Ruten blev ikke fundet!"));
    // A pending species edit is posted first, so the checks below see it.
    Species().checkBrowseMode();
    if (!HabitatsComplete())
        throw EVakError(QStringLiteral(
            "Tællingen kan ikke gemmes. Der mangler at blive registreret habitater for et eller flere punkter"));
    // A number on a point the route doesn't have is refused: an Antal12 on a route without point
    // 12 throws, naming the species and point 12.
    const QHash<int, qint64> points = routePointIds();
    vak::LocalTable& species = Species();
    for (int row = 0; row < species.viewCount(); ++row)
        for (int point = 1; point <= MaxPoints; ++point)
            if (!species.valueAt(row, *species.fieldByName(antal(point))).isNull() && !points.contains(point))
                throw EVakError(
                    QStringLiteral("Antallet af %1 ved punkt %2 kan ikke gemmes: ruten har intet punkt %2.")
                        .arg(species.valueAt(row, *species.fieldByName(QStringLiteral("ArtNavn"))).toString())
                        .arg(point));
    vak::LocalTable& habitats = HabitatTable();
    for (int row = 0; row < habitats.viewCount(); ++row) {
        const int point = habitats.valueAt(row, *habitats.fieldByName(PointNumber)).toInt();
        if (!points.contains(point))
            throw EVakError(
                QStringLiteral("Naturtyperne ved punkt %1 kan ikke gemmes: ruten har intet punkt %1.").arg(point));
        // Crosses are the characters in the Hab cells; a point with more than Quarters would not
        // fit the HABITATKODE slots.
        int crosses = 0;
        for (int habitat = 1; habitat <= 10; ++habitat)
            crosses += int(habitats.valueAt(row, *habitats.fieldByName(hab(habitat))).toString().size());
        if (crosses > PktHabitats::Quarters)
            throw EVakError(
                QStringLiteral("Punkt %1 har mere end %2 naturtyper.").arg(point).arg(PktHabitats::Quarters));
    }

    vak::LocalTable& count = Count();
    // Taken before post, because posting ends insert mode.
    const bool wasNew = count.state() == vak::DataSetState::Insert;
    const QVariantMap values = countValues();
    int countId = 0;
    try {
        LocalTransaction transaction(m_dm.LocalDatabase);
        // Posting gives a new count its TaellingID, which is read right after.
        if (count.isEditing())
            count.post();
        countId = count.fieldByName(CountIdField)->asInteger();
        writeObservations(countId, points, progress);
        writeHabitats(countId, points, progress);
        // Set before updateRoute; on failure a new count goes back to 0.
        m_countId = countId;
        updateRoute();
        transaction.commit();
    } catch (...) {
        if (wasNew)
            m_countId = 0;
        restoreCountValues(values, wasNew);
        throw;
    }
    // A count stored for printing is now saved, so CloseCount must not delete it.
    m_printedCountId = 0;
    for (vak::LocalTable* table : {m_dm.tblPktObs, m_dm.tblPktHabitat, m_dm.tblPktRute})
        if (table->isActive())
            table->refresh();
    // Puts the count table back on the saved count when its current row is another one.
    if (!count.isEmpty() && count.fieldByName(CountIdField)->asInteger() != countId)
        count.locate(CountIdField, countId);
}

// Reuses stored rows: a row is updated when its point and species still have a number, inserted
// when new, and deleted when the work table no longer holds it.
void TPktCountEntry::writeObservations(int countId, const QHash<int, qint64>& points, const Progress& progress) {
    vak::Database& db = m_dm.LocalDatabase;
    const vak::Params count{{QStringLiteral("T"), countId}};
    // The stored rows by point and species; what the work table no longer holds goes.
    QHash<QPair<qint64, QString>, qint64> stored;
    QList<qint64> surplus;
    const vak::ResultSet rows = db.query(
        QStringLiteral("SELECT ObsID, PunktID, ArtNr FROM PKTOBS WHERE TaellingID = :T ORDER BY ObsID"), count);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QPair<qint64, QString> key{rows.value(row, QStringLiteral("PunktID")).toLongLong(),
                                         rows.value(row, QStringLiteral("ArtNr")).toString()};
        const qint64 id = rows.value(row, QStringLiteral("ObsID")).toLongLong();
        // A second row for the same point and species is surplus and is deleted.
        if (stored.contains(key))
            surplus << id;
        else
            stored.insert(key, id);
    }

    vak::LocalTable& species = Species();
    // Progress counts cells up to the shown points: 10 points and 30 species give a maximum of
    // 300.
    const int shown = std::min(m_routePoints, int(MaxPoints));
    const int maximum = shown * species.viewCount();
    int position = 0;
    for (int row = 0; row < species.viewCount(); ++row) {
        const QString number = species.valueAt(row, *species.fieldByName(QStringLiteral("ArtNr"))).toString();
        for (int point = 1; point <= MaxPoints; ++point) {
            const QVariant value = species.valueAt(row, *species.fieldByName(antal(point)));
            if (!value.isNull()) {
                const qint64 pointId = points.value(point);
                const QPair<qint64, QString> key{pointId, number};
                // take removes the key, so what remains in stored afterwards is exactly the set of
                // rows to delete.
                if (stored.contains(key))
                    db.exec(QStringLiteral("UPDATE PKTOBS SET Antal = :A WHERE ObsID = :O"),
                            {{QStringLiteral("A"), value}, {QStringLiteral("O"), stored.take(key)}});
                else
                    db.exec(QStringLiteral(
                                "INSERT INTO PKTOBS (PunktID, TaellingID, ArtNr, Antal) VALUES (:P, :T, :N, :A)"),
                            {{QStringLiteral("P"), pointId},
                             {QStringLiteral("T"), countId},
                             {QStringLiteral("N"), number},
                             {QStringLiteral("A"), value}});
            }
            if (point <= shown && progress)
                progress(++position, maximum);
        }
    }
    surplus << stored.values();
    for (qint64 id : std::as_const(surplus))
        db.exec(QStringLiteral("DELETE FROM PKTOBS WHERE ObsID = :O"), {{QStringLiteral("O"), id}});
}

// Stored rows are matched by point id alone, using the first HabitatID per point. That row is
// updated and points without one get a new row.
void TPktCountEntry::writeHabitats(int countId, const QHash<int, qint64>& points, const Progress& progress) {
    vak::Database& db = m_dm.LocalDatabase;
    QHash<qint64, qint64> stored;
    const vak::ResultSet rows =
        db.query(QStringLiteral("SELECT HabitatID, PunktID FROM PKTHABITAT WHERE TaellingID = :T ORDER BY HabitatID"),
                 {{QStringLiteral("T"), countId}});
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qint64 point = rows.value(row, QStringLiteral("PunktID")).toLongLong();
        if (!stored.contains(point))
            stored.insert(point, rows.value(row, QStringLiteral("HabitatID")).toLongLong());
    }

    vak::LocalTable& habitats = HabitatTable();
    const int maximum = int(habitats.viewCount()) * 10;
    int position = 0;
    for (int row = 0; row < habitats.viewCount(); ++row) {
        const qint64 pointId = points.value(habitats.valueAt(row, *habitats.fieldByName(PointNumber)).toInt());
        // Slots in habitat order: each cross of habitat h fills the next slot with h.
        QList<int> codes;
        for (int habitat = 1; habitat <= 10; ++habitat) {
            const qsizetype crosses = habitats.valueAt(row, *habitats.fieldByName(hab(habitat))).toString().size();
            for (qsizetype i = 0; i < crosses; ++i)
                codes << habitat;
            if (progress)
                progress(++position, maximum);
        }
        vak::Params values{{QStringLiteral("P"), pointId}, {QStringLiteral("T"), countId}};
        // Slots beyond the crosses get null. Two crosses in Hab2 and one in Hab7 give 2, 2, 7 in
        // K1 to K3 and null in K4.
        for (int slot = 1; slot <= PktHabitats::Quarters; ++slot)
            values.set(QStringLiteral("K%1").arg(slot), slot <= codes.size() ? QVariant(codes[slot - 1]) : QVariant());
        if (stored.contains(pointId)) {
            values.set(QStringLiteral("H"), stored.value(pointId));
            db.exec(
                QStringLiteral("UPDATE PKTHABITAT SET HABITATKODE1 = :K1, HABITATKODE2 = :K2, HABITATKODE3 = :K3, "
                               "HABITATKODE4 = :K4 WHERE (HabitatID = :H) AND (PunktID = :P) AND (TaellingID = :T)"),
                values);
        } else {
            db.exec(
                QStringLiteral("INSERT INTO PKTHABITAT (PunktID, TaellingID, HABITATKODE1, HABITATKODE2, HABITATKODE3, "
                               "HABITATKODE4) VALUES (:P, :T, :K1, :K2, :K3, :K4)"),
                values);
        }
    }
}

// LASTYEAR only moves forward: a count from a year before the stored one leaves it unchanged.
void TPktCountEntry::updateRoute() {
    vak::Database& db = m_dm.LocalDatabase;
    const vak::Params route{{QStringLiteral("R"), m_routeId}};
    const QDate date = Count().fieldByName(QStringLiteral("Dato"))->asDate();
    if (date.isValid())
        db.exec(QStringLiteral("UPDATE PKTRUTE SET LASTYEAR = :Y WHERE (RUTEID = :R) AND ((LASTYEAR IS NULL) OR "
                               "(LASTYEAR < :Y))"),
                {{QStringLiteral("Y"), date.year()}, {QStringLiteral("R"), m_routeId}});
    // A local route's first date and time are its earliest count's; a route from the server keeps its own.
    const vak::ResultSet webId = db.query(QStringLiteral("SELECT WEBID FROM PKTRUTE WHERE RUTEID = :R"), route);
    if (!webId.value(0, QStringLiteral("WEBID")).isNull())
        return;
    // The earliest dated count by date and then start time; this runs inside the save's
    // transaction, so the count just saved takes part.
    const vak::ResultSet first = db.query(
        QStringLiteral("SELECT DATO, STARTTID FROM PKTTAELLING WHERE (RUTEID = :R) AND (DATO IS NOT NULL) ORDER BY "
                       "DATO, STARTTID"),
        route);
    if (first.rows.isEmpty())
        return;
    db.exec(QStringLiteral("UPDATE PKTRUTE SET FOERSTEDATO = :D, FOERSTETID = :T WHERE RUTEID = :R"),
            {{QStringLiteral("D"), first.value(0, QStringLiteral("DATO"))},
             {QStringLiteral("T"), first.value(0, QStringLiteral("STARTTID"))},
             {QStringLiteral("R"), m_routeId}});
}

// ---------------------------------------------------------------- printing

void TPktCountEntry::PreparePrint() {
    vak::LocalTable& count = Count();
    if (count.isEditing()) {
        const bool wasNew = count.state() == vak::DataSetState::Insert;
        count.post();
        // A new count stored only to print is remembered, so CloseCount can delete it if the user
        // never saves.
        if (wasNew && m_countId == 0)
            m_printedCountId = count.fieldByName(CountIdField)->asInteger();
    }
    Species().checkBrowseMode();
    QStringList tests;
    // Builds (ANTAL1>0) OR (ANTAL2>0) and so on up to MaxPoints, so only species with a positive
    // number at some point are printed.
    for (int point = 1; point <= MaxPoints; ++point)
        tests << QStringLiteral("(ANTAL%1>0)").arg(point);
    TMemQuery* species = m_dm.GetMemResult1();
    species->Close();
    species->SQL().clear();
    species->SQL().append(QStringLiteral("SELECT * FROM PKTTEMP WHERE ") + tests.join(QStringLiteral(" OR ")));
    species->Open();
    TMemQuery* header = m_dm.GetMemResult2();
    header->Close();
    header->SQL().clear();
    header->SQL().append(QStringLiteral(
        "SELECT T.*, R.RUTENAVN, O.FORNAVN, O.EFTERNAVN, O.ADRESSE, O.POSTNR, O.CITY FROM PKTTAELLING T, PKTRUTE R, "
        "OBSERDATA O WHERE (TAELLINGID = :ID) AND (R.RUTEID = T.RUTEID) AND (O.OBSERID = R.OBSERID)"));
    header->Params().SetInteger(QStringLiteral("ID"), count.fieldByName(CountIdField)->asInteger());
    header->Open();
}
