// The locality memory table: loaded from its file at start-up, or built from the local database
// through qryLokLookup and saved to the file.
#include "core/LocalityLookup.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/WindowMessages.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

using vak::LocalityLookup;

namespace {

// Copies the query's rows and marks each locality's first row and its municipality.
void fillLocalityRows(TVakDataModule& dm, vak::DataSet& query) {
    vak::MemTable* tblMemLok = dm.tblMemLok;
    tblMemLok->loadFromDataSet(query, vak::MemTable::AppendRows);
    const int rows = tblMemLok->recordCount();
    vak::SendMessage(dm.MainWindowTarget, WM_VAK_GAUGE_MAX, rows);
    vak::SendMessage(dm.MainWindowTarget, WM_VAK_GAUGE_POS, 0);
    tblMemLok->open();
    tblMemLok->first();

    // Locality number -> name of its municipality group (the first one listed).
    QHash<int, QString> municipality;
    const vak::ResultSet groups = dm.LocalDatabase.query(LocalityLookup::MunicipalitySql());
    for (const QVector<QVariant>& row : groups.rows)
        if (!municipality.contains(row.value(0).toInt()))
            municipality.insert(row.value(0).toInt(), row.value(1).toString());

    vak::Field* number = tblMemLok->fieldByName(QStringLiteral("LOKNR"));
    vak::Field* unique = tblMemLok->fieldByName(QStringLiteral("lunique"));
    vak::Field* groupName = tblMemLok->fieldByName(QStringLiteral("lgname"));
    QSet<int> seen;
    while (!tblMemLok->eof()) {
        vak::SendMessage(dm.MainWindowTarget, WM_VAK_GAUGE_STEP, 1);
        const int locality = number->asInteger();
        const bool repeated = seen.contains(locality);
        seen.insert(locality);
        const auto name = municipality.constFind(locality);
        if (repeated || name != municipality.constEnd()) {
            tblMemLok->edit();
            if (repeated)
                unique->setValue(0);
            if (name != municipality.constEnd())
                groupName->setValue(*name);
            tblMemLok->post();
        }
        tblMemLok->next();
    }
}

} // namespace

void TVakDataModule::LoadLocalityMemTable() {
    const QString file = LocalityMemTableFile();
    if (QFileInfo::exists(file)) {
        // The rows are ordered by the saved index as the table opens, once: switching index
        // maintenance off and on around the load would only order them a second time.
        tblMemLok->disableControls();
        emit statusLine(QStringLiteral("Loader lokaliteter..."));
        bool usable = false;
        try {
            tblMemLok->loadFromFile(file);
            tblMemLok->open();
            usable = LocalityLookup::HasLayout(*tblMemLok,
                                               LocalDatabase.tableDef(QStringLiteral("LOKALITETDATA")).columnNames());
        } catch (const std::exception&) {
            // The file only caches the local tables: one that is not ours, damaged or of another
            // layout is built again below.
        }
        emit statusLine(QStringLiteral("Søgeindekser til lokaliterer opdateres..."));
        tblMemLok->enableControls();
        if (usable)
            return;
        tblMemLok->close();
        tblMemLok->clearFieldDefs();
        tblMemLok->clearIndexDefs();
    }
    emit statusLine(QStringLiteral("Genopbygger lokalitetstabel. Dette kan tage nogle minutter. Vent venligst..."));
    qryLokLookup->open();
    qryLokLookup->close();
}

void TVakDataModule::qryLokLookupAfterOpen(vak::DataSet& query) {
    BuildLocalityIndex(query);
    // The file is written beside and renamed over the old one, which stays until then. It only caches
    // the local tables: when it cannot be written the table in memory serves this run.
    try {
        tblMemLok->saveToFile(LocalityMemTableFile());
    } catch (const std::exception& e) {
        try {
            WriteLog(QStringLiteral("Lokalitetstabel"), QStringLiteral("Kunne ikke gemme ") + LocalityMemTableFile() +
                                                            QStringLiteral(": ") + ExceptionMessage(e));
        } catch (const std::exception&) {
            // A full disk: neither file can be written, and the run goes on with the table in memory.
        }
    }
}

void TVakDataModule::BuildLocalityIndex(vak::DataSet& query) {
    if (!tblMemLok->fieldDefs().isEmpty()) {
        tblMemLok->close();
        tblMemLok->emptyTable();
    } else {
        QList<vak::ColumnDef> defs;
        for (const vak::Field* f : query.fields()) {
            vak::ColumnDef def;
            def.name = f->fieldName();
            def.type = f->dataType();
            def.size = f->size();
            defs << def;
        }
        tblMemLok->setFieldDefs(defs);
        LocalityLookup::DefineIndexes(*tblMemLok);
        tblMemLok->createTable();
    }
    // Without an index the rows keep the query's order through the pass below; the index orders
    // them once at the end.
    tblMemLok->setIndexName(QString());
    tblMemLok->disableControls();
    try {
        fillLocalityRows(*this, query);
    } catch (...) {
        tblMemLok->enableControls();
        throw;
    }
    tblMemLok->enableControls();
    tblMemLok->setIndexName(LocalityLookup::NameIndex);
    query.close();
}
