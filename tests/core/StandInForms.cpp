#include "tests/core/StandInForms.h"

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
    if (isShowingModal())
        QTimer::singleShot(0, this, [this] { close(); });
}

void StandInForm::FormClose(vak::CloseAction& action) { action = vak::CloseAction::Free; }

StandIns::StandIns() { StandInForm::openings().clear(); }

StandIns::~StandIns() {
    for (const QString& name : m_names)
        TFormRegistry::instance().Unregister(name);
    // Windows left open by a test go with it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<StandInForm*>(w))
            delete w;
    }
}

} // namespace vaktest
