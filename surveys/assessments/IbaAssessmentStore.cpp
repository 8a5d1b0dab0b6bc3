/*
 * Reads and writes IBA breeding-pair assessments through the data module's tblIBAYnglePar object,
 * and builds the SQL that lists what supports an assessment. Load and Save both use that one
 * shared table object: each opens it if it is not active and moves its current row with locate or
 * append, so anything else bound to the table sees the cursor move. Save writes every column from
 * one TAssessmentEntry and then posts. If a write or the post throws, it cancels a pending edit
 * before passing the exception on. The two list queries join the site's localities through lokgrp
 * and lokgrplink, and bind species and site-group id as parameters.
 */
#include "surveys/assessments/IbaAssessmentStore.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"

namespace {

// The table the duplicate check queries by SQL, while Load and Save go through the tblIBAYnglePar
// object.
const QString Table = QStringLiteral("IBAYNGLEPAR");

// The returned reference is the data module's own table object, not a copy, so the list window
// bound to tblIBAYnglePar shares its cursor and filter.
vak::LocalTable& openTable(TVakDataModule& dm) {
    vak::LocalTable& table = *dm.tblIBAYnglePar;
    if (!table.isActive())
        table.open();
    return table;
}

} // namespace

// The editor also throws this when the user declines a duplicate, so both failures show the same
// text.
QString TIbaAssessmentStore::NotSavedMessage() {
    return QStringLiteral("Ændringerne kunne ikke gemmes! (TfrmIBA_YnglEdit.SaveData)");
}

// locate moves the shared table to the row, and AssessmentFromRow then reads the current row
// through the lambda, column by column; "ibaid" names the column that holds the site number.
std::optional<TAssessmentEntry> TIbaAssessmentStore::Load(int id) const {
    vak::LocalTable& table = openTable(m_dm);
    if (!table.locate(QStringLiteral("id"), id))
        return std::nullopt;
    return AssessmentFromRow(
        [&](const char* column) { return table.fieldByName(QString::fromLatin1(column))->value(); }, "ibaid");
}

// Passing the edited row's id keeps a row from counting as its own duplicate; a new entry passes
// -1 or 0.
bool TIbaAssessmentStore::HasDuplicate(const TAssessmentEntry& entry, int id) const {
    return HasDuplicateAssessment(m_dm.LocalDatabase, Table, QStringLiteral("ibaid"), entry, id);
}

// id > 0 edits that row, anything else appends. For example, -1 from a new editor appends a row
// with web_id 0. A missing row throws before edit(), so there is no edit state to cancel.
int TIbaAssessmentStore::Save(const TAssessmentEntry& entry, int id) const {
    vak::LocalTable& table = openTable(m_dm);
    if (id > 0) {
        if (!table.locate(QStringLiteral("id"), id))
            throw EVakError(NotSavedMessage());
        table.edit();
    } else {
        table.append();
        // Not uploaded.
        table.fieldByName(QStringLiteral("web_id"))->setValue(0);
    }
    // Every column is written on both paths, so an edit also resets metodeid to 0, markering to
    // empty and userid to the current user.
    try {
        const QList<std::pair<const char*, QVariant>> values = {{"datofra", AssessmentStoredDate(entry.firstDate)},
                                                                {"datotil", AssessmentStoredDate(entry.lastDate)},
                                                                {"ypyear", entry.year},
                                                                {"ibaid", entry.localityNumber},
                                                                {"obserkode", entry.observerCode},
                                                                {"userid", m_dm.GetUserId()},
                                                                {"metodeid", 0},
                                                                {"visits", entry.visits},
                                                                {"hemmelig", entry.secret},
                                                                {"markering", QString()},
                                                                {"bearbdato", entry.processingDate},
                                                                {"artnr", entry.speciesNumber},
                                                                {"ypmin", entry.minimum},
                                                                {"ypmax", entry.maximum},
                                                                {"noter", entry.notes}};
        for (const auto& [field, value] : values)
            table.fieldByName(QString::fromLatin1(field))->setValue(value);
        // If post throws, the row is cancelled only while it is still in edit state, and the same
        // exception is rethrown.
        table.post();
    } catch (...) {
        if (table.isEditing())
            table.cancel();
        throw;
    }
    // Not the current row's id: a row the list's filter does not show has left the view with the post.
    return id > 0 ? id : int(m_dm.LocalDatabase.lastInsertRowId());
}

