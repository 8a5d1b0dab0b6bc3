/*
 * Builds the data module. The constructor creates every shared local table, the locality memory
 * table and the lookup query as QObject children, hooks the open-time repairs, field rules and
 * survey rules onto them, and then sets the program folder, version, caption and features.
 * Shutdown first settles pending rows and closes every table. It then frees each child dataset
 * before the database they read through, and clears the global pointer. DataModuleDestroy shows a
 * closing error once; the destructor swallows it so that teardown goes on.
 */
#include "core/datamodule/DataModuleU.h"

#include "core/FieldRules.h"
#include "core/LocalityLookup.h"
#include "core/MemQuery.h"
#include "core/ProgramVersion.h"
#include "core/SurveyTableRules.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowMessages.h"
#include "platform/util/VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

// The log function installed by the constructor writes through this pointer, so nothing is logged
// while it is null.
TVakDataModule* VakDataModule = nullptr;

namespace {

// The table reads through the owner's LocalDatabase and is parented to the owner.
vak::LocalTable* makeTable(TVakDataModule* owner, const QString& objectName, const QString& tableName) {
    auto* table = new vak::LocalTable(&owner->LocalDatabase, owner);
    table->setObjectName(objectName);
    table->setTableName(tableName);
    return table;
}

} // namespace

TVakDataModule::TVakDataModule(const QString& programFile, QObject* parent)
    : QObject(parent), ProgramFile(QFileInfo(programFile).absoluteFilePath()) {
    setObjectName(QStringLiteral("VakDataModule"));
    // The detail of a database error shown to the user goes to the running program's log.
    SetErrorLogFunction([](const QString& event, const QString& text) {
        if (VakDataModule)
            VakDataModule->WriteLog(event, text);
    });
    tblSystem = makeTable(this, QStringLiteral("tblSystem"), QStringLiteral("SYSTEM"));
    tblArtData = makeTable(this, QStringLiteral("tblArtData"), QStringLiteral("ARTDATA"));
    tblMetode = makeTable(this, QStringLiteral("tblMetode"), QStringLiteral("METODE"));
    tblAdf = makeTable(this, QStringLiteral("tblAdf"), QStringLiteral("ADF"));
    tblAlder = makeTable(this, QStringLiteral("tblAlder"), QStringLiteral("ALDER"));
    tblDragt = makeTable(this, QStringLiteral("tblDragt"), QStringLiteral("DRAGT"));
    tblObser = makeTable(this, QStringLiteral("tblObser"), QStringLiteral("OBSERDATA"));
    tblLokalitet = makeTable(this, QStringLiteral("tblLokalitet"), QStringLiteral("LOKALITETDATA"));
    tblFugleData = makeTable(this, QStringLiteral("tblFugleData"), QStringLiteral("fugledata"));
    tblTurData = makeTable(this, QStringLiteral("tblTurData"), QStringLiteral("turdata"));
    tblDataEntry = makeTable(this, QStringLiteral("tblDataEntry"), QStringLiteral("dataentry"));
    tblYngleData = makeTable(this, QStringLiteral("tblYngleData"), QStringLiteral("yngledata"));
    tblYnglepar = makeTable(this, QStringLiteral("tblYnglepar"), QStringLiteral("ynglepar"));
    tblYngleMetode = makeTable(this, QStringLiteral("tblYngleMetode"), QStringLiteral("YNGLEMETODE"));
    tblMemLok = new vak::MemTable(this);
    tblMemLok->setObjectName(QStringLiteral("tblMemLok"));
    qryLokLookup = new vak::LocalQuery(&LocalDatabase, this);
    qryLokLookup->setObjectName(QStringLiteral("qryLokLookup"));
    tblPktRute = makeTable(this, QStringLiteral("tblPktRute"), QStringLiteral("PKTRUTE"));
    tblPktPunkt = makeTable(this, QStringLiteral("tblPktPunkt"), QStringLiteral("PKTPUNKT"));
    tblPktTaelling = makeTable(this, QStringLiteral("tblPktTaelling"), QStringLiteral("PKTTAELLING"));
    tblPktObs = makeTable(this, QStringLiteral("tblPktObs"), QStringLiteral("PKTOBS"));
    tblPktHabitat = makeTable(this, QStringLiteral("tblPktHabitat"), QStringLiteral("PKTHABITAT"));
    tblPktUnger = makeTable(this, QStringLiteral("tblPktUnger"), QStringLiteral("PKTUNGER"));
    tblPktTemp = makeTable(this, QStringLiteral("tblPktTemp"), QStringLiteral("PKTTEMP"));
    tblPktTempHab = makeTable(this, QStringLiteral("tblPktTempHab"), QStringLiteral("PKTTEMPHAB"));
    tblIBATaelling = makeTable(this, QStringLiteral("tblIBATaelling"), QStringLiteral("IBATAELLING"));
    tblIBAObs = makeTable(this, QStringLiteral("tblIBAObs"), QStringLiteral("IBAOBS"));
    tblIBAYnglePar = makeTable(this, QStringLiteral("tblIBAYnglePar"), QStringLiteral("IBAYNGLEPAR"));
    tblLokGrp = makeTable(this, QStringLiteral("tblLokGrp"), QStringLiteral("LOKGRP"));

    // The open-time repairs run before the tables that hold master data and surveys open.
    for (vak::LocalTable* t :
         {tblArtData, tblLokalitet, tblObser, tblDragt, tblAlder, tblAdf, tblMetode, tblYngleMetode, tblSystem,
          tblYnglepar, tblPktTemp, tblPktTempHab, tblIBATaelling, tblLokGrp})
        t->beforeOpen = [this](vak::DataSet& ds) { OnBeforeTableOpen(ds); };
    ConnectOwnerEvents();
    // The rule objects are made only after every table exists. The module owns them through
    // unique_ptr.
    m_fieldRules = std::make_unique<TFieldRules>(*this);
    m_fieldRules->Install();
    m_surveyRules = std::make_unique<TSurveyTableRules>(*this);
    m_surveyRules->Install();
    // Opening the lookup query later runs qryLokLookupAfterOpen on its rows.
    qryLokLookup->setSql(vak::LocalityLookup::QuerySql());
    qryLokLookup->afterOpen = [this](vak::DataSet& ds) { qryLokLookupAfterOpen(ds); };

    // Runs last, once every table and rule exists. Its mainCaptionChanged is emitted from inside
    // the constructor, before any outside code can connect to this object.
    DataModuleCreate();
}

