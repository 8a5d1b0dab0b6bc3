/*
 * Prepares a local installation and the test MariaDB server for IBA exchange tests, building on
 * UploadFixture. SetUp points the installation's FTP settings at the test server, restarts the
 * server's AUTO_INCREMENT for IBATAELLING, IBAOBS and IBAYNGL at a random number, and stores two
 * species in ARTDATA. The helpers then place sites, counts, birds, snapshot files, assessments and
 * server rows where the exchange reads them. serverRows flattens query results into "a|b|c"
 * strings so tests can compare them as plain string lists. TearDown deletes every site that
 * addSite put in the shared database and every server snapshot file named within the test's id
 * window, and only then runs the base TearDown.
 */
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include "core/IbaCountSnapshot.h"
#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace exchangetest {

namespace {

// The shared IBA database, whose site and caretaker tables the lists read by name.
void connectShared(vak::RemoteConnection& c) {
    // The server settings give the host, port and credentials; the database name is fixed, so
    // every connection here reaches the shared IBA schema, not the per-test server database.
    const auto s = vaktest::serverSettings();
    c.connect(s.value(QStringLiteral("MYSQL_HOST")), s.value(QStringLiteral("MYSQL_PORT")).toInt(),
              s.value(QStringLiteral("MYSQL_USER")), s.value(QStringLiteral("MYSQL_PASSWORD")),
              QStringLiteral("vaktavlen_dk_iba"));
}

// Renders one value as serverRows shows it: NULL becomes "null", a date becomes "2024-09-14", a
// date-time is cut to minutes as "2024-09-14 10:00", and anything else uses QVariant::toString.
QString cell(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return v.toString();
}

} // namespace

void IbaExchangeFixture::SetUp() {
    // The base fixture creates the installation and the server database. After a fatal failure
    // there, nothing below has anything to work on, so SetUp stops.
    UploadFixture::SetUp();
    if (HasFatalFailure())
        return;
    const auto servers = vaktest::serverSettings();
    // These three keys send the exchange to the shared test FTP account. PrivateFtpServer::use
    // later overwrites the same keys for the test that stops its own server.
    vak::IniFile ini(m_local.iniFile());
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), servers.value(QStringLiteral("FTP_PORT")));
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), servers.value(QStringLiteral("FTP_USER")));
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), servers.value(QStringLiteral("FTP_PASSWORD")));
    // bounded(900000000) gives 0..899999999, so the first id lies between 1000000 and 900999999.
    // Tests expect the first uploaded row to get exactly this id and the next one this id + 1,
    // which holds only because all three tables restart here.
    m_firstServerId = 1000000 + qint64(QRandomGenerator::global()->bounded(900000000));
    // IBAYNGL is the server's assessment table. It gets the same start, so the first uploaded
    // assessment also gets firstServerId().
    for (const char* table : {"IBATAELLING", "IBAOBS", "IBAYNGL"})
        m_server.sql().exec(
            QStringLiteral("ALTER TABLE %1 AUTO_INCREMENT = %2").arg(QString::fromLatin1(table)).arg(m_firstServerId));
    // The assessment list looks up species names here. With these rows, Species1 shows as
    // "Gråstrubet Lappedykker" and Species2 as "Engsnarre".
    m_server.sql().exec(QStringLiteral("INSERT INTO ARTDATA (artnr, artnavn) VALUES (:A, 'Gråstrubet Lappedykker'), "
                                       "(:B, 'Engsnarre')"),
                        {{QStringLiteral("A"), Species1}, {QStringLiteral("B"), Species2}});
}

void IbaExchangeFixture::TearDown() {
    // The shared database is contacted only when addSite ran, so tests without sites need no
    // second connection.
    if (!m_sharedSites.isEmpty()) {
        vak::RemoteConnection shared;
        connectShared(shared);
        for (int site : std::as_const(m_sharedSites)) {
            // Each site is removed from both shared tables that addSite wrote to.
            shared.exec(QStringLiteral("DELETE FROM LOK_CAR WHERE lokid = :S"), {{QStringLiteral("S"), site}});
            shared.exec(QStringLiteral("DELETE FROM IBA WHERE lokid = :S"), {{QStringLiteral("S"), site}});
        }
    }
    // Snapshot files this test's server ids gave names to.
    const QDir serverFolder(QFileInfo(serverSnapshot(0)).path());
    // serverSnapshot(0) is used only for its folder. Only files ending in .bin are checked.
    for (const QString& name : serverFolder.entryList({QStringLiteral("*.bin")}, QDir::Files)) {
        // The text before the first dot is read as the id: "1000001.bin" gives 1000001. A name
        // that is not a number gives 0, which is below any first id, so that file stays.
        const qint64 id = name.section(QLatin1Char('.'), 0, 0).toLongLong();
        // This is a window of 1000 ids. With a first id of 1000500, files 1000500..1001499 are
        // removed, which includes the webtid of firstServerId() + 500 that one test uses.
        if (id >= m_firstServerId && id < m_firstServerId + 1000)
            QFile::remove(serverFolder.filePath(name));
    }
    // The base TearDown runs last, because the cleanup above still needs the server settings and
    // the snapshot path.
    UploadFixture::TearDown();
}

