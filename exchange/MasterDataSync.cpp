// Localities with their groups, observers and locality groups from the central observation database.
#include "exchange/MasterDataSync.h"

#include "core/DataModuleU.h"
#include "exchange/SyncSupport.h"
#include "exchange/WebDatabase.h"

using vak::Quoted;
using vak::ServerRow;

namespace {

// Maps a LOKALITETER server row onto the LOKALITETDATA columns. Most names are just upper-cased,
// but BESKREVET_DATO comes from beskrevet_tid, EUOMRAADE from eu and SHOWSTATUS from VIS.
QVariantMap localityValues(const ServerRow& r) {
    return {{QStringLiteral("LOKNR"), r[QStringLiteral("loknr")]},
            {QStringLiteral("LOKNAVN"), r[QStringLiteral("loknavn")]},
            {QStringLiteral("KOMMUNE"), r[QStringLiteral("kommune")]},
            {QStringLiteral("UTM32NORD"), r[QStringLiteral("utm32nord")]},
            {QStringLiteral("UTM32OST"), r[QStringLiteral("utm32ost")]},
            {QStringLiteral("LOKTYPE1"), r[QStringLiteral("loktype1")]},
            {QStringLiteral("LOKTYPE2"), r[QStringLiteral("loktype2")]},
            {QStringLiteral("LOKTYPE3"), r[QStringLiteral("loktype3")]},
            {QStringLiteral("LOKTYPE4"), r[QStringLiteral("loktype4")]},
            {QStringLiteral("FREDET"), r[QStringLiteral("fredet")]},
            {QStringLiteral("BESKRIVELSE"), r[QStringLiteral("beskrivelse")]},
            {QStringLiteral("BESKREVET_AF"), r[QStringLiteral("beskrevet_af")]},
            {QStringLiteral("BESKREVET_DATO"), r[QStringLiteral("beskrevet_tid")]},
            {QStringLiteral("EUOMRAADE"), r[QStringLiteral("eu")]},
            {QStringLiteral("BRUGERDEF"), r[QStringLiteral("brugerdef")]},
            {QStringLiteral("AMTSKODE"), r[QStringLiteral("amtskode")]},
            {QStringLiteral("SHOWSTATUS"), r[QStringLiteral("VIS")]},
            // A new row: its shortcut is always the number.
            {QStringLiteral("SHORTCUT"), r[QStringLiteral("loknr")]}};
}

QVariantMap groupValues(const ServerRow& r) {
    return {{QStringLiteral("id"), r[QStringLiteral("id")]},
            {QStringLiteral("navn"), r[QStringLiteral("navn")]},
            {QStringLiteral("grptype"), r[QStringLiteral("grptype")]},
            {QStringLiteral("refkode"), r[QStringLiteral("refkode")]},
            {QStringLiteral("utm32nord"), r[QStringLiteral("utm32nord")]},
            {QStringLiteral("utm32ost"), r[QStringLiteral("utm32ost")]}};
}

QVariantMap groupLinkValues(const ServerRow& r) {
    return {{QStringLiteral("id"), r[QStringLiteral("id")]},
            {QStringLiteral("grpid"), r[QStringLiteral("grpid")]},
            {QStringLiteral("loknr"), r[QStringLiteral("loknr")]},
            {QStringLiteral("linktype"), r[QStringLiteral("linktype")]}};
}

QVariantMap groupTypeValues(const ServerRow& r) {
    return {{QStringLiteral("id"), r[QStringLiteral("id")]}, {QStringLiteral("navn"), r[QStringLiteral("navn")]}};
}

// The five name columns go through NameOrQuestionMark; the address and contact columns are copied
// unchanged, and NOTER comes from obsnoter.
QVariantMap observerValues(const ServerRow& r) {
    QVariantMap values{{QStringLiteral("OBSERID"), r[QStringLiteral("id")]},
                       {QStringLiteral("INITIALER"), r.nameOrQuestionMark(QStringLiteral("initialer"))},
                       {QStringLiteral("AREA"), r.nameOrQuestionMark(QStringLiteral("area"))},
                       {QStringLiteral("OBSERKODE"), r.nameOrQuestionMark(QStringLiteral("obserkode"))},
                       {QStringLiteral("FORNAVN"), r.nameOrQuestionMark(QStringLiteral("fornavn"))},
                       {QStringLiteral("EFTERNAVN"), r.nameOrQuestionMark(QStringLiteral("efternavn"))},
                       {QStringLiteral("ADRESSE"), r[QStringLiteral("adresse")]},
                       {QStringLiteral("POSTNR"), r[QStringLiteral("postnr")]},
                       {QStringLiteral("CITY"), r[QStringLiteral("city")]},
                       {QStringLiteral("LAND"), r[QStringLiteral("land")]},
                       {QStringLiteral("TELEFON"), r[QStringLiteral("telefon")]},
                       {QStringLiteral("EMAIL"), r[QStringLiteral("email")]},
                       {QStringLiteral("NOTER"), r[QStringLiteral("obsnoter")]}};
    // A zero date comes as null and stays empty.
    const QVariant lastContribution = r[QStringLiteral("sidstebidrag")];
    // Leaving SIDSTEBIDRAG out gives such a row a different column set, and
    // LocalTableRefill::append then builds a new inserter. Rows alternating with and without a
    // date rebuild it at each switch.
    if (!lastContribution.isNull())
        values.insert(QStringLiteral("SIDSTEBIDRAG"), lastContribution);
    return values;
}

// The observer columns the local table takes (the server's other columns, such as the login
// password, stay on the server).
const QString ObserverSql = QStringLiteral(
    "SELECT id, initialer, area, obserkode, fornavn, efternavn, adresse, postnr, city, land, telefon, email, "
    "sidstebidrag, obsnoter FROM OBSERDATA WHERE id > 1");

// Reads the value as an integer before printing it, so 12 stored as 12.0 or as "12" both print
// "12", and a null prints "0".
QString numberText(const QVariant& value) {
    return QString::number(value.toLongLong());
}

} // namespace

