/*
 * A locality pick list built over the data module's shared locality table, with a description memo
 * for the current row and a list of locality groups beside it. ShowLookup binds the table, labels
 * and orders the columns and types ahead. Typed text and a change of group row both end in
 * ApplyRange, which passes the typing column, the text and the group id to LocalityLookup. Select
 * hands the key to the target and counts the pick. FormClose hands the table back unranged and in
 * name order. m_selectingGroup keeps group rows set by code from narrowing the table before they
 * should.
 */
#include "entry/lookup/OpslagLokFrm.h"

#include "core/LocalityLookup.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/Field.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/ListGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

using vak::Field;
using vak::LocalityLookup;

namespace {

// Background of the "all localities" row; kHeadingColour marks each group-type heading row.
const QColor kAllRowColour(0xA6, 0xCA, 0xF0);
const QColor kHeadingColour(0xC0, 0xDC, 0xC0);
// The hidden group-list column that holds each row's id; ApplyRange reads the group from it.
constexpr int kIdColumn = 1;

struct Column {
    const char* name;
    // An empty title leaves the field's own display label in place.
    const char* title; // empty: the field's name
};
// The columns shown, in this order.
const Column kColumns[] = {
    {"LOKNR", "Loknr"}, {"LOKNAVN", "Loknavn"}, {"lgname", "Kommune"}, {"UTM32NORD", ""}, {"UTM32OST", ""}};

} // namespace

