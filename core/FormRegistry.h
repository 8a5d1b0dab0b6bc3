#pragma once
// Windows the main window opens by class name. A window class registers a factory here, so that an
// action can be wired to a window built in another part of the program; an action whose window has no
// factory stays disabled.
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>

class QWidget;

class TFormRegistry : public QObject {
    Q_OBJECT
public:
    // Makes a window. args carry what the opening action hands over (e.g. "table", "mode", "page").
    using Factory = std::function<QWidget*(QWidget* owner, const QVariantMap& args)>;

    static TFormRegistry& instance();

    void Register(const QString& className, Factory factory);
    void Unregister(const QString& className);
    bool IsRegistered(const QString& className) const;
    // A new window of the class; null when no factory is registered.
    QWidget* Create(const QString& className, QWidget* owner, const QVariantMap& args = {}) const;

signals:
    void changed();

private:
    QHash<QString, Factory> m_factories;
};

// The class name a window answers to: the most derived class's meta-object name.
QString FormClassName(const QWidget* form);

// The first top-level window whose class is exactly className (not a subclass) and that is not
// being destroyed; null when there is none.
QWidget* FindFormByClass(const QString& className);
