#pragma once
// The database set-up window: lists the named databases (create, rename, activate, delete) and
// keeps the locality group the locality lookup starts with.
#include "platform/ui/Form.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QTreeWidgetItem;
namespace vak {
class GradientButton;
class GradientPanel;
class ListGrid;
} // namespace vak

class TSetupForm : public vak::Form {
    Q_OBJECT
public:
    // The owner is the main window, which is told when the list of databases changed.
    explicit TSetupForm(QWidget* owner = nullptr);

    void setRefreshTarget(QObject* target) { m_refreshTarget = target; }
    QObject* refreshTarget() const { return m_refreshTarget; }

    // Fills the database list from the settings file and selects the named row (default: the active
    // database).
    void LoadDatabaseList(const QString& name = {});
    // The name of the selected database row; empty when none is selected.
    QString SelectedDatabase() const;

    // Row colours of the locality-group list.
    static const QColor AllLocalitiesColor;
    static const QColor GroupTypeColor;

    QLabel* LabelDatabaser;
    vak::ListGrid* GridDatabases;
    QLabel* LabelBeskrivelse;
    QPlainTextEdit* MemoBeskrivelse;
    vak::GradientButton* BtnOpret;
    vak::GradientButton* BtnOmdoeb;
    vak::GradientButton* BtnAktiver;
    vak::GradientButton* BtnSlet;
    QLabel* LabelGrupper;
    vak::ListGrid* GridGroups;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* BtnAfslut;

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;

private:
    void LoadLocalityGroups();
    void GridDatabasesSelect();
    // The active database's row is drawn in bold.
    void markActiveDatabase();
    void BtnOpretClick();
    void BtnOmdoebClick();
    void BtnAktiverClick();
    void BtnSletClick();
    QTreeWidgetItem* addGroupRow(const QString& name, int value, const QColor& colour = {});
    void refreshMainWindow();

    QPointer<QObject> m_refreshTarget;
};
