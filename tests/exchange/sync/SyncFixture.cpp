/*
 * Prepares the state that the synchronisation tests share. SetUp writes the central test
 * database's connection and the FTP account into the local installation's settings file. It then
 * puts an owner observer and a program-version row on the server and sets the local owner with the
 * same password. The remaining helpers are called by each test after SetUp: one seeds server
 * master tables with a few rows each and one clears the local copies named in MasterTables.
 * Another reads those copies back as sorted text, one adds group membership, and one returns a
 * callback that files reported texts by kind.
 */
#include "tests/exchange/sync/SyncFixture.h"

#include "platform/settings/IniFile.h"

namespace exchangetest {

void SyncFixture::SetUp() {
    // An empty server name stops SetUp here and prints the server's error text. ASSERT_FALSE
    // returns from this void method, so none of the writes below run against a missing database.
    ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
    // The server's own settings go in first. The three FTP keys are then added to the same ini
    // file from the test run's server settings, and a missing key is written as an empty value.
    m_server.writeSettings(m_local.iniFile());
    const auto servers = vaktest::serverSettings();
    vak::IniFile ini(m_local.iniFile());
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), servers.value(QStringLiteral("FTP_PORT")));
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), servers.value(QStringLiteral("FTP_USER")));
    ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), servers.value(QStringLiteral("FTP_PASSWORD")));
    // The observer row gets the password 'pw', which matches the password given to the local owner
    // at the end of SetUp.
    m_server.sql().exec(QStringLiteral(
        "INSERT INTO OBSERDATA (id, initialer, area, obserkode, fornavn, efternavn, adresse, postnr, city, land, "
        "telefon, email, sidstebidrag, obsnoter, password) VALUES "
        "(5001, 'EJ', 'Amager', 'EJER', 'Eva', 'Ejer', 'Søvej 1', '2300', 'København S', 'Danmark', '12345678', "
        "'eva@example.org', '2024-05-17 10:00:00', 'Ejeren', 'pw')"));
    // The insert names no columns, so the three values must follow the table's column order.
    m_server.sql().exec(QStringLiteral("INSERT INTO SYS_PRG_VER VALUES ('3.1.3.07', '012345', '')"));
    m_local.setOwner(OwnerId, QStringLiteral("pw"));
}

