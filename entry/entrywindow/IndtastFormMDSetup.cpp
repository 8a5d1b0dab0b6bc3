// Preparing the entry window (tables, columns, widths, sort list), the sort order, finding a trip,
// and closing with the set-up saved.
#include "entry/entrywindow/IndtastFormMDU.h"

#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/EntryGridWidths.h"
#include "entry/entrywindow/EntryIcons.h"
#include "entry/entrywindow/TripSortOrders.h"
#include "entry/entrywindow/UploadMarks.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// The observation and trip grids share this width section, while the breeding grid has its own.
const QString WidthSection = QStringLiteral("bredde");
const QString BreedingWidthSection = QStringLiteral("YNGLEDATA_WIDTH");
const QString DataEntrySection = QStringLiteral("DATAENTRY");
const QString SortIndexKey = QStringLiteral("SORTINDEX");

// The icon column leads; a lookup column follows the field it is looked up by.
void arrangeColumns(vak::DataSet& table) {
    // The upload-mark field, when present, becomes column 0.
    if (vak::Field* mark = table.findField(vak::UploadMarks::FieldName)) {
        table.moveField(mark, 0);
        // Always shown and no place to type: not offered in the set-up, no tab stop.
        SetFieldFlags(*mark, FieldFlagSystem, true);
    }
    // Each lookup field is moved right after the first field named in its ';'-separated key list.
    // With the key at 2 and the lookup at 6, the target is 3. With the lookup at 1 and the key at
    // 4, the target is 4, which follows the key once the lookup's move shifts the key to 3.
    for (vak::Field* field : table.fields()) {
        if (field->kind() != vak::FieldKind::Lookup)
            continue;
        const vak::Field* key = table.findField(field->keyFields().section(QLatin1Char(';'), 0, 0));
        if (key && field->index() != key->index() + 1)
            table.moveField(field, key->index() + (field->index() > key->index() ? 1 : 0));
    }
}

// One icon width per icon plus 3, e.g. three icons for the trip grid.
int iconColumnWidth(int icons) {
    return icons * vak::EntryIcons::Size + 3;
}

} // namespace

void TIndtastFormMD::SetupEntry() {
    TVakDataModule& dm = *VakDataModule;
    // m_settingUp stays true for the whole preparation and is cleared before the grids get their
    // first columns and focus.
    m_settingUp = true;
    Attempt([&] {
        if (!dm.IsLocalDatabaseOpen())
            dm.OpenLocalDatabase();
        vak::LocalTable* trips = dm.tblTurData;
        vak::LocalTable* observations = dm.tblFugleData;
        vak::LocalTable* breeding = dm.tblYngleData;

        // Opened afresh, so that the entry set-up is applied anew.
        observations->close();
        breeding->close();
        trips->close();
        // The upload marks are installed while all three tables are closed, and the tables are
        // opened only after that.
        vak::UploadMarks::install(*trips, vak::UploadMarks::Table::Trips);
        vak::UploadMarks::install(*observations, vak::UploadMarks::Table::Observations);
        vak::UploadMarks::install(*breeding, vak::UploadMarks::Table::Breeding);
        trips->open();
        observations->open();
        breeding->open();
        for (vak::DataSet* table : {static_cast<vak::DataSet*>(trips), static_cast<vak::DataSet*>(observations),
                                    static_cast<vak::DataSet*>(breeding)})
            arrangeColumns(*table);
        // Editing the current observation once lets the data module remember its values.
        if (!observations->isEmpty()) {
            observations->edit();
            observations->cancel();
        }
        ApplyGridLooks();
        // Both grids start on their last rows.
        trips->last();
        observations->last();

        FillSortList();
    });
    PageControlTop->setCurrentIndex(0);
    PageControlBottom->setCurrentIndex(0);
    UpdateBreedingMarker();
    m_settingUp = false;
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        SelectFirstDataColumn(grid);
    GridTurData->setFocus();
    EnterGrid(GridTurData);
}

void TIndtastFormMD::ApplyGridLooks() {
    const vak::IniFile ini = VakDataModule->GetIniFile();
    vak::EntryGridWidths::load(*GridFugleData, ini, WidthSection, 20);
    vak::EntryGridWidths::load(*GridTurData, ini, WidthSection, 0);
    vak::EntryGridWidths::loadDoubleDisplayWidth(*GridYngleData, ini, BreedingWidthSection);
    GridFugleData->setColumnWidth(vak::UploadMarks::FieldName, iconColumnWidth(1));
    GridTurData->setColumnWidth(vak::UploadMarks::FieldName, iconColumnWidth(3));
    GridYngleData->setColumnWidth(vak::UploadMarks::FieldName, iconColumnWidth(1));
    // The trip grid shows fulllist as a check box, with "1" for checked and "0" for unchecked.
    GridTurData->setCheckBoxField(QStringLiteral("fulllist"), QStringLiteral("1"), QStringLiteral("0"));
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        grid->refreshTitles();
}