QList<TSupportingObservation> TIbaAssessmentStore::SupportingObservations(int siteGroupId, const QString& speciesNumber,
                                                                          bool ibaOnly, const QDate& firstDate,
                                                                          const QDate& lastDate, int year) const {
    // The trip and breeding tables are named through QuotedTableName; the site's localities come
    // from g joined to ll, and each breeding record y is tied to its trip by turid.
    QString sql = QStringLiteral("select t.dato, t.loknr, l.loknavn, t.obser_kode, y.ypmin, y.ypmax, y.adf, t.metode, "
                                 "y.noter from ") +
                  m_dm.QuotedTableName(tkTurData) + QStringLiteral(" t, lokgrp g, lokgrplink ll, lokalitetdata l, ") +
                  m_dm.QuotedTableName(tkYngleData) + QStringLiteral(" y where (t.loknr = ll.loknr) and ");
    // Limits the records to trips whose metode is 9.
    if (ibaOnly)
        sql += QStringLiteral("(t.metode = 9) and ");
    // The set is built before SupportingPeriodCondition because that call is handed it along with
    // the dates.
    vak::Params params{{QStringLiteral("artnr"), speciesNumber}, {QStringLiteral("id"), siteGroupId}};
    sql += SupportingPeriodCondition(firstDate, lastDate, year, params) + QStringLiteral(" and ");
    // Grouping by date and locality name folds records with the same date and locality name into
    // one result row.
    sql += QStringLiteral("(g.id = ll.grpid) and (y.turid = t.turid) and (l.loknr = t.loknr) and "
                          "(y.artnr = :artnr) and (g.id = :id) group by t.dato, l.loknavn order by t.dato, t.loknr");
    return SupportingObservationsFrom(m_dm.LocalDatabase.query(sql, params));
}

QList<TSubsiteAssessment> TIbaAssessmentStore::SubsiteAssessments(int siteGroupId, const QString& speciesNumber,
                                                                  const QDate& firstDate, const QDate& lastDate,
                                                                  int year) const {
    // Both dates must be valid for a period; with only one valid date the year parameter alone is
    // used.
    const bool period = firstDate.isValid() && lastDate.isValid();
    QString sql = QStringLiteral("select y.ypyear, y.loknr, l.loknavn, o.obserkode, y.ypmin, y.ypmax, y.noter from ") +
                  m_dm.QuotedTableName(tkYnglePar) +
                  QStringLiteral(" y, lokgrp g, lokgrplink ll, lokalitetdata l, obserdata o where (y.loknr = ll.loknr) "
                                 "and ");
    // A period spanning two years matches either year. For example, 2023-11-01 to 2024-02-01 binds
    // yr=2023 and yr2=2024; if both dates fall in the same year, both parameters are equal.
    sql += period ? QStringLiteral("((y.ypyear = :yr) OR (y.ypyear = :yr2)) and ")
                  : QStringLiteral("(y.ypyear = :yr) and ");
    // The inner join on obserdata supplies the observer code, so an assessment whose userid has no
    // obserdata row is left out.
    sql += QStringLiteral("(o.obserid = y.userid) and (g.id = ll.grpid) and (l.loknr = y.loknr) and "
                          "(y.artnr = :artnr) and (g.id = :id) group by y.ypyear, l.loknavn "
                          "order by y.ypyear, y.loknr");
    vak::Params params{{QStringLiteral("artnr"), speciesNumber}, {QStringLiteral("id"), siteGroupId}};
    if (period) {
        params.set(QStringLiteral("yr"), firstDate.year());
        params.set(QStringLiteral("yr2"), lastDate.year());
    } else {
        params.set(QStringLiteral("yr"), year);
    }
    const vak::ResultSet rows = m_dm.LocalDatabase.query(sql, params);
    QList<TSubsiteAssessment> result;
    // Each row becomes one TSubsiteAssessment; minimum and maximum stay QVariant rather than being
    // converted to int.
    for (int row = 0; row < rows.rows.size(); ++row) {
        auto value = [&](const char* column) { return rows.value(row, QString::fromLatin1(column)); };
        result.append({value("ypyear").toInt(), value("loknr").toInt(), value("loknavn").toString(),
                       value("obserkode").toString(), value("ypmin"), value("ypmax"), value("noter").toString()});
    }
    return result;
}
