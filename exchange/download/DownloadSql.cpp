/*
 * Prepares the server side of a download. StartDownload connects, checks that the owner has an
 * observer row and returns the owner's user levels. BuildDownloadCriteria then turns the window's
 * choices and those levels into a WHERE fragment with named parameters, fetching the owner's
 * caretaker locality numbers when needed. BindDownloadParams fills those parameters on the query
 * that carries the fragment. The fragment is built from both kinds' boxes together, while each
 * kind binds with its own boxes.
 */
#include "exchange/download/DownloadSql.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/UserLevels.h"
#include "exchange/server/WebDatabase.h"
#include "platform/remote/RemoteQuery.h"

#include <memory>

namespace {

// Breeding behaviour codes: with these, observations of Rarsy species are not shown to other users.
const QString BreedingBehaviourCodes =
    QStringLiteral("64,75,76,77,78,79,80,81,82,83,84,85,86,87,88,89,90,91,92,93,94,95,96,97,98,99,100,103");

bool isAdministrator(const TUserLevels& levels) {
    return levels.HasLevel(10, 1);
}
bool mayChooseCounty(const TUserLevels& levels) {
    return levels.HasLevel(3, 3) || levels.HasLevel(2, 4);
}

} // namespace

std::unique_ptr<TUserLevels> StartDownload(TVakDataModule& dataModule) {
    if (!ConnectWebDatabase(dataModule, true, true, wfDownload, true))
        return nullptr;
    // The rights probe: no OBSERDATA row with the owner's id means no download.
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    query->setSql(QStringLiteral("SELECT id FROM OBSERDATA WHERE ID = :OBSER"));
    query->setParam(QStringLiteral("OBSER"), dataModule.GetUserId());
    query->open();
    if (query->isEmpty())
        throw EVakError(QStringLiteral("Aktuelle bruger har ikke rettigheder til at downloade data!!. Prøv at "
                                       "synkronisere opslagstabeller. Er der stadig problemer skal lokalkoordinator "
                                       "kontaktes"));
    return GetUserLevels(dataModule);
}

QList<qint64> CaretakerLocalityNumbers(TVakDataModule& dataModule, int ibaGroupId) {
    // Runs on mySQLDatabase2.
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery(nullptr, &dataModule.mySQLDatabase2));
    QString sql = QStringLiteral("SELECT GL.loknr FROM LOK_CAR C, vaktavlen_dk001.LOKGRPLINK GL, "
                                 "vaktavlen_dk001.LOKGRP G ") +
                  QStringLiteral("WHERE (carid = :userid) and (G.refkode = C.lokid) and (G.grptype = 3) and "
                                 "(G.id = GL.grpid)");
    // With id 0, every IBA site the owner takes care of adds its localities.
    if (ibaGroupId > 0)
        sql += QStringLiteral(" AND (G.id = :id)");
    query->setSql(sql);
    query->setParam(QStringLiteral("userid"), dataModule.GetUserId());
    if (ibaGroupId > 0)
        query->setParam(QStringLiteral("id"), ibaGroupId);
    query->open();
    QList<qint64> numbers;
    for (query->first(); !query->eof(); query->next()) {
        // Only whole numbers go into a statement's text.
        bool ok = false;
        // " 1234 " gives 1234; a value such as "12a" fails to convert and is skipped.
        const qint64 number = query->field(0)->asString().trimmed().toLongLong(&ok);
        if (ok)
            numbers.append(number);
    }
    return numbers;
}

QString GetCaretakerLocalityText(TVakDataModule& dataModule, int ibaGroupId) {
    QStringList texts;
    for (qint64 number : CaretakerLocalityNumbers(dataModule, ibaGroupId))
        texts << QString::number(number);
    return texts.join(QLatin1Char(','));
}

