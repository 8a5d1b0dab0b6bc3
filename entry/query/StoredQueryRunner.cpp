/*
 * Turns a stored query into runs on the data module's four shared query objects. Prepare rewrites
 * each part with QueryRewriter and sets it into the matching object, then binds parameters in a
 * second pass once every part has its SQL; Execute calls Prepare, opens the server connection when
 * asked and opens the parts. Bindings come from two sources: parameters the SQL names directly,
 * read from the window's controls, and the values the rewriter generated for bracketed names, kept
 * per part in m_generated.
 */
#include "entry/query/StoredQueryRunner.h"

#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/query/QueryParamValues.h"
#include "entry/query/QueryServerLink.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/db/StorageValue.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vak {

namespace {

// A part shorter than this (trimmed) holds no SQL.
constexpr int kMinimumSqlLength = 11;

// Dropped through each local part's query object before its SQL is set.
const QString kMemoryTables[] = {QStringLiteral("\"MEMORY\\Result1\""), QStringLiteral("\"MEMORY\\Result2\""),
                                 QStringLiteral("\"MEMORY\\Result3\"")};

// Binds a date without the time of day: as a date on the local database, as midnight on the server.
void bindDate(TMemQuery& query, const QString& name, const QDate& date) {
    if (query.Remote())
        query.Params().SetDateTime(name, QDateTime(date, QTime(0, 0)));
    else
        query.LocalQuery()->setParam(name, date.isValid() ? QVariant(date) : QVariant());
}

// Values the rewriter generated: a QDate binds as a date, a bool as a boolean, anything else as
// its string form.
void bindValue(TMemQuery& query, const QString& name, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        bindDate(query, name, value.toDate());
        break;
    case QMetaType::Bool:
        query.Params().SetBoolean(name, value.toBool());
        break;
    default:
        query.Params().SetString(name, value.toString());
        break;
    }
}

// The species number padded with "0" to five characters; a longer text stays as it is.
QString padSpeciesNumber(const QString& text) {
    // Example: "123" gives "00123".
    return text.size() >= 5 ? text : QString(5 - text.size(), QLatin1Char('0')) + text;
}

void closeObservationDatabase(TVakDataModule& dm) {
    if (dm.mySQLDatabase1.isConnected())
        dm.mySQLDatabase1.close();
}

} // namespace

StoredQueryRunner::StoredQueryRunner(TVakDataModule& dataModule, const TStoredQuery& query,
                                     const QList<TStoredQueryParam>& params, TQueryParamValues& values)
    : m_dm(dataModule), m_query(query), m_params(params), m_values(values) {}

QList<int> StoredQueryRunner::AdminUserIds(TVakDataModule& dm) {
    QList<int> ids;
    const QString text = dm.ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), QString());
    // Example: "3; 7,,x, -1" gives [3, 7]: empty items are skipped, items trimmed, and non-numbers
    // and ids below 1 dropped.
    for (const QString& item : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids.append(id);
    }
    return ids;
}

bool StoredQueryRunner::MayRun() const {
    // The settings file is read again on each call.
    return m_query.Group != AdminQueryGroup || AdminUserIds(m_dm).contains(m_dm.GetUserId());
}

QString StoredQueryRunner::RefusalText() {
    return QStringLiteral("Disse søgninger må kun benyttes af brugere med administrator-rettigheder!");
}

// Any number other than 0 to 2, negative ones too, gives MemResult4.
TMemQuery* StoredQueryRunner::Part(int part) const {
    switch (part) {
    case 0:
        return m_dm.GetMemResult1();
    case 1:
        return m_dm.GetMemResult2();
    case 2:
        return m_dm.GetMemResult3();
    default:
        return m_dm.GetMemResult4();
    }
}

QString StoredQueryRunner::RewritePart(int part, bool remote, QList<GeneratedParam>& generated) const {
    const QString stored = m_query.Parts[part];
    // Example: "SELECT 1" trimmed is 8 characters, below 11, so the part counts as empty.
    if (stored.trimmed().size() < kMinimumSqlLength)
        return {};
    QStringList lines = stored.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Optional segments go first, so bracketed names inside a removed segment are never
    // substituted and bind nothing; the per-part prefix, e.g. "VAKIN2_" for part 2, keeps
    // generated names apart across the parts.
    QueryRewriter::RemoveOptionalSegments(lines, m_values);
    QueryRewriter::RemoveComments(lines);
    QueryRewriter::SubstituteParameters(lines, m_params, m_values, generated, QStringLiteral("VAKIN%1_").arg(part));
    QString text = lines.join(QLatin1Char('\n'));
    // Table words are replaced only for a local run; server SQL keeps them.
    if (!remote) {
        QStringList names;
        for (int kind = tkTurData; kind <= tkYnglePar; ++kind)
            names << m_dm.QuotedTableName(kind);
        text = QueryRewriter::ReplaceTableWords(text, names);
    }
    return StripMarkers(text.trimmed()).trimmed();
}

