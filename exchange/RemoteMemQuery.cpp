/*
 * Registers with TMemQuery a factory that builds each remote query on the data module's
 * central-database connection, throwing a Danish error while no data module exists.
 */
#include "exchange/RemoteMemQuery.h"

#include "core/DataModuleU.h"
#include "core/VakError.h"

namespace vak {

void InstallRemoteMemQueries() {
    TMemQuery::SetRemoteQueryFactory([](QObject*) -> std::unique_ptr<RemoteQueryAdapter> {
        if (!VakDataModule)
            throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
        return std::make_unique<RemoteMemQuery>(VakDataModule->mySQLDatabase1);
    });
}

} // namespace vak
