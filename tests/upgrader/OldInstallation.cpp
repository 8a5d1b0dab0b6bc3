/*
 * Sets up an old program's installation for the upgrader tests: Data, System and Temp subfolders,
 * a program file Vaktavle3 that is a minimal ELF file carrying a version record, old-style tables
 * made through SQL, and the settings file. The database opens lazily through db() and every table
 * helper goes through it, so tests close it before running the upgrader and the next helper call
 * reopens it. makeVersion303Layout and makeVersion310Layout combine the table helpers into whole
 * layouts with a few rows, while ProgressRecorder and LogRecorder collect what the upgrader
 * reports and which logs it shows.
 */
#include "tests/upgrader/OldInstallation.h"

#include "platform/db/Catalogue.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/settings/IniFile.h"
#include "platform/util/VersionRecordFormat.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace upgradetest {

namespace {

// Appends the low width bytes of value, least significant first; 0x3e with width 2 gives 3e 00.
void appendLe(QByteArray& out, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A 64-bit ELF section header.
void appendSection(QByteArray& out, quint32 name, quint32 type, quint64 offset, quint64 size) {
    // Ten fields of 4+4+8+8+8+8+4+4+8+8 bytes make the 64-byte section header size the file header
    // declares.
    appendLe(out, name, 4);
    appendLe(out, type, 4);
    appendLe(out, 0, 8); // flags
    appendLe(out, 0, 8); // address
    appendLe(out, offset, 8);
    appendLe(out, size, 8);
    appendLe(out, 0, 4); // link
    appendLe(out, 0, 4); // info
    appendLe(out, 1, 8); // alignment
    appendLe(out, 0, 8); // entry size
}

QString quotedPath(const QString& folder, const QString& table) {
    // The full path of the table's .dat file, quoted as one name for SQL.
    return vak::SqlTokenizer::quoteName(folder + QLatin1Char('/') + table + QStringLiteral(".dat"));
}

} // namespace

void WriteProgramFile(const QString& path, const QString& fileVersion) {
    // The section name table: an empty name at offset 0, ".shstrtab" at offset 1 and the record's
    // section name at offset 11, after 1 + 9 + 1 bytes.
    const QByteArray names = QByteArrayLiteral("\0.shstrtab\0" VAK_VERSION_RECORD_SECTION "\0");
    QByteArray record;
    // An empty version gives a program without a record section at all.
    if (!fileVersion.isEmpty()) {
        record = QByteArrayLiteral(VAK_VERSION_RECORD_MAGIC "\0" VAK_VERSION_RECORD_LANGUAGE "\\FileVersion\0");
        record += fileVersion.toUtf8() + '\0';
    }
    // Data starts right after the 64-byte file header.
    const quint64 namesAt = 64;
    const quint64 recordAt = namesAt + quint64(names.size());
    quint64 headersAt = recordAt + quint64(record.size());
    // The section headers start at the next multiple of 8, e.g. data ending at 117 puts them at
    // 120.
    headersAt = (headersAt + 7) & ~quint64(7);
    // The null section and the name table are always there; the record section only with a
    // version.
    const int sections = record.isEmpty() ? 2 : 3;

    QByteArray elf("\x7f"
                   "ELF",
                   4);
    // Ident bytes for a 64-bit, little-endian file of ELF version 1; the 9 zeros fill the ident to
    // 16 bytes.
    elf.append(char(2)).append(char(1)).append(char(1));
    elf.append(QByteArray(9, '\0'));
    appendLe(elf, 2, 2);    // executable
    appendLe(elf, 0x3e, 2); // x86-64
    // File version 1, then no entry point and no program headers.
    appendLe(elf, 1, 4);
    appendLe(elf, 0, 8); // entry
    appendLe(elf, 0, 8); // program headers
    appendLe(elf, headersAt, 8);
    // Flags, a 64-byte header size, program header size and count of 0, 64-byte section headers,
    // the section count and the index of the name table.
    appendLe(elf, 0, 4);
    appendLe(elf, 64, 2);
    appendLe(elf, 0, 2);
    appendLe(elf, 0, 2);
    appendLe(elf, 64, 2);
    appendLe(elf, quint64(sections), 2);
    appendLe(elf, 1, 2); // the name table
    elf += names;
    elf += record;
    // Zero padding up to the aligned section header offset.
    elf.append(QByteArray(int(headersAt) - elf.size(), '\0'));
    // Section 0 is the null section ELF requires; section 1 is the string table (type 3) holding
    // the names.
    appendSection(elf, 0, 0, 0, 0);
    appendSection(elf, 1, 3, namesAt, quint64(names.size()));
    if (!record.isEmpty())
        appendSection(elf, 11, 1, recordAt, quint64(record.size()));

    QFile file(path);
    // On failure ASSERT_TRUE returns from this function, so nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(elf);
}

OldInstallation::OldInstallation(const QString& programVersion) {
    const QDir dir(folder());
    // Creates the three subfolders the database and the upgrader work in, then the program file
    // carrying the given version.
    for (const char* sub : {"Data", "System", "Temp"})
        dir.mkpath(QString::fromLatin1(sub));
    WriteProgramFile(file(QStringLiteral("Vaktavle3")), programVersion);
}

QString OldInstallation::dataTable(const QString& table) const {
    return quotedPath(file(QStringLiteral("Data")), table);
}

QString OldInstallation::systemTable(const QString& table) const {
    return quotedPath(file(QStringLiteral("System")), table);
}

vak::Database& OldInstallation::db() {
    // Opens lazily on the Data and System folders, so after a test closes the database the next
    // call reopens it.
    if (!m_db.isOpen())
        m_db.open(file(QStringLiteral("Data")), file(QStringLiteral("System")));
    return m_db;
}

void OldInstallation::exec(const QString& sql, const vak::Params& params) {
    db().exec(sql, params);
}

vak::TableDef OldInstallation::tableDef(const QString& table) {
    // Looks a table up by the full path of its .dat file in Data; systemTableDef does the same in
    // System.
    return db().tableDef(file(QStringLiteral("Data/")) + table + QStringLiteral(".dat"));
}

vak::TableDef OldInstallation::systemTableDef(const QString& table) {
    return db().tableDef(file(QStringLiteral("System/")) + table + QStringLiteral(".dat"));
}

bool OldInstallation::hasTable(const QString& table) {
    return db().catalogue().exists(file(QStringLiteral("Data/")) + table + QStringLiteral(".dat"));
}

QStringList OldInstallation::dataTables(const QString& mask) {
    // Matching names are sorted case-insensitively so tests can compare them with a fixed list.
    QStringList tables = db().catalogue().match(mask, vak::DbLocation::Data);
    tables.sort(Qt::CaseInsensitive);
    return tables;
}

int OldInstallation::rowCount(const QString& table) {
    // Reads the count from column N of the first row.
    return db()
        .query(QStringLiteral("SELECT COUNT(*) AS N FROM ") + dataTable(table))
        .value(0, QStringLiteral("N"))
        .toInt();
}

void OldInstallation::setIni(const QString& section, const QString& key, const QString& value) const {
    // Each call opens Vaktavle3.ini in the installation folder anew rather than keeping it open.
    vak::IniFile(file(QStringLiteral("Vaktavle3.ini"))).WriteString(section, key, value);
}

QString OldInstallation::ini(const QString& section, const QString& key, const QString& defaultValue) const {
    return vak::IniFile(file(QStringLiteral("Vaktavle3.ini"))).ReadString(section, key, defaultValue);
}

bool OldInstallation::iniHas(const QString& section, const QString& key) const {
    return vak::IniFile(file(QStringLiteral("Vaktavle3.ini"))).ValueExists(section, key);
}

void OldInstallation::addOwnerTable() {
    // The owner table lives in System, not Data; user 7 here is the USERID each added observation
    // refers to.
    const QString t = systemTable(QStringLiteral("SYSTEM"));
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"USERID\" INTEGER NOT NULL, \"FORNAVN\" VARCHAR(25), \"EFTERNAVN\" VARCHAR(25), "
                        "\"POSTNR\" VARCHAR(5), \"BY\" VARCHAR(30), PRIMARY KEY (\"USERID\"))"));
    exec(QStringLiteral("INSERT INTO ") + t +
         QStringLiteral(" (\"USERID\", \"FORNAVN\", \"EFTERNAVN\", \"POSTNR\", \"BY\") "
                        "VALUES (7, 'Ejer', 'Ejersen', '8000', 'Aarhus C')"));
}

