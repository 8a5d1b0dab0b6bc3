#pragma once
// Runs a stored query: the group check for administrators' queries, the rewriting of its four
// parts into the data module's shared query objects (MemResult1 to MemResult4), the binding of the
// parameters from the window's controls, and the run on the local database or on the server.
#include "entry/query/QueryRewriter.h"
#include "entry/query/StoredQuery.h"

class TMemQuery;
class TQueryParamValues;
class TVakDataModule;

namespace vak {

class StoredQueryRunner {
public:
    static constexpr int PartCount = 4;

    StoredQueryRunner(TVakDataModule& dataModule, const TStoredQuery& query, const QList<TStoredQueryParam>& params,
                      TQueryParamValues& values);

    // The owner ids of the settings file's SYSTEM/ADMINUSERIDS (separated by "," or ";").
    static QList<int> AdminUserIds(TVakDataModule& dataModule);
    // False for a query of the administrators' group when the owner is not one of them.
    bool MayRun() const;
    // The message a refused run shows.
    static QString RefusalText();

    // The runnable text of a part (0 the main query, 1 to 3 the sub-queries); empty when the part
    // has no SQL. `generated` receives the values its bracketed names are bound to.
    QString RewritePart(int part, bool remote, QList<GeneratedParam>& generated) const;
    // Sets the SQL of the four shared query objects and binds their parameters; throws EVakError when
    // the main part has no SQL.
    void Prepare(bool remote);
    // Prepare, then run the main part and each sub-query that has SQL; for a server run the
    // observation database is opened first. The connection is closed afterwards in any case.
    // Returns the number of result rows of the main part.
    int Execute(bool remote);

    TMemQuery* Part(int part) const;

private:
    void Bind(TMemQuery& query, int part);

    TVakDataModule& m_dm;
    TStoredQuery m_query;
    QList<TStoredQueryParam> m_params;
    TQueryParamValues& m_values;
    QList<GeneratedParam> m_generated[PartCount];
};

} // namespace vak
