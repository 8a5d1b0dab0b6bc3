/*
 * Counts or fetches the trips, observations and breeding records that the download selects, and
 * hands the fetched rows to MergeTrips. Both entry points begin the same way. StartDownload gives
 * the user's levels, and a null result ends the call early. Trip uploads are settled before any
 * query runs. Each SQL text joins the shared tables, the criteria fragment and fixed conditions,
 * and prepare binds the same range, county-group and criteria parameters to every query.
 */
#include "exchange/download/ObservationDownload.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/download/DownloadSql.h"
#include "exchange/download/TripMerge.h"
#include "exchange/server/UserLevels.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/remote/RemoteQuery.h"

#include <memory>

namespace {

// Values of a downloaded result kept in memory before the rest goes to a spill file (tens of MB).
constexpr qint64 SourceSpillCells = 1000000;

// The WHERE conditions follow this text. InCountyGroup later requires LGL.grpid, so a locality
// without a group link drops out despite the left join.
const QString Joins = QStringLiteral(" FROM TURDATA T, FUGLEDATA F, ARTDATA A, LOKGRP LG, LOKALITETER L left "
                                     "join LOKGRPLINK LGL on (L.loknr = "
                                     "LGL.loknr) WHERE ");
const QString BreedingJoins = QStringLiteral(" FROM TURDATA T, YNGLEDATA Y, ARTDATA A, LOKGRP LG, "
                                             "LOKALITETER L left join LOKGRPLINK LGL on (L.loknr = "
                                             "LGL.loknr) WHERE ");
const QString InCountyGroup = QStringLiteral("((LGL.grpid = LG.id) and (LG.grptype = :lgtype)) and ");
constexpr int CountyGroupType = 7;

// Lets an empty criteria fragment vanish without leaving a dangling AND. For example, "X" becomes
// "X AND " and "" stays "".
QString fragmentAnd(const QString& fragment) {
    return fragment.isEmpty() ? QString() : fragment + QStringLiteral(" AND ");
}

// Inclusive bounds for the BETWEEN conditions on locality, date and species number.
struct Ranges {
    int lok1, lok2;
    QDate date1, date2;
    QString art1, art2;
};

// The count, observation and breeding queries all get the same names bound, so each SQL text must
// use :L1 to :A2 and :lgtype.
void prepare(vak::RemoteQuery& query, const QString& sql, TVakDataModule& dm, const TUserLevels& levels,
             const Ranges& r, const TDownloadCriteria& criteria) {
    query.setSql(sql);
    query.setParam(QStringLiteral("L1"), r.lok1);
    query.setParam(QStringLiteral("L2"), r.lok2);
    query.setParam(QStringLiteral("D1"), r.date1);
    query.setParam(QStringLiteral("D2"), r.date2);
    query.setParam(QStringLiteral("A1"), r.art1);
    query.setParam(QStringLiteral("A2"), r.art2);
    query.setParam(QStringLiteral("lgtype"), CountyGroupType);
    // Only the observation choices bind, for breeding records as well.
    BindDownloadParams(query, dm.GetUserId(), levels, criteria, ObservationBinding(criteria));
}

} // namespace

int CountDownloadObservations(TVakDataModule& dataModule, int Lok1, int Lok2, const QDate& Date1, const QDate& Date2,
                              const QString& Art1, const QString& Art2, const TDownloadCriteria& Criteria) {
    // Without levels nothing is queried and the count is 0.
    const std::unique_ptr<TUserLevels> levels = StartDownload(dataModule);
    if (!levels)
        return 0;
    // What uploads left is settled before the download counts, lists or merges anything.
    SettleBeforeDownload(dataModule, UploadKind::Trips);
    // These are the same conditions as the observation download, but without its GROUP BY F.obsid.
    const QString sql = QStringLiteral("SELECT COUNT(*) AS CNT") + Joins +
                        fragmentAnd(BuildDownloadCriteria(dataModule, *levels, Criteria, true)) +
                        QStringLiteral("(T.turid = F.turid) AND ") + QStringLiteral("(F.artnr = A.artnr) AND ") +
                        QStringLiteral("(T.loknr = L.loknr) AND ") + InCountyGroup +
                        QStringLiteral("(T.loknr BETWEEN :L1 AND :L2) AND ") +
                        QStringLiteral("(T.dato BETWEEN :D1 AND :D2) AND ") +
                        QStringLiteral("(F.artnr BETWEEN :A1 AND :A2) ");
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    prepare(*query, sql, dataModule, *levels, {Lok1, Lok2, Date1, Date2, Art1, Art2}, Criteria);
    query->open();
    // CNT is the alias given to COUNT(*) above.
    return query->fieldByName(QStringLiteral("CNT"))->asInteger();
}

