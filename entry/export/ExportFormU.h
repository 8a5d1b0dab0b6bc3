#pragma once
// The table export tool: picks a table of one of the local database's folders and writes all its
// rows to a spreadsheet workbook. A new window for each use; only hidden when closed.
#include "platform/ui/Form.h"

class QComboBox;
class QLineEdit;
class QListWidget;
namespace vak {
class Database;
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TExportForm : public vak::Form {
    Q_OBJECT
public:
    explicit TExportForm(vak::Database& database, QWidget* owner = nullptr);
    ~TExportForm() override;

    QListWidget* DirectoryListBox1; // the database folders
    QListWidget* FileListBox1;      // the tables of the chosen folder as "<name>.dat"
    QComboBox* FilterComboBox1;
    QComboBox* ComboBox1;         // format: no choice at start
    QLineEdit* Edit1;             // target
    vak::GradientButton* BitBtn1; // export
    vak::GradientButton* BitBtn2; // target
    vak::GradientProgressBar* ProgressBar1;

    void BitBtn1Click();
    void BitBtn2Click();

    // The folder and table file chosen in the lists (empty when none).
    QString SelectedFolder() const;
    QString SelectedFile() const;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    void fillFiles();
    void exportTable();

    vak::Database& m_database;
};
