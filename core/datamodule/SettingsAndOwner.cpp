// Settings file, log file and the owner of the installation.
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/SecretStore.h"

#include <QFileInfo>

#include <utility>

namespace {
// Name of the owner row's password field, shared by the text hook, the post and delete hooks and
// GetOwnerPassword.
const QString kPassword = QStringLiteral("PASSWRD");
} // namespace

// The settings file sits beside the program and takes its base name. For ProgramFile
// ".../Vaktavle3" this gives ".../Vaktavle3.ini". completeBaseName drops only the last suffix, so
// "a.b.exe" gives "a.b.ini".
QString TVakDataModule::GetIniFileName() const {
    const QFileInfo program(ProgramFile);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

// Each call builds a new IniFile from the current ProgramFile, so no file handle is held between
// reads and writes.
vak::IniFile TVakDataModule::GetIniFile() const {
    return vak::IniFile(GetIniFileName());
}

QString TVakDataModule::ReadIniString(const QString& section, const QString& key, const QString& defaultValue) const {
    return GetIniFile().ReadString(section, key, defaultValue);
}

void TVakDataModule::WriteIniString(const QString& section, const QString& key, const QString& value) const {
    GetIniFile().WriteString(section, key, value);
}

// Same folder and base name as the settings file, with the suffix .log.
QString TVakDataModule::GetLogFileName() const {
    const QFileInfo program(ProgramFile);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".log");
}

vak::LogFile TVakDataModule::GetLogFile() const {
    return vak::LogFile(GetLogFileName());
}

void TVakDataModule::WriteLog(const QString& event, const QString& text) const {
    GetLogFile().WriteEvent(event, text);
}

// Reads the owner id from the first tblSystem row and caches it in OwnerUserId. If the table is
// closed or empty, or USERID is missing or null, the cached value is returned unchanged. Calling
// this moves the table's cursor to the first row.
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

// A dataset without USERID leaves the owner id as it was.
void TVakDataModule::tblSystemAfterPost(vak::DataSet& dataSet) {
    if (const vak::Field* userId = dataSet.findField(QStringLiteral("USERID")))
        SetUserId(userId->asInteger());
}

// The owner row keeps its password protected: a post stores the protected form of a password typed
// in the clear (or found in the clear from an older installation), and the form given up is
// forgotten once the row is written. Readers see the clear password through the field's text.
void TVakDataModule::ConnectOwnerEvents() {
    // The text hook is set on each open, on the field that open provides, so displayed text is
    // always the unprotected password.
    tblSystem->afterOpen = [this](vak::DataSet& ds) {
        if (vak::Field* password = ds.findField(kPassword))
            password->onGetText = [this](const vak::Field& field, bool) {
                return OwnerSecrets().unprotect(field.value().toString());
            };
    };
    tblSystem->beforePost = [this](vak::DataSet& ds) {
        // This is cleared first, so a post that returns early leaves nothing for afterPost to
        // forget.
        m_replacedOwnerSecret.clear();
        vak::Field* password = ds.findField(kPassword);
        if (!password || password->isNull())
            return;
        const QString value = password->value().toString();
        const QString old = password->oldValue().toString();
        // An unchanged value that is already protected is stored as it is. A newly typed password,
        // or an unprotected one read from the row, is replaced by its protected form.
        if (value == old && vak::SecretStore::isProtected(value))
            return;
        password->setValueNoValidate(OwnerSecrets().protect(value));
        // The form given up is kept until the row is written, then forgotten in afterPost.
        m_replacedOwnerSecret = old;
    };
    tblSystem->afterPost = [this](vak::DataSet& ds) {
        tblSystemAfterPost(ds);
        // exchange hands over the pending value and empties it in one step, so a later post cannot
        // forget the same value again.
        OwnerSecrets().forget(std::exchange(m_replacedOwnerSecret, QString()));
    };
    tblSystem->beforeDelete = [this](vak::DataSet& ds) {
        const vak::Field* password = ds.findField(kPassword);
        // The stored form is recorded before the delete and forgotten in afterDelete once the row
        // is gone.
        m_replacedOwnerSecret = password ? password->oldValue().toString() : QString();
    };
    tblSystem->afterDelete = [this](vak::DataSet&) {
        OwnerSecrets().forget(std::exchange(m_replacedOwnerSecret, QString()));
    };
}

// Created on first use, so all the hooks and GetOwnerPassword work through one store.
vak::SecretStore& TVakDataModule::OwnerSecrets() {
    if (!m_ownerSecrets)
        m_ownerSecrets = std::make_shared<vak::SecretStore>();
    return *m_ownerSecrets;
}

QString TVakDataModule::GetOwnerPassword() {
    if (!tblSystem->isActive())
        return {};
    // While editing, the cursor is not moved, so an unposted typed password is read. Empty is
    // returned when the table is closed, when it is empty and not editing, or when the field is
    // missing or null.
    if (!tblSystem->isEditing())
        tblSystem->first();
    if (tblSystem->isEmpty() && !tblSystem->isEditing())
        return {};
    const vak::Field* password = tblSystem->findField(kPassword);
    if (!password || password->isNull())
        return {};
    return OwnerSecrets().unprotect(password->value().toString());
}

// Reads USERID from the current row without moving the cursor, then turns it into a code through
// the observer table.
QString TVakDataModule::GetOwnerCode() {
    if (!tblSystem->isActive() || tblSystem->isEmpty())
        return {};
    const vak::Field* userId = tblSystem->findField(QStringLiteral("USERID"));
    if (!userId || userId->isNull())
        return {};
    return GetObserverCode(userId->asInteger());
}

QString TVakDataModule::GetObserverCode(int observerId) {
    // tblObser is opened only when needed and is left in the open or closed state it was found in.
    // An unknown id gives an empty string.
    const bool wasOpen = tblObser->isActive();
    if (!wasOpen)
        tblObser->open();
    const QVariant code =
        tblObser->lookup(QStringLiteral("OBSERID"), {qint64(observerId)}, QStringLiteral("OBSERKODE"));
    if (!wasOpen)
        tblObser->close();
    return code.isNull() ? QString() : code.toString();
}