// Clearing the field and index definitions makes opening qryLokLookup rebuild tblMemLok from
// nothing. It has to run after LOKALITETDATA is refilled, or the table is built from the old rows.
void RebuildLocalityMemTable(TVakDataModule& dm) {
    dm.tblMemLok->close();
    dm.tblMemLok->clearFieldDefs();
    dm.tblMemLok->clearIndexDefs();
    // Opening the query builds the table and writes its file.
    dm.qryLokLookup->open();
    dm.qryLokLookup->close();
}

// Order: connect, fetch every locality, close tblLokalitet, refill LOKALITETDATA, reopen it, copy
// the five auxiliary tables, then rebuild the memory table. When the connection fails, "Ikke
// udført!!" is logged and no local table is touched.
void UpdateLocalities(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af lokaliteter..."), spLog);
    if (!vak::ConnectForSync(dm, true)) {
        ReportProgress(progress, QStringLiteral("Ikke udført!!"), spLog);
        return;
    }
    ReportProgress(progress,
                   QStringLiteral("Fremsøger samtlige lokaliteter på Web-server. Dette kan tage et par minutter..."),
                   spLog);
    // The whole result is fetched before the local table is closed, so a failing query leaves
    // tblLokalitet open and its rows in place.
    const vak::RemoteResult localities = vak::ServerRows(dm, QStringLiteral("SELECT * FROM LOKALITETER"));
    // The trips' locality names are looked up in this table: it is open again after the refill, so
    // the names show at once and not only after a restart.
    const bool localitiesOpen = dm.tblLokalitet->isActive();
    dm.tblLokalitet->close();
    // The rows are passed in already fetched, so the query text member stays empty. The third
    // callback is given each server row and the values mapped from it.
    vak::CopyRows(dm,
                   {QStringLiteral("LOKALITETDATA"), {}, localityValues,
                    [&](int rowCount) {
                        ReportProgress(progress, QStringLiteral("Opdaterer lokal lokalitsliste..."), spLog);
                        vak::PingServer(dm);
                        // spMaximum sets the bar's maximum to the row count; the per-row reports
                        // below then move it from 0 to rowCount - 1.
                        ReportProgress(progress, QString(), spMaximum, rowCount);
                    },
                    [&, count = 0](const ServerRow& r, const QVariantMap&) mutable {
                        ReportProgress(progress,
                                       QStringLiteral("Opdaterer lokal lokalitsliste (") +
                                           r[QStringLiteral("loknavn")].toString() + QLatin1Char(')'),
                                       spStatus, count++);
                    }},
                   localities);
    if (localitiesOpen)
        dm.tblLokalitet->open();

    // Every auxiliary table reports position 0, so its text shows without moving the bar.
    const auto status = [&](const QString& text) { ReportProgress(progress, text, spStatus, 0); };
    vak::CopyTable(dm, {QStringLiteral("LOKTYPE"), QStringLiteral("SELECT * FROM LOKTYPE"),
                         [](const ServerRow& r) {
                             return QVariantMap{{QStringLiteral("ID"), r[QStringLiteral("ID")]},
                                                {QStringLiteral("TYPENAVN"), r[QStringLiteral("TYPENAVN")]}};
                         },
                         {},
                         [&](const ServerRow& r, const QVariantMap&) {
                             status(QStringLiteral("Opdaterer lokal lokalitsliste (") +
                                    r[QStringLiteral("TYPENAVN")].toString() + QLatin1Char(')'));
                         }});
    vak::CopyTable(dm, {QStringLiteral("LOKGRP"), QStringLiteral("SELECT * FROM LOKGRP"), groupValues, {},
                         [&](const ServerRow& r, const QVariantMap&) {
                             status(QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrp")) +
                                    QStringLiteral(" (") + r[QStringLiteral("navn")].toString() + QLatin1Char(')'));
                         }});
    vak::CopyTable(dm, {QStringLiteral("LOKGRPLINK"), QStringLiteral("SELECT * FROM LOKGRPLINK"), groupLinkValues,
                         {},
                         [&](const ServerRow& r, const QVariantMap&) {
                             status(QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrplink")) +
                                    QStringLiteral(" (") + numberText(r[QStringLiteral("loknr")]) + QLatin1Char(')'));
                         }});
    vak::CopyTable(dm, {QStringLiteral("LOKGRPTYPE"), QStringLiteral("SELECT * FROM LOKGRPTYPE"), groupTypeValues,
                         {},
                         [&](const ServerRow& r, const QVariantMap&) {
                             status(QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrptype")) +
                                    QStringLiteral(" (") + r[QStringLiteral("navn")].toString() + QLatin1Char(')'));
                         }});
    // The server's kommunenr goes into the local column kommune.
    vak::CopyTable(dm, {QStringLiteral("LOKAL_KOMMUNE"), QStringLiteral("SELECT * FROM LOKAL_KOMMUNE"),
                         [](const ServerRow& r) {
                             return QVariantMap{{QStringLiteral("afdnr"), r[QStringLiteral("afdnr")]},
                                                {QStringLiteral("kommune"), r[QStringLiteral("kommunenr")]}};
                         },
                         {},
                         [&](const ServerRow&, const QVariantMap&) {
                             status(QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("LOKAL_KOMMUNE")));
                         }});

    ReportProgress(progress, QStringLiteral("lokal lokalitsliste er opdateret"), spLog);
    vak::PingServer(dm);
    ReportProgress(progress, QStringLiteral("Opdaterer memoryliste (tabel til forbedret hastiged)"), spLog);
    RebuildLocalityMemTable(dm);
}

