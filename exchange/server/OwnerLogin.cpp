#include "exchange/server/OwnerLogin.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/Field.h"

OwnerLogin OwnerLogin::read(TVakDataModule& dataModule) {
    OwnerLogin login;
    vak::LocalTable* system = dataModule.tblSystem;
    if (!system->isActive())
        return login;
    system->first();
    if (system->isEmpty())
        return login;
    if (const vak::Field* userId = system->findField(QStringLiteral("USERID")); userId && !userId->isNull())
        login.userId = userId->asInteger();
    login.password = dataModule.GetOwnerPassword();
    return login;
}
