/*
 * Counts and downloads breeding-pair assessments (YNGLEPAR) from the central server. The count
 * builds its SQL from the shared download criteria, renamed to this table's alias and columns. The
 * download fetches every row the secrecy rule allows, lets AssessmentChoice decide each row on the
 * client, and writes the chosen rows with writeAssessment, which replaces the earlier local copy
 * by web id. Both settle what earlier uploads left before touching anything, and the download
 * writes inside one local transaction with MergeMode on.
 */
#include "exchange/download/AssessmentDownload.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/download/DownloadSql.h"
#include "exchange/server/UserLevels.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/remote/RemoteQuery.h"

#include <QSet>
#include <memory>

namespace {

// Bound to :lgtype in the count, so only locality groups of this type join in.
constexpr int AssessmentGroupType = 2;

bool mayChooseCounty(const TUserLevels& levels) {
    return levels.HasLevel(3, 3) || levels.HasLevel(2, 4);
}

// Not secret, and of a species whose data Rarsy does not keep to its coordinators.
bool openToArea(const vak::DataSet& row) {
    // Both must hold: hemmelig is 0, and rarsy is neither 2 nor 3.
    const int rarsy = row.fieldByName(QStringLiteral("rarsy"))->asInteger();
    return row.fieldByName(QStringLiteral("hemmelig"))->asInteger() == 0 && rarsy != 2 && rarsy != 3;
}

// Decides per server row whether the owner's choices and rights take it.
class AssessmentChoice {
public:
    // Gathers the locality sets once, so takes() runs no server query per row. Caretaker
    // localities are fetched only when a caretaker flag is set. County links are fetched only for
    // a group id above 0 and below WholeCountryGroupId, and only when mayChooseCounty allows it.
    // An id at or above WholeCountryGroupId instead stands for the whole country, which needs
    // level (3, 5).
    AssessmentChoice(TVakDataModule& dm, const TDownloadCriteria& c, int lok1, int lok2, const QString& art1,
                     const QString& art2, const QDate& date1, const QDate& date2)
        : m_c(c), m_levels(GetUserLevels(dm)), m_owner(dm.GetUserId()), m_lok1(lok1), m_lok2(lok2), m_art1(art1),
          m_art2(art2), m_year1(date1.year()), m_year2(date2.year()) {
        if (c.CaretakerObservations || c.CaretakerAssessments)
            for (qint64 number : CaretakerLocalityNumbers(dm, c.IbaGroupId))
                m_caretaker.insert(number);
        if (c.CountyAssessments && c.CountyGroupId > 0 && c.CountyGroupId < WholeCountryGroupId &&
            mayChooseCounty(*m_levels)) {
            const std::unique_ptr<vak::RemoteQuery> links(dm.NewRemoteQuery());
            links->setSql(QStringLiteral("SELECT loknr FROM LOKGRPLINK WHERE grpid = :G"));
            links->setParam(QStringLiteral("G"), c.CountyGroupId);
            links->open();
            for (links->first(); !links->eof(); links->next())
                m_county.insert(links->field(0)->asLargeInt());
        }
        m_wholeCountry = c.CountyAssessments && c.CountyGroupId >= WholeCountryGroupId && m_levels->HasLevel(3, 5);
    }

    // An administrator who asked for everything may take every row, secret ones of others included.
    bool takesAll() const { return m_c.AllAssessments && m_levels->HasLevel(10, 1); }

