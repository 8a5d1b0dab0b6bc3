#pragma once
// A complete local installation in a temporary program folder for benchmarks, with its data module
// (the program's VakDataModule while it lives) and master data: species numbered speciesNumber(i),
// localities 1..n, observer 7 "ABC" (the owner's code "EJER" as observer 4242), the code tables and
// method 1; trips with observations on request.
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/Prompts.h"

#include <QTemporaryDir>

#include <memory>

namespace bench {

// Prompts for benchmarks, installed while a BenchInstallation lives: nothing waits for a user.
// Message boxes answer with their first button and are counted (a benchmark checks that none
// came), every other question is cancelled; the texts go to standard error.
class BenchPrompts : public vak::Prompts {
public:
    int asked = 0;
    int messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    bool ctrlHeld() override { return false; }
    bool debuggerAttached() override { return false; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    bool openUrl(const QUrl&, const std::function<void()>&) override { return false; }
};

class BenchInstallation {
public:
    static constexpr int OwnerId = 4242;
    static constexpr int ObserverId = 7;

    BenchInstallation();
    ~BenchInstallation();

    TVakDataModule& dm() { return *m_dm; }
    QString folder() const { return m_dir.path(); }
    QString iniFile() const { return m_dir.filePath(QStringLiteral("Vaktavle3.ini")); }
    // The owner row with the owner's password (for a central server that knows the owner).
    void setOwner(int userId, const QString& password);

    // Species 1..species and localities 1..localities, in one transaction.
    void addMasterData(int species, int localities);
    // Trips firstTrip..trips of observer 7 on consecutive days from 1 January 1990 at localities 1..,
    // each with observationsPerTrip observations of different species, in one transaction.
    void addTrips(int trips, int observationsPerTrip, int species, int localities, int firstTrip = 1);
    // Opens the master tables and selects the active named database, as start-up does.
    void openTables();
    // Message boxes shown so far.
    int messagesShown() const { return m_prompts.asked; }

    static QString speciesNumber(int i);

private:
    BenchPrompts m_prompts;
    QTemporaryDir m_dir;
    std::unique_ptr<TVakDataModule> m_dm;
};

// A benchmark program's main: a QApplication on the offscreen platform (unless one is set), then run();
// an exception is printed under the program's name and gives exit code 2.
int runBenchmark(int argc, char** argv, const char* name, int (*run)());

} // namespace bench
