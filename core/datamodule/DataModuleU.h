#pragma once
// The data module: owner of the local database and the tables several windows share, of the program's
// settings, log and owner, and of the routines through which windows reach shared data. One instance,
// VakDataModule, lives for the whole run. Each group of routines is implemented in a source file of its
// own (start-up, settings and owner, dictionary pass, named databases, query helper, ...).
#include "core/NamedDatabaseSettings.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ftp/FtpClient.h"
#include "platform/remote/CentralServerSettings.h"
#include "platform/remote/RemoteDatabase.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/LogFile.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <memory>

class TDictionaryTable;
class TFieldRules;
class TMemQuery;
class TSurveyTableRules;
namespace vak {
class DataSet;
class RemoteQuery;
class Report;
class ReportDocument;
class ReportPreviewControl;
class SecretStore;
} // namespace vak

// Feature bits of FeatureFlags.
enum TFeatureFlag : quint8 {
    ffPointCounts = 2,
    ffTrimExport = 4,
    ffBreedingPairs = 8,
    ffIbaData = 16,
    ffIbaMigrating = 32,
};

class TVakDataModule : public QObject {
    Q_OBJECT
public:
    // programFile: the running program's full path (its folder is the program folder).
    explicit TVakDataModule(const QString& programFile, QObject* parent = nullptr);
    ~TVakDataModule() override;

    // --- values set at creation
    QString ProgramFile;          // full path of the program file
    QString ProgramFolder;        // ends with "/"
    QString ProgramVersion;       // "3.1.3.07"
    int ProgramVersionNumber = 0; // 31307
    quint8 FeatureFlags = 0;
    bool AllowTestVersions = false;
    int OwnerUserId = 0;
    bool MergeMode = false;
    bool ConversionMode = false;
    TVaktavleDatabaseSettings DatabaseSettings;
    QString ActiveDatabaseName;

    // --- the local database and its shared tables
    vak::Database LocalDatabase;
    vak::LocalTable* tblSystem;
    vak::LocalTable* tblArtData;
    vak::LocalTable* tblMetode;
    vak::LocalTable* tblAdf;
    vak::LocalTable* tblAlder;
    vak::LocalTable* tblDragt;
    vak::LocalTable* tblObser;
    vak::LocalTable* tblLokalitet;
    vak::LocalTable* tblFugleData;
    vak::LocalTable* tblTurData;
    vak::LocalTable* tblDataEntry;
    vak::LocalTable* tblYngleData;
    vak::LocalTable* tblYnglepar;
    vak::LocalTable* tblYngleMetode;
    vak::MemTable* tblMemLok;
    vak::LocalQuery* qryLokLookup;
    // point counts, IBA data and locality groups (rules: TSurveyTableRules)
    vak::LocalTable* tblPktRute;
    vak::LocalTable* tblPktPunkt;
    vak::LocalTable* tblPktTaelling;
    vak::LocalTable* tblPktObs;
    vak::LocalTable* tblPktHabitat;
    vak::LocalTable* tblPktUnger;
    vak::LocalTable* tblPktTemp;
    vak::LocalTable* tblPktTempHab;
    vak::LocalTable* tblIBATaelling;
    vak::LocalTable* tblIBAObs; // the birds of the current IBA count (detail of tblIBATaelling by ibaturid)
    vak::LocalTable* tblIBAYnglePar;
    vak::LocalTable* tblLokGrp;

    // --- the central server's observation database and IBA database; each connects with the
    // settings current at that moment (keys: platform/remote/CentralServerSettings.h)
    vak::RemoteDatabase mySQLDatabase1{[this] { return CentralServerParams(vak::CentralDatabase::Observations); }};
    vak::RemoteDatabase mySQLDatabase2{[this] { return CentralServerParams(vak::CentralDatabase::Iba); }};
    // The settings with the account password read back from the protected store.
    vak::RemoteServerParams CentralServerParams(vak::CentralDatabase database);

    // --- the update server's FTP client: every user holds its lock (vak::FtpLock) from connecting to
    // disconnecting, so one thread uses it at a time
    vak::FtpClient IdFTP1;
    // Sets the FTP client's host, port and account from the settings (keys: core/FtpAccountSettings.h);
    // false when no host is set. Call while holding the client's lock.
    bool ApplyFtpAccount() { return ApplyFtpAccount(IdFTP1); }
    // The same for another FTP client (one of the update check's own).
    bool ApplyFtpAccount(vak::FtpClient& client);

    // Every shared table of the data module (for closing them all).
    QList<vak::DataSet*> SharedTables() const;

