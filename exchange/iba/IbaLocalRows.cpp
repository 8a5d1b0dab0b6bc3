// The local-table helpers of the IBA exchange.
#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/iba/IbaExchangeSupport.h"
#include "platform/db/LocalTable.h"
#include "platform/db/TableDef.h"

void UpdateLocalField(TVakDataModule& dataModule, const QString& tableName, int id, const QVariant& value,
                      const QString& fieldName) {
    const QString firstField = GetFirstFieldName(dataModule, tableName);
    if (firstField.isEmpty())
        return;
    // Table and field names are the callers' own constants; the value is bound.
    dataModule.LocalDatabase.exec(QStringLiteral("UPDATE \"") + tableName + QStringLiteral("\" SET ") + fieldName +
                                      QStringLiteral(" = :X WHERE ") + firstField + QStringLiteral(" = ") +
                                      QString::number(id),
                                  {{QStringLiteral("X"), value}});
}

QString GetFirstFieldName(TVakDataModule& dataModule, const QString& tableName) {
    const vak::TableDef definition = dataModule.LocalDatabase.tableDef(tableName);
    return definition.columns.isEmpty() ? QString() : definition.columns.first().name;
}

void DeleteLocalIbaCount(TVakDataModule& dataModule, int id) {
    LocalTransaction transaction(dataModule.LocalDatabase);
    dataModule.ExecLocalSQL(QStringLiteral("DELETE FROM IBATAELLING WHERE id = ") + QString::number(id));
    dataModule.ExecLocalSQL(QStringLiteral("DELETE FROM IBAOBS WHERE ibaturid = ") + QString::number(id));
    transaction.commit();
}

void RefreshIbaTables(TVakDataModule& dataModule) {
    // The counts before their birds, which follow the current count.
    for (vak::LocalTable* table : {dataModule.tblIBATaelling, dataModule.tblIBAObs, dataModule.tblIBAYnglePar})
        if (table && table->isActive() && !table->isEditing())
            table->refresh();
}

IbaTablesRefresh::~IbaTablesRefresh() {
    try {
        RefreshIbaTables(m_dm);
    } catch (const std::exception&) {
        // A table that cannot be read now reports it when it is next used.
    }
}