TVakDataModule::~TVakDataModule() {
    try {
        // DataModuleDestroy shows its own error before raising, and no exception may leave a
        // destructor.
        DataModuleDestroy();
    } catch (...) {
        // Reported by DataModuleDestroy, or a silent abort. A row that could not be saved is dropped below.
    }
    // The datasets read through LocalDatabase, a member that goes before the QObject children do.
    while (vak::DataSet* ds = findChild<vak::DataSet*>()) {
        try {
            // An edit in progress is cancelled, not posted, so an unsaved row is lost at this
            // point.
            if (ds->isActive() && ds->isEditing())
                ds->cancel();
            ds->close();
        } catch (...) {
        }
        delete ds;
    }
    try {
        // The database closes only after every dataset that reads through it has been deleted.
        LocalDatabase.close();
    } catch (...) {
    }
    // The global is cleared only when it points at this instance.
    if (VakDataModule == this)
        VakDataModule = nullptr;
}

QList<vak::DataSet*> TVakDataModule::SharedTables() const {
    return {tblSystem,    tblArtData,    tblMetode,      tblAdf,         tblAlder,       tblDragt,      tblObser,
            tblLokalitet, tblFugleData,  tblTurData,     tblDataEntry,   tblYngleData,   tblYnglepar,   tblYngleMetode,
            qryLokLookup, tblPktRute,    tblPktPunkt,    tblPktTaelling, tblPktObs,      tblPktHabitat, tblPktUnger,
            tblPktTemp,   tblPktTempHab, tblIBATaelling, tblIBAObs,      tblIBAYnglePar, tblLokGrp};
}

void TVakDataModule::DataModuleCreate() {
    // Account passwords of the central server are settings, read where the connections are made.
    OwnerUserId = 0;
    MergeMode = false;
    ConversionMode = false;
    AllowTestVersions = false;

    // ProgramFolder always ends in '/', so paths are built by appending a relative name, as in the
    // Temp folder below.
    ProgramFolder = QFileInfo(ProgramFile).absolutePath();
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');
    // mkpath also returns normally when the folder already exists; its result is not checked.
    QDir().mkpath(ProgramFolder + QStringLiteral("Temp"));

    TVersionInfo info;
    GetVersionInfo(ProgramFile, info);
    // A program file without version info is treated as version 0.0.0.0.
    const QString fileVersion = info.FileVersion.isEmpty() ? QStringLiteral("0.0.0.0") : info.FileVersion;
    ProgramVersionNumber = VersionToInt(fileVersion);
    ProgramVersion = PadVersionLastPart(fileVersion);

    // The caption before any database is chosen.
    emit mainCaptionChanged(QStringLiteral("Vaktavlen 3 ") + GetEditionCaption() +
                            QStringLiteral("      -      Aktiv database: <ikke åbnet>"));

    // |= keeps any bits already set. ffIbaMigrating is the only feature bit not set here.
    FeatureFlags |= ffPointCounts | ffTrimExport | ffBreedingPairs | ffIbaData;
    DatabaseSettings = TVaktavleDatabaseSettings();

    // Nothing is posted when no window is active.
    if (QWidget* active = QApplication::activeWindow())
        vak::PostMessage(active, WM_VAK_SPLASH_VERSION);
}

void TVakDataModule::CloseAllDataSets() {
    // Pending rows are settled while every table is still open, so a row that cannot be saved leaves
    // them all open.
    const QList<vak::DataSet*> all = SharedTables() + findChildren<vak::DataSet*>();
    for (vak::DataSet* ds : all)
        if (ds->isActive())
            ds->checkBrowseMode();
    for (vak::DataSet* ds : all)
        ds->close();
}

void TVakDataModule::DataModuleDestroy() {
    // A silent abort passes on without a dialog. Any other error is shown here and raised again,
    // so the caller still sees both kinds.
    try {
        CloseAllDataSets();
        LocalDatabase.close();
    } catch (const vak::SilentAbort&) {
        // A rule that refused the pending row has said why.
        throw;
    } catch (const std::exception& e) {
        vak::MessageDlg(QStringLiteral("Fejl under nedlukning af database:\r") + ExceptionMessage(e),
                        vak::DialogType::Error, vak::mbOK);
        throw;
    }
}

// The same text as the start-up caption, with the database name in place of the not-opened marker.
QString TVakDataModule::MainCaption(const QString& databaseName) const {
    return QStringLiteral("Vaktavlen 3 ") + GetEditionCaption() + QStringLiteral("      -      Aktiv database: ") +
           databaseName;
}
