/*
 * Stores breeding-pair assessments through SQL statements on the data module's local database, and
 * queries the trip and breeding records that support one. entryParams gives Save one named value
 * per column, with missing dates written as the zero date; AssessmentFromRow reverses that when a
 * row is read. The free functions take the database, table and locality column as arguments, while
 * TAssessmentStore fixes them to the local database, its own table and "loknr".
 * SupportingPeriodCondition adds its values to the caller's Params, so its condition must go into
 * the same query.
 */
#include "surveys/assessments/AssessmentStore.h"

#include "core/datamodule/DataModuleU.h"

namespace {

vak::Params entryParams(const TAssessmentEntry& entry, int userId) {
    // Visits are written as given, so NoVisits is stored as -1.
    return {{QStringLiteral("datofra"), AssessmentStoredDate(entry.firstDate)},
            {QStringLiteral("datotil"), AssessmentStoredDate(entry.lastDate)},
            {QStringLiteral("ypyear"), entry.year},
            {QStringLiteral("loknr"), entry.localityNumber},
            {QStringLiteral("obserkode"), entry.observerCode},
            {QStringLiteral("userid"), userId},
            {QStringLiteral("visits"), entry.visits},
            {QStringLiteral("hemmelig"), entry.secret},
            {QStringLiteral("bearbdato"), entry.processingDate},
            {QStringLiteral("artnr"), entry.speciesNumber},
            {QStringLiteral("ypmin"), entry.minimum},
            {QStringLiteral("ypmax"), entry.maximum},
            {QStringLiteral("noter"), entry.notes}};
}

} // namespace

// Both dates must be valid for the period condition to be used; if either is missing, the year
// decides. With a first date of 2020-04-01, no last date and year 2020, the condition is
// EXTRACT(YEAR ...) = 2020. BETWEEN includes both end dates.
QString SupportingPeriodCondition(const QDate& firstDate, const QDate& lastDate, int year, vak::Params& params) {
    if (firstDate.isValid() && lastDate.isValid()) {
        params.set(QStringLiteral("d1"), firstDate);
        params.set(QStringLiteral("d2"), lastDate);
        return QStringLiteral("(t.dato BETWEEN :d1 and :d2)");
    }
    params.set(QStringLiteral("yr"), year);
    return QStringLiteral("(EXTRACT(YEAR FROM t.dato) = :yr)");
}

QList<TSupportingObservation> SupportingObservationsFrom(const vak::ResultSet& rows) {
    QList<TSupportingObservation> result;
    for (int row = 0; row < rows.rows.size(); ++row) {
        auto value = [&](const char* column) { return rows.value(row, QString::fromLatin1(column)); };
        TSupportingObservation observation;
        observation.date = value("dato").toDate();
        observation.localityNumber = value("loknr").toInt();
        observation.localityName = value("loknavn").toString();
        observation.observerCode = value("obser_kode").toString();
        // Kept as QVariant, so a null count stays distinct from 0.
        observation.minimum = value("ypmin");
        observation.maximum = value("ypmax");
        observation.behaviour = value("adf").toString();
        observation.notes = value("noter").toString();
        observation.method = value("metode").toInt();
        result.append(observation);
    }
    return result;
}

TAssessmentEntry AssessmentFromRow(const std::function<QVariant(const char* column)>& value,
                                   const char* localityColumn) {
    TAssessmentEntry entry;
    // Dates at or before the zero date come back invalid, which means not given.
    entry.firstDate = AssessmentDate(value("datofra"));
    entry.lastDate = AssessmentDate(value("datotil"));
    entry.year = value("ypyear").toInt();
    entry.localityNumber = value(localityColumn).toInt();
    entry.speciesNumber = value("artnr").toString();
    entry.minimum = value("ypmin").toInt();
    entry.maximum = value("ypmax").toInt();
    // A null visits column reads as NoVisits.
    entry.visits = value("visits").isNull() ? NoVisits : value("visits").toInt();
    entry.notes = value("noter").toString();
    entry.processingDate = value("bearbdato").toDate();
    entry.observerCode = value("obserkode").toString();
    entry.secret = value("hemmelig").toBool();
    return entry;
}

bool HasDuplicateAssessment(vak::Database& database, const QString& table, const QString& localityColumn,
                            const TAssessmentEntry& entry, int id) {
    // The locality column's name serves as both the column and the parameter name, as in "(loknr =
    // :loknr)". The row with `id` is left out, so an entry being edited does not count as its own
    // duplicate.
    return !database
                .query(QStringLiteral("SELECT * FROM ") + table +
                           QStringLiteral(" WHERE (artnr = :artnr) and (%1 = :%1) and (ypyear = :ypyear) "
                                          "and (id <> :id)")
                               .arg(localityColumn),
                       {{QStringLiteral("artnr"), entry.speciesNumber},
                        {localityColumn, entry.localityNumber},
                        {QStringLiteral("ypyear"), entry.year},
                        {QStringLiteral("id"), id}})
                .rows.isEmpty();
}

