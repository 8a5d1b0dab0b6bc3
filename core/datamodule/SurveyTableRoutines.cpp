// The data module's small routines of the point-count, IBA and conversion tables, the county list,
// the key-violation text and the code lookup by number.
#include "core/LocalTransaction.h"
#include "core/MemQuery.h"
#include "core/SurveyTableRules.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DbError.h"

namespace {

// Origins of converted trips that wait for the user's approval.
const QString UnapprovedTrips = QStringLiteral(" WHERE (IFACE = 999) OR (IFACE = 998)");

} // namespace

// The caller owns the returned open query. It lists species whose PKT is not null, in ARTNR order.
std::unique_ptr<vak::LocalQuery> TVakDataModule::OpenPointCountSpecies() {
    auto query = std::make_unique<vak::LocalQuery>(&LocalDatabase);
    query->setSql(QStringLiteral("SELECT * FROM ARTDATA WHERE PKT IS NOT NULL ORDER BY ARTNR"));
    query->open();
    return query;
}

// Returns one pair of municipality name and number per KOMMUNE row of the county. A county without
// rows gives an empty list.
QList<QPair<QString, int>> TVakDataModule::GetMunicipalities(int county) {
    vak::LocalQuery query(&LocalDatabase);
    query.setSql(QStringLiteral("SELECT * FROM KOMMUNE WHERE AMTNR = :AMT"));
    query.setParam(QStringLiteral("AMT"), county);
    query.open();
    QList<QPair<QString, int>> municipalities;
    for (query.first(); !query.eof(); query.next())
        municipalities.append({query.fieldByName(QStringLiteral("KommuneNavn"))->asString(),
                               query.fieldByName(QStringLiteral("Kommune"))->asInteger()});
    return municipalities;
}

// Two steps on one query object. The newest count of the route comes first under DATO DESC, then
// that count's habitats are selected, each with its point number. A route without counts runs the
// habitat query with TAELLINGID -1.
std::unique_ptr<vak::LocalQuery> TVakDataModule::OpenLatestCountHabitats(int routeId) {
    auto query = std::make_unique<vak::LocalQuery>(&LocalDatabase);
    query->setSql(QStringLiteral("SELECT * FROM PKTTAELLING WHERE RUTEID = :RUTEID ORDER BY DATO DESC"));
    query->setParam(QStringLiteral("RUTEID"), routeId);
    query->open();
    const qint64 countId = query->isEmpty() ? -1 : query->fieldByName(QStringLiteral("TAELLINGID"))->asLargeInt();
    query->close();
    query->setSql(QStringLiteral("SELECT H.*, P.Nummer FROM PKTHABITAT H, PKTPUNKT P WHERE (H.TAELLINGID = "
                                 ":TAELLINGID) AND (P.PunktID = H.PunktID) ORDER BY P.Nummer"));
    query->setParam(QStringLiteral("TAELLINGID"), countId);
    query->open();
    return query;
}

// Returns an invalid QDate when the result has no row or MIN is null, as happens when a route has
// no counts.
QDate TVakDataModule::GetFirstCountDate(int routeId) {
    const vak::ResultSet result =
        LocalDatabase.query(QStringLiteral("SELECT MIN(DATO) AS MDATO FROM PKTTAELLING WHERE RUTEID = :ID"),
                            {{QStringLiteral("ID"), routeId}});
    if (result.rows.isEmpty())
        return {};
    const QVariant first = result.rows.first().value(0);
    return first.isNull() ? QDate() : first.toDate();
}

