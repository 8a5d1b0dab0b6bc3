// The complete, empty installation: every table in its full types, made once, never overwritten.
#include "core/installation/InstallationDatabase.h"
#include "core/DataDictU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/LocalTable.h"
#include "tests/core/ProgramFolderFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

using coretest::InstalledVersionNumber;
using coretest::ProgramFolder;

namespace {

// Gives an empty array when the file cannot be opened, so two missing files compare equal.
// Otherwise it gives the SHA-256 of the whole content, which proves a file is byte for byte
// unchanged.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Sorts a copy case-insensitively, so list comparisons do not depend on the order the catalogue
// returns names in.
QStringList sorted(QStringList list) {
    list.sort(Qt::CaseInsensitive);
    return list;
}

// The five tables of the named database "Data", which the installation sets as its DATABASE_NAME.
const QStringList NamedDatabaseTables = {QStringLiteral("turdata_Data"), QStringLiteral("fugledata_Data"),
                                         QStringLiteral("dataentry_Data"), QStringLiteral("yngledata_Data"),
                                         QStringLiteral("ynglepar_Data")};
// Only these four tables may be in the System location; the sorted lists are compared below.
const QStringList SystemTables = {QStringLiteral("SYSTEM"), QStringLiteral("QueryData"), QStringLiteral("QueryParam"),
                                  QStringLiteral("Import22")};

} // namespace

TEST(InstallationDatabase, MakesEveryTableInItsFullTypes) {
    ProgramFolder folder(false);
    const QStringList made = vak::InstallationDatabase(folder.path(), coretest::InstalledVersion).create();
    // 42 tables in all: the 5 named-database tables and 4 system tables listed above plus 33
    // others. The tool test reports the same "42 tables created".
    EXPECT_EQ(made.size(), 33 + 5 + 4);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("Temp"))).isDir());
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("Data/vaktavle.db"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("System/system.db"))));
    // create also writes the settings: the active database name "Data" and that name's description
    // entry.
    EXPECT_EQ(folder.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")), QStringLiteral("Data"));
    EXPECT_EQ(folder.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Data")),
              QStringLiteral("Default database"));

    auto dm = folder.connectedDataModule();
    vak::Database& db = dm->LocalDatabase;
    const TVaktavleDataDict& dictionary = DataDictionary();
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TDictionaryTable& table = dictionary.Tables(i);
        // Each dictionary table must match exactly one file through its mask; otherwise the column
        // checks could look at the wrong file.
        const QStringList files = db.catalogue().match(TVakDataModule::TableFileMask(table.Name()));
        ASSERT_EQ(files.size(), 1) << table.Name().toStdString();
        const vak::TableDef def = db.tableDef(files.first());
        // Every table carries the installed version number as its user major version.
        EXPECT_EQ(def.userMajorVersion, quint32(InstalledVersionNumber)) << table.Name().toStdString();
        for (const TFldDef& field : table.FieldDefs()) {
            const vak::ColumnDef* column = def.column(field.Name);
            ASSERT_TRUE(column) << table.Name().toStdString() << "." << field.Name.toStdString();
            EXPECT_EQ(column->type, field.DataType) << field.Name.toStdString();
            EXPECT_EQ(column->size, field.Size) << field.Name.toStdString();
            EXPECT_EQ(column->required, field.Required) << field.Name.toStdString();
            // Default texts are compared regardless of letter case; equal texts make compare()
            // return 0.
            EXPECT_EQ(column->defaultText.compare(field.Default, Qt::CaseInsensitive), 0) << field.Name.toStdString();
        }
        for (const TIndexDef& index : table.IndexDefs()) {
            if (!index.Name.isEmpty()) {
                EXPECT_GE(def.indexIndex(index.Name), 0)
                    << table.Name().toStdString() << " " << index.Name.toStdString();
            }
            // The named databases' tables have keys of their own; the others keep the primary
            // index as declared, also one over the row id ("RecordID").
            if ((index.Options & vak::dict::Primary) && !files.first().contains(QLatin1Char('_'))) {
                const auto primary = std::find_if(def.indexes.begin(), def.indexes.end(),
                                                  [](const vak::IndexDef& d) { return d.isPrimary(); });
                ASSERT_NE(primary, def.indexes.end()) << table.Name().toStdString();
                // The declared fields are wrapped in an IndexDef so that both sides go through the
                // same fieldList() form.
                const vak::IndexDef declared{{}, index.Fields, 0};
                EXPECT_EQ(primary->fieldList(), declared.fieldList()) << table.Name().toStdString();
            }
        }
    }
    for (const QString& table : NamedDatabaseTables)
        EXPECT_EQ(db.catalogue().userMajorVersion(table), quint32(InstalledVersionNumber)) << table.toStdString();
    // The System location must hold exactly the four system tables, no more.
    EXPECT_EQ(sorted(db.catalogue().match(QStringLiteral("*"), vak::DbLocation::System)), sorted(SystemTables));
    for (const QString& table : SystemTables)
        EXPECT_EQ(db.catalogue().userMajorVersion(table), quint32(InstalledVersionNumber)) << table.toStdString();

    const vak::TableDef queryParam = db.tableDef(QStringLiteral("QueryParam"));
    // The sort index of QueryParam must keep these three fields in this order.
    EXPECT_EQ(queryParam.indexes.at(queryParam.indexIndex(QStringLiteral("SortIdx"))).fieldList(),
              (QStringList{QStringLiteral("QueryID"), QStringLiteral("ControlTop"), QStringLiteral("ControlLeft")}));
    EXPECT_EQ(db.tableDef(QStringLiteral("SYSTEM")).column(QStringLiteral("BY"))->size, 50);
}

