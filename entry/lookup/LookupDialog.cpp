/*
 * Implements the calling protocol shared by the lookup dialogs. newDialogBar lays out the bar, and
 * Enter goes to the subclass's Select. A pick ends in finishPick, which sets the OK result and
 * closes a modeless window. Closing always frees the window and emits lookupFinished with
 * result(). Because of that signal, showWindow can recover the outcome of a modal show even when
 * the window is already gone by the time ShowModal returns.
 */
#include "entry/lookup/LookupDialog.h"

#include "entry/lookup/LookupWidgets.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

TLookupDialog::TLookupDialog(QWidget* owner) : TLookupGridForm(owner) {}

QHBoxLayout* TLookupDialog::newDialogBar(const QString& selectHint, const QString& closeHint) {
    QHBoxLayout* bar = newTopBar();
    BtnSelect = vak::NewBarButton(PanelTop, vak::LookupGlyph::Select, selectHint);
    BtnClose = vak::NewBarButton(PanelTop, vak::LookupGlyph::Close, closeHint);
    connect(BtnSelect, &QPushButton::clicked, this, [this] { Select(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { Close(); });
    bar->addWidget(BtnSelect);
    bar->addWidget(BtnClose);
    bar->addSpacing(8);
    bar->addWidget(EditTypeAhead);
    return bar;
}

bool TLookupDialog::commandKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        Select();
        return true;
    }
    return TLookupGridForm::commandKey(event);
}

void TLookupDialog::focusStartColumn() {
    try {
        // FocusFieldName is tried first and KeyFieldName second. A name that is empty or has no
        // grid column is skipped, and the first usable name wins. For example, if FocusFieldName
        // is not shown and KeyFieldName "ARTNR" is, the grid starts on ARTNR.
        for (const QString& name : {FocusFieldName, KeyFieldName}) {
            if (name.isEmpty() || Grid->columnOf(name) < 0)
                continue;
            columnEntered(m_data->fieldByName(name));
            Grid->setSelectedField(name);
            break;
        }
    } catch (...) {
        // The start column is a convenience only.
    }
}

vak::LookupResult TLookupDialog::showWindow(bool modal) {
    if (!modal) {
        Show();
        return result();
    }
    // The outcome as the window closes: it frees itself then, and may be gone when its loop returns.
    vak::LookupResult outcome;
    // The QPointer turns null if the window was deleted during ShowModal. The connection copies
    // the outcome emitted from FormClose into the local variable, which outlives the window.
    const QPointer<TLookupDialog> self(this);
    const QMetaObject::Connection keep =
        connect(this, &TLookupDialog::lookupFinished, [&outcome](const vak::LookupResult& r) { outcome = r; });
    const int modalResult = ShowModal();
    // While the window still exists, the connection is dropped so that a later close cannot write
    // into this finished stack variable, and the outcome is read from result() directly.
    if (self) {
        disconnect(keep);
        outcome = result();
    }
    outcome.ModalResult = modalResult;
    return outcome;
}

void TLookupDialog::finishPick() {
    m_picked = true;
    setModalResult(vak::mrOk);
    // A modal window is ended by its modal loop with the result set above, so only a modeless
    // window has to be closed here.
    if (!isShowingModal())
        Close();
}

void TLookupDialog::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
    emit lookupFinished(result());
}

vak::LookupResult TLookupDialog::result() const {
    vak::LookupResult r;
    // A window closed without any modal result, for example by Esc, reports cancel.
    r.ModalResult = ModalResult() == vak::mrNone ? int(vak::mrCancel) : ModalResult();
    r.Picked = m_picked;
    r.ResultValue = m_resultValue;
    return r;
}