void OldInstallation::addOldTripTable(const QString& table) {
    const QString t = dataTable(table);
    // Old trip layout with TURID as an autoincrement key and a unique index over date, times,
    // locality and observer.
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"OBSER_KODE\" CHARACTER(8) NOT NULL, \"TURID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, "
                        "\"TIDFRA\" CHARACTER(5), \"TIDTIL\" CHARACTER(5), \"LOKNR\" INTEGER NOT NULL, "
                        "\"OBSERID\" INTEGER NOT NULL, \"NOTER\" MEMO, \"TURWEB_ID\" INTEGER DEFAULT '-1', "
                        "PRIMARY KEY (\"TURID\"))"));
    exec(QStringLiteral("CREATE UNIQUE INDEX \"UNIK-INDEX\" ON ") + t +
         QStringLiteral(" (\"DATO\", \"TIDFRA\", \"TIDTIL\", \"LOKNR\", \"OBSERID\")"));
}

void OldInstallation::addOldObservationTable(const QString& table) {
    const QString t = dataTable(table);
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, \"ARTNR\" CHARACTER(6) NOT NULL, "
                        "\"SHORTCUT\" CHARACTER(6), \"ANTAL\" INTEGER NOT NULL, \"SEX\" VARCHAR(1) DEFAULT '-', "
                        "\"ALDER\" VARCHAR(5) NOT NULL DEFAULT '-', \"DRAGT\" VARCHAR(3) NOT NULL DEFAULT '-', "
                        "\"ADF\" VARCHAR(10) NOT NULL DEFAULT '-', \"TID\" CHARACTER(5), \"YNGLEMIN\" INTEGER, "
                        "\"YNGLEMAX\" INTEGER, \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT FALSE, \"NOTER\" MEMO, "
                        "\"USERID\" INTEGER NOT NULL, \"OBS_STATUS\" INTEGER, PRIMARY KEY (\"OBSNR\"))"));
    exec(QStringLiteral("CREATE INDEX \"TUR\" ON ") + t + QStringLiteral(" (\"TURID\")"));
    // This unique index ignores letter case, unlike the trip table's.
    exec(QStringLiteral("CREATE UNIQUE NOCASE INDEX \"UNIK-INDEX\" ON ") + t +
         QStringLiteral(" (\"TURID\", \"ARTNR\", \"TID\", \"SEX\", \"ALDER\", \"DRAGT\", \"ADF\")"));
}