void SyncFixture::seedServerMasterData() {
    vak::RemoteConnection& sql = m_server.sql();
    // The four localities differ on purpose: 101002 has a second type, 202001 lies in kommune 773
    // and amtskode 80, and 303001 has no coordinates or types and VIS 1. This gives rows with and
    // without NULLs in most columns.
    sql.exec(QStringLiteral(
        "INSERT INTO LOKALITETER (loknr, loknavn, kommune, utm32nord, utm32ost, loktype1, loktype2, loktype3, "
        "loktype4, fredet, beskrivelse, beskrevet_af, beskrevet_tid, eu, brugerdef, amtskode, VIS) VALUES "
        "(101001, 'Ørestad Sø', 101, 6171000, 724000, 1, NULL, NULL, NULL, 1, 'Sø i byen', 'EJ', "
        "'2020-05-01 10:00:00', 0, NULL, 15, 0), "
        "(101002, 'Kalvebod Fælled', 101, 6169000, 722000, 2, 1, NULL, NULL, 0, NULL, NULL, NULL, 1, 'fælled', 15, 0), "
        "(202001, 'Vejlerne', 773, 6327000, 505000, 1, NULL, NULL, NULL, 1, NULL, NULL, NULL, 1, NULL, 80, 0), "
        "(303001, 'Nedlagt Mose', 101, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, 0, NULL, 15, 1)"));
    sql.exec(QStringLiteral("INSERT INTO LOKTYPE VALUES (1, 'Sø'), (2, 'Eng')"));
    sql.exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode, utm32nord, utm32ost) VALUES "
                            "(1, 'København', 5, 101, NULL, NULL), (2, 'Vejlerne IBA', 3, 202, 63270, 5050)"));
    // Locality 101001 is linked to both groups, once with linktype 1 and once with 2, and 303001
    // is linked as well. Group 1 therefore holds three localities and group 2 two.
    sql.exec(QStringLiteral("INSERT INTO LOKGRPLINK (id, grpid, loknr, linktype) VALUES (1, 1, 101001, 1), "
                            "(2, 1, 101002, 1), (3, 2, 202001, 1), (4, 2, 101001, 2), (5, 1, 303001, 1)"));
    sql.exec(QStringLiteral("INSERT INTO LOKGRPTYPE VALUES (3, 'IBA'), (5, 'Kommune')"));
    sql.exec(QStringLiteral("INSERT INTO LOKAL_KOMMUNE VALUES (1, 101), (1, 147)"));
    // The three species cover a full row, a row with an old number and an empty shortcut2, and a
    // row that is NULL in most columns.
    sql.exec(QStringLiteral(
        "INSERT INTO ARTDATA (artnr, old_artnr, artnavn, latin, english, dk, rarsy, redlist, yellowlist, spec, "
        "pkt, vis, shortcut1, shortcut2) VALUES "
        "('01020', NULL, 'Gråstrubet Lappedykker', 'Podiceps grisegena', 'Red-necked Grebe', 'A', 0, 'NT', NULL, "
        "'3', 'Y', 0, 'GRLAPP', 'GL'), "
        "('05110', '0511', 'Engsnarre', 'Crex crex', 'Corncrake', 'AU', 1, 'VU', 'x', '1', NULL, NULL, 'ENGSNA', "
        "''), "
        "('MA001', NULL, 'Gråand x Spidsand', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL)"));
    sql.exec(QStringLiteral("INSERT INTO ADF VALUES (0, '-', 'Ingen'), (11, 'R', 'Rastende'), (12, 'T', NULL)"));
    sql.exec(QStringLiteral("INSERT INTO ALDER VALUES (0, '-', 'Ukendt'), (21, 'AD', 'Adult')"));
    sql.exec(QStringLiteral("INSERT INTO DRAGT VALUES (0, '-', 'Ukendt'), (31, 'S', 'Sommerdragt')"));
    sql.exec(QStringLiteral("INSERT INTO METODE VALUES (1, 'Punkttælling'), (2, 'Totaltælling')"));
    // These two observers come on top of the owner row from SetUp, so the server then holds three
    // observers, one of them with an empty surname.
    sql.exec(QStringLiteral(
        "INSERT INTO OBSERDATA (id, initialer, area, obserkode, fornavn, efternavn, postnr, sidstebidrag) VALUES "
        "(1, 'SYS', 'x', 'SYSTEM', 'System', 'Bruger', '0000', NULL), "
        "(5002, 'AN', NULL, 'ANDEN', 'Anders', '', '8000', NULL)"));
}

void SyncFixture::emptyLocalMasterTables() {
    // Deletes table by table in MasterTables order. The names come from that compile-time list,
    // and every name listed must exist locally or exec is called on a missing table.
    for (const MasterTable& t : MasterTables)
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t.table));
}

QStringList SyncFixture::localRows(const QString& table, const QString& orderBy) {
    // Both arguments are joined into the SQL text as given: localRows("LOKGRP", "id") runs "SELECT
    // * FROM LOKGRP ORDER BY id".
    return m_local.rows(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + orderBy);
}

void SyncFixture::grantLevel(int group, int level) {
    // INSERT IGNORE lets the group and level rows exist already, so two grants in the same group
    // do not fail on them. The membership row below is inserted plainly.
    m_server.sql().exec(QStringLiteral("INSERT IGNORE INTO BRUGERGRUP VALUES (:G, 'Gruppe')"),
                        {{QStringLiteral("G"), group}});
    m_server.sql().exec(QStringLiteral("INSERT IGNORE INTO BRUGERGRUP_NIVEAU VALUES (:G, :N, 'Niveau')"),
                        {{QStringLiteral("G"), group}, {QStringLiteral("N"), level}});
    m_server.sql().exec(QStringLiteral("INSERT INTO BRUGERGRUP_OBSERDATA VALUES (:G, :O, :N)"),
                        {{QStringLiteral("G"), group}, {QStringLiteral("O"), OwnerId}, {QStringLiteral("N"), level}});
}

TSyncProgressEvent SyncFixture::progress() {
    // The lambda captures this, so it must not be called after the fixture is gone. Kinds other
    // than the three handled are dropped; a status "Henter" at position 3 is stored as "Henter@3".
    return [this](const QString& text, int kind, int number) {
        if (kind == spLog)
            m_log << text;
        else if (kind == spStatus)
            m_status << text + QLatin1Char('@') + QString::number(number);
        else if (kind == spMaximum)
            m_maximums << number;
    };
}

} // namespace exchangetest