// Builds every widget, then fills the group list; the preferred group's selection arrives later as
// a posted message.
TLookupLokForm::TLookupLokForm(QWidget* owner) : TLookupDialog(owner) {
    setObjectName(QStringLiteral("OpslagLokForm"));
    setCaption(QStringLiteral("Opslagstabel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(980, 580);

    QHBoxLayout* bar = newDialogBar(QStringLiteral("Vælg"), QStringLiteral("Luk"));
    BtnMap = vak::NewBarButton(PanelTop, vak::LookupGlyph::Map,
                               QStringLiteral("Vis lokaliteten på kort (åbner internet-browser)"));
    bar->addStretch(1);
    bar->addWidget(BtnMap);
    bar->addSpacing(8);
    bar->addWidget(BtnSearch);
    bar->addWidget(BtnSearchNext);

    Splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(Splitter);
    Grid = newGrid(left);
    // A double-click picks the row exactly as the Select command does.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { Select(); });
    // After each reset of the grid's model the dialog's column order is laid out again.
    connect(Grid->model(), &QAbstractItemModel::modelReset, this, &TLookupLokForm::placeColumns);
    MemoDescription = new vak::DBMemo(left);
    MemoDescription->setReadOnly(true);
    MemoDescription->setFocusPolicy(Qt::NoFocus);
    MemoDescription->setFixedHeight(72);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(Grid, 1);
    leftLayout->addWidget(MemoDescription);

    GroupList = new vak::ListGrid(Splitter);
    GroupList->setColumns({QStringLiteral("Navn"), QStringLiteral("Id")});
    GroupList->hideColumn(kIdColumn);
    GroupList->setMinimumWidth(180);
    Splitter->addWidget(left);
    Splitter->addWidget(GroupList);
    Splitter->setStretchFactor(0, 1);
    Splitter->setSizes({730, 240});
    Splitter->setChildrenCollapsible(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(Splitter, 1);
    layout->addWidget(StatusBar);

    connect(BtnMap, &QPushButton::clicked, this, &TLookupLokForm::ShowMap);
    // Only a user's change of group row narrows the table here; rows set by buildGroupList or
    // WMSelectGroupRow raise the flag first.
    connect(GroupList, &vak::ListGrid::currentRowChanged, this, [this] {
        if (!m_selectingGroup)
            ApplyRange();
    });

    buildGroupList();
}

// Row 0 is "all" with id -1. Then, for each group type except ID 3 (highest ID first), comes a
// bold heading row whose id cell holds the type's ID, followed by that type's groups ordered by
// REFKODE, each with its group ID.
void TLookupLokForm::buildGroupList() {
    m_selectingGroup = true;
    GroupList->addRow({QStringLiteral("<Alle lokaliteter>"), QStringLiteral("-1")});
    GroupList->setRowColors(0, kAllRowColour);
    const int preferred =
        VakDataModule->ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("0"))
            .toInt();
    // A negative PRIMARY_AREA picks row 0, zero picks nothing, and a positive value is matched
    // against the group ids below.
    int preferredRow = preferred < 0 ? 0 : -1;

    // The unique_ptr owns the returned query and frees it at the end of each pass.
    std::unique_ptr<TMemQuery> types(
        VakDataModule->RunMemQuery(QStringLiteral("SELECT * FROM LOKGRPTYPE WHERE ID <> 3 ORDER BY ID DESC"), false));
    vak::MemTable* typeRows = types->ResultTable();
    for (typeRows->first(); !typeRows->eof(); typeRows->next()) {
        const int type = typeRows->fieldByName(QStringLiteral("ID"))->asInteger();
        const int heading =
            GroupList->addRow({typeRows->fieldByName(QStringLiteral("NAVN"))->asString(), QString::number(type)});
        GroupList->setRowColors(heading, kHeadingColour);
        QFont bold = GroupList->font();
        bold.setBold(true);
        GroupList->topLevelItem(heading)->setFont(0, bold);

        std::unique_ptr<TMemQuery> groups(
            VakDataModule->RunMemQuery(QStringLiteral("SELECT L.* FROM LOKGRP L WHERE L.GRPTYPE = ") +
                                           QString::number(type) + QStringLiteral(" ORDER BY REFKODE"),
                                       false));
        vak::MemTable* groupRows = groups->ResultTable();
        for (groupRows->first(); !groupRows->eof(); groupRows->next()) {
            const int id = groupRows->fieldByName(QStringLiteral("ID"))->asInteger();
            const int row =
                GroupList->addRow({groupRows->fieldByName(QStringLiteral("NAVN"))->asString(), QString::number(id)});
            // Only the first matching row counts: if group 12 is listed under two types, its first
            // row is chosen.
            if (preferred > 0 && id == preferred && preferredRow < 0)
                preferredRow = row;
        }
    }
    // Row 0 is set while the flag is up, so no range is applied while the list is being built.
    GroupList->setCurrentRow(0);
    m_selectingGroup = false;
    // The preferred row is selected when the posted message arrives. ApplyRange does nothing until
    // m_data is set and active, so selecting it during construction would not narrow the table.
    if (preferredRow >= 0)
        vak::PostMessage(this, WM_SELECT_GROUP_ROW, 0, preferredRow);
}

// number is only stored for Number(). The field list is set up before the grid and memo are bound
// to the table.
vak::LookupResult TLookupLokForm::ShowLookup(bool modal, const QString& initialKey, int number) {
    m_number = number;
    m_data = VakDataModule->tblMemLok;
    m_search.clear();
    showColumns();
    Grid->setDataSet(m_data);
    MemoDescription->setDataSet(m_data);
    MemoDescription->setDataField(QStringLiteral("BESKRIVELSE"));
    focusStartColumn();
    // With a key, only its first character is typed. Otherwise, if the start column exists, the
    // type-ahead runs again with its current text.
    if (!initialKey.isEmpty())
        TypeKey(initialKey.left(1));
    else if (m_data->findField(m_column))
        runTypeAhead();
    // Columns are fitted to their contents first; the name and municipality columns then get at
    // least 240 and 170 pixels.
    vak::FitGridColumns(Grid);
    // Room for the longer names than the first rows show.
    for (const auto& [name, width] :
         {std::pair{QStringLiteral("LOKNAVN"), 240}, std::pair{QStringLiteral("lgname"), 170}})
        if (Grid->columnWidth(name) < width)
            Grid->setColumnWidth(name, width);
    return showWindow(modal);
}

// A field is shown only if its name equals a kColumns entry, ignoring case. Every other field of
// the table is hidden.
void TLookupLokForm::showColumns() {
    if (!m_data)
        return;
    for (Field* field : m_data->fields()) {
        bool shown = false;
        for (const Column& c : kColumns) {
            if (field->fieldName().compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0)
                continue;
            shown = true;
            if (*c.title)
                field->setDisplayLabel(QString::fromUtf8(c.title));
        }
        field->setVisible(shown);
    }
    placeColumns();
}

// Each listed column found in the grid is moved to the next free header position. A missing column
// is skipped and takes no position, so without lgname, UTM32NORD lands at position 2.
void TLookupLokForm::placeColumns() {
    // The shared table's field order is kept (it is also the order of its file); the header shows
    // the columns in the dialog's order.
    QHeaderView* header = Grid->horizontalHeader();
    int position = 0;
    for (const Column& c : kColumns) {
        const int logical = Grid->columnOf(QString::fromLatin1(c.name));
        if (logical < 0)
            continue;
        const int visual = header->visualIndex(logical);
        if (visual != position)
            header->moveSection(visual, position);
        ++position;
    }
}

// ---------------------------------------------------------------- typing and ranges

vak::MemTable* TLookupLokForm::localities() const {
    // m_data here is the data module's tblMemLok, set by ShowLookup, and is read as a memory
    // table.
    return static_cast<vak::MemTable*>(m_data);
}

// F12 searches here; every other key goes to the base dialog.
bool TLookupLokForm::commandKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_F12) {
        Search();
        return true;
    }
    return TLookupDialog::commandKey(event);
}

