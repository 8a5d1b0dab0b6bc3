#include "core/VakError.h"

#include "core/DataModuleU.h"
#include "platform/db/DbError.h"

QString ExceptionMessage(const std::exception& e) {
    if (const auto* vak = dynamic_cast<const EVakError*>(&e))
        return vak->message();
    if (const auto* db = dynamic_cast<const vak::DbError*>(&e)) {
        if (!db->detail().isEmpty() && VakDataModule)
            VakDataModule->WriteLog(QStringLiteral("Databasefejl"),
                                    db->message() + QStringLiteral(" :: ") + db->detail());
        return db->message();
    }
    return QString::fromUtf8(e.what());
}