void OldInstallation::addOldDataEntryTable(const QString& table) {
    // Minimal old data entry table: four fields plus an autoincrement key.
    exec(QStringLiteral("CREATE TABLE ") + dataTable(table) +
         QStringLiteral(" (\"ID\" AUTOINC, \"DATO\" DATE NOT NULL, \"LOKNR\" INTEGER NOT NULL, "
                        "\"ARTNR\" CHARACTER(6) NOT NULL, \"ANTAL\" INTEGER NOT NULL, PRIMARY KEY (\"ID\"))"));
}

void OldInstallation::addOldSpeciesTable() {
    const QString t = dataTable(QStringLiteral("ARTDATA"));
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"ARTNR\" VARCHAR(5) NOT NULL, \"SHORTCUT\" VARCHAR(50), \"ARTNAVN\" VARCHAR(50), "
                        "\"LATIN\" VARCHAR(50), \"DK\" VARCHAR(2), \"KATEGORI\" VARCHAR(2), PRIMARY KEY (\"ARTNR\"))"));
    exec(QStringLiteral("CREATE INDEX \"SYS\" ON ") + t + QStringLiteral(" (\"KATEGORI\", \"ARTNR\")"));
    exec(QStringLiteral("CREATE INDEX \"NAVN\" ON ") + t + QStringLiteral(" (\"ARTNAVN\")"));
    exec(QStringLiteral("CREATE INDEX \"SHORTCUT\" ON ") + t + QStringLiteral(" (\"SHORTCUT\")"));
    // The last species has no DK value and is stored as NULL, which the bound empty QVariant
    // gives.
    const QList<QPair<QString, QString>> species = {
        {QStringLiteral("01940"), QStringLiteral("A")},  {QStringLiteral("MA001"), QStringLiteral("U")},
        {QStringLiteral("AM002"), QStringLiteral("AU")}, {QStringLiteral("RE003"), QStringLiteral("A")},
        {QStringLiteral("LE004"), QStringLiteral("B")},  {QStringLiteral("XX005"), QString()},
    };
    // Every species gets category X and a name built from its number, e.g. "Art 01940".
    for (const auto& [artnr, dk] : species)
        exec(QStringLiteral("INSERT INTO ") + t +
                 QStringLiteral(" (\"ARTNR\", \"ARTNAVN\", \"DK\", \"KATEGORI\") VALUES (:ARTNR, :NAVN, :DK, 'X')"),
             {{QStringLiteral("ARTNR"), artnr},
              {QStringLiteral("NAVN"), QStringLiteral("Art ") + artnr},
              {QStringLiteral("DK"), dk.isEmpty() ? QVariant() : QVariant(dk)}});
}