int IbaExchangeFixture::addSite(const QString& name, bool cared) {
    // Site numbers lie in 100000000..999999999, which fits in an int, so parallel tests rarely
    // pick the same site.
    const int site = 100000000 + int(QRandomGenerator::global()->bounded(900000000));
    vak::RemoteConnection shared;
    connectShared(shared);
    // The site is recorded before the inserts, so TearDown removes it even if an insert below
    // throws.
    m_sharedSites << site;
    shared.exec(QStringLiteral("INSERT INTO IBA (lokid, navn) VALUES (:S, :N)"),
                {{QStringLiteral("S"), site}, {QStringLiteral("N"), name}});
    // A cared site gets the owner as caretaker both in the shared database and in the server's
    // LOK_CAR, because the exchange reads both.
    if (cared) {
        shared.exec(QStringLiteral("INSERT INTO LOK_CAR (carid, lokid) VALUES (:O, :S)"),
                    {{QStringLiteral("O"), OwnerId}, {QStringLiteral("S"), site}});
        m_server.sql().exec(QStringLiteral("INSERT INTO LOK_CAR (carid, lokid) VALUES (:O, :S)"),
                            {{QStringLiteral("O"), OwnerId}, {QStringLiteral("S"), site}});
    }
    // Another observer's care of the site makes no difference.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOK_CAR (carid, lokid) VALUES (:O, :S)"),
                        {{QStringLiteral("O"), OtherObserver}, {QStringLiteral("S"), site}});
    // The local group id is site % 1000000, so 123456789 gives 456789. refkode keeps the full site
    // number as text.
    db().exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (:ID, :N, 3, :R)"),
              {{QStringLiteral("ID"), site % 1000000},
               {QStringLiteral("N"), name},
               {QStringLiteral("R"), QString::number(site)}});
    // The returned number is the one that counts and assessments use as their site.
    return site;
}