QString BuildDownloadCriteria(TVakDataModule& dataModule, const TUserLevels& levels, const TDownloadCriteria& c,
                              bool forObservations) {
    // caretaker, rarsy, own and all each combine both kinds' boxes, so one fragment serves both
    // downloads; county depends only on the chosen group id.
    const bool caretaker = c.CaretakerObservations || c.CaretakerAssessments;
    const bool county = c.CountyGroupId > 0;
    const bool rarsy = c.RarsyObservations || c.RarsyAssessments;
    const bool own = c.OwnObservations || c.OwnAssessments;
    const bool all = c.AllObservations || c.AllAssessments;

    QString w;
    bool area = false;
    if (caretaker) {
        const QString localities = GetCaretakerLocalityText(dataModule, c.IbaGroupId);
        area = !localities.isEmpty();
        // An empty locality list becomes IN (0) and leaves area false, so on its own it adds no
        // secret-row filter.
        w = QStringLiteral(" ((L.LOKNR IN (") + (area ? localities : QStringLiteral("0")) + QStringLiteral(")) ");
    }
    if (county) {
        QString condition;
        // A group below WholeCountryGroupId needs (3,3) or (2,4) and matches that group. The
        // whole-country id needs (3,5) and holds for any AMT above 0. Otherwise the condition
        // compares REFKODE with -999.
        if (c.CountyGroupId < WholeCountryGroupId && mayChooseCounty(levels))
            condition = QStringLiteral(" (LG.ID = :AMT) and (LG.GRPTYPE = 7) ");
        else if (c.CountyGroupId >= WholeCountryGroupId && levels.HasLevel(3, 5))
            condition = QStringLiteral(" (0 < :AMT) ");
        else
            condition = QStringLiteral(" (LG.REFKODE = -999) ");
        if (!w.isEmpty())
            w += QStringLiteral(" OR ");
        w += condition;
        area = true;
    }
    // Closes the parenthesis opened before the IN list, so the county alternative is ORed inside
    // it.
    if (caretaker)
        w += QStringLiteral(") ");
    // Non-administrators who fetch by area or as Rarsy coordinators get extra conditions; for
    // administrators the area conditions stand alone.
    if (!isAdministrator(levels) && (area || rarsy)) {
        QString r;
        if (area)
            r = forObservations ? QStringLiteral(" ((F.hemmelig <> 1) AND ") +
                                      QStringLiteral(" NOT (((A.rarsy = 2) OR (A.rarsy = 3)) AND (F.adf in (") +
                                      BreedingBehaviourCodes + QStringLiteral("))))")
                                : QStringLiteral(" ((Y.hemmelig <> 1) AND ") +
                                      QStringLiteral(" NOT ((A.rarsy = 2) OR (A.rarsy = 3)))");
        // With area and rarsy both set, the result is "(filter OR koordinatorid = :OBSER2)", so
        // rows of species the owner coordinates pass the filter too; rarsy alone keeps only the
        // coordinator condition.
        if (rarsy)
            r = area ? QStringLiteral("(") + r + QStringLiteral(" OR ") +
                           QStringLiteral(" (A.koordinatorid = :OBSER2) ") + QStringLiteral(")")
                     : QStringLiteral(" (A.koordinatorid = :OBSER2) ");
        if (!r.isEmpty()) {
            if (!w.isEmpty())
                w += QStringLiteral(" AND ");
            w += r;
        }
    }
    if (!w.isEmpty())
        w = QLatin1Char('(') + w + QLatin1Char(')');
    // Own rows are ORed with everything before, so no area or secrecy condition limits them; with
    // nothing before, the fragment is "( (T.obserid = :OBSER)) ".
    if (own) {
        if (!w.isEmpty())
            w += QStringLiteral(" OR ");
        w = QLatin1Char('(') + w + QStringLiteral(" (T.obserid = :OBSER)) ");
    }
    // For a non-administrator, an "all" box replaces everything built so far. For an administrator
    // it adds nothing, so with no other box set the fragment is empty.
    if (all && !isAdministrator(levels))
        w = QStringLiteral("(T.obserid = -99999)");
    return w;
}

DownloadBinding ObservationBinding(const TDownloadCriteria& c) {
    return {c.OwnObservations, c.RarsyObservations, c.CountyObservations};
}

// An assessment query can name :OBSER because an own observation box is set while OwnAssessments
// is not; the parameter is then bound null.
DownloadBinding AssessmentBinding(const TDownloadCriteria& c) {
    return {c.OwnAssessments, c.RarsyAssessments, c.CountyAssessments};
}

void BindDownloadParams(vak::RemoteQuery& query, int ownerId, const TUserLevels& levels, const TDownloadCriteria& c,
                        DownloadBinding binding) {
    auto bind = [&query](const QString& name, const QVariant& value) {
        // Skips names the query text lacks, since the fragment names each parameter only in some
        // cases.
        if (query.paramIndex(name) >= 0)
            query.setParam(name, value);
    };
    const QString obser = QStringLiteral("OBSER"), obser2 = QStringLiteral("OBSER2"), amt = QStringLiteral("AMT");
    bind(obser, binding.own ? QVariant(ownerId) : QVariant());
    bind(obser2, binding.rarsy ? QVariant(ownerId) : QVariant());
    // Example: an owner with (3,5) but neither (3,3) nor (2,4) who sets the county box with the
    // whole-country id gets AMT 0, so "0 < :AMT" is false.
    bind(amt, binding.county ? QVariant(mayChooseCounty(levels) ? c.CountyGroupId : 0) : QVariant());
}
