#pragma once
// OpdatVak's window: the log of a run, the installation folder and version boxes, "Start" and
// "Afslut". Started automatically (mode, folder, version) it runs by itself and closes when done.
#include "platform/db/Database.h"
#include "platform/ui/Form.h"
#include "upgrader/Upgrade.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vak {
class GradientPanel;
}

class TForm1 : public vak::Form {
    Q_OBJECT
public:
    // arguments: the command line without the program's own path.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Image1;
    vak::GradientPanel* Panel1;
    QPlainTextEdit* PlusMemo1;
    QPushButton* BitBtn1; // "Afslut"
    QPushButton* BitBtn2; // "Start"
    QLineEdit* Edit1;     // installation folder
    QLineEdit* MaskEdit1; // version number

    vak::Database UpgDatabase;
    bool AutoRun = false;
    // How a step's log is shown (a text window unless replaced).
    TLogViewer LogViewer;
    // The waits before an automatic run and before the window closes after a run.
    int WaitMs = 1000;

    void RunUpgrade();
    int GetInstalledVersion();
    bool UpgradeAllTables(const TUpgradeProgress& callback);
    bool CheckDirectories(const TUpgradeProgress& callback);
    void AddProgressLine(const QString& text, int total, int position, int constant, int kind, bool last);
    void EnableExit(const QString& text);
    void AppException(const QString& message);
    void WMStartUpgrade();

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    // The memo's lines.
    QStringList MemoLines() const;

protected:
    void FormShow() override;

private:
    void FormCreate(const QStringList& arguments);
    void BitBtn1Click();
    void BitBtn2Click();
    void memoLine(const QString& text);
    QString installationFolder() const;

    bool m_running = false;
};