// The user's levels are read before connecting. A failed connection returns without any log line,
// unlike the two other updates.
void UpdateObservers(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af observatører..."), spLog);
    const std::unique_ptr<TUserLevels> levels = GetUserLevels(dm);
    if (!vak::ConnectForSync(dm, false))
        return;
    ReportProgress(progress, QStringLiteral("Henter observatører fra server..."), spLog);
    const vak::RemoteResult observers = vak::ServerRows(dm, ObserverSql);

    const int owner = dm.GetUserId();
    // Any one of the three level pairs counts.
    const bool tester = levels->HasLevel(2, 4) || levels->HasLevel(10, 1) || levels->HasLevel(10, 10);
    bool ownerMayTest = false;
    vak::ReopenAtEnd reopen(dm.tblObser);
    vak::CopyRows(dm,
                   {QStringLiteral("OBSERDATA"), {}, observerValues,
                    [&](int) { ReportProgress(progress, QStringLiteral("Opdaterer lokal observatørliste..."), spLog); },
                    [&](const ServerRow&, const QVariantMap& values) {
                        ReportProgress(progress,
                                       QStringLiteral("Opdaterer lokal observatørliste (") +
                                           values.value(QStringLiteral("INITIALER")).toString() + QLatin1Char(')'),
                                       spStatus, 0);
                        // Set only when the logged-in user's own id is among the copied observers
                        // and the user holds a tester level. Nothing here sets AllowTestVersions
                        // back to false.
                        if (tester && values.value(QStringLiteral("OBSERID")).toInt() == owner)
                            ownerMayTest = true;
                    }},
                   observers);
    reopen.finish();
    // The flag goes both into the running data module and into the ini file under SYSTEM, as "1".
    if (ownerMayTest) {
        dm.AllowTestVersions = true;
        dm.WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), QStringLiteral("1"));
    }
    ReportProgress(progress, QStringLiteral("lokal observatørliste er opdateret"), spLog);
}

