/*
 * Builds the owner's log-on from the first row of the system table and the data module's owner
 * password, returning empty fields when the table is closed or has no row.
 */
#include "exchange/server/OwnerLogin.h"

#include "core/AccountPasswords.h"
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
    const vak::Field* stored = system->findField(QStringLiteral("PASSWRD"));
    // A problem is recorded only when no password came back while the row holds a stored one, so
    // an empty PASSWRD field leaves passwordProblem empty.
    if (login.password.isNull() && stored && !stored->isNull())
        login.passwordProblem = StoredPasswordProblem(
            dataModule.OwnerSecrets(), stored->value().toString(), QStringLiteral("Ejerens password"),
            QStringLiteral("i \"Brugerinformationer\" (Program > Stamdata) og gem det"));
    return login;
}
