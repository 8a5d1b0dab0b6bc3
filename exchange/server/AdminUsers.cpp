/*
 * Reads the administrators' ids from the settings on every call, with nothing cached.
 */
#include "exchange/server/AdminUsers.h"

#include "core/datamodule/DataModuleU.h"

#include <QRegularExpression>

QList<int> AdminUserIds(const TVakDataModule& dataModule) {
    const QString text = dataModule.ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), QString());
    QList<int> ids;
    // Splits at commas and semicolons, so "3;;7, x,-2" gives 3 and 7: "x" fails toInt and -2 is
    // not above 0.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

bool IsAdminUser(TVakDataModule& dataModule) {
    const int owner = dataModule.GetUserId();
    // An owner id of 0 or below is never an administrator and skips reading the list.
    return owner > 0 && AdminUserIds(dataModule).contains(owner);
}