// Refills LOKGRP, LOKGRPLINK and LOKGRPTYPE, the same mappings that UpdateLocalities uses, but
// without the localities themselves. A failed connection logs "Ikke udført!!" and returns.
void UpdateLocalityGroups(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af overlokaliteter..."), spLog);
    if (!vak::ConnectForSync(dm, true)) {
        ReportProgress(progress, QStringLiteral("Ikke udført!!"), spLog);
        return;
    }
    ReportProgress(progress,
                   QStringLiteral("Fremsøger samtlige lokaliteter på Web-server. Dette kan tage et par minutter..."),
                   spLog);
    // One running position over the groups and then their links.
    int counter = 0;
    // The maximum is set from the group count alone, while `counter` keeps counting through the
    // links as well.
    vak::CopyTable(dm, {QStringLiteral("LOKGRP"), QStringLiteral("SELECT * FROM LOKGRP"), groupValues,
                         [&](int rowCount) {
                             ReportProgress(progress, QStringLiteral("Opdaterer lokale Overlokaliteter..."), spLog);
                             vak::PingServer(dm);
                             ReportProgress(progress, QString(), spMaximum, rowCount);
                         },
                         [&](const ServerRow& r, const QVariantMap&) {
                             ReportProgress(progress,
                                            QStringLiteral("Opdaterer lokale Overlokaliter (") +
                                                r[QStringLiteral("navn")].toString() + QLatin1Char(')'),
                                            spStatus, counter++);
                         }});
    vak::CopyTable(dm, {QStringLiteral("LOKGRPLINK"), QStringLiteral("SELECT * FROM LOKGRPLINK"), groupLinkValues,
                         {},
                         [&](const ServerRow& r, const QVariantMap&) {
                             ReportProgress(progress,
                                            QStringLiteral("Opdaterer lokale lokalitetsgrupper (") +
                                                numberText(r[QStringLiteral("loknr")]) + QLatin1Char(')'),
                                            spStatus, counter++);
                         }});
    // The group types are copied without any progress reports.
    vak::CopyTable(dm, {QStringLiteral("LOKGRPTYPE"), QStringLiteral("SELECT * FROM LOKGRPTYPE"), groupTypeValues,
                         {}, {}});
    ReportProgress(progress, QStringLiteral("lokale overlokaliteter"), spLog);
    vak::PingServer(dm);
}
