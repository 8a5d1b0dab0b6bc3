/*
 * Runs one upgrade step and gives it its database, settings and log helpers. ExecuteStep calls the
 * step's Start, then commits the step's transaction or, on failure, rolls it back. In both cases
 * it then saves the collected log to a file named by step number and shows it. While the step's
 * transaction is open, settings writes are held in memory and reach the settings file only at
 * commit, and reads consult the held values first. Steps call ConnectToData to open the database
 * and begin that transaction; Exec, Query and the path helpers name tables by quoted file path.
 */
#include "upgrader/Upgrade.h"

#include "core/VakError.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/settings/IniFile.h"
#include "platform/util/FileUtilsU.h"
#include "platform/util/SafeSaveFile.h"
#include "upgrader/InstallationFiles.h"
#include "upgrader/LogViewerDialog.h"
#include "upgrader/StepTables.h"

#include <QFile>

#include <utility>

// The final progress kind is fixed here from last: upFinalLast for the last step, upFinalNotLast
// otherwise.
TUpgrade::TUpgrade(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder)
    : LogViewer(ShowLogFile), m_owner(owner), m_last(last), m_database(database), m_detectedVersion(detectedVersion),
      m_folder(folder), m_finalKind(last ? upFinalLast : upFinalNotLast) {}

// A transaction still open when the step is destroyed is rolled back and its held settings are
// dropped.
TUpgrade::~TUpgrade() {
    rollBackStepTransaction();
}

void TUpgrade::ExecuteStep(const TUpgradeProgress& callback) {
    m_log.clear();
    // The log starts empty on each run, and its file sits in the installation folder named by step
    // number, e.g. step 3 gives "<folder>/3.log".
    m_logFileName = JoinPath(m_folder, QString::number(m_stepNumber) + QStringLiteral(".log"));
    try {
        Start(callback);
        // Committing also writes the held settings, so they reach the file only when Start
        // returned without throwing.
        commitStepTransaction();
    } catch (const std::exception& e) {
        // Rolling back first restores the tables and discards held settings before the user sees
        // the log; a blank separator line is added only when the step already logged something.
        rollBackStepTransaction();
        if (!m_log.isEmpty())
            AddLog(QString());
        AddLog(ExceptionMessage(e));
        AddLog(QString());
        AddLog(UpgradeFailedText);
        try {
            closeAndShowLog();
        } catch (const std::exception&) {
            // The step's own error is the one to report.
        }
        throw;
    }
    // A successful step shows its log only when it added lines.
    if (!m_log.isEmpty())
        closeAndShowLog();
}

void TUpgrade::closeAndShowLog() {
    AddLog(QString());
    AddLog(QStringLiteral("Opgraderingen er afsluttet, og den nye version af Vaktavlen kan benyttes. Men "
                          "ovenstående fejl bør rettes. Luk denne fil for at afslutte opgraderingen. (Hvis denne "
                          "log skal vises igen, så er den placeret her \"") +
           m_logFileName + QStringLiteral("\")"));
    saveAndShowLog();
}

