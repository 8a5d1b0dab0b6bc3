#pragma once
// What the IBA exchange routines share: the connection for one run, the owner's caretaker sites, the
// id lists they send and the progress they report.
#include "exchange/iba/IbaExchange.h"

#include <QSet>
#include <QString>

#include <memory>

class TIntlist;
class TVakDataModule;
class UploadSettlement;
namespace vak {
class RemoteConnection;
}

// Both central-server connections, opened with the owner's login for one run and closed at its end.
class IbaConnection {
public:
    explicit IbaConnection(TVakDataModule& dataModule);
    ~IbaConnection();
    IbaConnection(const IbaConnection&) = delete;
    IbaConnection& operator=(const IbaConnection&) = delete;

    // False when the connection or login was refused without an error.
    bool connected() const { return m_connected; }
    vak::RemoteConnection& observations();

private:
    TVakDataModule& m_dm;
    bool m_connected = false;
};

// Refreshes the data module's IBA tables when a routine that writes the local IBA tables ends, also
// by an error: what it committed before stays.
class IbaTablesRefresh {
public:
    explicit IbaTablesRefresh(TVakDataModule& dataModule) : m_dm(dataModule) {}
    ~IbaTablesRefresh();
    IbaTablesRefresh(const IbaTablesRefresh&) = delete;
    IbaTablesRefresh& operator=(const IbaTablesRefresh&) = delete;

private:
    TVakDataModule& m_dm;
};

// The settlement of IBA count uploads with an unknown outcome: the snapshot files on the FTP server
// and here follow the rows.
std::unique_ptr<UploadSettlement> NewIbaCountSettlement(TVakDataModule& dataModule, vak::RemoteConnection& server);

// The IBA sites (LOK_CAR.lokid) whose caretaker the owner is, read from the IBA database.
QSet<int> CaretakerSites(TVakDataModule& dataModule);

// The ids as "1,2,3" for an IN list; only ever built from integers.
QString IdList(const TIntlist& ids);

// Calls the progress callback when there is one.
void Report(const TIbaProgressEvent& progress, const QString& text, int kind, int number = 0);

// The name of the local IBA site group of a count's or assessment's site number (the first by name
// of the type-3 groups whose refkode is that number), as a local SQL expression over `siteColumn`.
QString LocalSiteNameSql(const QString& siteColumn);
