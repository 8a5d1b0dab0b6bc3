#pragma once
// Stores and deletes IBA counts: the count row of the data module's tblIBATaelling, the count's
// birds in IBAOBS and its snapshot file, each change whole or not at all.
#include <functional>

class QString;
class TIbaWorkTable;
class TVakDataModule;

class TIbaCountStore {
public:
    explicit TIbaCountStore(TVakDataModule& dataModule) : m_dm(dataModule) {}

    // Posts the count row that tblIBATaelling is editing or inserting, with its creation time (new)
    // or change time, stores the work table's included rows as the count's birds in place of the
    // old ones, and writes the work table as the count's snapshot. On an error nothing stored
    // changes, the count row is in edit or insert state again with the values it had, and the error
    // is raised. The work table's refreshed rows are then marked saved. Returns the count's id. When
    // only the last step fails, putting the new snapshot in place of the old one after the commit,
    // the count is stored and the error raised; the snapshot is put in place at the next open.
    int Save(TIbaWorkTable& work);
    // As Save for the count row alone: the count's stored birds and snapshot stay as they are.
    int SaveCountRow();

    // Deletes the count's birds and row in one transaction, then its snapshot file.
    void Delete(int countId, int webId);

    // The count's snapshot file (existing or not).
    QString SnapshotFile(int countId, int webId) const;

private:
    // Posts the count row with its creation or change time, then runs `more` with the count's id and
    // web id, all in one local transaction; on an error the row is back in its edit.
    int saveWith(const std::function<void(int id, int webId)>& more);
    void storeBirds(int countId, TIbaWorkTable& work);

    TVakDataModule& m_dm;
};
