#pragma once
// The query window's ways to the central server, installed by the exchange layer (which builds on
// this one): opening the observation database for server queries, and uploading a stored query and
// a report layout. Unset ways make server runs fail with a message and disable the upload buttons.
#include <QString>

#include <functional>

class TVakDataModule;

namespace vak {

struct QueryServerLink {
    // Opens the observation database for server queries (version gate of the server-query feature);
    // raises when refused.
    std::function<void(TVakDataModule&)> connect;
    // Sends the stored query of that id to the server; false when the server refused the connection
    // (its message has been shown).
    std::function<bool(TVakDataModule&, int queryId)> uploadQuery;
    // Sends a file to a folder of the update server under the given name.
    std::function<void(TVakDataModule&, const QString& localFile, const QString& remoteFolder,
                       const QString& remoteName)>
        uploadFile;

    static QueryServerLink& instance();
};

} // namespace vak
