// Query factories, memory-table helpers and the shared result slots of the data module.
#include "core/MemQuery.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/remote/RemoteQuery.h"

#include <stdexcept>

vak::LocalQuery* TVakDataModule::NewLocalQuery(QObject* owner) {
    // With no owner given, the data module owns the query.
    return new vak::LocalQuery(&LocalDatabase, owner ? owner : this);
}

vak::RemoteQuery* TVakDataModule::NewRemoteQuery(QObject* owner, vak::RemoteDatabase* connection) {
    // A null connection means mySQLDatabase1.
    return new vak::RemoteQuery(connection ? connection : &mySQLDatabase1, owner ? owner : this);
}

qint64 TVakDataModule::ExecLocalSQL(const QString& sqlText) {
    // The query lives only for this call. The result is the count that execSql returns.
    std::unique_ptr<vak::LocalQuery> query(new vak::LocalQuery(&LocalDatabase));
    query->setSql(sqlText);
    return query->execSql();
}

vak::LocalTable* TVakDataModule::NewTable(const QString& tableName) {
    auto* table = new vak::LocalTable(&LocalDatabase, this);
    table->setTableName(tableName);
    return table;
}

TMemQuery* TVakDataModule::NewMemQuery(QObject* owner, bool remote) {
    auto* query = new TMemQuery(LocalDatabase, owner);
    query->SetRemote(remote);
    return query;
}

TMemQuery* TVakDataModule::RunMemQuery(const QString& sql, bool remote) {
    // The query is created with no owner, so the caller owns the returned query. If Open throws,
    // the unique_ptr deletes it.
    std::unique_ptr<TMemQuery> query(NewMemQuery(nullptr, false));
    query->SetRemote(remote);
    query->SQL().append(sql);
    query->Open();
    return query.release();
}

TMemQuery* TVakDataModule::memResult(int slot) {
    // Each slot's query is created on first use and then reused. Slot 2, for example, gets a
    // result table named MemResult3.
    if (!m_memResults[slot]) {
        m_memResults[slot] = new TMemQuery(LocalDatabase, this);
        m_memResults[slot]->ResultTable()->setObjectName(QStringLiteral("MemResult%1").arg(slot + 1));
    }
    return m_memResults[slot];
}

TMemQuery* TVakDataModule::GetMemResult1() {
    return memResult(0);
}
TMemQuery* TVakDataModule::GetMemResult2() {
    return memResult(1);
}
TMemQuery* TVakDataModule::GetMemResult3() {
    return memResult(2);
}
TMemQuery* TVakDataModule::GetMemResult4() {
    return memResult(3);
}

vak::MemTable* TVakDataModule::CreateMemTable(QObject* owner, const QVariantList& fieldPairs,
                                              const QStringList& indexPairs) {
    // An odd count in either list throws before any table is created.
    if (fieldPairs.size() % 2 != 0 || indexPairs.size() % 2 != 0)
        throw std::invalid_argument("CreateMemTable: field and index lists hold pairs");
    auto table = std::make_unique<vak::MemTable>(owner);
    // The entries come in pairs of a field name and a numeric type code.
    for (qsizetype i = 0; i + 1 < fieldPairs.size(); i += 2)
        table->addFieldDef(fieldPairs.at(i).toString(), vak::fieldTypeFromCode(fieldPairs.at(i + 1).toInt()));
    table->createTable();
    // Index definitions are added only after createTable, then the table opens.
    for (qsizetype i = 0; i + 1 < indexPairs.size(); i += 2)
        table->addIndexDef(indexPairs.at(i), indexPairs.at(i + 1));
    table->open();
    // From here, the owner or the caller is responsible for the table.
    return table.release();
}

QList<QPair<QString, int>> TVakDataModule::GetLocalityGroups(int groupType) {
    vak::LocalQuery query(&LocalDatabase);
    // Returns the groups of the given type ordered by refkode, each as a pair of navn and id.
    query.setSql(QStringLiteral("SELECT * FROM LOKGRP WHERE grptype = :AMTER ORDER BY refkode"));
    query.setParam(QStringLiteral("AMTER"), qint64(groupType));
    query.open();
    QList<QPair<QString, int>> groups;
    for (query.first(); !query.eof(); query.next())
        groups.append({query.fieldByName(QStringLiteral("navn"))->asString(),
                       query.fieldByName(QStringLiteral("id"))->asInteger()});
    return groups;
}
