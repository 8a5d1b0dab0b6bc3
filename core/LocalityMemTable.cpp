// The locality memory table: loaded from its file at start-up, or built from the local database
// through qryLokLookup and saved to the file.
#include "core/DataModuleU.h"
#include "core/LocalityLookup.h"
#include "core/VakMessages.h"
#include "platform/ui/WindowMessages.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

using vak::LocalityLookup;

void TVakDataModule::LoadLocalityMemTable() {
    const QString file = LocalityMemTableFile();
    if (QFileInfo::exists(file)) {
        tblMemLok->disableControls();
        tblMemLok->disableIndexes();
        emit statusLine(QStringLiteral("Loader lokaliteter..."));
        bool usable = false;
        try {
            tblMemLok->loadFromFile(file);
            tblMemLok->open();
            usable = LocalityLookup::HasLayout(
                *tblMemLok, LocalDatabase.tableDef(QStringLiteral("LOKALITETDATA")).columnNames());
        } catch (const std::exception&) {
            // The file only caches the local tables: one that is not ours, damaged or of another
            // layout is built again below.
        }
        emit statusLine(QStringLiteral("Søgeindekser til lokaliterer opdateres..."));
        tblMemLok->enableIndexes();
        tblMemLok->enableControls();
        if (usable)
            return;
        tblMemLok->close();
        tblMemLok->clearFieldDefs();
        tblMemLok->clearIndexDefs();
    }
    emit statusLine(
        QStringLiteral("Genopbygger lokalitetstabel. Dette kan tage nogle minutter. Vent venligst..."));
    qryLokLookup->open();
    qryLokLookup->close();
}

void TVakDataModule::qryLokLookupAfterOpen(vak::DataSet& query) {
    BuildLocalityIndex(query);
    // The file is written beside and renamed over the old one, which stays until then.
    tblMemLok->saveToFile(LocalityMemTableFile());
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
    // Rows stay in the query's order until the pass below is done; the index is built once at the end.
    tblMemLok->setIndexName(QString());
    tblMemLok->disableIndexes();
    tblMemLok->disableControls();
    struct EnableAtEnd {
        vak::MemTable* table;
        ~EnableAtEnd() {
            table->enableIndexes();
            table->enableControls();
        }
    } enableAtEnd{tblMemLok};

    tblMemLok->loadFromDataSet(query, vak::MemTable::AppendRows);
    const int rows = tblMemLok->recordCount();
    vak::SendMessage(MainWindowTarget, WM_VAK_GAUGE_MAX, rows);
    vak::SendMessage(MainWindowTarget, WM_VAK_GAUGE_POS, 0);
    tblMemLok->open();
    tblMemLok->first();

    // Locality number -> name of its municipality group (the first one listed).
    QHash<int, QString> municipality;
    const vak::ResultSet groups = LocalDatabase.query(LocalityLookup::MunicipalitySql());
    for (const QVector<QVariant>& row : groups.rows)
        if (!municipality.contains(row.value(0).toInt()))
            municipality.insert(row.value(0).toInt(), row.value(1).toString());

    vak::Field* number = tblMemLok->fieldByName(QStringLiteral("LOKNR"));
    vak::Field* unique = tblMemLok->fieldByName(QStringLiteral("lunique"));
    vak::Field* groupName = tblMemLok->fieldByName(QStringLiteral("lgname"));
    QSet<int> seen;
    while (!tblMemLok->eof()) {
        vak::SendMessage(MainWindowTarget, WM_VAK_GAUGE_STEP, 1);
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
    tblMemLok->setIndexName(LocalityLookup::NameIndex);
    query.close();
}