    bool takes(const vak::DataSet& row) const {
        const qint64 lokNr = row.fieldByName(QStringLiteral("loknr"))->asLargeInt();
        const int year = row.fieldByName(QStringLiteral("ypyear"))->asInteger();
        const QString artNr = row.fieldByName(QStringLiteral("artnr"))->asString();
        // The range checks come first and no rule overrides them. Species numbers compare as text:
        // with art1 "100" and art2 "200", "1500" falls inside, because "1500" sorts before "200".
        if (lokNr < m_lok1 || lokNr > m_lok2 || year < m_year1 || year > m_year2 ||
            QString::compare(artNr, m_art1) < 0 || QString::compare(artNr, m_art2) > 0)
            return false;
        if (takesAll())
            return true;
        if (m_c.OwnAssessments && row.fieldByName(QStringLiteral("userid"))->asInteger() == m_owner)
            return true;
        if (m_c.CaretakerAssessments && m_caretaker.contains(lokNr) && openToArea(row))
            return true;
        // The species' coordinator gets the row whether or not it is secret or restricted by
        // rarsy.
        if (m_c.RarsyAssessments && row.fieldByName(QStringLiteral("koordinatorid"))->asInteger() == m_owner)
            return true;
        // County rows need openToArea like caretaker rows; m_wholeCountry takes every locality.
        return m_c.CountyAssessments && (m_wholeCountry || m_county.contains(lokNr)) && openToArea(row);
    }

private:
    // A reference: the criteria must outlive this object, as the caller's Criteria parameter does.
    const TDownloadCriteria& m_c;
    std::unique_ptr<TUserLevels> m_levels;
    int m_owner;
    int m_lok1, m_lok2;
    QString m_art1, m_art2;
    int m_year1, m_year2;
    QSet<qint64> m_caretaker;
    QSet<qint64> m_county;
    bool m_wholeCountry = false;
};

// The local row of one server row, replacing the one downloaded before.
void writeAssessment(vak::LocalTable& local, const vak::DataSet& row) {
    const QVariant webId = row.fieldByName(QStringLiteral("id"))->value();
    // Deletes every local row carrying this web id, duplicates included, before appending the new
    // copy.
    while (local.locate(QStringLiteral("ypweb_id"), webId))
        local.deleteRecord();
    local.append();
    try {
        for (const char* name : {"datofra", "datotil", "ypyear", "loknr", "userid", "obserkode", "metodeid", "visits",
                                 "markering", "bearbdato", "artnr", "ypmin", "ypmax", "edittime", "createtime"})
            local.fieldByName(QLatin1String(name))->setValue(row.fieldByName(QLatin1String(name))->value());
        // Stored as the result of IsPositiveValue on the server value rather than the raw value.
        local.fieldByName(QStringLiteral("hemmelig"))
            ->setValue(IsPositiveValue(row.fieldByName(QStringLiteral("hemmelig"))->value()));
        const QVariant notes = row.fieldByName(QStringLiteral("noter"))->value();
        local.fieldByName(QStringLiteral("noter"))
            ->setValue(notes.isNull() ? notes : QVariant(notes.toString().replace(QLatin1Char('"'), QLatin1Char('*'))));
        local.fieldByName(QStringLiteral("ypweb_id"))->setValue(webId);
        local.post();
    } catch (const std::exception& e) {
        // Cancels the half-filled append; the deletions above stay until the caller's transaction
        // ends. The web id is added to the message to identify the failing row.
        local.cancel();
        throw EVakError(ExceptionMessage(e) + QStringLiteral("  ID:") + webId.toString());
    }
}

} // namespace

int CountDownloadBreedingPairs(TVakDataModule& dataModule, int Lok1, int Lok2, const TDownloadCriteria& Criteria,
                               const QString& Art1, const QString& Art2, const QDate& Date1, const QDate& Date2) {
    // A null result from StartDownload means no download, so the count is 0.
    const std::unique_ptr<TUserLevels> levels = StartDownload(dataModule);
    if (!levels)
        return 0;
    // What uploads left is settled before the download counts, lists or merges anything.
    SettleBeforeDownload(dataModule, UploadKind::Assessments);
    QString fragment = BuildDownloadCriteria(dataModule, *levels, Criteria, false);
    fragment.replace(QStringLiteral("Y.hemmelig"), QStringLiteral("T.hemmelig"));
    // Only the first "T.obserid" (9 characters) is renamed, because assessment rows keep their
    // observer in userid.
    if (const qsizetype at = fragment.indexOf(QStringLiteral("T.obserid")); at >= 0)
        fragment.replace(at, 9, QStringLiteral("T.userid"));

    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery());
    query->setSql(
        QStringLiteral("SELECT COUNT(*) AS CNT FROM YNGLEPAR T, ARTDATA A, LOKGRP LG, LOKALITETER L left "
                       "join LOKGRPLINK LGL on (L.loknr = LGL.loknr) WHERE \n") +
        (fragment.isEmpty() ? QString() : fragment + QStringLiteral(" AND \n")) +
        QStringLiteral("(T.loknr = L.loknr) AND \n") + QStringLiteral("(T.loknr BETWEEN :L1 AND :L2) AND \n") +
        QStringLiteral("(T.ypyear BETWEEN :y1 AND :y2) AND \n") + QStringLiteral("(T.artnr = A.artnr) AND \n") +
        QStringLiteral("((LGL.grpid = LG.id) and (LG.grptype = :lgtype)) and \n") +
        QStringLiteral("(T.artnr BETWEEN :A1 AND :A2) "));
    query->setParam(QStringLiteral("lgtype"), AssessmentGroupType);
    query->setParam(QStringLiteral("L1"), Lok1);
    query->setParam(QStringLiteral("L2"), Lok2);
    query->setParam(QStringLiteral("y1"), Date1.year());
    query->setParam(QStringLiteral("y2"), Date2.year());
    query->setParam(QStringLiteral("A1"), Art1);
    query->setParam(QStringLiteral("A2"), Art2);
    BindDownloadParams(*query, dataModule.GetUserId(), *levels, Criteria, AssessmentBinding(Criteria));
    query->open();
    // COUNT(*) yields one row, so the field is read straight after open.
    return query->fieldByName(QStringLiteral("CNT"))->asInteger();
}