// Every table in both locations must open without an exception and hold no rows, which proves the
// installation is empty.
TEST(InstallationDatabase, EveryTableOpensAsATable) {
    ProgramFolder folder;
    auto dm = folder.connectedDataModule();
    for (vak::DbLocation location : {vak::DbLocation::Data, vak::DbLocation::System}) {
        for (const QString& name : dm->LocalDatabase.catalogue().match(QStringLiteral("*"), location)) {
            vak::LocalTable table(&dm->LocalDatabase);
            table.setTableName(name);
            EXPECT_NO_THROW(table.open()) << name.toStdString();
            EXPECT_TRUE(table.isEmpty()) << name.toStdString();
        }
    }
}

// DECADE's primary index is over the row id, so equal texts are allowed. After a reopen, the rows
// come back in the order they were appended.
TEST(InstallationDatabase, TablesKeyedByTheRowIdTakeRowsInEntryOrder) {
    ProgramFolder folder;
    auto dm = folder.connectedDataModule();
    vak::LocalTable table(&dm->LocalDatabase);
    table.setTableName(QStringLiteral("DECADE"));
    table.open();
    const vak::TableDef def = dm->LocalDatabase.tableDef(QStringLiteral("DECADE"));
    ASSERT_FALSE(def.indexes.isEmpty());
    EXPECT_TRUE(def.indexes.first().isPrimary());
    EXPECT_TRUE(def.namesRowId(def.indexes.first().fields));
    for (const char* text : {"Første", "Anden", "Anden"}) {
        table.append();
        table.fieldByName(QStringLiteral("Tekst"))->setAsString(QString::fromUtf8(text));
        table.post();
    }
    table.close();
    table.open();
    QStringList texts;
    for (table.first(); !table.eof(); table.next())
        texts << table.fieldByName(QStringLiteral("Tekst"))->asString();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Første"), QStringLiteral("Anden"), QStringLiteral("Anden")}));
}

TEST(InstallationDatabase, DeliversTheMunicipalitiesByCountyOnce) {
    ProgramFolder folder;
    vak::InstallationDatabase installation(folder.path(), coretest::InstalledVersion);
    // The first call writes 98 municipalities and returns that count. A second call finds them
    // present and writes none.
    EXPECT_EQ(installation.deliverMunicipalities(), 98);
    EXPECT_EQ(installation.deliverMunicipalities(), 0);
    auto dm = folder.connectedDataModule();
    // The route editor's list for a county: Ringkøbing holds Ringkøbing-Skjern (760).
    const QList<QPair<QString, int>> ringkoebing = dm->GetMunicipalities(65);
    EXPECT_TRUE(ringkoebing.contains(QPair<QString, int>(QStringLiteral("Ringkøbing-Skjern"), 760)));
    // Each of these county codes must have at least one municipality.
    for (int county : {15, 20, 25, 30, 35, 40, 42, 50, 55, 60, 65, 70, 76, 80})
        EXPECT_FALSE(dm->GetMunicipalities(county).isEmpty()) << county;
}