QString TAssessmentStore::table() const {
    return m_dm.QuotedTableName(tkYnglePar);
}

std::optional<TAssessmentEntry> TAssessmentStore::Load(int id) const {
    const vak::ResultSet rows = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" WHERE id = :id"), {{QStringLiteral("id"), id}});
    if (rows.rows.isEmpty())
        return std::nullopt;
    // Only the first row is read. The names stay empty; SpeciesName and LocalityName look them up.
    return AssessmentFromRow([&](const char* column) { return rows.value(0, QString::fromLatin1(column)); }, "loknr");
}

bool TAssessmentStore::HasDuplicate(const TAssessmentEntry& entry, int id) const {
    return HasDuplicateAssessment(m_dm.LocalDatabase, table(), QStringLiteral("loknr"), entry, id);
}

int TAssessmentStore::Save(const TAssessmentEntry& entry, int id) const {
    vak::Params params = entryParams(entry, m_dm.GetUserId());
    // A positive id updates that row and returns the same id; any other id inserts a new row.
    if (id > 0) {
        params.set(QStringLiteral("id"), id);
        m_dm.LocalDatabase.exec(
            QStringLiteral("UPDATE ") + table() +
                QStringLiteral(" SET datofra = :datofra, datotil = :datotil,ypyear = :ypyear, "
                               "loknr = :loknr,obserkode = :obserkode, userid = :userid, visits = :visits, "
                               "hemmelig = :hemmelig, bearbdato = :bearbdato, artnr = :artnr, "
                               "ypmin = :ypmin, ypmax = :ypmax, noter = :noter WHERE (id = :id)"),
            params);
        return id;
    }
    m_dm.LocalDatabase.exec(
        QStringLiteral("INSERT INTO ") + table() +
            QStringLiteral(" (datofra,datotil,ypyear,loknr,obserkode,userid,visits,hemmelig,bearbdato,artnr,ypmin,"
                           "ypmax,noter) VALUES(:datofra,:datotil,:ypyear,:loknr,:obserkode,:userid,:visits,"
                           ":hemmelig,:bearbdato,:artnr,:ypmin,:ypmax,:noter)"),
        params);
    // The new row's id is taken as the highest id in the table after the insert.
    return m_dm.LocalDatabase.query(QStringLiteral("SELECT MAX(id) AS idmax FROM ") + table())
        .rows.value(0)
        .value(0)
        .toInt();
}

QString TAssessmentStore::SpeciesName(const QString& speciesNumber) const {
    // Matches the number exactly and returns the first column of the first row.
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE ARTNR = :nr"), {{QStringLiteral("nr"), speciesNumber}})
        .rows.value(0)
        .value(0)
        .toString();
}

QString TAssessmentStore::LocalityName(int localityNumber) const {
    return m_dm.LocalDatabase
        .query(QStringLiteral("SELECT LOKNAVN FROM LOKALITETDATA WHERE LOKNR = :nr"),
               {{QStringLiteral("nr"), localityNumber}})
        .rows.value(0)
        .value(0)
        .toString();
}

QList<TSupportingObservation> TAssessmentStore::SupportingObservations(int localityNumber, const QString& speciesNumber,
                                                                       const QDate& firstDate, const QDate& lastDate,
                                                                       int year) const {
    // Joins trips (t), localities (l) and breeding records (y) on locality number and trip id,
    // then limits them to the locality and the species.
    QString sql = QStringLiteral("select t.dato, t.loknr, t.obser_kode, l.loknavn, y.ypmin, y.ypmax, y.adf, "
                                 "t.metode, y.noter from ") +
                  m_dm.QuotedTableName(tkTurData) + QStringLiteral(" t, lokalitetdata l, ") +
                  m_dm.QuotedTableName(tkYngleData) + QStringLiteral(" y where (t.loknr = l.loknr) and ");
    vak::Params params{{QStringLiteral("loknr"), localityNumber}, {QStringLiteral("artnr"), speciesNumber}};
    // The period condition adds d1 and d2, or yr, to params beside loknr and artnr.
    sql += SupportingPeriodCondition(firstDate, lastDate, year, params) + QStringLiteral(" and ");
    // Groups by date and locality name, and sorts by date, then by locality number.
    sql += QStringLiteral("(y.turid = t.turid) and (y.artnr = :artnr) and (t.loknr = :loknr) "
                          "group by t.dato, l.loknavn order by t.dato, t.loknr");
    return SupportingObservationsFrom(m_dm.LocalDatabase.query(sql, params));
}
