/*
 * Builds the queries that pick local records for upload and turns their rows into text lines for
 * display. SelectUploadData puts together SQL for observations and breeding records joined to
 * trip, locality, species, observer and code tables, binds the shared range parameters, and hands
 * the open queries to the caller through its result pointers, each cursor back on its first row,
 * while the text lines are returned. ListUploadObservers, SelectUploadAssessments and
 * ClosedLocalities are separate lookups against the same local database.
 */
#include "core/UploadSelection.h"

#include "core/IntList.h"
#include "core/MemQuery.h"
#include "core/NamedDatabaseSettings.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"

namespace {

// Trip, observer, locality and species columns shared by both selections; the trip's notes come as
// TURNOTER so they are kept apart from the record's own notes column.
const QString TripColumns = QStringLiteral(
    "t.TURID, t.DATO, t.LOKNR, t.TIDFRA, t.TIDTIL, t.MEDOBSER, t.METODE, t.NOTER AS TURNOTER, t.fulllist, t.IFACE, "
    "t.TURWEB_ID, t.vindretning, t.vindstyrke, t.skydaekke, t.temperatur, t.nedboertype, t.nedboer, t.sigtbarhed, "
    "o.OBSERID, o.INITIALER, l.LOKNAVN, a.ARTNAVN");

// "(t.OBSERID=1 OR t.OBSERID=5)": the ids are integers, so nothing but digits reaches the text.
QString observerCondition(const TIntlist* ids) {
    // A null or empty list adds no condition, so every observer passes.
    if (!ids || ids->Count() == 0)
        return {};
    QStringList terms;
    for (int i = 0; i < ids->Count(); ++i)
        terms << QStringLiteral("(t.OBSERID=") + QString::number(ids->Items(i)) + QLatin1Char(')');
    // For ids 1 and 5 this gives " AND ((t.OBSERID=1) OR (t.OBSERID=5))".
    return QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The conditions both selections share, with the owner condition on the record's own USERID column.
QString commonConditions(const TIntlist* ids, bool ownerRowsOnly, const QString& userIdColumn,
                         const QString& artNrColumn) {
    // Date and locality ranges include both ends, and only trips with IFACE below 900 pass. The
    // :USERID term is added only when ownerRowsOnly is set, matching bindCommon, which binds
    // USERID only then; the two must change together.
    QString where = QStringLiteral(" AND (t.DATO BETWEEN :D1 AND :D2) AND (t.LOKNR BETWEEN :L1 AND :L2) AND "
                                   "(t.IFACE < 900)");
    if (ownerRowsOnly)
        where += QStringLiteral(" AND (") + userIdColumn + QStringLiteral(" = :USERID)");
    where += observerCondition(ids);
    where += QStringLiteral(" AND (") + artNrColumn + QStringLiteral(" BETWEEN :A1 AND :A2)");
    return where;
}

// Locality bounds are bound as 64-bit integers and species bounds as text.
void bindCommon(vak::LocalQuery& q, int firstLok, int lastLok, const QDate& firstDate, const QDate& lastDate,
                const QString& firstArt, const QString& lastArt, bool ownerRowsOnly, int ownerId) {
    q.setParam(QStringLiteral("D1"), firstDate);
    q.setParam(QStringLiteral("D2"), lastDate);
    q.setParam(QStringLiteral("L1"), qint64(firstLok));
    q.setParam(QStringLiteral("L2"), qint64(lastLok));
    q.setParam(QStringLiteral("A1"), firstArt);
    q.setParam(QStringLiteral("A2"), lastArt);
    if (ownerRowsOnly)
        q.setParam(QStringLiteral("USERID"), qint64(ownerId));
}

QString text(const vak::LocalQuery& q, const char* field) {
    return q.fieldByName(QString::fromLatin1(field))->asString();
}

// The trip date in the ShortDateFormat() form.
QString dateText(const vak::LocalQuery& q) {
    return q.fieldByName(QStringLiteral("DATO"))->asDate().toString(ShortDateFormat());
}

// Runs the query and makes one line per row, reporting progress while it goes.
QStringList openAndDescribe(vak::LocalQuery& q, const TQueryProgressEvent& progress,
                            const std::function<QString(const vak::LocalQuery&)>& line) {
    // Reports 0 before opening, a percentage after each row and 100 at the end; with 4 rows that
    // is 0, 25, 50, 75, 100, then 100 again. An empty result skips the per-row reports.
    if (progress)
        progress(0);
    q.open();
    QStringList lines;
    const int count = q.recordCount();
    int row = 0;
    for (q.first(); !q.eof(); q.next()) {
        lines << line(q);
        if (progress && count > 0)
            progress(++row * 100 / count);
    }
    if (progress)
        progress(100);
    // Puts the cursor back on the first row so the caller reads the result from its start.
    q.first();
    return lines;
}

} // namespace

// Both result queries are replaced on every call, even when not selected; an unselected one is
// left without SQL and unopened.
QStringList SelectUploadData(TVakDataModule& dataModule, int FirstLokNr, int LastLokNr, const QDate& FirstDate,
                             const QDate& LastDate, const QString& FirstArtNr, const QString& LastArtNr,
                             const TIntlist* ObserverIds, bool SkipUploaded, bool OwnerRowsOnly,
                             bool SelectObservations, bool SelectBreedingRecords, const TQueryProgressEvent& Progress,
                             std::unique_ptr<vak::LocalQuery>& ObservationResult,
                             std::unique_ptr<vak::LocalQuery>& BreedingResult) {
    const int ownerId = dataModule.GetUserId();
    const QString trips = dataModule.QuotedTableName(tkTurData);
    ObservationResult.reset(new vak::LocalQuery(&dataModule.LocalDatabase));
    BreedingResult.reset(new vak::LocalQuery(&dataModule.LocalDatabase));
    QStringList lines;

    // With SkipUploaded only observations with a negative FUGLWEB_ID or the marking 'UPL' remain;
    // rows come ordered by trip, species and observation number.
    if (SelectObservations) {
        vak::LocalQuery& q = *ObservationResult;
        q.setSql(QStringLiteral("SELECT ") + TripColumns +
                 QStringLiteral(", f.OBSNR, f.ARTNR, f.ANTAL, ADF.KODENR AS ADF, ALDER.KODENR AS ALDER, DRAGT.KODENR "
                                "AS DRAGT, f.SEX, f.NOTER AS FUGLNOTER, f.TID, f.TID2, f.YNGLEMIN, f.YNGLEMAX, "
                                "f.HEMMELIG, f.MARKERING, f.KVALITET, f.USERID, f.FUGLWEB_ID FROM ") +
                 trips + QStringLiteral(" t, ") + dataModule.QuotedTableName(tkFugleData) +
                 QStringLiteral(" f, LOKALITETDATA l, ARTDATA a, OBSERDATA o, ADF, ALDER, DRAGT "
                                "WHERE (f.TURID = t.TURID) AND (l.LOKNR = t.LOKNR) AND (a.ARTNR = f.ARTNR) AND "
                                "(o.OBSERID = t.OBSERID) AND (ADF.KODE = f.ADF) AND (ALDER.KODE = f.ALDER) AND "
                                "(DRAGT.KODE = f.DRAGT)") +
                 commonConditions(ObserverIds, OwnerRowsOnly, QStringLiteral("f.USERID"), QStringLiteral("f.ARTNR")) +
                 (SkipUploaded ? QStringLiteral(" AND ((f.FUGLWEB_ID < 0) OR (f.MARKERING = 'UPL'))") : QString()) +
                 QStringLiteral(" ORDER BY t.TURID, f.ARTNR, f.OBSNR, t.DATO, t.LOKNR"));
        bindCommon(q, FirstLokNr, LastLokNr, FirstDate, LastDate, FirstArtNr, LastArtNr, OwnerRowsOnly, ownerId);
        lines << openAndDescribe(q, Progress, [](const vak::LocalQuery& r) {
            return dateText(r) + QLatin1Char(' ') + text(r, "LOKNR") + QLatin1Char('-') + text(r, "LOKNAVN") +
                   QLatin1Char(' ') + text(r, "INITIALER") + QLatin1Char(' ') + text(r, "ARTNR") + QLatin1Char('-') +
                   text(r, "ARTNAVN") + QLatin1Char(' ') + text(r, "ANTAL") + QLatin1Char(' ') + QLatin1Char('[') +
                   text(r, "ADF") + QLatin1Char(',') + text(r, "SEX") + QLatin1Char(',') + text(r, "ALDER") +
                   QLatin1Char(',') + text(r, "DRAGT") + QStringLiteral("] ") + QStringLiteral("...");
        });
    }

    // With SkipUploaded only breeding records with a negative YNGLEWEB_ID remain.
    if (SelectBreedingRecords) {
        vak::LocalQuery& q = *BreedingResult;
        q.setSql(QStringLiteral("SELECT ") + TripColumns +
                 QStringLiteral(", y.id AS yid, y.artnr, ADF.KODENR AS YADF, y.ypmin, y.ypmax, y.metode AS ymetode, "
                                "y.noter AS ynglenoter, y.yhemmelig, y.userid AS yuserid, y.yngleweb_id FROM ") +
                 trips + QStringLiteral(" t, ") + dataModule.QuotedTableName(tkYngleData) +
                 QStringLiteral(" y, LOKALITETDATA l, ARTDATA a, OBSERDATA o, ADF "
                                "WHERE (y.turid = t.TURID) AND (l.LOKNR = t.LOKNR) AND (a.ARTNR = y.artnr) AND "
                                "(o.OBSERID = t.OBSERID) AND (ADF.KODE = y.adf)") +
                 commonConditions(ObserverIds, OwnerRowsOnly, QStringLiteral("y.USERID"), QStringLiteral("y.artnr")) +
                 (SkipUploaded ? QStringLiteral(" AND (y.YNGLEWEB_ID < 0)") : QString()) +
                 QStringLiteral(" ORDER BY t.TURID, y.artnr, y.id, t.DATO, t.LOKNR"));
        bindCommon(q, FirstLokNr, LastLokNr, FirstDate, LastDate, FirstArtNr, LastArtNr, OwnerRowsOnly, ownerId);
        const QStringList breeding = openAndDescribe(q, Progress, [](const vak::LocalQuery& r) {
            return dateText(r) + QLatin1Char(' ') + text(r, "LOKNR") + QLatin1Char('-') + text(r, "LOKNAVN") +
                   QLatin1Char(' ') + text(r, "INITIALER") + QLatin1Char(' ') + text(r, "artnr") + QLatin1Char('-') +
                   text(r, "ARTNAVN") + QLatin1Char(' ') + text(r, "ypmin") + QLatin1Char('-') + text(r, "ypmax") +
                   QLatin1Char(' ') + QStringLiteral("...");
        });
        // The breeding lines follow the observation lines behind a separator line, which is added
        // only when there is at least one breeding line.
        if (!breeding.isEmpty())
            lines << QStringLiteral("     <<<<<<<< YNGLEPAR >>>>>>>>") << breeding;
    }

    dataModule.tblTurData->close();
    dataModule.tblFugleData->close();
    return lines;
}

// One entry per distinct observer found on trips, labelled "OBSERKODE FORNAVN EFTERNAVN" with
// OBSERID as its value; the join to the observation table adds no column, and DISTINCT collapses
// the repeats it makes.
QList<QPair<QString, int>> ListUploadObservers(TVakDataModule& dataModule) {
    vak::LocalQuery q(&dataModule.LocalDatabase);
    q.setSql(QStringLiteral("SELECT DISTINCT o.OBSERID, o.INITIALER, o.FORNAVN, o.EFTERNAVN, o.OBSERKODE FROM ") +
             dataModule.QuotedTableName(tkTurData) +
             QStringLiteral(" t LEFT OUTER JOIN OBSERDATA o ON (o.OBSERID = t.OBSERID) LEFT OUTER JOIN ") +
             dataModule.QuotedTableName(tkFugleData) + QStringLiteral(" f ON (f.TURID = t.TURID)"));
    q.open();
    QList<QPair<QString, int>> observers;
    for (q.first(); !q.eof(); q.next())
        observers.append(
            {text(q, "OBSERKODE") + QLatin1Char(' ') + text(q, "FORNAVN") + QLatin1Char(' ') + text(q, "EFTERNAVN"),
             q.fieldByName(QStringLiteral("OBSERID"))->asInteger()});
    return observers;
}

// With SkipUploaded, assessments with ypweb_id 0 or below remain; the query is returned already
// open, ordered by species, year and locality.
std::unique_ptr<vak::LocalQuery> SelectUploadAssessments(TVakDataModule& dataModule, bool SkipUploaded) {
    auto q = std::make_unique<vak::LocalQuery>(&dataModule.LocalDatabase);
    q->setSql(QStringLiteral("SELECT Y.*, a.artnavn, l.loknavn FROM ") + dataModule.QuotedTableName(tkYnglePar) +
              QStringLiteral(" Y, ARTDATA a, LOKALITETDATA l WHERE (Y.artnr = a.ARTNR) AND (Y.loknr = l.LOKNR)") +
              (SkipUploaded ? QStringLiteral(" AND (ypweb_id <= 0)") : QString()) +
              QStringLiteral(" ORDER BY Y.artnr, Y.ypyear, Y.loknr"));
    q->open();
    return q;
}

// An empty list returns an empty result without a query; otherwise the listed locality numbers
// whose vis is 1 come back as text.
QStringList ClosedLocalities(TVakDataModule& dataModule, const TIntlist& LokNumbers) {
    if (LokNumbers.Count() == 0)
        return {};
    // The list holds integers only, so the text can carry nothing but digits and commas.
    std::unique_ptr<TMemQuery> query(
        dataModule.RunMemQuery(QStringLiteral("SELECT LOKNR FROM LOKALITETER WHERE LOKNR IN(") +
                                   LokNumbers.CommaText() + QStringLiteral(") AND vis = 1"),
                               true));
    vak::MemTable& result = *query->ResultTable();
    QStringList closed;
    for (result.first(); !result.eof(); result.next())
        closed << result.field(0)->asString();
    return closed;
}
