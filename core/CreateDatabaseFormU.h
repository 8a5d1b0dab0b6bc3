#pragma once
// The name dialog of the named databases: creates a new database, or renames one and changes its
// description.
#include "platform/ui/Form.h"

#include <QPointer>

class QLabel;
class QLineEdit;
namespace vak {
class GradientButton;
class GradientPanel;
} // namespace vak

class TCreateDatabaseForm : public vak::Form {
    Q_OBJECT
public:
    explicit TCreateDatabaseForm(QWidget* owner = nullptr);

    // Rename mode for an existing database.
    void EditDatabase(const QString& name);

    // The window told when the list of databases changed (the main window).
    void setRefreshTarget(QObject* target) { m_refreshTarget = target; }
    QObject* refreshTarget() const { return m_refreshTarget; }

    QLabel* LabelNavn;
    QLineEdit* EditNavn;
    QLabel* LabelBeskrivelse;
    QLineEdit* EditBeskrivelse;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* BtnUdfoer;
    vak::GradientButton* BtnAnnuller;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtnUdfoerClick();
    void BtnAnnullerClick();

    bool m_renameMode = false;
    QString m_oldName;
    QString m_oldDescription;
    QPointer<QObject> m_refreshTarget;
};
