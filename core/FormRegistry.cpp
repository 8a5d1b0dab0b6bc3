/*
 * Keeps one process-wide table of window factories keyed by class name, and finds open top-level
 * windows by their exact class name. Register replaces any factory already stored under the name
 * and always emits changed; Unregister emits it only when something was removed, so listeners
 * re-check what they enable only after a real change.
 */
#include "core/FormRegistry.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QWidget>

TFormRegistry& TFormRegistry::instance() {
    static TFormRegistry registry;
    return registry;
}

void TFormRegistry::Register(const QString& className, Factory factory) {
    m_factories.insert(className, std::move(factory));
    emit changed();
}

void TFormRegistry::Unregister(const QString& className) {
    if (m_factories.remove(className) > 0)
        emit changed();
}

bool TFormRegistry::IsRegistered(const QString& className) const {
    return m_factories.contains(className);
}

QWidget* TFormRegistry::Create(const QString& className, QWidget* owner, const QVariantMap& args) const {
    const auto it = m_factories.constFind(className);
    // An unknown class name gives null rather than an error, so callers test the result instead of
    // catching.
    return it == m_factories.constEnd() ? nullptr : (*it)(owner, args);
}

QString FormClassName(const QWidget* form) {
    return form ? QString::fromLatin1(form->metaObject()->className()) : QString();
}

QWidget* FindFormByClass(const QString& className) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (FormClassName(w) != className)
            continue;
        // A window in the middle of teardown is passed over, so a caller never gets back a window
        // that is about to vanish.
        if (auto* form = qobject_cast<vak::Form*>(w); form && form->isBeingDestroyed())
            continue;
        return w;
    }
    return nullptr;
}
