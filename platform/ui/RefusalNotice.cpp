/*
 * Turns a dataset-layer exception into user text, and shows that text later from a zero-delay
 * timer tied to the context object.
 */
#include "platform/ui/RefusalNotice.h"

#include "platform/db/DataSetError.h"
#include "platform/ui/Prompts.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

namespace vak {

QString refusalMessage(const std::exception& error) {
    // A SilentAbort gives empty text, so showRefusalLater shows no box but still runs after.
    if (dynamic_cast<const SilentAbort*>(&error))
        return {};
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->message();
    return QString::fromUtf8(error.what());
}

void showRefusalLater(QObject* context, const QString& message, std::function<void()> after) {
    // Because context is the timer's receiver, the call is dropped if context is destroyed first.
    QTimer::singleShot(0, context, [context, message, after = std::move(after)] {
        if (!message.isEmpty()) {
            // The box opens over the context's window. A non-widget context passes null, which
            // leaves the choice to PromptOwner::current.
            const PromptOwner owner(qobject_cast<QWidget*>(context));
            Prompts::instance().messageDlg(message, DialogType::Error, mbOK);
        }
        if (after)
            after();
    });
}

} // namespace vak
