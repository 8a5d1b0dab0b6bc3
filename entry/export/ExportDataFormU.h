#pragma once
// The export-to-disk window: selects the active database's trips with their observations and
// breeding records by period, locality range and species range, shows them, and writes them as a
// CSV file or as a memory-table file (".kbm") that another installation's import reads back.
// Modal; frees itself when closed.
#include "platform/ui/Form.h"

#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TVakDataModule;
namespace vak {
class DBGrid;
class GradientButton;
class LocalQuery;
class MemTable;
} // namespace vak

class TExportDataForm : public vak::Form {
    Q_OBJECT
public:
    static constexpr int HelpContext = 13001;

    explicit TExportDataForm(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TExportDataForm() override;

    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *eLok1, *eLok2, *eArt1, *eArt2;
    vak::GradientButton *btnLok1, *btnLok2, *btnArt1, *btnArt2;
    QCheckBox* CheckBox1; // secret observations: always included
    QCheckBox* CheckBox2; // only rows the owner changed or entered
    QAction* ActSearch;
    vak::GradientButton* btnSearch;
    vak::DBGrid* DBGrid1;
    QLineEdit* Edit1; // target
    vak::GradientButton* btnTarget;
    QCheckBox* cbCsv;
    QCheckBox* cbFieldNames;
    vak::GradientButton* btnExport;
    vak::GradientButton* btnClose;

    void ActSearchExecute();
    void btnTargetClick();
    void btnExportClick();

    vak::MemTable* ExportTable() const { return m_table; }

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    void FormCreate();
    void lookup(QLineEdit* edit, const QString& table, const QString& keyField);
    bool exportTo(const QString& target);

    TVakDataModule& m_dm;
    std::unique_ptr<vak::LocalQuery> m_observations, m_breeding;
    vak::MemTable* m_table;
};
