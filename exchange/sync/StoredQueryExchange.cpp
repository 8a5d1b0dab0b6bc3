// The shared stored queries between the local System tables QueryData/QueryParam and the server's
// SYS_QUERYDATA/SYS_QUERYPARAM.
#include "exchange/sync/StoredQueryExchange.h"

#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/sync/LocalTableRefill.h"
#include "platform/db/DbError.h"

using vak::ServerRow;

namespace {

// Local System tables holding the stored queries and their parameters.
const QString QueryTable = QStringLiteral("QueryData");
const QString ParamTable = QStringLiteral("QueryParam");

// Maps one SYS_QUERYDATA row to local QueryData fields. RemoteDB is true only for an integer above
// 0: "1" gives true, while "0" or null gives false.
QVariantMap localQueryValues(const ServerRow& r) {
    return {{QStringLiteral("Group"), r[QStringLiteral("QGROUP")]},
            {QStringLiteral("Title"), r.nameOrQuestionMark(QStringLiteral("QTITLE"))},
            {QStringLiteral("QueryString"), r.nameOrQuestionMark(QStringLiteral("QUERYSTRING"))},
            // The sub-queries belong to the query as much as its main part does.
            {QStringLiteral("QueryStringSub1"), r[QStringLiteral("QUERYSTRING1")]},
            {QStringLiteral("QueryStringSub2"), r[QStringLiteral("QUERYSTRING2")]},
            {QStringLiteral("QueryStringSub3"), r[QStringLiteral("QUERYSTRING3")]},
            {QStringLiteral("Descript"), r.nameOrQuestionMark(QStringLiteral("DESCRIPT"))},
            {QStringLiteral("UserDefined"), IsPositiveValue(r[QStringLiteral("USERDEFINED")])},
            {QStringLiteral("ExcelTemplate"), r[QStringLiteral("EXCELTEMPLATE")]},
            {QStringLiteral("RepName"), r[QStringLiteral("REPNAME")]},
            {QStringLiteral("RepPaperFormat"), r[QStringLiteral("REPPaperFormat")]},
            {QStringLiteral("RepOrientationPortrait"), r[QStringLiteral("RepOrientationPortrait")]},
            {QStringLiteral("RemoteDB"), r[QStringLiteral("remotedb")].toInt() > 0},
            {QStringLiteral("PIVOT_X1"), r[QStringLiteral("pivot_x1")]},
            {QStringLiteral("PIVOT_X2"), r[QStringLiteral("pivot_x2")]},
            {QStringLiteral("PIVOT_Y1"), r[QStringLiteral("pivot_y1")]},
            {QStringLiteral("PIVOT_Y2"), r[QStringLiteral("pivot_y2")]},
            {QStringLiteral("PIVOT_VALUE"), r[QStringLiteral("pivot_value")]}};
}

// Every server column but QID and PID goes to the local field of the same name (an unknown name is
// the table's no-such-field error); Boolean fields take "not 0".
QVariantMap localParamValues(const vak::TableDef& params, const vak::RemoteResult& rows, int row, qint64 queryId) {
    // QueryID links each parameter to the new local query. Keys keep the server's spelling of the
    // column names.
    QVariantMap values{{QStringLiteral("QueryID"), queryId}};
    for (int c = 0; c < rows.columnCount(); ++c) {
        const QString name = rows.column(c).name;
        // QID and PID are skipped in any letter case. With server columns QID, PID, NAME and a
        // local Boolean REQUIRED, the result is {QueryID, NAME, REQUIRED}.
        if (name.compare(QLatin1String("QID"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("PID"), Qt::CaseInsensitive) == 0)
            continue;
        const vak::ColumnDef* field = params.column(name);
        const QVariant value = rows.value(row, c);
        // A Boolean field takes toInt() != 0, so "2" gives true and a non-numeric text gives
        // false. A name with no local field passes its value unchanged.
        values.insert(name, field && field->type == vak::FieldType::Boolean ? QVariant(value.toInt() != 0) : value);
    }
    return values;
}

// insertRow returns a row id, while QueryParam.QueryID refers to the ID field, so the new row is
// read back to obtain it.
qint64 insertedQueryId(vak::Database& db, qint64 rowId) {
    const vak::TableDef def = db.tableDef(QueryTable);
    return db.readRow(QueryTable, rowId).value(def.columnIndex(QStringLiteral("ID"))).toLongLong();
}

// A column name of ours for a server statement.
QString serverName(const QString& name) {
    // Quotes the name with backquotes and doubles any inner backquote: a`b becomes `a``b`.
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

// Inserts a row into a server table (column names ours, every value bound) and returns its new id.
qint64 insertServerRow(vak::RemoteConnection& connection, const QString& table,
                       const QList<QPair<QString, QVariant>>& values) {
    // Placeholders are numbered in order. Two values A and B give "INSERT INTO T (`A`, `B`) VALUES
    // (:P1, :P2)"; the table name goes in unquoted.
    QStringList columns, marks;
    vak::RemoteParams params;
    for (const auto& [column, value] : values) {
        const QString mark = QStringLiteral("P%1").arg(marks.size() + 1);
        columns << serverName(column);
        marks << QLatin1Char(':') + mark;
        params.set(mark, value);
    }
    connection.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    params);
    // The new id is read on the same connection right after the insert.
    return connection.query(QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID")).value(0, 0).toLongLong();
}

// Gives 1 only when IsTrueValue holds and 0 otherwise, so it never yields null, unlike
// boolAsNumber.
QVariant flag(const QVariant& value) {
    return IsTrueValue(value) ? 1 : 0;
}

// A Boolean field as 1 or 0; a null one stays null.
QVariant boolAsNumber(const QVariant& value) {
    // true gives 1, false gives 0, and null stays null.
    return value.isNull() ? QVariant() : QVariant(value.toBool() ? 1 : 0);
}

// Sends the local non-user-defined queries and their parameters to SYS_QUERYDATA and
// SYS_QUERYPARAM. UploadQueries runs it inside a server transaction.
class QueryUpload {
public:
    // queryId 0 means every query; any other value means only the query with that local ID.
    QueryUpload(TVakDataModule& dm, int queryId, const TSyncProgressEvent& progress)
        : m_dm(dm), m_queryId(queryId), m_progress(progress), m_server(dm.mySQLDatabase1.connection()) {}

    // Both local tables are read whole before the server is cleared. A progress line is logged for
    // every local row, including rows that are skipped.
    void run() {
        ReportProgress(m_progress, QStringLiteral("åbner lokale tabeller..."), spLog);
        m_queries = m_dm.LocalDatabase.readTable(QueryTable, QStringLiteral("ID"));
        m_params = m_dm.LocalDatabase.readTable(ParamTable, QStringLiteral("ID"));
        clearServer();
        ReportProgress(m_progress, QStringLiteral("begynder opdatering..."), spLog);
        for (int row = 0; row < m_queries.rows.size(); ++row) {
            const qint64 id = query(row, QStringLiteral("ID")).toLongLong();
            // User-defined queries are never sent.
            if (!IsTrueValue(query(row, QStringLiteral("UserDefined"))) && (m_queryId == 0 || id == m_queryId))
                send(row, id);
            ReportProgress(m_progress,
                           VariantToText(query(row, QStringLiteral("Title"))) + QStringLiteral(" oprettet..."), spLog);
        }
    }

private:
    QVariant query(int row, const QString& column) const {
        return m_queries.rows[row].value(m_queries.columnIndex(column));
    }

    // With queryId 0, both server tables are emptied. Otherwise only the server query matching the
    // local query's trimmed title is removed.
    void clearServer() {
        if (m_queryId == 0) {
            ReportProgress(m_progress, QStringLiteral("tømmer tabeller på server..."), spLog);
            m_server.exec(QStringLiteral("DELETE FROM SYS_QUERYDATA"));
            m_server.exec(QStringLiteral("DELETE FROM SYS_QUERYPARAM"));
            return;
        }
        // When no local row has m_queryId, the title stays empty and is used as it is.
        QString title;
        for (int row = 0; row < m_queries.rows.size(); ++row)
            if (query(row, QStringLiteral("ID")).toLongLong() == m_queryId)
                title = VariantToText(query(row, QStringLiteral("Title"))).trimmed();
        // Only the first returned QID is deleted; any further server rows with the same title
        // remain.
        const vak::RemoteResult found =
            m_server.query(QStringLiteral("SELECT QID FROM SYS_QUERYDATA WHERE QTITLE = :QTITLE"),
                           {{QStringLiteral("QTITLE"), title}});
        // With no match on the server, nothing is deleted and the upload still inserts the query.
        if (found.isEmpty())
            return;
        const vak::RemoteParams qid{{QStringLiteral("QID"), found.value(0, 0)}};
        m_server.exec(QStringLiteral("DELETE FROM SYS_QUERYDATA WHERE QID = :QID"), qid);
        m_server.exec(QStringLiteral("DELETE FROM SYS_QUERYPARAM WHERE QID = :QID"), qid);
    }

    // Inserts the query row, then uses the new QID for each of its local parameters. USERDEFINED
    // is always sent as 0.
    void send(int row, qint64 localId) {
        // text sends the field converted by VariantToText, while raw sends the stored variant
        // unchanged.
        const auto text = [&](const char* column) { return VariantToText(query(row, QString::fromLatin1(column))); };
        const auto raw = [&](const char* column) { return query(row, QString::fromLatin1(column)); };
        const qint64 qid =
            insertServerRow(m_server, QStringLiteral("SYS_QUERYDATA"),
                            {{QStringLiteral("USRLEVEL"), raw("USRLEVEL")},
                             {QStringLiteral("QGROUP"), raw("Group")},
                             {QStringLiteral("QTITLE"), text("Title")},
                             {QStringLiteral("QUERYSTRING"), text("QueryString")},
                             {QStringLiteral("QUERYSTRING1"), text("QueryStringSub1")},
                             {QStringLiteral("QUERYSTRING2"), text("QueryStringSub2")},
                             {QStringLiteral("QUERYSTRING3"), text("QueryStringSub3")},
                             {QStringLiteral("DESCRIPT"), text("Descript")},
                             {QStringLiteral("REPNAME"), raw("RepName")},
                             {QStringLiteral("EXCELTEMPLATE"), raw("ExcelTemplate")},
                             {QStringLiteral("REPPaperFormat"), raw("RepPaperFormat")},
                             {QStringLiteral("RepOrientationPortrait"), boolAsNumber(raw("RepOrientationPortrait"))},
                             {QStringLiteral("remotedb"), flag(raw("RemoteDB"))},
                             {QStringLiteral("pivot_x1"), raw("PIVOT_X1")},
                             {QStringLiteral("pivot_x2"), raw("PIVOT_X2")},
                             {QStringLiteral("pivot_y1"), raw("PIVOT_Y1")},
                             {QStringLiteral("pivot_y2"), raw("PIVOT_Y2")},
                             {QStringLiteral("pivot_value"), raw("PIVOT_VALUE")},
                             {QStringLiteral("USERDEFINED"), 0}});

        // The full parameter list is scanned once for every sent query.
        const int queryColumn = m_params.columnIndex(QStringLiteral("QueryID"));
        for (const QVector<QVariant>& param : m_params.rows) {
            if (param.value(queryColumn).toLongLong() != localId)
                continue;
            QList<QPair<QString, QVariant>> values{{QStringLiteral("QID"), qid}};
            for (int c = 0; c < m_params.columns.size(); ++c) {
                const vak::ColumnDef& field = m_params.columns[c];
                // The local ID and the QueryID column are left out, and QID takes their place.
                // Boolean fields are sent as 1 or 0 through flag.
                if (c == queryColumn || field.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    continue;
                values.append(
                    {field.name, field.type == vak::FieldType::Boolean ? flag(param.value(c)) : param.value(c)});
            }
            insertServerRow(m_server, QStringLiteral("SYS_QUERYPARAM"), values);
        }
    }

    TVakDataModule& m_dm;
    int m_queryId;
    const TSyncProgressEvent& m_progress;
    vak::RemoteConnection& m_server;
    vak::ResultSet m_queries, m_params;
};

} // namespace

// Replaces the local shared queries inside one local transaction, then downloads the report
// layouts after the commit.
void UpdateQueries(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af søgninger..."), spLog);
    // When there is no connection, it returns silently without the final log message.
    if (!ConnectWebDatabase(dm, true, true, wfSynchronisation, true))
        return;
    const std::unique_ptr<TUserLevels> levels = GetUserLevels(dm);
    vak::RemoteConnection& server = dm.mySQLDatabase1.connection();
    const vak::RemoteResult queries = server.query(QStringLiteral("SELECT * FROM SYS_QUERYDATA"));

    vak::Database& db = dm.LocalDatabase;
    LocalTransaction transaction(db);
    // The user's own queries and their parameters stay.
    dm.ExecLocalSQL(QStringLiteral("DELETE FROM QUERYDATA WHERE USERDEFINED = FALSE"));
    // Removes the parameters whose query was just deleted, along with any that were already
    // orphaned.
    dm.ExecLocalSQL(QStringLiteral("DELETE FROM QUERYPARAM WHERE QUERYID NOT IN (SELECT ID FROM QUERYDATA)"));
    ReportProgress(progress, QStringLiteral("Opdaterer lokale søgninger..."), spLog);
    const vak::TableDef paramDef = db.tableDef(ParamTable);
    for (int i = 0; i < queries.rowCount(); ++i) {
        const ServerRow r(queries, i);
        // Queries at level 1 or below are always taken; higher levels only when HasLevel(2, level)
        // holds.
        const int level = r[QStringLiteral("USRLEVEL")].toInt();
        if (level > 1 && !levels->HasLevel(2, level))
            continue;
        const QVariantMap values = localQueryValues(r);
        // The local ID of the new query becomes the QueryID of its parameters.
        const qint64 id = insertedQueryId(db, db.insertRow(QueryTable, values));
        ReportProgress(progress,
                       QStringLiteral("Opdaterer lokal søgninger (") +
                           values.value(QStringLiteral("Title")).toString() + QLatin1Char(')'),
                       spStatus, 0);
        // One server query per taken query fetches its parameters.
        const vak::RemoteResult params =
            server.query(QStringLiteral("SELECT * FROM SYS_QUERYPARAM WHERE SYS_QUERYPARAM.QID = :QID"),
                         {{QStringLiteral("QID"), r[QStringLiteral("QID")]}});
        for (int p = 0; p < params.rowCount(); ++p)
            db.insertRow(ParamTable, localParamValues(paramDef, params, p, id));
    }
    // Committing first means a failed layout download cannot undo the refreshed queries.
    transaction.commit();

    // Uses its own FTP session, separate from the database connection.
    DownloadReportLayouts(dm, progress);
    ReportProgress(progress, QStringLiteral("søgninger er opdateret"), spLog);
}

// Returns whether the connection succeeded. When it fails, nothing is sent, but the final message
// is still logged.
bool UploadQueries(TVakDataModule& dm, int queryId, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af søgninger..."), spLog);
    const bool connected = ConnectWebDatabase(dm, false, false, wfServerQueries, true);
    if (connected) {
        vak::RemoteConnection& server = dm.mySQLDatabase1.connection();
        // One server transaction covers the deletes and all inserts, so they are committed
        // together.
        server.startTransaction();
        try {
            QueryUpload(dm, queryId, progress).run();
            if (server.inTransaction())
                server.commit();
        } catch (...) {
            // A failing rollback is swallowed so that the original exception is the one rethrown.
            try {
                if (server.inTransaction())
                    server.rollback();
            } catch (...) {
                // A lost connection ends the transaction on the server as well.
            }
            throw;
        }
    }
    ReportProgress(progress, QStringLiteral("Opdatering afsluttet!!"), spLog);
    return connected;
}
