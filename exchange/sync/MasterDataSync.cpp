// Localities with their groups, observers and locality groups from the central observation database.
#include "exchange/sync/MasterDataSync.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/sync/SyncSupport.h"

using vak::Quoted;
using vak::ServerRow;

namespace {

using vak::ColumnCopy;
using vak::ServerValue;

// Each pair names a local column and the server column it is filled from. SHORTCUT takes loknr a
// second time, and SHOWSTATUS takes the server's VIS.
const QList<ColumnCopy> LocalityColumns = {{QStringLiteral("LOKNR"), QStringLiteral("loknr")},
                                           {QStringLiteral("LOKNAVN"), QStringLiteral("loknavn")},
                                           {QStringLiteral("KOMMUNE"), QStringLiteral("kommune")},
                                           {QStringLiteral("UTM32NORD"), QStringLiteral("utm32nord")},
                                           {QStringLiteral("UTM32OST"), QStringLiteral("utm32ost")},
                                           {QStringLiteral("LOKTYPE1"), QStringLiteral("loktype1")},
                                           {QStringLiteral("LOKTYPE2"), QStringLiteral("loktype2")},
                                           {QStringLiteral("LOKTYPE3"), QStringLiteral("loktype3")},
                                           {QStringLiteral("LOKTYPE4"), QStringLiteral("loktype4")},
                                           {QStringLiteral("FREDET"), QStringLiteral("fredet")},
                                           {QStringLiteral("BESKRIVELSE"), QStringLiteral("beskrivelse")},
                                           {QStringLiteral("BESKREVET_AF"), QStringLiteral("beskrevet_af")},
                                           {QStringLiteral("BESKREVET_DATO"), QStringLiteral("beskrevet_tid")},
                                           {QStringLiteral("EUOMRAADE"), QStringLiteral("eu")},
                                           {QStringLiteral("BRUGERDEF"), QStringLiteral("brugerdef")},
                                           {QStringLiteral("AMTSKODE"), QStringLiteral("amtskode")},
                                           {QStringLiteral("SHOWSTATUS"), QStringLiteral("VIS")},
                                           // A new row: its shortcut is always the number.
                                           {QStringLiteral("SHORTCUT"), QStringLiteral("loknr")}};

// Uses the same names on both sides; both the locality step and the locality group step use these
// columns.
const QList<ColumnCopy> GroupColumns = {{QStringLiteral("id"), QStringLiteral("id")},
                                        {QStringLiteral("navn"), QStringLiteral("navn")},
                                        {QStringLiteral("grptype"), QStringLiteral("grptype")},
                                        {QStringLiteral("refkode"), QStringLiteral("refkode")},
                                        {QStringLiteral("utm32nord"), QStringLiteral("utm32nord")},
                                        {QStringLiteral("utm32ost"), QStringLiteral("utm32ost")}};

const QList<ColumnCopy> GroupLinkColumns = {{QStringLiteral("id"), QStringLiteral("id")},
                                            {QStringLiteral("grpid"), QStringLiteral("grpid")},
                                            {QStringLiteral("loknr"), QStringLiteral("loknr")},
                                            {QStringLiteral("linktype"), QStringLiteral("linktype")}};

const QList<ColumnCopy> GroupTypeColumns = {{QStringLiteral("id"), QStringLiteral("id")},
                                            {QStringLiteral("navn"), QStringLiteral("navn")}};

// A zero last-contribution date comes as null and stays empty.
const QList<ColumnCopy> ObserverColumns = {
    {QStringLiteral("OBSERID"), QStringLiteral("id")},
    {QStringLiteral("INITIALER"), QStringLiteral("initialer"), ServerValue::NameOrQuestionMark},
    {QStringLiteral("AREA"), QStringLiteral("area"), ServerValue::NameOrQuestionMark},
    {QStringLiteral("OBSERKODE"), QStringLiteral("obserkode"), ServerValue::NameOrQuestionMark},
    {QStringLiteral("FORNAVN"), QStringLiteral("fornavn"), ServerValue::NameOrQuestionMark},
    {QStringLiteral("EFTERNAVN"), QStringLiteral("efternavn"), ServerValue::NameOrQuestionMark},
    {QStringLiteral("ADRESSE"), QStringLiteral("adresse")},
    {QStringLiteral("POSTNR"), QStringLiteral("postnr")},
    {QStringLiteral("CITY"), QStringLiteral("city")},
    {QStringLiteral("LAND"), QStringLiteral("land")},
    {QStringLiteral("TELEFON"), QStringLiteral("telefon")},
    {QStringLiteral("EMAIL"), QStringLiteral("email")},
    {QStringLiteral("NOTER"), QStringLiteral("obsnoter")},
    {QStringLiteral("SIDSTEBIDRAG"), QStringLiteral("sidstebidrag")}};

// The observer columns the local table takes (the server's other columns, such as the login
// password, stay on the server).
const QString ObserverSql = QStringLiteral(
    "SELECT id, initialer, area, obserkode, fornavn, efternavn, adresse, postnr, city, land, telefon, email, "
    "sidstebidrag, obsnoter FROM OBSERDATA WHERE id > 1");

// Writes a number as plain text: a value of 1234 gives "1234", and a null value gives "0".
QString numberText(const QVariant& value) {
    return QString::number(value.toLongLong());
}

} // namespace