// A text column always narrows. A whole-number column narrows only for an empty text or a number.
// Other column types leave the table as it is.
void TLookupLokForm::narrowToTypedText() {
    const Field* column = typingColumn();
    m_data->setFilterCaseInsensitive(true);
    if (vak::TypeAhead::isTextType(column->dataType())) {
        ApplyRange();
    } else if (vak::TypeAhead::isWholeNumberType(column->dataType())) {
        // An empty text lists every number again; one that is no number is dropped.
        bool number = false;
        // The text is trimmed before it is read: "12 " counts as a number, while "1a" empties the
        // typed text and leaves the range as it was.
        m_typeAhead.text().trimmed().toInt(&number);
        if (m_typeAhead.text().isEmpty() || number)
            ApplyRange();
        else
            m_typeAhead.clear();
    }
}

// The grid takes the focus, so keys typed after a click in the group list go on into the grid.
void TLookupLokForm::ApplyRange() {
    if (!m_data || !m_data->isActive())
        return;
    Grid->setFocus();
    const int row = GroupList->currentRow();
    // Row 0 ("all") and no current row (-1) both mean every group, passed as -1.
    const bool all = row <= 0;
    const int group = all ? -1 : GroupList->cell(row, kIdColumn).toInt();
    LocalityLookup::ApplyRange(*localities(), m_column, m_typeAhead.text(), all, group);
}

// The column argument is not used. The flag stops the row change from narrowing the table, so the
// range is applied exactly once, here.
void TLookupLokForm::WMSelectGroupRow(int, int row) {
    m_selectingGroup = true;
    GroupList->setCurrentRow(row);
    m_selectingGroup = false;
    ApplyRange();
}

// Only WM_SELECT_GROUP_ROW is handled; every message returns 0.
qintptr TLookupLokForm::windowMessage(int message, qintptr wParam, qintptr lParam) {
    if (message == WM_SELECT_GROUP_ROW)
        WMSelectGroupRow(int(wParam), int(lParam));
    return 0;
}

// enterColumn decides whether the column change counts; m_shown tells it whether the window is
// still being shown.
void TLookupLokForm::columnEntered(Field* field) {
    if (!enterColumn(field, m_shown))
        return;
    const QString index = LocalityLookup::IndexForColumn(m_column);
    // The index is switched only when LocalityLookup names one for the column and it differs from
    // the current index.
    if (!index.isEmpty() && m_data && m_data->isActive() && m_data->indexName() != index) {
        m_data->setIndexName(index);
        // A range is laid over the order it was set for: set it again for the new one.
        if (m_data->hasRange())
            ApplyRange();
    }
}

// ---------------------------------------------------------------- pick, search, map

void TLookupLokForm::Select() {
    // Nothing is picked when the table is closed or has no current row.
    if (!m_data || !m_data->isActive() || m_data->currentRow() < 0)
        return; // nothing listed, nothing to pick
    try {
        const Field* key = m_data->fieldByName(KeyFieldName);
        switch (Target.kind()) {
        case vak::LookupTarget::Kind::None:
            m_resultValue = key->value();
            break;
        case vak::LookupTarget::Kind::Edit:
        case vak::LookupTarget::Kind::SpinEdit:
        case vak::LookupTarget::Kind::Field:
            Target.assign(*key);
            break;
        default:
            throw EVakError(QStringLiteral("Opslaget har et mål af en ukendt type."));
        }
        // The pick is counted by LOKNR after the target has been set. A failure in either step
        // shows the error and skips finishPick, so the window stays open.
        LocalityLookup::CountPick(VakDataModule->LocalDatabase,
                                  m_data->fieldByName(QStringLiteral("LOKNR"))->asInteger());
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        return;
    }
    finishPick();
}

void TLookupLokForm::ShowMap() {
    if (!m_data || !m_data->isActive() || m_data->currentRow() < 0)
        return;
    const Field* number = m_data->findField(QStringLiteral("LOKNR"));
    if (!number || number->asString().isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(VakDataModule->ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString()));
    url.setPath(QStringLiteral("/googlemap.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("loknr"), number->asString());
    url.setQuery(query);
    vak::Prompts::instance().openUrl(url);
}

// ---------------------------------------------------------------- show and close

void TLookupLokForm::FormShow() {
    // Errors while choosing the name column are swallowed, so the window still shows and m_shown
    // is set back to true.
    vak::CentreOnMainWindow(this);
    // The name column takes the focus; the typed text survives this change of column.
    m_shown = false;
    try {
        if (m_data && m_data->isActive()) {
            if (Field* name = m_data->findField(QStringLiteral("LOKNAVN"))) {
                Grid->setSelectedField(name->fieldName());
                columnEntered(name);
            }
        }
    } catch (...) {
    }
    m_shown = true;
    Grid->setFocus();
}

void TLookupLokForm::FormClose(vak::CloseAction& action) {
    // The locality table is shared: it is left whole, in its name order.
    try {
        // Errors are ignored here, so the close always reaches the base dialog.
        if (m_data && m_data->isActive()) {
            m_data->cancelRange();
            m_data->setIndexName(LocalityLookup::NameIndex);
        }
    } catch (...) {
    }
    TLookupDialog::FormClose(action);
}
