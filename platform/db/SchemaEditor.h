#pragma once
// Carries out schema commands: the SQLite layout and the catalogue row change together inside one
// savepoint, so a failure leaves both as they were.
#include "platform/db/SqlTranslation.h"

#include <QMap>

namespace vak {

class DatabaseCore;
struct ResultSet;

class SchemaEditor {
public:
    explicit SchemaEditor(DatabaseCore& core);

    // Runs a CreateTable / CreateIndex / DropTable / DropIndex / AlterTable / RepairTable / UpgradeTable /
    // EmptyTable translation; returns the rows changed (EmptyTable), else 0.
    qint64 apply(const Translation& t);

    void createTable(const TableRef& ref, TableDef def, const QStringList& options, bool ifNotExists);
    void dropTable(const TableRef& ref, bool ifExists);
    void createIndex(const TableRef& ref, const IndexDef& index, bool ifNotExists);
    void dropIndex(const TableRef& ref, const QString& name, bool ifExists);
    void alter(const TableRef& ref, const QList<AlterAction>& actions, std::optional<quint32> userMajorVersion,
               const QStringList& options);
    void rename(const TableRef& ref, const QString& newName);
    void setUserMajorVersion(const TableRef& ref, quint32 version);
    // Rebuilds the table to `def`; `sourceOf` maps a new column to the old column it takes its values
    // from (columns not in the map keep values by equal name).
    void rebuild(const TableRef& ref, const TableDef& def, const QMap<QString, QString>& sourceOf = {});
    void repair(const TableRef& ref);
    void upgrade(const TableRef& ref);
    qint64 empty(const TableRef& ref);
    // A new table from a result (SELECT ... INTO); an existing one of that name is replaced.
    // Returns the row ids of the inserted rows.
    QList<qint64> createFromResult(const TableRef& ref, const ResultSet& result);

private:
    template <typename F> void inSavepoint(F&& work);
    TableRef placeForNewTable(const TableRef& ref) const;
    void layOut(const TableRef& ref, const TableDef& def); // indexes and triggers

    DatabaseCore& m_core;
};

} // namespace vak
