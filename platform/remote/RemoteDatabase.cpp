/*
 * Opens the held connection on demand. open() does nothing when already connected; otherwise it
 * asks the parameter source for settings and hands them to ConnectWith. ConnectWith refuses a
 * blank host, then copies the compression and TLS settings into the connection's options before
 * connecting.
 */
#include "platform/remote/RemoteDatabase.h"

#include "platform/remote/RemoteError.h"

namespace vak {

void RemoteDatabase::open() {
    if (m_connection.isConnected())
        return;
    if (!m_source)
        throw RemoteError(0, QStringLiteral("Der er ingen forbindelsesoplysninger til den centrale database."));
    // The source is called at each connect, not at construction, so settings changed since the
    // last connect apply here.
    ConnectWith(m_connection, m_source());
}

void ConnectWith(RemoteConnection& connection, const RemoteServerParams& params) {
    // Without a host the client library would try the local server's socket and answer in English.
    if (params.host.trimmed().isEmpty())
        throw RemoteError(0, QStringLiteral("Der er ikke opsat nogen central server: indstillingen SERVERHOST i "
                                            "afsnittet [SYSTEM] i Vaktavle3.ini er tom."));
    RemoteConnectOptions options = connection.options();
    options.compression = params.compression;
    options.tlsRequired = params.tlsRequired;
    options.tlsCaFile = params.tlsCaFile;
    connection.setOptions(options);
    connection.connect(params.host, params.port, params.user, params.password, params.database);
}

} // namespace vak
