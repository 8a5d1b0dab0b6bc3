/*
 * Copies QueryData and QueryParam rows into plain structs through three field readers that give an
 * empty text, 0 or false for a column the dataset lacks. ReadQueryParams walks the whole dataset
 * and puts the cursor back; LoadQueryParams opens its own sorted query and hands it to
 * ReadQueryParams. FindQueryParam searches such a loaded list by name.
 */
#include "entry/query/StoredQuery.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"

namespace {

QString text(const vak::DataSet& ds, const char* name) {
    const vak::Field* f = ds.findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

int integer(const vak::DataSet& ds, const char* name) {
    const vak::Field* f = ds.findField(QString::fromLatin1(name));
    return f ? f->asInteger() : 0;
}

// A null value counts as false, like a missing column.
bool flag(const vak::DataSet& ds, const char* name) {
    const vak::Field* f = ds.findField(QString::fromLatin1(name));
    return f && !f->isNull() && f->asBoolean();
}

} // namespace

TStoredQuery ReadStoredQuery(const vak::DataSet& ds) {
    TStoredQuery q;
    q.ID = integer(ds, "ID");
    q.Group = integer(ds, "Group");
    q.Title = text(ds, "Title");
    q.Parts[0] = text(ds, "QueryString");
    q.Parts[1] = text(ds, "QueryStringSub1");
    q.Parts[2] = text(ds, "QueryStringSub2");
    q.Parts[3] = text(ds, "QueryStringSub3");
    q.Descript = text(ds, "Descript");
    q.RepName = text(ds, "RepName");
    q.ExcelTemplate = text(ds, "ExcelTemplate");
    q.RemoteDB = flag(ds, "RemoteDB");
    q.PivotX1 = text(ds, "PIVOT_X1");
    q.PivotX2 = text(ds, "PIVOT_X2");
    q.PivotY1 = text(ds, "PIVOT_Y1");
    q.PivotY2 = text(ds, "PIVOT_Y2");
    q.PivotValue = text(ds, "PIVOT_VALUE");
    return q;
}

TStoredQueryParam ReadQueryParam(const vak::DataSet& ds) {
    TStoredQueryParam p;
    p.ID = integer(ds, "ID");
    p.QueryID = integer(ds, "QueryID");
    p.ParamName = text(ds, "ParamName");
    p.ParamCaption = text(ds, "ParamCaption");
    p.ParamDefault = text(ds, "ParamDefault");
    p.ParamDataType = integer(ds, "ParamDataType");
    p.ParamDescription = text(ds, "ParamDescription");
    p.ParamLookup = text(ds, "ParamLookup");
    p.ParamRequired = flag(ds, "ParamRequired");
    p.ControlWidth = integer(ds, "ControlWidth");
    p.ControlLeft = integer(ds, "ControlLeft");
    p.ControlTop = integer(ds, "ControlTop");
    p.ParamLookupField = text(ds, "ParamLookupField");
    p.FUNC = integer(ds, "FUNC");
    p.ReportTitleField = text(ds, "ReportTitleField");
    p.ReportTitleLabel = text(ds, "ReportTitleLabel");
    return p;
}

QList<TStoredQueryParam> ReadQueryParams(vak::DataSet& ds) {
    QList<TStoredQueryParam> params;
    if (!ds.isActive())
        return params;
    const vak::Bookmark here = ds.bookmark();
    // Controls stay off while the cursor walks every row, so views bound to the dataset do not
    // follow it; the starting row is restored only when its bookmark is valid.
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next())
        params.append(ReadQueryParam(ds));
    if (here.isValid())
        ds.gotoBookmark(here);
    ds.enableControls();
    return params;
}

QList<TStoredQueryParam> LoadQueryParams(vak::Database& database, int queryId) {
    vak::LocalQuery query(&database);
    query.setSql(QStringLiteral("SELECT * FROM QueryParam WHERE QueryID = :ID ORDER BY ControlTop, ControlLeft"));
    query.setParam(QStringLiteral("ID"), qint64(queryId));
    // The query lives only in this call; the returned list holds copies of its rows.
    query.open();
    return ReadQueryParams(query);
}

const TStoredQueryParam* FindQueryParam(const QList<TStoredQueryParam>& params, const QString& name) {
    // With duplicate names the first match wins; the pointer points into params and stays usable
    // only while that list is alive and unchanged.
    for (const TStoredQueryParam& p : params)
        if (p.ParamName.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}