    // --- start-up and shutdown
    void DataModuleCreate();
    void DataModuleDestroy();
    void OpenLocalDatabase();
    bool IsLocalDatabaseOpen() const { return tblSystem->isActive(); }
    // Opens the settings table and the master data that lookups and lookup fields read.
    void OpenMasterTables();
    void DatabaseAfterConnect();
    bool RepairAndUpgradeTables(const QStringList& tables);
    void StampTableVersion(const QString& tableName);
    // "<name>.dat", or "<name>*.dat" for the tables every named database has its own copy of.
    static QString TableFileMask(const QString& tableName);
    // How statements name a table of the Data file: "<Data folder>/<table>.dat".
    QString DataTablePath(const QString& table) const;
    // Closes every dataset of the local database; a pending row that cannot be saved raises before any
    // is closed.
    void CloseAllDataSets();
    // The locality memory table: loaded from "_QLOK.MT" in the program's Data folder, or rebuilt.
    void LoadLocalityMemTable();
    QString LocalityMemTableFile() const { return ProgramFolder + QStringLiteral("Data/_QLOK.MT"); }
    // Fills tblMemLok from the rows of the locality query (qryLokLookup's after-open event).
    void BuildLocalityIndex(vak::DataSet& query);
    void qryLokLookupAfterOpen(vak::DataSet& query);
    // Receives the gauge messages of a locality-table build (the main window); may be null.
    QPointer<QObject> MainWindowTarget;

    // --- settings, log and owner
    QString GetIniFileName() const;
    vak::IniFile GetIniFile() const;
    QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteIniString(const QString& section, const QString& key, const QString& value) const;
    QString GetLogFileName() const;
    vak::LogFile GetLogFile() const;
    void WriteLog(const QString& event, const QString& text) const;
    int GetUserId();
    void SetUserId(int userId) { OwnerUserId = userId; }
    QString GetOwnerCode();
    QString GetObserverCode(int observerId);
    void tblSystemAfterPost(vak::DataSet& dataSet);
    // The owner's password in the clear (for the login); empty when there is no owner row or password.
    QString GetOwnerPassword();
    // Where the owner's password is kept protected; the user's own store unless one was set.
    vak::SecretStore& OwnerSecrets();
    void SetOwnerSecrets(std::shared_ptr<vak::SecretStore> store) { m_ownerSecrets = std::move(store); }

    // --- field checks and save rules of the entry tables (TFieldRules)
    bool FindSpecies(const QString& value, QString& speciesNumber, QString& speciesShortcut);
    void RememberLastValues(vak::DataSet& table);
    QVariant GetLastValue(const QString& tableName, int fieldIndex) const;
    static QString NormalizeTime(const QString& text);
    void GetTripDateRange(QDate& firstDate, QDate& lastDate);
    int GetCodeNumber(const QString& tableName, const QString& code);
    void SetConversionMode(bool on) { ConversionMode = on; }

    // --- entry field set-up from and to the settings file
    void ApplyFieldSetup(vak::DataSet& dataSet, const vak::IniFile& ini, const QString& tableWord);
    void SaveFieldSetup(vak::DataSet& dataSet, vak::IniFile& ini, const QString& prefixWord);

    // --- transfer of the one-line entries into trips and observations, in one local transaction;
    // the entry rows are removed with it. On failure nothing is transferred, the rows stay, and the
    // error names the failing row.
    void TransferDataEntry();
    // The value as text; "00:00" for null.
    static QString TimeOrZero(const QVariant& value);

    // --- dictionary pass
    void UpgradeFromDictionary();
    void UpgradeTableFromDictionary(const TDictionaryTable& table, bool stampOnly);
    bool IsDatabaseVersionCurrent(int& storedNumber) const;
    void OnBeforeTableOpen(vak::DataSet& dataSet);
    void AddEditTimeColumn(const QString& tableName);

    // --- named databases
    void SelectActiveDatabase(const QString& name = {});
    void CreateDatabase(const QString& name);
    void RenameDatabase(const QString& oldName, const QString& newName, const QString& description);
    void CreateDatabaseTables(const QString& name);
    void DeleteDatabase(const QString& name);
    // Closes the five tables of the active database when the trips, observations or one-line entry
    // table is open; true when it did.
    bool ClosePerDatabaseTables();
    int CountObservations(const QString& name);
    QString QuotedTableName(int kind) const { return DatabaseSettings.QuotedTableName(kind); }
    // The main-window caption for the active database name.
    QString MainCaption(const QString& databaseName) const;

