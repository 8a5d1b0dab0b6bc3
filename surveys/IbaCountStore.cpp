/*
 * Saves and deletes IBA counts in the local database: the count row in tblIBATaelling, its bird
 * rows in IBAOBS, and a snapshot file of the work table. saveWith stamps and posts the count row
 * inside a local transaction and runs a callback with the row's id before committing. Save uses
 * that callback to rewrite the bird rows and the snapshot, so all three change together. When
 * anything throws, the row being edited is put back into the dataset and the snapshot file is
 * returned to its earlier state before the error travels on.
 */
#include "surveys/IbaCountStore.h"

#include "core/DataModuleU.h"
#include "core/IbaCountSnapshot.h"
#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "platform/db/MemTable.h"
#include "platform/ui/Prompts.h"
#include "surveys/IbaWorkTable.h"

#include <QDir>
#include <QFile>

namespace {

// The values of the row a dataset is editing, to be put back after the rollback of a failed save
// (which drops the edit).
class EnteredRow {
public:
    // m_inserting records whether the row was new when the values were captured, which decides how
    // restore reopens it.
    explicit EnteredRow(vak::DataSet& table) : m_table(table), m_inserting(table.state() == vak::DataSetState::Insert) {
        for (vak::Field* field : table.fields())
            if (field->isDataField())
                m_values.append({field->fieldName(), field->value()});
        m_id = table.fieldByName(QStringLiteral("id"))->value();
    }

    // Cancels what is left of the edit and reopens the row: a new row is appended again, while an
    // existing one is found by id and edited; if it cannot be found, nothing is restored. Values
    // go back without validation, and the id is not copied into a re-appended row.
    void restore() noexcept {
        try {
            if (m_table.isEditing())
                m_table.cancel();
            if (m_inserting)
                m_table.append();
            else if (m_table.locate(QStringLiteral("id"), m_id))
                m_table.edit();
            else
                return;
            for (const auto& [name, value] : m_values)
                if (!(m_inserting && name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0))
                    m_table.fieldByName(name)->setValueNoValidate(value);
        } catch (...) {
            // The error that failed the save is the one to report.
        }
    }

private:
    vak::DataSet& m_table;
    bool m_inserting;
    QVariant m_id;
    QList<std::pair<QString, QVariant>> m_values;
};

// A snapshot file replaced so that it can be put back: the new file is written beside the old
// one and renamed over it, the old one kept aside until the change is final.
class SnapshotReplacement {
public:
    // Saves to "<path>.new" first. An existing file moves to "<path>.old", after any leftover .old
    // is removed, and the new file then takes the path. If a rename fails, the .new file is
    // removed and the error thrown. When the second rename fails, the old file stays at .old until
    // undo moves it back.
    void write(const QString& path, const vak::MemTableImage& image) {
        m_path = path;
        const QString fresh = path + QStringLiteral(".new");
        vak::MemTableFile::save(fresh, image);
        if (QFile::exists(path)) {
            m_kept = path + QStringLiteral(".old");
            QFile::remove(m_kept);
            if (!QFile::rename(path, m_kept)) {
                QFile::remove(fresh);
                m_kept.clear();
                throw EVakError(QStringLiteral("Filen %1 kan ikke erstattes").arg(QDir::toNativeSeparators(path)));
            }
        }
        if (!QFile::rename(fresh, path)) {
            QFile::remove(fresh);
            throw EVakError(QStringLiteral("Filen %1 kan ikke skrives").arg(QDir::toNativeSeparators(path)));
        }
        m_written = true;
    }
    // The change is final: the old file goes.
    void keep() {
        if (!m_kept.isEmpty())
            QFile::remove(m_kept);
        m_kept.clear();
        m_written = false;
    }
    // The old file (or none) is back.
    void undo() noexcept {
        // Only a file this object wrote is removed, so after a failed write undo leaves the path
        // alone apart from moving the kept file back.
        if (m_written)
            QFile::remove(m_path);
        if (!m_kept.isEmpty())
            QFile::rename(m_kept, m_path);
        m_written = false;
        m_kept.clear();
    }

private:
    QString m_path;
    QString m_kept;
    bool m_written = false;
};

} // namespace

QString TIbaCountStore::SnapshotFile(int countId, int webId) const {
    // The snapshot path depends on both the count's local id and its web id.
    return IbaCountSnapshot::FilePath(m_dm.ProgramFolder, countId, webId);
}

