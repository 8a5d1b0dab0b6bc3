/*
 * Gives engine tests a scratch directory holding a Data and a System folder, plain byte read and
 * write helpers, and the statements that create one named database's observation and trip tables
 * with their indexes. Folders creates both folders when it is constructed. dataFile and systemFile
 * name the database files inside them.
 */
#pragma once
// A Data and a System folder in a scratch directory, and the statements that create the tables of one
// named database, as the program sends them.
#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace enginetest {

struct Folders {
    vaktest::ScratchDir scratch;
    // These paths are built from scratch, which works only because scratch is declared above them:
    // members are initialized in declaration order.
    QString data = scratch.path() + QStringLiteral("/Data");
    QString system = scratch.path() + QStringLiteral("/System");
    Folders() {
        QDir().mkpath(data);
        QDir().mkpath(system);
    }
    QString dataFile() const { return data + QStringLiteral("/vaktavle.db"); }
    QString systemFile() const { return system + QStringLiteral("/system.db"); }
};

// An unreadable or missing file gives an empty array, so it reads the same as an empty file.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates an existing file. If the file cannot be opened, nothing is
// written and no error is reported.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Observations and trips of a named database, as created for a new database.
inline void createObservationTables(vak::Database& db, const QString& name) {
    // The name is appended to the table names, as in FUGLEDATA_<name>. IF NOT EXISTS lets a second
    // call on the same database pass without error.
    db.exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"FUGLEDATA_%1\" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
            "\"ARTNR\" CHARACTER(6) NOT NULL CHARCASE UPPER, \"SHORTCUT\" CHARACTER(6) CHARCASE UPPER, "
            "\"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', \"ALDER\" VARCHAR(5) NOT NULL DEFAULT '-', "
            "\"DRAGT\" VARCHAR(3) NOT NULL DEFAULT '-', \"ADF\" VARCHAR(10) NOT NULL DEFAULT '-', "
            "\"TID\" CHARACTER(5), \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT 'FALSE', \"NOTER\" MEMO, "
            "\"KVALITET\" SMALLINT NOT NULL DEFAULT '0', \"USERID\" INTEGER NOT NULL, "
            "\"FUGLWEB_ID\" INTEGER DEFAULT '-1', PRIMARY KEY (\"OBSNR\") COMPRESS NONE LOCALE CODE 1030 "
            "ENCRYPTED WITH 'abcd' USER MAJOR VERSION 1)")
            .arg(name));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"TUR\" ON \"FUGLEDATA_%1\" (\"TURID\")").arg(name));
    // One observation row is allowed per combination of TURID, ARTNR, TID, SEX, ALDER, DRAGT and
    // ADF, compared without regard to case.
    db.exec(QStringLiteral("CREATE UNIQUE NOCASE INDEX IF NOT EXISTS \"UNIK-INDEX\" ON \"FUGLEDATA_%1\" "
                           "(\"TURID\",\"ARTNR\",\"TID\",\"SEX\",\"ALDER\",\"DRAGT\",\"ADF\")")
                .arg(name));
    db.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS \"TURDATA_%1\" (\"OBSER_KODE\" CHARACTER(8) NOT NULL, \"TURID\" AUTOINC "
                "NOT NULL, \"DATO\" DATE NOT NULL, \"TIDFRA\" CHARACTER(5), \"TIDTIL\" CHARACTER(5), \"LOKNR\" INTEGER "
                "NOT NULL, \"OBSERID\" INTEGER NOT NULL, \"METODE\" SMALLINT NOT NULL DEFAULT '1', \"SKYDAEKKE\" "
                "SMALLINT MIN '0' MAX '8', \"NOTER\" MEMO, \"IFACE\" INTEGER DEFAULT '1', PRIMARY KEY (\"TURID\") "
                "COMPRESS NONE LOCALE CODE 1030 ENCRYPTED WITH 'abcd' USER MAJOR VERSION 1)")
                .arg(name));
    // One trip row is allowed per DATO, TIDFRA, TIDTIL, LOKNR and OBSERID.
    db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"UNIK-INDEX\" ON \"TURDATA_%1\" "
                           "(\"DATO\",\"TIDFRA\",\"TIDTIL\",\"LOKNR\",\"OBSERID\")")
                .arg(name));
    db.exec(QStringLiteral("CREATE NOCASE INDEX IF NOT EXISTS \"LOKNR\" ON \"TURDATA_%1\" (\"LOKNR\")").arg(name));
}

} // namespace enginetest
