/*
 * Installs a factory that wraps a new remote query from the global data module, throwing when
 * there is no data module at the time of the call.
 */
#include "exchange/server/RemoteMemQuery.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"

namespace vak {

void InstallRemoteMemQueries() {
    TMemQuery::SetRemoteQueryFactory([](QObject* owner) -> std::unique_ptr<RemoteQueryAdapter> {
        if (!VakDataModule)
            throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
        return std::make_unique<RemoteMemQuery>(VakDataModule->NewRemoteQuery(owner));
    });
}

} // namespace vak
