#pragma once
// A stored query as the query window uses it: the values of one QueryData row and of its QueryParam
// rows (read top to bottom, then left to right). Empty texts count as not set.
#include <QList>
#include <QString>

namespace vak {
class DataSet;
class Database;
} // namespace vak

// Kinds of parameter control (QueryParam.ParamDataType).
enum TParamDataType : int {
    pdtInteger = 1, // spin edit
    pdtString = 2,  // edit box
    pdtDate = 3,    // date picker
    pdtBoolean = 4, // check box
    pdtRadio = 5,   // radio button
};

// The query group of administrators' queries.
inline constexpr int AdminQueryGroup = 20;

struct TStoredQueryParam {
    int ID = 0;
    int QueryID = 0;
    QString ParamName;
    QString ParamCaption;
    QString ParamDefault;
    int ParamDataType = 0;
    QString ParamDescription;
    QString ParamLookup;
    bool ParamRequired = false;
    int ControlWidth = 0;
    int ControlLeft = 0;
    int ControlTop = 0;
    QString ParamLookupField;
    int FUNC = 0;
    QString ReportTitleField;
    QString ReportTitleLabel;
};

struct TStoredQuery {
    int ID = 0;
    int Group = 0;
    QString Title;
    QString Parts[4]; // QueryString, QueryStringSub1 .. QueryStringSub3
    QString Descript;
    QString RepName;
    QString ExcelTemplate;
    bool RemoteDB = false;
    QString PivotX1, PivotX2, PivotY1, PivotY2, PivotValue;
};

// The current row of a QueryData dataset.
TStoredQuery ReadStoredQuery(const vak::DataSet& queryData);
// The current row of a QueryParam dataset.
TStoredQueryParam ReadQueryParam(const vak::DataSet& queryParam);
// Every row the QueryParam dataset shows, in its order.
QList<TStoredQueryParam> ReadQueryParams(vak::DataSet& queryParam);
// The parameters of a query from the table, by ControlTop, then ControlLeft.
QList<TStoredQueryParam> LoadQueryParams(vak::Database& database, int queryId);
// The parameter of that name (any letter case); null when the query has none.
const TStoredQueryParam* FindQueryParam(const QList<TStoredQueryParam>& params, const QString& name);
