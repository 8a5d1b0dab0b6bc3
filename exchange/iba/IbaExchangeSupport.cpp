/*
 * Shared helpers of the IBA exchange. A connection object logs in on construction and closes both
 * server connections when it is destroyed, including when the login throws. The rest are a query
 * of the owner's caretaker sites, an id list as text, a progress call made only when a callback
 * exists, and a local SQL expression for a site's name.
 */
#include "exchange/iba/IbaExchangeSupport.h"

#include "core/IntList.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "platform/remote/RemoteQuery.h"

#include <memory>

IbaConnection::IbaConnection(TVakDataModule& dataModule) : m_dm(dataModule) {
    try {
        m_connected = ConnectIbaDatabase(m_dm, true);
    } catch (...) {
        // A constructor that throws runs no destructor, so both connections are closed here before
        // the error is passed on.
        m_dm.mySQLDatabase1.close();
        m_dm.mySQLDatabase2.close();
        throw;
    }
}

IbaConnection::~IbaConnection() {
    m_dm.mySQLDatabase1.close();
    m_dm.mySQLDatabase2.close();
}

vak::RemoteConnection& IbaConnection::observations() {
    return m_dm.mySQLDatabase1.connection();
}

QSet<int> CaretakerSites(TVakDataModule& dataModule) {
    const std::unique_ptr<vak::RemoteQuery> query(dataModule.NewRemoteQuery(nullptr, &dataModule.mySQLDatabase2));
    query->setSql(QStringLiteral("SELECT * FROM LOK_CAR WHERE carid = :userid"));
    query->setParam(QStringLiteral("userid"), dataModule.GetUserId());
    query->open();
    QSet<int> sites;
    // There is one insert per LOK_CAR row of the owner, so a site listed twice appears once in the
    // set.
    for (query->first(); !query->eof(); query->next())
        sites.insert(query->fieldByName(QStringLiteral("lokid"))->asInteger());
    return sites;
}

QString IdList(const TIntlist& ids) {
    return ids.CommaText();
}

void Report(const TIbaProgressEvent& progress, const QString& text, int kind, int number) {
    if (progress)
        progress(text, kind, number);
}

QString LocalSiteNameSql(const QString& siteColumn) {
    return QStringLiteral("(SELECT MIN(G.navn) FROM LOKGRP G WHERE (G.grptype = 3) AND "
                          "(CAST(G.refkode AS INTEGER) = ") +
           siteColumn + QStringLiteral("))");
}