void StoredQueryRunner::Prepare(bool remote) {
    for (int part = 0; part < PartCount; ++part) {
        TMemQuery& query = *Part(part);
        m_generated[part].clear();
        const QString text = RewritePart(part, remote, m_generated[part]);
        // An empty main part throws before any query object is touched; an empty sub-part only
        // loses its SQL, without Close or SetRemote.
        if (text.isEmpty()) {
            if (part == 0)
                throw EVakError(QStringLiteral("Denne søgning har ingen SQL. Søgningen kan ikke udføres!"));
            query.SQL().clear();
            continue;
        }
        query.Close();
        query.SetRemote(remote);
        query.SQL().clear();
        if (!remote) {
            // Every non-empty part repeats the three drops before its own SQL goes in.
            for (const QString& table : kMemoryTables) {
                query.SQL() = QStringList{QStringLiteral("DROP TABLE IF EXISTS ") + table};
                query.ExecSQL();
            }
        }
        query.SQL() = QStringList{text};
    }
    // Binding waits until every part has its SQL; parts left empty get no bindings.
    for (int part = 0; part < PartCount; ++part)
        if (!Part(part)->SQL().isEmpty())
            Bind(*Part(part), part);
}

void StoredQueryRunner::Bind(TMemQuery& query, int part) {
    for (const TStoredQueryParam& param : m_params) {
        const QString& name = param.ParamName;
        const int kind = m_values.ControlKind(name);
        // Parameters without a control, or not named among this part's parameters, are skipped.
        if (kind == 0 || query.Params().IndexOf(name) < 0)
            continue;
        switch (kind) {
        case pdtInteger:
            query.Params().SetInteger(name, m_values.IntegerValue(name));
            break;
        case pdtDate:
            bindDate(query, name, m_values.DateValue(name));
            break;
        case pdtString: {
            QString text = m_values.ControlText(name);
            // The ARTNR check ignores letter case while the DATO check below does not; the padded
            // number is also written back into the control.
            if (param.ParamLookupField.toUpper() == QLatin1String("ARTNR") && !text.isEmpty()) {
                text = padSpeciesNumber(text);
                m_values.SetText(name, text);
            }
            if (param.ParamLookupField == QLatin1String("DATO")) {
                const QDate date = StorageValue::parseDate(text);
                if (!date.isValid())
                    throw EVakError(QStringLiteral("'%1' er ikke en gyldig dato").arg(text));
                bindDate(query, name, date);
            } else {
                query.Params().SetString(name, text);
            }
            break;
        }
        case pdtBoolean:
        case pdtRadio:
            query.Params().SetBoolean(name, m_values.Checked(name));
            break;
        default:
            break;
        }
    }
    // Generated values bind after the control values.
    for (const GeneratedParam& generated : m_generated[part])
        bindValue(query, generated.name, generated.value);
}

int StoredQueryRunner::Execute(bool remote) {
    // Its destructor closes the observation database when connected, whether Execute returns or
    // throws, and for local runs too.
    struct CloseConnection {
        TVakDataModule& dm;
        ~CloseConnection() { closeObservationDatabase(dm); }
    } closer{m_dm};
    // Preparing first means a query without SQL, or a bad date, throws before any server
    // connection is made.
    Prepare(remote);
    if (remote) {
        QueryServerLink& link = QueryServerLink::instance();
        if (!link.connect)
            throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
        link.connect(m_dm);
    }
    // The main part always opens; a sub-part opens only when its joined SQL is not blank.
    Part(0)->Open();
    for (int part = 1; part < PartCount; ++part)
        if (!Part(part)->SQL().join(QString()).trimmed().isEmpty())
            Part(part)->Open();
    return Part(0)->ResultTable()->recordCount();
}

} // namespace vak
