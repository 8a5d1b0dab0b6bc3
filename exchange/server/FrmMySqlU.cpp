/*
 * Runs the statement typed into the console on the central database so that nothing it does is
 * kept, and shows how many rows came back. The buttons call the handlers directly. "Open" first
 * connects through the owner's login when the web database is not connected yet. Errors from
 * either button are shown in an error dialog rather than passed on.
 */
#include "exchange/server/FrmMySqlU.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "platform/remote/RemoteConnection.h"
#include "platform/ui/GradientButton.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

} // namespace

int RunReadOnlyStatement(vak::RemoteConnection& connection, const QString& sql) {
    // The session's default keeps a statement that ends the transaction (DDL commits implicitly) from
    // writing; the transaction keeps everything the statement does from writing.
    connection.exec(QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
    int rows = 0;
    try {
        connection.exec(QStringLiteral("START TRANSACTION READ ONLY"));
        rows = connection.query(sql).rowCount();
    } catch (...) {
        try {
            if (connection.isConnected()) {
                connection.rollback();
                connection.exec(QStringLiteral("SET SESSION TRANSACTION READ WRITE"));
            }
        } catch (...) {
            // The statement's error is the one to show.
        }
        throw;
    }
    // The same two steps on success: the rollback discards whatever the statement did, and the
    // session default goes back to read-write so later statements on the data module's connection
    // can write.
    connection.rollback();
    connection.exec(QStringLiteral("SET SESSION TRANSACTION READ WRITE"));
    return rows;
}

TFrmMySql::TFrmMySql(TVakDataModule& dataModule, QWidget* owner) : vak::Form(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("FrmMySql"));
    setCaption(QStringLiteral("FrmMySql"));
    Memo1 = new QPlainTextEdit(this);
    btnConnect = new vak::GradientButton(QStringLiteral("Connect"), this);
    btnOpen = new vak::GradientButton(QStringLiteral("Open"), this);
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnOpen);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(480, 320);
}

void TFrmMySql::btnConnectClick() {
    try {
        ConnectWebDatabase(m_dm, true, true, wfTestConnection, true);
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TFrmMySql::btnOpenClick() {
    try {
        // Not without the owner's login: the connection opens only through it.
        if (!m_dm.mySQLDatabase1.isConnected() && !ConnectWebDatabase(m_dm, true, true, wfTestConnection, true))
            return;
        // Only the row count is shown, not the rows themselves.
        vak::ShowMessage(QString::number(RunReadOnlyStatement(m_dm.mySQLDatabase1.connection(), Memo1->toPlainText())));
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TFrmMySql::FormClose(vak::CloseAction& action) {
    // Free lets the form be deleted once it closes, so no owner has to delete it.
    action = vak::CloseAction::Free;
}