void RebuildLocalityMemTable(TVakDataModule& dm) {
    // tblMemLok is closed, and its field and index definitions are cleared, before qryLokLookup
    // opens, so no earlier layout remains when the table is built.
    dm.tblMemLok->close();
    dm.tblMemLok->clearFieldDefs();
    dm.tblMemLok->clearIndexDefs();
    // Opening the query builds the table and writes its file.
    dm.qryLokLookup->open();
    // Closed again at once; only the built table is wanted.
    dm.qryLokLookup->close();
}

void UpdateLocalities(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af lokaliteter..."), spLog);
    // A refused connection leaves every local table as it was.
    if (!vak::ConnectForSync(dm, true)) {
        ReportProgress(progress, QStringLiteral("Ikke udført!!"), spLog);
        return;
    }
    ReportProgress(progress,
                   QStringLiteral("Fremsøger samtlige lokaliteter på Web-server. Dette kan tage et par minutter..."),
                   spLog);
    // Fetched before any local table is touched, so a server failure here changes nothing locally.
    const vak::RemoteResult localities = vak::ServerRows(dm, QStringLiteral("SELECT * FROM LOKALITETER"));
    // The trips' locality names are looked up in this table: it is open again after the refill, so
    // the names show at once and not only after a restart.
    const bool localitiesOpen = dm.tblLokalitet->isActive();
    dm.tblLokalitet->close();
    // The settings are the local table, a query text left empty because the rows are passed in,
    // the column pairs, a start callback that gets the row count, and a per-row callback.
    vak::CopyRows(dm,
                  {QStringLiteral("LOKALITETDATA"),
                   {},
                   LocalityColumns,
                   [&](int rowCount) {
                       ReportProgress(progress, QStringLiteral("Opdaterer lokal lokalitsliste..."), spLog);
                       // The server is pinged once, after the rows are fetched and before the
                       // first local row goes in.
                       vak::PingServer(dm);
                       // The row count becomes the bar's end, so each row's position reads as a
                       // share: row 500 of 2000 shows a quarter.
                       ReportProgress(progress, QString(), spMaximum, rowCount);
                   },
                   [&, count = 0](const ServerRow& r) mutable {
                       if (progress)
                           ReportProgress(progress,
                                          QStringLiteral("Opdaterer lokal lokalitsliste (") +
                                              r[QStringLiteral("loknavn")].toString() + QLatin1Char(')'),
                                          spStatus, count++);
                   }},
                  localities);
    if (localitiesOpen)
        dm.tblLokalitet->open();

    // Each row's status line, built only when someone listens.
    const auto status = [&](const QString& text) { ReportProgress(progress, text, spStatus, 0); };
    // With no listener, statusOf returns an empty callback, so no row text is ever built. The text
    // function is copied into the callback, while status is held by reference; status lives until
    // this function returns.
    const auto statusOf = [&](std::function<QString(const ServerRow&)> text) -> std::function<void(const ServerRow&)> {
        if (!progress)
            return {};
        return [&, text](const ServerRow& r) { status(text(r)); };
    };
    // These tables report position 0, so the bar stays at its start while they copy.
    vak::CopyTable(
        dm, {QStringLiteral("LOKTYPE"),
             QStringLiteral("SELECT * FROM LOKTYPE"),
             {{QStringLiteral("ID"), QStringLiteral("ID")}, {QStringLiteral("TYPENAVN"), QStringLiteral("TYPENAVN")}},
             {},
             statusOf([](const ServerRow& r) {
                 return QStringLiteral("Opdaterer lokal lokalitsliste (") + r[QStringLiteral("TYPENAVN")].toString() +
                        QLatin1Char(')');
             })});
    vak::CopyTable(dm, {QStringLiteral("LOKGRP"),
                        QStringLiteral("SELECT * FROM LOKGRP"),
                        GroupColumns,
                        {},
                        statusOf([](const ServerRow& r) {
                            return QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrp")) +
                                   QStringLiteral(" (") + r[QStringLiteral("navn")].toString() + QLatin1Char(')');
                        })});
    // The status text shows the link's loknr through numberText, so a null loknr reads 0.
    vak::CopyTable(dm, {QStringLiteral("LOKGRPLINK"),
                        QStringLiteral("SELECT * FROM LOKGRPLINK"),
                        GroupLinkColumns,
                        {},
                        statusOf([](const ServerRow& r) {
                            return QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrplink")) +
                                   QStringLiteral(" (") + numberText(r[QStringLiteral("loknr")]) + QLatin1Char(')');
                        })});
    vak::CopyTable(dm, {QStringLiteral("LOKGRPTYPE"),
                        QStringLiteral("SELECT * FROM LOKGRPTYPE"),
                        GroupTypeColumns,
                        {},
                        statusOf([](const ServerRow& r) {
                            return QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("lokgrptype")) +
                                   QStringLiteral(" (") + r[QStringLiteral("navn")].toString() + QLatin1Char(')');
                        })});
    // The local kommune column is filled from the server's kommunenr.
    vak::CopyTable(dm, {QStringLiteral("LOKAL_KOMMUNE"),
                        QStringLiteral("SELECT * FROM LOKAL_KOMMUNE"),
                        {{QStringLiteral("afdnr"), QStringLiteral("afdnr")},
                         {QStringLiteral("kommune"), QStringLiteral("kommunenr")}},
                        {},
                        statusOf([](const ServerRow&) {
                            return QStringLiteral("Opdaterer ") + Quoted(QStringLiteral("LOKAL_KOMMUNE"));
                        })});

    ReportProgress(progress, QStringLiteral("lokal lokalitsliste er opdateret"), spLog);
    vak::PingServer(dm);
    ReportProgress(progress, QStringLiteral("Opdaterer memoryliste (tabel til forbedret hastiged)"), spLog);
    // Rebuilt last, after every locality table has its new rows.
    RebuildLocalityMemTable(dm);
}