void OldInstallation::addLocalityTable() {
    const QString t = dataTable(QStringLiteral("LOKALITETDATA"));
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"LOKNR\" INTEGER NOT NULL, \"LOKNAVN\" VARCHAR(50) NOT NULL, "
                        "\"SHOWSTATUS\" INTEGER DEFAULT 0, PRIMARY KEY (\"LOKNR\"))"));
    // Two indexes over the same column, under different names.
    exec(QStringLiteral("CREATE INDEX \"NAVN\" ON ") + t + QStringLiteral(" (\"LOKNAVN\")"));
    exec(QStringLiteral("CREATE INDEX \"NSEARCH\" ON ") + t + QStringLiteral(" (\"LOKNAVN\")"));
}

void OldInstallation::addOldBreedingRecordTable(const QString& table) {
    const QString t = dataTable(table);
    exec(QStringLiteral("CREATE TABLE ") + t +
         QStringLiteral(" (\"id\" AUTOINC, \"turid\" INTEGER NOT NULL, \"artnr\" VARCHAR(10), "
                        "\"shortcut\" VARCHAR(6), \"ypmin\" INTEGER NOT NULL, \"ypmax\" INTEGER NOT NULL, "
                        "\"adf\" VARCHAR(10) DEFAULT '-', \"noter\" MEMO, \"metode\" INTEGER NOT NULL DEFAULT 0, "
                        "\"userid\" INTEGER, \"hemmelig\" INTEGER NOT NULL DEFAULT 0, "
                        "\"yngleweb_id\" INTEGER DEFAULT -1, PRIMARY KEY (\"id\"))"));
    exec(QStringLiteral("CREATE INDEX \"tur\" ON ") + t + QStringLiteral(" (\"turid\")"));
    // One breeding row on trip 1 for species 01940, the same trip and species as the 3.0.3
    // layout's observation.
    exec(QStringLiteral("INSERT INTO ") + t +
         QStringLiteral(" (\"turid\", \"artnr\", \"ypmin\", \"ypmax\") "
                        "VALUES (1, '01940', 2, 3)"));
}