void TVakDataModule::DeleteAllPointCounts() {
    // Each table is emptied by its own statement, in the order listed, with no transaction in this
    // method.
    for (const char* table : {"PKTOBS", "PKTTAELLING", "PKTRUTE", "PKTPUNKT", "PKTHABITAT"})
        ExecLocalSQL(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

QList<QPair<QString, int>> TVakDataModule::GetCounties() {
    return TSurveyTableRules::Counties();
}

TMemQuery* TVakDataModule::OpenIbaLocalities(QObject* owner) {
    // The unique_ptr frees the query if Open throws. Only a query that opened is released to the
    // caller, who owns it through owner.
    std::unique_ptr<TMemQuery> query(NewMemQuery(owner, false));
    query->SQL().append(QStringLiteral("SELECT id, refkode, navn from LOKGRP WHERE grptype = 3 ORDER BY navn"));
    query->Open();
    return query.release();
}

// This always ends in a throw. A DbError that is a key violation is replaced by a DbError with the
// same code and a fixed user text. Any other DbError is rethrown unchanged, and exceptions of
// other types pass straight out of rethrow_exception.
void TVakDataModule::TranslateKeyViolation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const vak::DbError& e) {
        if (e.isKeyViolation())
            throw vak::DbError(
                e.code(),
                QStringLiteral("Posten kan ikke gemmes, da der findes en post i forvejen med samme værdier! "));
        throw;
    }
}

// The separator goes only between pieces. Starting from "", piece "a" gives "a", then piece "b"
// with separator ", " gives "a, b".
void TVakDataModule::AppendText(QString& text, const QString& piece, const QString& separator) {
    if (text.isEmpty())
        text = piece;
    else
        text += separator + piece;
}

// Every trip row with IFACE equal to oldValue gets newValue. When no row matches, nothing is
// updated.
void TVakDataModule::ChangeIface(int oldValue, int newValue) {
    LocalDatabase.exec(QStringLiteral("UPDATE ") + QuotedTableName(tkTurData) +
                           QStringLiteral(" SET IFACE = :NEW WHERE IFACE = :OLD"),
                       {{QStringLiteral("NEW"), newValue}, {QStringLiteral("OLD"), oldValue}});
}

// The breeding records the conversion's breeding step made from the trips' observations go with them;
// all in one transaction.
void TVakDataModule::DeleteUnapprovedConversion() {
    // The observation and breeding rows are deleted first, while the subquery can still find their
    // trips, and the trips go last. If a statement throws, the commit is not reached and the
    // transaction is not committed.
    const QString trips = QuotedTableName(tkTurData);
    const QString ofTrips =
        QStringLiteral(" WHERE TURID IN (SELECT TURID FROM ") + trips + UnapprovedTrips + QLatin1Char(')');
    LocalTransaction transaction(LocalDatabase);
    ExecLocalSQL(QStringLiteral("DELETE FROM ") + QuotedTableName(tkFugleData) + ofTrips);
    ExecLocalSQL(QStringLiteral("DELETE FROM ") + QuotedTableName(tkYngleData) + ofTrips);
    ExecLocalSQL(QStringLiteral("DELETE FROM ") + trips + UnapprovedTrips);
    transaction.commit();
}

// Counts the non-null OBSNR values of observations on trips with IFACE 999 or 998. Returns 0 when
// there is no row or the count is null.
int TVakDataModule::CountUnapprovedConversion() {
    const vak::ResultSet result =
        LocalDatabase.query(QStringLiteral("SELECT COUNT(OBSNR) AS CNT FROM ") + QuotedTableName(tkFugleData) +
                            QStringLiteral(" WHERE TURID IN (SELECT TURID FROM ") + QuotedTableName(tkTurData) +
                            UnapprovedTrips + QLatin1Char(')'));
    if (result.rows.isEmpty() || result.rows.first().value(0).isNull())
        return 0;
    return result.rows.first().value(0).toInt();
}

QString TVakDataModule::GetCodeByNumber(const QString& tableName, int number) {
    // The name is matched in any case: "adf" picks tblAdf. Any other name gives an empty string
    // without touching a table.
    const QString name = tableName.toUpper();
    vak::LocalTable* table = name == QStringLiteral("ADF")     ? tblAdf
                             : name == QStringLiteral("ALDER") ? tblAlder
                             : name == QStringLiteral("DRAGT") ? tblDragt
                                                               : nullptr;
    if (!table)
        return {};
    // Unlike GetObserverCode, a table opened here is left open.
    if (!table->isActive())
        table->open();
    const QVariant code = table->lookup(QStringLiteral("KODENR"), {qint64(number)}, QStringLiteral("KODE"));
    // A number with no KODENR match gives an empty string.
    return code.isNull() ? QString() : code.toString();
}