// On an installed folder, create makes no table and leaves both database files and the settings
// file byte-identical.
TEST(InstallationDatabase, SecondRunChangesNothing) {
    ProgramFolder folder;
    const QStringList files = {QStringLiteral("Data/vaktavle.db"), QStringLiteral("System/system.db"),
                               QStringLiteral("Vaktavle3.ini")};
    QList<QByteArray> before;
    for (const QString& f : files)
        before << fileHash(folder.file(f));
    EXPECT_TRUE(vak::InstallationDatabase(folder.path(), coretest::InstalledVersion).create().isEmpty());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(fileHash(folder.file(files[i])), before[i]) << files[i].toStdString();
}

// With "Felt" set as the active database before the first create, create makes Felt's tables and
// not Data's.
TEST(InstallationDatabase, ExistingDatabaseOnlyGetsItsMissingTables) {
    ProgramFolder folder(false);
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Felt"));
    folder.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Feltarbejde"));
    vak::InstallationDatabase(folder.path(), coretest::InstalledVersion).create();
    {
        auto dm = folder.connectedDataModule();
        vak::Database& db = dm->LocalDatabase;
        EXPECT_TRUE(db.catalogue().exists(QStringLiteral("turdata_Felt")));
        EXPECT_FALSE(db.catalogue().exists(QStringLiteral("turdata_Data")));
        // The inserted row, ADF's version changed to 5 and the three dropped tables show, after
        // the second create, which tables are kept and which are remade.
        db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('T', 1)"));
        db.catalogue().setUserMajorVersion(QStringLiteral("ADF"), 5);
        db.catalogue().drop(QStringLiteral("LOKAL_KOMMUNE"));
        db.catalogue().drop(QStringLiteral("yngledata_Felt"));
        db.catalogue().drop(QStringLiteral("QueryParam"));
    }
    const QStringList made = vak::InstallationDatabase(folder.path(), QStringLiteral("3.2.0.1")).create();
    EXPECT_EQ(sorted(made), sorted({QStringLiteral("Data/LOKAL_KOMMUNE"), QStringLiteral("Data/yngledata_Felt"),
                                    QStringLiteral("System/QueryParam")}));
    auto dm = folder.connectedDataModule();
    vak::Database& db = dm->LocalDatabase;
    EXPECT_EQ(db.query(QStringLiteral("SELECT KODE FROM ADF")).rows.size(), 1);
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("ADF")), 5u);
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("yngledata_Felt")), 32001u);
    EXPECT_EQ(db.catalogue().userMajorVersion(QStringLiteral("turdata_Felt")), quint32(InstalledVersionNumber));
    // Existing settings stay: Felt's description is not overwritten. No "Data" entry is added,
    // which the "-" default shows.
    EXPECT_EQ(folder.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt")), QStringLiteral("Feltarbejde"));
    EXPECT_EQ(folder.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("-")),
              QStringLiteral("-"));
}

// The command-line tool installs into the folder it is given and prints its counts.
TEST(InstallationDatabase, ToolMakesTheInstallation) {
    ProgramFolder folder(false);
    QProcess tool;
    tool.start(vaktest::binDir() + QStringLiteral("/vak-make-installation"), {folder.path()});
    // The wait is at most 60 seconds, so a hung tool fails the test instead of blocking it.
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QByteArray output = tool.readAllStandardOutput();
    EXPECT_TRUE(output.contains("42 tables created"));
    EXPECT_TRUE(output.contains("98 municipalities written"));
    auto dm = folder.connectedDataModule();
    EXPECT_TRUE(dm->LocalDatabase.catalogue().exists(QStringLiteral("SYSTEM")));
    EXPECT_EQ(dm->GetMunicipalities(40), (QList<QPair<QString, int>>{{QStringLiteral("Bornholm"), 400}}));

    // Started without a folder argument, the tool exits with code 2.
    tool.start(vaktest::binDir() + QStringLiteral("/vak-make-installation"), {});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
}