void OldInstallation::makeVersion303Layout() {
    addOwnerTable();
    addOldSpeciesTable();
    addLocalityTable();
    // Each table exists twice, once plainly and once with the suffix _Tur.
    for (const QString& suffix : {QString(), QStringLiteral("_Tur")}) {
        addOldTripTable(QStringLiteral("TURDATA") + suffix);
        addOldObservationTable(QStringLiteral("FUGLEDATA") + suffix);
        addOldDataEntryTable(QStringLiteral("DATAENTRY") + suffix);
    }
    // Trip 1 exists in both trip tables on different days and localities, but only FUGLEDATA gets
    // an observation.
    addTrip(QStringLiteral("TURDATA"), 1, QStringLiteral("2003-06-01"), 101, QStringLiteral("ABC"));
    addObservation(QStringLiteral("FUGLEDATA"), 1, 1, QStringLiteral("01940"), 4, QStringLiteral("-"), 0, 0);
    addTrip(QStringLiteral("TURDATA_Tur"), 1, QStringLiteral("2003-06-02"), 102, QStringLiteral("ABC"));
    // A DATABASE setting the settings file already holds before any upgrade.
    setIni(QStringLiteral("DATABASE"), QStringLiteral("Gammel"), QStringLiteral("Fra før"));
}

void OldInstallation::makeVersion310Layout() {
    // Only the two breeding record tables, each holding one row.
    addOldBreedingRecordTable(QStringLiteral("YNGLEDATA_DEFAULT_DB"));
    addOldBreedingRecordTable(QStringLiteral("YNGLEDATA_Tur"));
}

void OldInstallation::addTrip(const QString& tripTable, int turid, const QString& date, int loknr,
                              const QString& observer) {
    // Only code, trip id, date, locality and observer id 1 are set; the date string is parsed as
    // ISO, e.g. 2003-06-01.
    exec(QStringLiteral("INSERT INTO ") + dataTable(tripTable) +
             QStringLiteral(" (\"OBSER_KODE\", \"TURID\", \"DATO\", \"LOKNR\", \"OBSERID\") "
                            "VALUES (:KODE, :TURID, :DATO, :LOKNR, 1)"),
         {{QStringLiteral("KODE"), observer},
          {QStringLiteral("TURID"), turid},
          {QStringLiteral("DATO"), QDate::fromString(date, Qt::ISODate)},
          {QStringLiteral("LOKNR"), loknr}});
}

void OldInstallation::addObservation(const QString& table, int obsnr, int turid, const QString& artnr, int antal,
                                     const QString& adf, int yngleMin, int yngleMax) {
    // Shortcut, note and user id 7 are fixed; only the passed fields vary.
    exec(QStringLiteral("INSERT INTO ") + dataTable(table) +
             QStringLiteral(" (\"OBSNR\", \"TURID\", \"ARTNR\", \"SHORTCUT\", \"ANTAL\", \"ADF\", \"YNGLEMIN\", "
                            "\"YNGLEMAX\", \"NOTER\", \"USERID\") "
                            "VALUES (:OBSNR, :TURID, :ARTNR, 'gra', :ANTAL, :ADF, :YMIN, :YMAX, 'note', 7)"),
         {{QStringLiteral("OBSNR"), obsnr},
          {QStringLiteral("TURID"), turid},
          {QStringLiteral("ARTNR"), artnr},
          {QStringLiteral("ANTAL"), antal},
          {QStringLiteral("ADF"), adf},
          {QStringLiteral("YMIN"), yngleMin},
          {QStringLiteral("YMAX"), yngleMax}});
}

TUpgradeProgress ProgressRecorder::callback() {
    // Keeps only the text and kind of each report; the lambda holds this, so the recorder must
    // outlive the callback.
    return [this](const QString& text, int, int, int, int kind, bool) { lines.append({text, kind}); };
}

QStringList ProgressRecorder::texts() const {
    QStringList out;
    for (const auto& line : lines)
        out << line.first;
    return out;
}

TLogViewer LogRecorder::viewer() {
    // Also holds this: records each file name in order and keeps the last file's contents as
    // lines.
    return [this](const QString& fileName) {
        shown << fileName;
        QFile file(fileName);
        lastContent.clear();
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            lastContent = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // A final newline leaves an empty last element after split, e.g. "a\nb\n" gives a, b and
        // an empty string; that element is dropped.
        if (!lastContent.isEmpty() && lastContent.last().isEmpty())
            lastContent.removeLast();
    };
}

} // namespace upgradetest