void TUpgrade::Start(const TUpgradeProgress& callback) {
    // If the step's transaction is not open yet, as when the base Start runs first, this value
    // goes straight to the settings file.
    WriteIni(QStringLiteral("UPGRADE"), QStringLiteral("DONE"), QStringLiteral("0"));
    m_callback = callback;
    // A running program file cannot be opened for writing; the step goes on all the same.
    QFile program(vak::ProgramFilePath(m_folder));
    // ExistingOnly makes a missing program file fail the open as well, so it produces the same
    // message.
    if (program.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        program.close();
    else
        Progress(QStringLiteral("Programfilen er i brug. Afslut Vaktavlen inden opdateringen prøves igen."), upPlain);
}

void TUpgrade::ConnectToData() {
    // A second call does nothing, so the database is never closed and reopened in the middle of
    // the step's transaction.
    if (m_ownTransaction)
        return;
    m_database.close();
    m_database.open(vak::DataFolderPath(m_folder), vak::SystemFolderPath(m_folder));
    beginStepTransaction();
}

void TUpgrade::beginStepTransaction() {
    m_database.startTransaction();
    m_ownTransaction = true;
}

void TUpgrade::commitStepTransaction() {
    if (m_ownTransaction) {
        m_database.commit();
        m_ownTransaction = false;
    }
    // The list is emptied before writing, so a write that throws leaves nothing held for a later
    // commit; writes go in the order held, so a later value for the same key ends up in the file.
    const auto held = std::exchange(m_heldSettings, {});
    for (const auto& setting : held)
        vak::IniFile(vak::SettingsFilePath(m_folder))
            .WriteString(setting.first.first, setting.first.second, setting.second);
}

void TUpgrade::rollBackStepTransaction() {
    // Held settings are dropped even when the step owns no transaction.
    m_heldSettings.clear();
    if (!m_ownTransaction)
        return;
    // The flag is cleared before the rollback is attempted, so a second call, such as the
    // destructor's after ExecuteStep, does nothing.
    m_ownTransaction = false;
    try {
        if (m_database.inTransaction())
            m_database.rollback();
    } catch (const std::exception&) {
        // The connection lost the transaction already; nothing of it was kept.
    }
}

QString TUpgrade::ReadIni(const QString& section, const QString& key, const QString& defaultValue) const {
    // Searching newest first with case-insensitive section and key means the latest held write
    // wins: writing ("UPGRADE","DONE","0") and then ("upgrade","done","1") makes ReadIni return
    // "1".
    for (auto it = m_heldSettings.crbegin(); it != m_heldSettings.crend(); ++it) {
        if (it->first.first.compare(section, Qt::CaseInsensitive) == 0 &&
            it->first.second.compare(key, Qt::CaseInsensitive) == 0)
            return it->second.trimmed();
    }
    return vak::IniFile(vak::SettingsFilePath(m_folder)).ReadString(section, key, defaultValue);
}

void TUpgrade::WriteIni(const QString& section, const QString& key, const QString& value) {
    if (m_ownTransaction)
        m_heldSettings.append({{section, key}, value});
    else
        vak::IniFile(vak::SettingsFilePath(m_folder)).WriteString(section, key, value);
}

void TUpgrade::AddLog(const QString& text) {
    m_log << text;
}

void TUpgrade::Progress(const QString& text, int kind) {
    // Step progress carries zero total, position and constant, plus whether this step is the last.
    if (m_callback)
        m_callback(text, 0, 0, 0, kind, m_last);
}

void TUpgrade::FinalProgress(const QString& text) {
    Progress(text, m_finalKind);
}

qint64 TUpgrade::Exec(const QString& sql, const vak::Params& params) {
    return m_database.exec(sql, params);
}

vak::ResultSet TUpgrade::Query(const QString& sql, const vak::Params& params) {
    return m_database.query(sql, params);
}

// Any std::exception from the statement is swallowed and only reported through the false result.
bool TUpgrade::ExecIgnoringError(const QString& sql) {
    try {
        m_database.exec(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TUpgrade::CreateTable(const vak::StepTable& table, const QString& suffix) {
    // The suffix is appended before the name becomes a quoted Data path; statements run in order,
    // and the first one that throws stops the rest.
    for (const QString& sql : vak::StepTableStatements(table, QuotedDataTable(table.name + suffix)))
        Exec(sql);
}

QString TUpgrade::DataTablePath(const QString& table) const {
    return JoinPath(vak::DataFolderPath(m_folder), table + QStringLiteral(".dat"));
}

QString TUpgrade::SystemTablePath(const QString& table) const {
    return JoinPath(vak::SystemFolderPath(m_folder), table + QStringLiteral(".dat"));
}

QString TUpgrade::QuotedDataTable(const QString& table) const {
    return vak::SqlTokenizer::quoteName(DataTablePath(table));
}

QStringList TUpgrade::DataTables(const QString& mask) const {
    return m_database.catalogue().match(mask, vak::DbLocation::Data);
}

QString TUpgrade::TableFileName(const QString& table) {
    return table + QStringLiteral(".dat");
}

bool TUpgrade::HasColumn(const QString& table, const QString& column) const {
    return m_database.tableDef(DataTablePath(table)).columnIndex(column) >= 0;
}

void TUpgrade::saveAndShowLog() {
    // Each log line is written as UTF-8 followed by a newline, including the last one.
    QByteArray text;
    for (const QString& line : m_log)
        text += line.toUtf8() + '\n';
    try {
        vak::SafeSaveFile::writeFile(m_logFileName, text);
    } catch (const vak::FileWriteError& e) {
        // A write failure is turned into a step error naming the file and the system's error text;
        // the viewer is then never called.
        throw EVakError(QStringLiteral("Logfilen ") + m_logFileName + QStringLiteral(" kan ikke skrives: ") +
                        vak::FileErrorText(m_logFileName, e.errorNumber()));
    }
    // An empty LogViewer leaves the saved log unshown.
    if (LogViewer)
        LogViewer(m_logFileName);
}