    // --- query helper
    vak::LocalQuery* NewLocalQuery(QObject* owner = nullptr);
    // A query on a central-server connection (the observation database when none is given), owned by
    // the owner or else the data module; the caller frees it.
    vak::RemoteQuery* NewRemoteQuery(QObject* owner = nullptr, vak::RemoteDatabase* connection = nullptr);
    qint64 ExecLocalSQL(const QString& sqlText);
    vak::LocalTable* NewTable(const QString& tableName);
    TMemQuery* NewMemQuery(QObject* owner, bool remote);
    TMemQuery* RunMemQuery(const QString& sql, bool remote);
    TMemQuery* GetMemResult1();
    TMemQuery* GetMemResult2();
    TMemQuery* GetMemResult3();
    TMemQuery* GetMemResult4();
    vak::MemTable* CreateMemTable(QObject* owner, const QVariantList& fieldPairs, const QStringList& indexPairs);
    // One entry per LOKGRP row of the group type, ordered by refkode: (navn, id).
    QList<QPair<QString, int>> GetLocalityGroups(int groupType);

    // --- reports: the older engine shows ".frf" layouts, the newer ".fr3" layouts of the System folder
    vak::Report* frReport1 = nullptr;  // made at first use
    vak::Report* frxReport1 = nullptr; // made at first use
    // "<program folder>System/<name>.fr3" (newer engine) or ".frf".
    QString ReportLayoutPath(const QString& name, bool newEngine) const;
    // Loads the named layout into the engine the flag selects; a ".fr3" layout of the name sets the flag.
    void LoadReportFile(const QString& name, bool& newEngine);
    // Binds up to three result tables and shows the report: in the newer engine's preview window, in
    // the given preview control, or in a modal preview window; with Ctrl held the designer opens.
    void LoadReport(vak::DataSet* first, vak::DataSet* second, vak::DataSet* third, const QString& name,
                    vak::ReportPreviewControl* preview, bool load, bool newEngine);
    // Fills the layout the selected engine holds from the result table (called "VakResultSet" while
    // it runs) into pages, for a caller that shows them in a window of its own.
    vak::ReportDocument PrepareReport(vak::DataSet* first, bool newEngine);

    // --- point-count and IBA tables (SurveyTableRoutines.cpp)
    // The species point counts use, by species number.
    std::unique_ptr<vak::LocalQuery> OpenPointCountSpecies();
    // (KommuneNavn, Kommune) of the municipalities of a county.
    QList<QPair<QString, int>> GetMunicipalities(int county);
    // The habitat rows, with their point's Nummer, of the route's latest count.
    std::unique_ptr<vak::LocalQuery> OpenLatestCountHabitats(int routeId);
    // The earliest count date of the route; null when it has no counts.
    QDate GetFirstCountDate(int routeId);
    void DeleteAllPointCounts();
    // (name, number) of the 14 counties.
    static QList<QPair<QString, int>> GetCounties();
    // The IBA sites (id, refkode, navn), by name, as an opened local TMemQuery of the owner.
    TMemQuery* OpenIbaLocalities(QObject* owner);
    // Raises the error again; a key violation first gets the program's own text.
    [[noreturn]] static void TranslateKeyViolation(std::exception_ptr error);
    static void AppendText(QString& text, const QString& piece, const QString& separator);
    void ChangeIface(int oldValue, int newValue);
    // Trips waiting for approval after a conversion, with their observations.
    void DeleteUnapprovedConversion();
    int CountUnapprovedConversion();
    // KODE of the ADF, ALDER or DRAGT row with that KODENR; empty when there is none.
    QString GetCodeByNumber(const QString& tableName, int number);
    // Tells the open IBA windows that IBA counts or assessments changed behind them (an exchange,
    // a delete); they read their tables again.
    void NotifyIbaDataChanged() { emit ibaDataChanged(); }

signals:
    // A start-up or maintenance status line for the splash window.
    void statusLine(const QString& text);
    // The main window's caption changed.
    void mainCaptionChanged(const QString& caption);
    // IBA counts or assessments were changed outside the IBA windows (NotifyIbaDataChanged).
    void ibaDataChanged();

private:
    vak::Report& ReportEngine(bool newEngine);
    std::unique_ptr<TFieldRules> m_fieldRules;
    std::unique_ptr<TSurveyTableRules> m_surveyRules;
    TMemQuery* memResult(int slot);
    void ConnectOwnerEvents();
    std::shared_ptr<vak::SecretStore> m_ownerSecrets;
    QString m_replacedOwnerSecret;         // the protected password a post or delete of the owner row gives up
    bool m_secretStoreProblemTold = false; // the user has heard that the account passwords stay in the clear
    TMemQuery* m_memResults[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The one data module of the running program (null before it is created).
extern TVakDataModule* VakDataModule;
