/*
 * Keeps the last loaded version record in one mutex-guarded static, so QueryVersionString reads
 * what the last successful GetVersionInfo stored.
 */
#include "platform/util/VersionInfo.h"

#include "platform/util/VersionRecord.h"
#include "platform/util/VersionRecordFormat.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The record loaded last, shared by both functions.
struct LoadedRecord {
    // Guards the record against a load and a query on different threads.
    QMutex mutex;
    std::optional<vak::VersionRecord> record;
};

LoadedRecord& loaded() {
    static LoadedRecord instance;
    return instance;
}

} // namespace

bool GetVersionInfo(const QString& fileName, TVersionInfo& info) {
    // Read before locking, so a failed read leaves the earlier record in place.
    std::optional<vak::VersionRecord> record = vak::VersionRecord::readFromFile(fileName);
    if (!record)
        return false;
    // Each value comes from the block VAK_VERSION_RECORD_LANGUAGE names.
    const auto value = [&](const char* name) {
        return record->value(QLatin1String(name), QStringLiteral(VAK_VERSION_RECORD_LANGUAGE));
    };
    info.CompanyName = value("CompanyName");
    info.FileDescription = value("FileDescription");
    info.FileVersion = value("FileVersion");
    info.InternalName = value("InternalName");
    info.LegalCopyright = value("LegalCopyright");
    info.LegalTradeMarks = value("LegalTradeMarks");
    info.OriginalFilename = value("OriginalFilename");
    info.ProductName = value("ProductName");
    info.ProductVersion = value("ProductVersion");
    info.Comments = value("Comments");
    // The lock is held only while the new record replaces the old one.
    QMutexLocker lock(&loaded().mutex);
    loaded().record = std::move(record);
    return true;
}

QString QueryVersionString(const QString& name) {
    QMutexLocker lock(&loaded().mutex);
    // Before any successful load there is no record, and every query gives empty.
    if (!loaded().record)
        return QString();
    return loaded().record->value(name, QStringLiteral(VAK_VERSION_RECORD_LANGUAGE));
}
