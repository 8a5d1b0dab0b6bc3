#include "platform/remote/RemoteDatabase.h"

#include "platform/remote/RemoteError.h"

namespace vak {

void RemoteDatabase::open() {
    if (m_connection.isConnected())
        return;
    if (!m_source)
        throw RemoteError(0, QStringLiteral("No connection settings for the central database"));
    const RemoteServerParams params = m_source();
    RemoteConnectOptions options = m_connection.options();
    options.compression = params.compression;
    options.tlsRequired = params.tlsRequired;
    options.tlsCaFile = params.tlsCaFile;
    m_connection.setOptions(options);
    m_connection.connect(params.host, params.port, params.user, params.password, params.database);
}

} // namespace vak
