#pragma once
// The download window's hidden SQL console (Ctrl+Alt+W): "Connect" logs in to the central observation
// database, "Open" runs the memo's statement there and shows how many rows it gave. The statement runs
// in a read-only session and transaction, so the console can only read. A new window each time,
// modeless; it frees itself when closed.
#include "platform/ui/Form.h"

class QPlainTextEdit;
class TVakDataModule;
namespace vak {
class GradientButton;
class RemoteConnection;
} // namespace vak

class TFrmMySql : public vak::Form {
    Q_OBJECT
public:
    explicit TFrmMySql(TVakDataModule& dataModule, QWidget* owner = nullptr);

    QPlainTextEdit* Memo1;
    vak::GradientButton *btnConnect, *btnOpen;

    void btnConnectClick();
    void btnOpenClick();

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    TVakDataModule& m_dm;
};

// Runs one statement on the connection in a read-only session and transaction and gives its number of
// rows; whatever happens, the transaction is rolled back and the session is read-write again after.
int RunReadOnlyStatement(vak::RemoteConnection& connection, const QString& sql);
