#include "core/VakError.h"

#include "core/DataModuleU.h"
#include "platform/db/DbError.h"

#include <QPointer>

namespace {

// The data module whose run has told the user that the log cannot be written: told once per run.
QPointer<TVakDataModule> logFailureToldFor;

} // namespace

QString ExceptionMessage(const std::exception& e) {
    if (const auto* vak = dynamic_cast<const EVakError*>(&e))
        return vak->message();
    if (const auto* db = dynamic_cast<const vak::DbError*>(&e)) {
        if (db->detail().isEmpty() || !VakDataModule)
            return db->message();
        try {
            VakDataModule->WriteLog(QStringLiteral("Databasefejl"),
                                    db->message() + QStringLiteral(" :: ") + db->detail());
        } catch (const std::exception& logError) {
            // The error to show is the database's; the log's own failure is mentioned once.
            if (logFailureToldFor != VakDataModule) {
                logFailureToldFor = VakDataModule;
                return db->message() + QStringLiteral("\r\rProgrammets log kan ikke skrives: ") +
                       QString::fromUtf8(logError.what());
            }
        }
        return db->message();
    }
    return QString::fromUtf8(e.what());
}