void UpdateObservers(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    ReportProgress(progress, QStringLiteral("Starter opdatering af observatører..."), spLog);
    // The memberships are read before the sync connection is made.
    const std::unique_ptr<TUserLevels> levels = GetUserLevels(dm);
    // Unlike the locality steps, a refused connection returns here without a log line.
    if (!vak::ConnectForSync(dm, false))
        return;
    ReportProgress(progress, QStringLiteral("Henter observatører fra server..."), spLog);
    // Only the columns in ObserverSql come down, and only for ids above 1.
    const vak::RemoteResult observers = vak::ServerRows(dm, ObserverSql);

    // An owner id of 1 or below matches no fetched row, because the query keeps only ids above 1.
    const int owner = dm.GetUserId();
    // The owner counts as a tester with any one of these three memberships.
    const bool tester = levels->HasLevel(2, 4) || levels->HasLevel(10, 1) || levels->HasLevel(10, 10);
    bool ownerMayTest = false;
    // tblObser is handed to reopen before the refill; finish() is called after CopyRows has
    // returned.
    vak::ReopenAtEnd reopen(dm.tblObser);
    // Name columns marked NameOrQuestionMark arrive as "?" when null or empty, so every observer
    // has initials, a code and names.
    vak::CopyRows(dm,
                  {QStringLiteral("OBSERDATA"),
                   {},
                   ObserverColumns,
                   [&](int) { ReportProgress(progress, QStringLiteral("Opdaterer lokal observatørliste..."), spLog); },
                   [&](const ServerRow& r) {
                       // The status text uses the same "?" rule for initials, so an observer
                       // without initials shows as (?).
                       if (progress)
                           ReportProgress(progress,
                                          QStringLiteral("Opdaterer lokal observatørliste (") +
                                              r.nameOrQuestionMark(QStringLiteral("initialer")).toString() +
                                              QLatin1Char(')'),
                                          spStatus, 0);
                       // Set when the owner is a tester and the owner's own id is among the
                       // fetched rows. Example: owner 57 with one of the memberships, and a row
                       // with id 57 arrives, so the flag is set.
                       if (tester && r[QStringLiteral("id")].toInt() == owner)
                           ownerMayTest = true;
                   }},
                  observers);
    reopen.finish();
    // Only ever switched on here, in memory and in the INI file; a user without the membership
    // keeps any earlier setting.
    if (ownerMayTest) {
        dm.AllowTestVersions = true;
        dm.WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), QStringLiteral("1"));
    }
    ReportProgress(progress, QStringLiteral("lokal observatørliste er opdateret"), spLog);
}