// Each item carries its index name as data. The saved DATAENTRY/SORTINDEX name picks the current
// item through TripSortOrder::find.
void TIndtastFormMD::FillSortList() {
    const QList<vak::TripSortOrder> orders = vak::TripSortOrder::forTrips(*VakDataModule->tblTurData);
    ComboSortering->clear();
    for (const vak::TripSortOrder& order : orders)
        ComboSortering->addItem(order.text, order.indexName);
    const QString chosen = VakDataModule->ReadIniString(DataEntrySection, SortIndexKey, QString());
    ComboSortering->setCurrentIndex(vak::TripSortOrder::find(orders, chosen));
}

void TIndtastFormMD::ComboSorteringChange() {
    vak::DataSet* trips = VakDataModule->tblTurData;
    const QString indexName = ComboSortering->currentData().toString();
    // When the editors won't commit or the index can't be set, the combo goes back to the item of
    // the index the trips still use, and nothing is saved.
    if (!CommitEditors() || !Attempt([trips, indexName] { trips->setIndexName(indexName); })) {
        ComboSortering->setCurrentIndex(ComboSortering->findData(trips->indexName()));
        return;
    }
    Attempt([trips] { VakDataModule->WriteIniString(DataEntrySection, SortIndexKey, trips->indexName()); });
}

// Returns false when the editors won't commit, the locate fails or no trip has that TURID.
bool TIndtastFormMD::LocateTrip(int tripId) {
    vak::DataSet* trips = VakDataModule->tblTurData;
    bool found = false;
    if (CommitEditors())
        Attempt([&] { found = trips->locate(QStringLiteral("TURID"), tripId); });
    return found;
}

// ---------------------------------------------------------------- closing

void TIndtastFormMD::PostPendingEdits(bool keepWindowOnFailure, bool& posted) {
    // Tables are handled in the order observations, trips, breeding. With keepWindowOnFailure
    // false, every editing table goes through checkBrowseMode. With it true, only an untouched
    // inserted row does, and every other edit is posted.
    const TVakDataModule& dm = *VakDataModule;
    for (vak::DataSet* table : {static_cast<vak::DataSet*>(dm.tblFugleData), static_cast<vak::DataSet*>(dm.tblTurData),
                                static_cast<vak::DataSet*>(dm.tblYngleData)}) {
        if (!table->isActive() || !table->isEditing())
            continue;
        // A new row nobody typed into goes away; anything else is saved.
        const bool ok = Attempt([table, keepWindowOnFailure] {
            if (!keepWindowOnFailure || (table->state() == vak::DataSetState::Insert && !table->modified()))
                table->checkBrowseMode();
            else
                table->post();
        });
        // posted can only turn false here; any failed table keeps it false.
        posted = posted && ok;
    }
}

void TIndtastFormMD::SaveSetup() {
    TVakDataModule& dm = *VakDataModule;
    Attempt([&] {
        vak::IniFile ini = dm.GetIniFile();
        dm.SaveFieldSetup(*dm.tblFugleData, ini, QString());
        dm.SaveFieldSetup(*dm.tblTurData, ini, QString());
        dm.SaveFieldSetup(*dm.tblYngleData, ini, QStringLiteral("YNGLEDATA"));
        // One section for both grids: a field both tables have keeps the trip grid's width.
        vak::EntryGridWidths::save(*GridFugleData, ini, WidthSection);
        vak::EntryGridWidths::save(*GridTurData, ini, WidthSection);
        vak::EntryGridWidths::save(*GridYngleData, ini, BreedingWidthSection);
    });
}

// Closing is allowed only when the editors commit and every pending edit posts; the set-up is
// saved in either case.
void TIndtastFormMD::FormCloseQuery(bool& canClose) {
    bool posted = CommitEditors();
    if (posted)
        PostPendingEdits(true, posted);
    SaveSetup();
    canClose = posted;
}

void TIndtastFormMD::FormClose(vak::CloseAction& action) {
    bool posted = true;
    // Here the outcome is ignored: the window closes whatever the tables do, and the status timer
    // is stopped before the base close runs.
    PostPendingEdits(false, posted);
    StatusTimer->stop();
    vak::TfrmVAK::FormClose(action);
}
