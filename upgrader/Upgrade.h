#pragma once
// Base of the upgrade steps: the common beginning of a step, its settings access, its log and the
// way a step runs (ExecuteStep). A step's table changes run in one transaction on the installation's
// database, so a failing step leaves its tables as they were.
#include "platform/db/Params.h"
#include "platform/db/ResultSet.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace vak {
class Database;
struct StepTable;
} // namespace vak

// Progress of the table pass and the steps: text; total, position and a constant the window ignores;
// kind (see below); whether the step is the last of its run.
using TUpgradeProgress =
    std::function<void(const QString& text, int total, int position, int constant, int kind, bool last)>;

// Kinds of progress lines.
inline constexpr int upPlain = 0;
inline constexpr int upInformation = 1;
inline constexpr int upFinalLast = 2;
inline constexpr int upFailure = 3;
inline constexpr int upFinalNotLast = 4;

// The closing line of a run that did not finish.
inline const QString UpgradeFailedText =
    QStringLiteral("<<< Opgraderingen blev ikke gennemført korrekt. Afslut programmet og prøv evt. igen >>>");

// Shows a saved step log and returns when the user has closed it.
using TLogViewer = std::function<void(const QString& logFileName)>;

class TUpgrade {
public:
    TUpgrade(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    virtual ~TUpgrade();
    TUpgrade(const TUpgrade&) = delete;
    TUpgrade& operator=(const TUpgrade&) = delete;

    // Runs the step: Start in the step's transaction, then the log (saved and shown when it holds
    // lines). A failure rolls the step's table changes back and propagates after the log is shown.
    void ExecuteStep(const TUpgradeProgress& callback);

    // The common beginning of every step; steps override it and call it first.
    virtual void Start(const TUpgradeProgress& callback);

    int StepNumber() const { return m_stepNumber; }
    int FinalKind() const { return m_finalKind; }
    bool IsLast() const { return m_last; }
    int DetectedVersion() const { return m_detectedVersion; }
    QString Folder() const { return m_folder; }
    const QStringList& Log() const { return m_log; }
    QString LogFileName() const { return m_logFileName; }
    QObject* Owner() const { return m_owner; }

    // How a saved log is shown; a modal text window unless replaced.
    TLogViewer LogViewer;

protected:
    void setStepNumber(int stepNumber) { m_stepNumber = stepNumber; }

    // Opens the installation's database on its Data folder and begins the step's transaction.
    void ConnectToData();

    // The settings file of the installation. While the step's transaction is open, writes are held
    // back and land only when the transaction commits; reads see them.
    QString ReadIni(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteIni(const QString& section, const QString& key, const QString& value);

    void AddLog(const QString& text);
    // A progress line of the given kind.
    void Progress(const QString& text, int kind = upInformation);
    // A progress line with the step's final kind.
    void FinalProgress(const QString& text);

    // Statements on the installation's database (tables named by quoted path).
    qint64 Exec(const QString& sql, const vak::Params& params = {});
    vak::ResultSet Query(const QString& sql, const vak::Params& params = {});
    // A statement whose failure is ignored; false when it failed.
    bool ExecIgnoringError(const QString& sql);
    // Creates a step table (with the suffix appended to its name) and its indexes in the Data folder.
    void CreateTable(const vak::StepTable& table, const QString& suffix = {});

    // "<folder>/Data/<table>.dat" and "<folder>/System/<table>.dat", and the same in double quotes.
    QString DataTablePath(const QString& table) const;
    QString SystemTablePath(const QString& table) const;
    QString QuotedDataTable(const QString& table) const;
    // The Data folder's tables whose names match the mask ("TURDATA*"), in catalogue order.
    QStringList DataTables(const QString& mask) const;
    // The name a table's file has in messages ("TURDATA_Data.dat").
    static QString TableFileName(const QString& table);
    // Whether a table has a column of that name (compared without regard to case).
    bool HasColumn(const QString& table, const QString& column) const;

    vak::Database& database() const { return m_database; }

private:
    void beginStepTransaction();
    void commitStepTransaction();
    void rollBackStepTransaction();
    // Ends the log with its closing text, saves it and shows it.
    void closeAndShowLog();
    void saveAndShowLog();

    QObject* m_owner;
    bool m_last;
    vak::Database& m_database;
    int m_detectedVersion;
    QString m_folder;
    int m_stepNumber = 0;
    int m_finalKind;
    QStringList m_log;
    QString m_logFileName;
    TUpgradeProgress m_callback;
    bool m_ownTransaction = false;
    QList<QPair<QPair<QString, QString>, QString>> m_heldSettings;
};