int IbaExchangeFixture::addCount(int site, const QDate& date, int webtid, const QList<Bird>& birds,
                                 const QVariantMap& extra) {
    // The expected server row in UploadSendsCountsWithTheirBirdsAndSnapshots mirrors these
    // defaults, so a change here must also be made there.
    QVariantMap values{{QStringLiteral("dato"), date},
                       {QStringLiteral("tidfra"), QStringLiteral("07:00")},
                       {QStringLiteral("tidtil"), QStringLiteral("09:15")},
                       {QStringLiteral("ibalok"), site},
                       {QStringLiteral("obserid"), OwnerId},
                       {QStringLiteral("metode"), 2},
                       {QStringLiteral("vindretning"), QStringLiteral("SV")},
                       {QStringLiteral("vindstyrke"), 4},
                       {QStringLiteral("skydaekke"), 6},
                       {QStringLiteral("temperatur"), 12},
                       {QStringLiteral("nedboertype"), QStringLiteral("R")},
                       {QStringLiteral("nedboer"), 1},
                       {QStringLiteral("sigtbarhed"), 10000},
                       {QStringLiteral("noter"), QStringLiteral("Tælling")},
                       {QStringLiteral("createtime"), QDateTime(date, QTime(10, 0))},
                       {QStringLiteral("webtid"), webtid}};
    // QVariantMap::insert replaces existing keys, so extra overrides defaults. A null QVariant, as
    // in {"tidtil", QVariant()}, stores NULL.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        values.insert(it.key(), it.value());
    // insertRow returns the new local id. Birds point to it through ibaturid.
    const int id = int(db().insertRow(QStringLiteral("IBATAELLING"), values));
    // An empty bird note is stored as NULL, not as an empty string.
    for (const Bird& bird : birds)
        db().insertRow(QStringLiteral("IBAOBS"),
                       {{QStringLiteral("ibaturid"), id},
                        {QStringLiteral("artnr"), bird.artNr},
                        {QStringLiteral("antal"), bird.antal},
                        {QStringLiteral("adf"), 11},
                        {QStringLiteral("sex"), QStringLiteral("-")},
                        {QStringLiteral("alder"), 21},
                        {QStringLiteral("dragt"), 0},
                        {QStringLiteral("hemmelig"), bird.hemmelig},
                        {QStringLiteral("noter"), bird.noter.isEmpty() ? QVariant() : QVariant(bird.noter)},
                        {QStringLiteral("kvalitet"), 0}});
    // A negative webtid gets no snapshot file. Otherwise IbaCountSnapshot::FileName names it,
    // which the tests expect as "_<id>.bin" for webtid 0 and "<webtid>.bin" for a server id. If
    // the file cannot be opened, it is silently not written.
    if (webtid >= 0) {
        // The folder may not exist in a fresh installation, and QFile cannot open a file there
        // without it.
        QDir().mkpath(snapshotFolder());
        QFile file(localSnapshot(IbaCountSnapshot::FileName(id, webtid)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("snapshot %1").arg(id).toUtf8());
    }
    // The local id is also the number inside the snapshot text, so tests can tell which count a
    // file belongs to.
    return id;
}

// The season always runs from 1 April to 30 June of the year, with web_id 0 meaning not uploaded.
// AssessmentsGoUpAndComeDown expects these values on the server.
int IbaExchangeFixture::addAssessment(int site, const QString& artNr, int year, int webId, const QString& noter) {
    return int(db().insertRow(QStringLiteral("IBAYNGLEPAR"),
                              {{QStringLiteral("datofra"), QDate(year, 4, 1)},
                               {QStringLiteral("datotil"), QDate(year, 6, 30)},
                               {QStringLiteral("ypyear"), year},
                               {QStringLiteral("ibaid"), site},
                               {QStringLiteral("obserkode"), QStringLiteral("EJER")},
                               {QStringLiteral("userid"), OwnerId},
                               {QStringLiteral("metodeid"), 3},
                               {QStringLiteral("visits"), 2},
                               {QStringLiteral("hemmelig"), true},
                               {QStringLiteral("markering"), QStringLiteral("M")},
                               {QStringLiteral("bearbdato"), QDate(year, 7, 1)},
                               {QStringLiteral("artnr"), artNr},
                               {QStringLiteral("ypmin"), 2},
                               {QStringLiteral("ypmax"), 5},
                               {QStringLiteral("noter"), noter.isEmpty() ? QVariant() : QVariant(noter)},
                               {QStringLiteral("web_id"), webId},
                               {QStringLiteral("createtime"), QDateTime(QDate(year, 7, 1), QTime(9, 0))}}));
}

// The folder is derived from the installation's program folder, so each test installation has its
// own snapshots.
QString IbaExchangeFixture::snapshotFolder() {
    return IbaCountSnapshot::FolderPath(m_local.dm().ProgramFolder);
}

// This is a file-system path below FTP_ROOT, so tests read the uploaded file with QFile instead of
// over FTP.
QString IbaExchangeFixture::serverSnapshot(qint64 id) const {
    return vaktest::serverSettings().value(QStringLiteral("FTP_ROOT")) + QStringLiteral("/web/iba_bin/") +
           QString::number(id) + QStringLiteral(".bin");
}

QString IbaExchangeFixture::readFile(const QString& path) {
    QFile file(path);
    // "<missing>" makes a failed EXPECT_EQ show that the file is absent rather than empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// The lambda captures this, so it must not be called after the fixture ends. A report of kind 5,
// number 0 is stored as "5|0|Tællingerne er nu uploadet".
TIbaProgressEvent IbaExchangeFixture::recorder() {
    return [this](const QString& text, int kind, int number) {
        m_reports << QStringLiteral("%1|%2|%3").arg(kind).arg(number).arg(text);
    };
}

// Each row becomes one string, with its cells formatted by cell() and joined by '|', in the order
// the query returns them.
QStringList IbaExchangeFixture::serverRows(const QString& sql, const vak::RemoteParams& params) {
    const vak::RemoteResult result = m_server.sql().query(sql, params);
    QStringList lines;
    for (const QVariantList& row : result.rows()) {
        QStringList values;
        for (const QVariant& v : row)
            values << cell(v);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// The statement is built from the map's keys, e.g. {a, b} gives "INSERT INTO T (a, b) VALUES (:a,
// :b)". The table and keys go into the SQL text unchanged, so they must be plain column names.
qint64 IbaExchangeFixture::addServerRow(const QString& table, const QVariantMap& values) {
    QStringList names = values.keys();
    m_server.sql().exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:") +
                            names.join(QStringLiteral(", :")) + QLatin1Char(')'),
                        [&] {
                            // The parameters are filled from the same key list as the column
                            // names, so each placeholder gets its value.
                            vak::RemoteParams params;
                            for (const QString& name : names)
                                params.set(name, values.value(name));
                            return params;
                        }());
    // This returns the id the server gave the new row, which the tests then use as a server count
    // or assessment id.
    return qint64(m_server.sql().lastInsertId());
}

} // namespace exchangetest