void DownloadObservations(TVakDataModule& dataModule, int Lok1, int Lok2, const QDate& Date1, const QDate& Date2,
                          const QString& Art1, const QString& Art2, const TDownloadCriteria& Criteria,
                          const TMergeProgressEvent& Progress) {
    // MergeScope reopens any table that is not active when the merge starts.
    dataModule.tblTurData->close();
    dataModule.tblFugleData->close();
    const std::unique_ptr<TUserLevels> levels = StartDownload(dataModule);
    if (!levels)
        return;
    // Uploads with an unknown outcome first: the trips the merge replaces or finds carry their web ids.
    SettleBeforeDownload(dataModule, UploadKind::Trips);
    const Ranges ranges{Lok1, Lok2, Date1, Date2, Art1, Art2};

    const std::unique_ptr<vak::RemoteQuery> observations(dataModule.NewRemoteQuery());
    // The rows are ordered by date and then trip. This keeps each trip's rows next to each other,
    // and mergeRows merges a trip again whenever TURID differs from the previous row.
    prepare(*observations,
            QStringLiteral("SELECT *") + Joins +
                fragmentAnd(BuildDownloadCriteria(dataModule, *levels, Criteria, true)) +
                QStringLiteral("(T.turid = F.turid) AND ") + QStringLiteral("(T.loknr BETWEEN :L1 AND :L2) AND ") +
                QStringLiteral("(T.loknr = L.loknr) AND ") + QStringLiteral("(F.artnr = A.artnr) AND ") +
                QStringLiteral("(T.dato BETWEEN :D1 AND :D2) AND ") + InCountyGroup +
                QStringLiteral("(F.artnr BETWEEN :A1 AND :A2) ") + QStringLiteral("GROUP BY F.obsid ") +
                QStringLiteral("ORDER BY T.dato, F.turid, F.artnr "),
            dataModule, *levels, ranges, Criteria);

    const std::unique_ptr<vak::RemoteQuery> breeding(dataModule.NewRemoteQuery());
    // Y.id is selected again as ypid, and the merge takes that column as the breeding record's web
    // id.
    prepare(*breeding,
            QStringLiteral("SELECT T.*, Y.*, Y.id as ypid") + BreedingJoins +
                fragmentAnd(BuildDownloadCriteria(dataModule, *levels, Criteria, false)) +
                QStringLiteral("(T.turid = Y.turid) AND ") + QStringLiteral("(T.loknr BETWEEN :L1 AND :L2) AND ") +
                QStringLiteral("(T.loknr = L.loknr) AND ") + QStringLiteral("(Y.artnr = A.artnr) AND ") +
                QStringLiteral("(T.dato BETWEEN :D1 AND :D2) AND ") + InCountyGroup +
                QStringLiteral("(Y.artnr BETWEEN :A1 AND :A2) ") + QStringLiteral("GROUP BY Y.id ") +
                QStringLiteral("ORDER BY T.dato, Y.turid, Y.artnr "),
            dataModule, *levels, ranges, Criteria);

    // The rows are merged once from start to end: beyond a few windows they wait in a spill file.
    observations->setSpillCells(SourceSpillCells);
    breeding->setSpillCells(SourceSpillCells);
    observations->open();
    breeding->open();
    // The observations are merged and committed first. The breeding records are merged only if
    // that pass succeeds, each in its own transaction. Criteria.OverWrite chooses whether found
    // trips are replaced or kept.
    MergeTrips(dataModule, *observations, Progress, Criteria.OverWrite, breeding.get());
}