int TIbaCountStore::saveWith(const std::function<void(int id, int webId)>& more) {
    vak::LocalTable& counts = *m_dm.tblIBATaelling;
    if (!counts.isActive())
        counts.open();
    // Captured before the transaction opens, so the restore in the catch has the values as the
    // user entered them.
    EnteredRow entered(counts);
    try {
        LocalTransaction transaction(m_dm.LocalDatabase);
        // isNew is taken before edit() is called, so it reflects whether the row was being
        // inserted when the save began. An insert stamps createtime; any other save stamps
        // edittime.
        const bool isNew = counts.state() == vak::DataSetState::Insert;
        if (!counts.isEditing())
            counts.edit();
        counts.fieldByName(isNew ? QStringLiteral("createtime") : QStringLiteral("edittime"))
            ->setValue(vak::Prompts::instance().now());
        counts.post();
        // Read after post, so both the callback and the caller get the id of the stored row.
        const int id = counts.fieldByName(QStringLiteral("id"))->asInteger();
        more(id, counts.fieldByName(QStringLiteral("webtid"))->asInteger());
        // The callback runs before commit, so its database writes succeed or fail together with
        // the count row.
        transaction.commit();
        return id;
    } catch (...) {
        // By now the try block's transaction object has been destroyed without a commit. The
        // user's values go back into the dataset and the original error is rethrown.
        entered.restore();
        throw;
    }
}

int TIbaCountStore::SaveCountRow() {
    return saveWith([](int, int) {});
}

int TIbaCountStore::Save(TIbaWorkTable& work) {
    SnapshotReplacement snapshot;
    int id = 0;
    try {
        // The bird rows and the snapshot are written inside the count's transaction, and the
        // snapshot folder is made before the file.
        id = saveWith([&](int countId, int webId) {
            storeBirds(countId, work);
            IbaCountSnapshot::MakeFolder(m_dm.ProgramFolder);
            snapshot.write(SnapshotFile(countId, webId), work.SnapshotImage());
        });
    } catch (...) {
        // Covers both a failure inside the callback and a failed commit after the snapshot was
        // already written.
        snapshot.undo();
        throw;
    }
    // Only once the transaction has committed is the old snapshot deleted and the work table
    // marked saved.
    snapshot.keep();
    work.MarkSaved();
    if (m_dm.tblIBAObs->isActive())
        m_dm.tblIBAObs->refresh();
    return id;
}

void TIbaCountStore::storeBirds(int countId, TIbaWorkTable& work) {
    // The count's bird rows are replaced, not merged: existing ones are deleted and each row
    // flagged medtag is inserted anew.
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBAOBS WHERE IBATURID = :IBATURID"),
                            {{QStringLiteral("IBATURID"), countId}});
    vak::MemTable& rows = *work.table();
    auto text = [&rows](int row, const char* field) {
        return rows.valueAt(row, *rows.fieldByName(QString::fromLatin1(field))).toString();
    };
    for (int row = 0; row < rows.viewCount(); ++row) {
        if (!rows.valueAt(row, *rows.fieldByName(QStringLiteral("medtag"))).toBool())
            continue;
        // adf, alder and dragt are stored as code numbers looked up in the ADF, ALDER and DRAGT
        // code lists; artnr and sex go in as text.
        m_dm.LocalDatabase.exec(
            QStringLiteral("INSERT INTO IBAOBS (ibaturid, artnr, antal, adf, sex, alder, dragt) "
                           "VALUES (:ibaturid, :artnr, :antal, :adf, :sex, :alder, :dragt)"),
            {{QStringLiteral("ibaturid"), countId},
             {QStringLiteral("artnr"), text(row, "artnr")},
             {QStringLiteral("antal"), rows.valueAt(row, *rows.fieldByName(QStringLiteral("total")))},
             {QStringLiteral("adf"), m_dm.GetCodeNumber(QStringLiteral("ADF"), text(row, "adf"))},
             {QStringLiteral("sex"), text(row, "sex")},
             {QStringLiteral("alder"), m_dm.GetCodeNumber(QStringLiteral("ALDER"), text(row, "alder"))},
             {QStringLiteral("dragt"), m_dm.GetCodeNumber(QStringLiteral("DRAGT"), text(row, "dragt"))}});
    }
}

void TIbaCountStore::Delete(int countId, int webId) {
    {
        // The bird rows and the count row go in one transaction. The enclosing block ends it
        // before the snapshot file is touched, so the file goes only after the delete has
        // committed.
        LocalTransaction transaction(m_dm.LocalDatabase);
        m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBAOBS WHERE IBATURID = :IBATURID"),
                                {{QStringLiteral("IBATURID"), countId}});
        m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBATAELLING WHERE id = :id"),
                                {{QStringLiteral("id"), countId}});
        transaction.commit();
    }
    const QString file = SnapshotFile(countId, webId);
    // A count without a snapshot file has nothing to remove.
    if (QFile::exists(file))
        QFile::remove(file);
    // Open tables are refreshed so their views no longer show the deleted count.
    for (vak::LocalTable* table : {m_dm.tblIBATaelling, m_dm.tblIBAObs})
        if (table->isActive())
            table->refresh();
}
