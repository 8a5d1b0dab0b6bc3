/*
 * Builds the rows the IBA exchange window lists, from two sources. Local counts and assessments
 * are read by SQL from the local database, and the server's rows come from a search result data
 * set. Each source has one helper that turns every result row into an IbaExchangeRow holding its
 * id and the chosen columns as text. Local rows also carry their web id and start ticked only when
 * it is 0.
 */
#include "surveys/iba/IbaExchangeRows.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchangeSupport.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

// Reads the local rows without touching the data module's tables, which open lists may be showing.
QList<IbaExchangeRow> localRows(TVakDataModule& dm, const QString& sql, const QStringList& columns) {
    const vak::ResultSet result = dm.LocalDatabase.query(sql);
    QList<IbaExchangeRow> rows;
    for (int r = 0; r < result.rowCount(); ++r) {
        IbaExchangeRow row;
        row.id = result.value(r, QStringLiteral("id")).toInt();
        row.webId = result.value(r, QStringLiteral("webid")).toLongLong();
        // COALESCE in the queries turns a missing web id into 0, so a row that was never uploaded
        // starts ticked.
        row.ticked = row.webId == 0;
        for (const QString& column : columns)
            row.texts << VariantToText(result.value(r, column));
        // The last column, the site name in both queries, gets a leading blank. Columns must not
        // be empty, as last() needs an entry.
        row.texts.last().prepend(QLatin1Char(' '));
        rows << row;
    }
    return rows;
}

QList<IbaExchangeRow> foundRows(vak::DataSet& found, const QStringList& columns) {
    QList<IbaExchangeRow> rows;
    // The id field is looked up once, but each text column is looked up by name per row, so every
    // name in columns must exist in the found data set.
    const vak::Field& id = *found.fieldByName(QStringLiteral("id"));
    for (int r = 0; r < found.viewCount(); ++r) {
        IbaExchangeRow row;
        // ticked keeps its default true and webId its default 0.
        row.id = found.valueAt(r, id).toInt();
        for (const QString& column : columns)
            row.texts << VariantToText(found.valueAt(r, *found.fieldByName(column)));
        rows << row;
    }
    return rows;
}

} // namespace

QList<IbaExchangeRow> LocalIbaCountRows(TVakDataModule& dataModule) {
    return localRows(dataModule,
                     QStringLiteral("SELECT T.id, T.dato, COALESCE(T.webtid, 0) AS webid, ") +
                         LocalSiteNameSql(QStringLiteral("T.ibalok")) +
                         QStringLiteral(" AS sitename FROM IBATAELLING T ORDER BY T.id"),
                     {QStringLiteral("dato"), QStringLiteral("sitename")});
}

QList<IbaExchangeRow> LocalIbaAssessmentRows(TVakDataModule& dataModule) {
    // MIN picks one name when several ARTDATA rows share the species number, and gives NULL when
    // none does.
    return localRows(dataModule,
                     QStringLiteral("SELECT Y.id, Y.ypyear, COALESCE(Y.web_id, 0) AS webid, "
                                    "(SELECT MIN(A.ARTNAVN) FROM ARTDATA A WHERE A.ARTNR = Y.artnr) AS speciesname, ") +
                         LocalSiteNameSql(QStringLiteral("Y.ibaid")) +
                         QStringLiteral(" AS sitename FROM IBAYNGLEPAR Y ORDER BY Y.id"),
                     {QStringLiteral("ypyear"), QStringLiteral("speciesname"), QStringLiteral("sitename")});
}

QList<IbaExchangeRow> FoundIbaCountRows(vak::DataSet& found) {
    return foundRows(found, {QStringLiteral("dato"), QStringLiteral("navn")});
}

QList<IbaExchangeRow> FoundIbaAssessmentRows(vak::DataSet& found) {
    return foundRows(found, {QStringLiteral("ypyear"), QStringLiteral("artnavn"), QStringLiteral("IbaLok")});
}
