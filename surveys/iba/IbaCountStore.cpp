#include "surveys/iba/IbaCountStore.h"

#include "core/IbaCountSnapshot.h"
#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/MemTable.h"
#include "platform/db/MemTableFile.h"
#include "platform/ui/Prompts.h"
#include "platform/util/SafeSaveFile.h"
#include "surveys/iba/IbaWorkTable.h"

#include <QFile>

#include <memory>
#include <utility>

namespace {

// The values of the row a dataset is editing, to be put back after the rollback of a failed save
// (which drops the edit).
class EnteredRow {
public:
    explicit EnteredRow(vak::DataSet& table) : m_table(table), m_inserting(table.state() == vak::DataSetState::Insert) {
        for (vak::Field* field : table.fields())
            if (field->isDataField())
                m_values.append({field->fieldName(), field->value()});
        m_id = table.fieldByName(QStringLiteral("id"))->value();
    }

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

// The count's snapshot replaced together with its rows: the new file is written and flushed beside
// the old one before the database commits and renamed over it afterwards; a save that fails before
// the commit drops it. One left by a save that was cut short is settled at the next open
// (IbaCountSnapshot::SettlePending).
class SnapshotReplacement {
public:
    void write(const QString& path, const QByteArray& bytes) {
        auto file = std::make_unique<vak::SafeSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size() || !file->commitPending())
            throw EVakError(file->errorMessage());
        m_file = std::move(file);
    }
    // After the commit: empty, or the message when the new file cannot be put in place.
    QString finish() {
        const std::unique_ptr<vak::SafeSaveFile> file = std::move(m_file);
        return file && !file->finishPending() ? file->errorMessage() : QString();
    }

private:
    std::unique_ptr<vak::SafeSaveFile> m_file; // dropped with what it holds when the save fails
};

} // namespace

QString TIbaCountStore::SnapshotFile(int countId, int webId) const {
    return IbaCountSnapshot::FilePath(m_dm.ProgramFolder, countId, webId);
}

int TIbaCountStore::saveWith(const std::function<void(int id, int webId)>& more) {
    vak::LocalTable& counts = *m_dm.tblIBATaelling;
    if (!counts.isActive())
        counts.open();
    EnteredRow entered(counts);
    try {
        LocalTransaction transaction(m_dm.LocalDatabase);
        const bool isNew = counts.state() == vak::DataSetState::Insert;
        if (!counts.isEditing())
            counts.edit();
        counts.fieldByName(isNew ? QStringLiteral("createtime") : QStringLiteral("edittime"))
            ->setValue(vak::Prompts::instance().now());
        counts.post();
        const int id = counts.fieldByName(QStringLiteral("id"))->asInteger();
        more(id, counts.fieldByName(QStringLiteral("webtid"))->asInteger());
        transaction.commit();
        return id;
    } catch (...) {
        entered.restore();
        throw;
    }
}

int TIbaCountStore::SaveCountRow() {
    return saveWith([](int, int) {});
}

int TIbaCountStore::Save(TIbaWorkTable& work) {
    SnapshotReplacement snapshot;
    const int id = saveWith([&](int countId, int webId) {
        storeBirds(countId, work);
        IbaCountSnapshot::MakeFolder(m_dm.ProgramFolder);
        snapshot.write(SnapshotFile(countId, webId), vak::MemTableFile::encode(work.SnapshotImage()));
    });
    // The count is stored; a new snapshot that cannot be put in place waits beside the old one until
    // the next open.
    const QString notPlaced = snapshot.finish();
    work.MarkSaved();
    if (m_dm.tblIBAObs->isActive())
        m_dm.tblIBAObs->refresh();
    if (!notPlaced.isEmpty())
        throw EVakError(notPlaced);
    return id;
}

void TIbaCountStore::storeBirds(int countId, TIbaWorkTable& work) {
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBAOBS WHERE IBATURID = :IBATURID"),
                            {{QStringLiteral("IBATURID"), countId}});
    vak::MemTable& rows = *work.table();
    auto text = [&rows](int row, const char* field) {
        return rows.valueAt(row, *rows.fieldByName(QString::fromLatin1(field))).toString();
    };
    for (int row = 0; row < rows.viewCount(); ++row) {
        if (!rows.valueAt(row, *rows.fieldByName(QStringLiteral("medtag"))).toBool())
            continue;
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
        LocalTransaction transaction(m_dm.LocalDatabase);
        m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBAOBS WHERE IBATURID = :IBATURID"),
                                {{QStringLiteral("IBATURID"), countId}});
        m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM IBATAELLING WHERE id = :id"),
                                {{QStringLiteral("id"), countId}});
        transaction.commit();
    }
    const QString file = SnapshotFile(countId, webId);
    if (QFile::exists(file))
        QFile::remove(file);
    for (vak::LocalTable* table : {m_dm.tblIBATaelling, m_dm.tblIBAObs})
        if (table->isActive())
            table->refresh();
}