void DownloadBreedingPairs(TVakDataModule& dataModule, int Lok1, int Lok2, const TMergeProgressEvent& Progress,
                           const TDownloadCriteria& Criteria, const QString& Art1, const QString& Art2,
                           const QDate& Date1, const QDate& Date2) {
    auto report = [&Progress](const QString& text, int number) {
        if (Progress)
            Progress(text, number);
    };
    // Declared before MergeMode is set, so any exit, an exception included, sets it back to false.
    struct MergeModeOff {
        TVakDataModule& dm;
        ~MergeModeOff() { dm.MergeMode = false; }
    } mergeModeOff{dataModule};

    // Uploads with an unknown outcome first: an assessment the download replaces carries its web id.
    SettleBeforeDownload(dataModule, UploadKind::Assessments);
    const AssessmentChoice choice(dataModule, Criteria, Lok1, Lok2, Art1, Art2, Date1, Date2);
    const std::unique_ptr<vak::RemoteQuery> server(dataModule.NewRemoteQuery());
    // Secret assessments come down only to those the rules may give them to: their own observer, the
    // species' coordinator, an administrator who asked for everything.
    QString sql =
        QStringLiteral("SELECT Y.*, A.koordinatorid, A.rarsy FROM YNGLEPAR Y, ARTDATA A WHERE A.ARTNR = Y.ARTNR");
    // Unless the user takes everything, secret rows of others are filtered on the server; COALESCE
    // treats a null hemmelig as not secret.
    if (!choice.takesAll()) {
        sql +=
            QStringLiteral(" AND ((COALESCE(Y.hemmelig, 0) = 0) OR (Y.userid = :OWNER) OR (A.koordinatorid = :OWNER))");
        server->setSql(sql);
        server->setParam(QStringLiteral("OWNER"), dataModule.GetUserId());
    } else {
        server->setSql(sql);
    }
    server->open();
    // The total counts the server rows before takes() filters them, so it can exceed the rows
    // written.
    report(QStringLiteral("Henter bestandsvurderinger..."), server->recordCount());

    vak::LocalTable& local = *dataModule.tblYnglepar;
    if (!local.isActive())
        local.open();
    // The rows keep the server's values (observer included): the save rules stay out of it.
    dataModule.MergeMode = true;
    // All or nothing: a failure keeps the local copies as they were.
    LocalTransaction transaction(dataModule.LocalDatabase);
    for (server->first(); !server->eof(); server->next()) {
        // Rows outside the ranges or the owner's choices are skipped without touching the local
        // table.
        if (!choice.takes(*server))
            continue;
        writeAssessment(local, *server);
        report(server->fieldByName(QStringLiteral("datofra"))->asDate().toString(ShortDateFormat()) + QLatin1Char(';') +
                   server->fieldByName(QStringLiteral("artnr"))->asString(),
               0);
    }
    // Reached only when every chosen row was written; an exception from writeAssessment leaves the
    // transaction uncommitted.
    transaction.commit();
    report(QStringLiteral("bestandsvurderingerne er nu hentet"), 0);
}