// Refills the same three group tables that UpdateLocalities also refills; with both boxes checked
// they are fetched twice in one run, and the locality groups step runs last.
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
    // The maximum is set from the group count only, and the link rows keep counting on from it.
    // Example: 300 groups end at position 299, and the first link reports 300.
    vak::CopyTable(dm, {QStringLiteral("LOKGRP"), QStringLiteral("SELECT * FROM LOKGRP"), GroupColumns,
                        [&](int rowCount) {
                            ReportProgress(progress, QStringLiteral("Opdaterer lokale Overlokaliteter..."), spLog);
                            vak::PingServer(dm);
                            // spMaximum with an empty text only sets the bar's end and resets the
                            // bar to 0.
                            ReportProgress(progress, QString(), spMaximum, rowCount);
                        },
                        [&](const ServerRow& r) {
                            ReportProgress(progress,
                                           QStringLiteral("Opdaterer lokale Overlokaliter (") +
                                               r[QStringLiteral("navn")].toString() + QLatin1Char(')'),
                                           spStatus, counter++);
                        }});
    // The link rows show their loknr as a plain number through numberText.
    vak::CopyTable(dm, {QStringLiteral("LOKGRPLINK"),
                        QStringLiteral("SELECT * FROM LOKGRPLINK"),
                        GroupLinkColumns,
                        {},
                        [&](const ServerRow& r) {
                            ReportProgress(progress,
                                           QStringLiteral("Opdaterer lokale lokalitetsgrupper (") +
                                               numberText(r[QStringLiteral("loknr")]) + QLatin1Char(')'),
                                           spStatus, counter++);
                        }});
    // The type rows are copied without any start or row callback.
    vak::CopyTable(
        dm, {QStringLiteral("LOKGRPTYPE"), QStringLiteral("SELECT * FROM LOKGRPTYPE"), GroupTypeColumns, {}, {}});
    ReportProgress(progress, QStringLiteral("lokale overlokaliteter"), spLog);
    vak::PingServer(dm);
}
