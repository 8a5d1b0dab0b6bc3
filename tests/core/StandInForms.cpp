#include "tests/core/StandInForms.h"

#include <QApplication>
#include <QTimer>

namespace vaktest {

StandInForm::StandInForm(QWidget* owner, const QVariantMap& arguments) : vak::Form(owner), args(arguments) {}

QStringList& StandInForm::openings() {
    static QStringList list;
    return list;
}

void StandInForm::FormShow() {
    const QString name = QString::fromLatin1(metaObject()->className());
    openings().append(name + (isShowingModal() ? QStringLiteral(":modal") : QStringLiteral(":modeless")));
    // The close waits for a zero-delay timer, so it runs after the show has finished and control
    // is back in the event loop.
    if (isShowingModal())
        QTimer::singleShot(0, this, [this] { close(); });
}

void StandInForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
}

StandIns::StandIns() {
    StandInForm::openings().clear();
}

StandIns::~StandIns() {
    for (const QString& name : m_names)
        TFormRegistry::instance().Unregister(name);
    // Windows left open by a test go with it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<StandInForm*>(w))
            delete w;
    }
}

ModalCloser::ModalCloser() {
    StandInForm::openings().clear();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<StandInForm*>(modal) || !modal->isVisible())
            return;
        StandInForm::openings().append(QString::fromLatin1(modal->metaObject()->className()) +
                                       QStringLiteral(":modal"));
        modal->close();
    });
    m_timer.start();
}

} // namespace vaktest
