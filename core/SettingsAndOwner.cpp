// Settings file, log file and the owner of the installation.
#include "core/DataModuleU.h"

#include <QFileInfo>

// The settings file sits next to the program file and shares its base name. A program file
// "C:/App/vak.exe" gives "C:/App/vak.ini". completeBaseName keeps inner dots, so "vak.v2.exe"
// gives "vak.v2.ini".
QString TVakDataModule::GetIniFileName() const {
    const QFileInfo program(ProgramFile);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

// A new IniFile object is built from the name on each call, so ReadIniString and WriteIniString
// each work through their own object.
vak::IniFile TVakDataModule::GetIniFile() const { return vak::IniFile(GetIniFileName()); }

QString TVakDataModule::ReadIniString(const QString& section, const QString& key, const QString& defaultValue) const {
    return GetIniFile().ReadString(section, key, defaultValue);
}

void TVakDataModule::WriteIniString(const QString& section, const QString& key, const QString& value) const {
    GetIniFile().WriteString(section, key, value);
}

// This follows the same rule as the settings file name, with the ".log" suffix, e.g.
// "C:/App/vak.log".
QString TVakDataModule::GetLogFileName() const {
    const QFileInfo program(ProgramFile);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".log");
}

vak::LogFile TVakDataModule::GetLogFile() const { return vak::LogFile(GetLogFileName()); }

void TVakDataModule::WriteLog(const QString& event, const QString& text) const {
    GetLogFile().WriteEvent(event, text);
}

// Refreshes OwnerUserId from the first tblSystem row only when the table is open, has rows and
// USERID is not null. Otherwise it returns the value cached earlier, for example by SetUserId.
int TVakDataModule::GetUserId() {
    if (tblSystem->isActive()) {
        tblSystem->first();
        if (!tblSystem->isEmpty()) {
            const vak::Field* userId = tblSystem->findField(QStringLiteral("USERID"));
            if (userId && !userId->isNull())
                OwnerUserId = userId->asInteger();
        }
    }
    return OwnerUserId;
}

// After a post, this hands the posted USERID to SetUserId, so the cached owner id follows the
// edited row.
void TVakDataModule::tblSystemAfterPost(vak::DataSet& dataSet) {
    if (const vak::Field* userId = dataSet.findField(QStringLiteral("USERID")))
        SetUserId(userId->asInteger());
}

// Unlike GetUserId, this skips the cache and does not move to the first row. It reads the current
// row and returns an empty string when the table is closed, has no rows, or USERID is null.
QString TVakDataModule::GetOwnerCode() {
    if (!tblSystem->isActive() || tblSystem->isEmpty())
        return {};
    const vak::Field* userId = tblSystem->findField(QStringLiteral("USERID"));
    if (!userId || userId->isNull())
        return {};
    return GetObserverCode(userId->asInteger());
}

// The observer table is opened only for this lookup and closed again if it was closed before, so
// the caller's open state is kept. An id with no observer row gives an empty string.
QString TVakDataModule::GetObserverCode(int observerId) {
    const bool wasOpen = tblObser->isActive();
    if (!wasOpen)
        tblObser->open();
    const QVariant code =
        tblObser->lookup(QStringLiteral("OBSERID"), {qint64(observerId)}, QStringLiteral("OBSERKODE"));
    if (!wasOpen)
        tblObser->close();
    return code.isNull() ? QString() : code.toString();
}
