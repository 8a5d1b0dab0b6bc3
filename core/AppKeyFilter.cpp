#include "core/AppKeyFilter.h"

#include "core/ContextHelp.h"
#include "platform/ui/DataAware.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace vak {

namespace {

QStringList g_entryWindows = {QStringLiteral("TIndtastOldStyleForm"), QStringLiteral("TIndtastFormMD"),
                              QStringLiteral("TfrmTaelling"), QStringLiteral("TfrmPkt2Vaktavle")};

QPointer<AppKeyFilter> g_filter;

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

AppKeyFilter::AppKeyFilter(QObject* parent) : QObject(parent) {}

AppKeyFilter* AppKeyFilter::install() {
    if (!g_filter && qApp) {
        g_filter = new AppKeyFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
    return g_filter;
}

QStringList AppKeyFilter::entryWindowClasses() {
    return g_entryWindows;
}

void AppKeyFilter::setEntryWindowClasses(const QStringList& classNames) {
    g_entryWindows = classNames;
}

bool AppKeyFilter::isEntryWindow(const QWidget* window) {
    if (!window)
        return false;
    for (const QMetaObject* m = window->metaObject(); m; m = m->superClass()) {
        if (g_entryWindows.contains(QLatin1String(m->className())))
            return true;
    }
    return false;
}

bool AppKeyFilter::isDataEditOrGrid(const QWidget* widget) {
    if (isDataAwareEditOrGrid(widget))
        return true;
    // Another data-aware control (memo, check box, ...) keeps its Enter; any other grid takes it.
    if (dataAwareControl(widget))
        return false;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // A list whose Enter opens its row says so.
        if (w->property("vakEnterActivates").toBool())
            return false;
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    }
    return false;
}

bool AppKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Key events go to the focused widget (the active window when none has the focus) and travel on to
    // its parents: act once, on the first delivery.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        focus = QApplication::activeWindow();
    if (!focus || watched != focus)
        return false;

    if (isEnter(key->key())) {
        if (!isEntryWindow(QApplication::activeWindow()) || !isDataEditOrGrid(focus))
            return false;
        const bool back = key->modifiers().testFlag(Qt::ShiftModifier);
        QKeyEvent tab(key->type(), back ? Qt::Key_Backtab : Qt::Key_Tab, key->modifiers(), QString(),
                      key->isAutoRepeat());
        QCoreApplication::sendEvent(focus, &tab);
        return true;
    }
    if (key->key() == Qt::Key_F1 && event->type() == QEvent::KeyPress) {
        QWidget* form = QApplication::activeWindow();
        if (!form)
            form = focus->window();
        // Without a topic the start page; what cannot be shown is told as the help menu tells it.
        ShowHelp(form, focus);
    }
    return false;
}

} // namespace vak
