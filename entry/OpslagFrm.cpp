/*
 * TLookupForm shows one table or one SQL query of the local database in a read-only grid, so the
 * user can pick a row by its key field. ShowLookup chooses Table for a named table, with per-table
 * column lists and, for species, an index and a range; it chooses Query for free SQL. It records
 * the choice in m_data, then either shows the window modelessly or runs it modally. Keys typed
 * into the grid build a type-ahead text, which the shared filterRecord callback checks against the
 * current column m_column. Select stores or assigns the key value and ends the window; FormClose
 * frees it and emits lookupFinished.
 */
#include "entry/OpslagFrm.h"

#include "core/DataModuleU.h"
#include "core/GridUtilsU.h"
#include "entry/LookupWidgets.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

using vak::DataSet;
using vak::Field;

namespace {

// isSpeciesTable compares this with LookupTableName exactly, while showsSpeciesRows compares it
// with the opened table's name in upper case.
const QString kSpecies = QStringLiteral("ARTDATA");
// ApplySuRange swaps between these two status texts; ShowLookup starts the species table on
// kSuHidden.
const QString kSuShown = QStringLiteral("Tryk F12 for ikke at se SU-arter");
const QString kSuHidden = QStringLiteral("Tryk F12 for også at se SU-arter");
const QColor kSuColour(0x80, 0x00, 0x00); // maroon

// The columns some tables show; every other table shows all of its fields.
const QHash<QString, QStringList>& columnLists() {
    // constFind matches these keys exactly, so a table gets its column list only when
    // LookupTableName is written in upper case. Field names inside a list are matched without
    // regard to case.
    static const QHash<QString, QStringList> lists = {
        {QStringLiteral("LOKALITETDATA"), {QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN")}},
        {QStringLiteral("ARTDATA"),
         {QStringLiteral("ARTNR"), QStringLiteral("SHORTCUT"), QStringLiteral("ARTNAVN"), QStringLiteral("LATIN"),
          QStringLiteral("ENGLISH")}},
        {QStringLiteral("PKTRUTE"), {QStringLiteral("RUTENAVN"), QStringLiteral("RUTEID"), QStringLiteral("GLRUTENR")}},
        {QStringLiteral("PKTTAELLING"), {QStringLiteral("DATO")}},
        {QStringLiteral("OBSERDATA"),
         {QStringLiteral("OBSERID"), QStringLiteral("INITIALER"), QStringLiteral("OBSERKODE"),
          QStringLiteral("FORNAVN"), QStringLiteral("EFTERNAVN")}},
    };
    return lists;
}

// True when the two names are equal, ignoring case.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

TLookupForm::TLookupForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("OpslagForm"));
    setCaption(QStringLiteral("Opslagstabel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(780, 520);

    Table = new vak::LocalTable(&VakDataModule->LocalDatabase, this);
    Table->setObjectName(QStringLiteral("Table"));
    Query = new vak::LocalQuery(&VakDataModule->LocalDatabase, this);
    Query->setObjectName(QStringLiteral("Query"));
    // Both datasets run the same filter, which reads m_column and m_typeAhead; the destructor
    // detaches it again.
    for (DataSet* ds : {static_cast<DataSet*>(Table), static_cast<DataSet*>(Query)})
        ds->onFilterRecord = [this](DataSet& dataSet) { return filterRecord(dataSet); };

    PanelTop = new vak::GradientPanel(this);
    PanelTop->setFixedHeight(40);
    BtnSelect = vak::NewBarButton(PanelTop, vak::LookupGlyph::Select, QStringLiteral("Vælg [Enter]"));
    BtnClose = vak::NewBarButton(PanelTop, vak::LookupGlyph::Close, QStringLiteral("Luk [Esc]"));
    EditTypeAhead = vak::NewTypeAheadBox(PanelTop);
    BtnSU = new vak::GradientButton(QStringLiteral("Vis SU-arter"), PanelTop);
    // With NoFocus, a click on the button leaves the focus where it was, so the user can keep
    // typing in the grid.
    BtnSU->setFocusPolicy(Qt::NoFocus);
    BtnSU->setFixedHeight(30);
    BtnSearch = vak::NewBarButton(PanelTop, vak::LookupGlyph::Search, QStringLiteral("Søg"));
    BtnSearchNext = vak::NewBarButton(PanelTop, vak::LookupGlyph::SearchNext, QStringLiteral("Søg næste"));
    auto* bar = new QHBoxLayout(PanelTop);
    bar->setContentsMargins(6, 5, 6, 5);
    bar->setSpacing(4);
    bar->addWidget(BtnSelect);
    bar->addWidget(BtnClose);
    bar->addSpacing(8);
    bar->addWidget(EditTypeAhead);
    bar->addSpacing(8);
    bar->addWidget(BtnSU);
    bar->addStretch(1);
    bar->addWidget(BtnSearch);
    bar->addWidget(BtnSearchNext);

    Grid = new vak::DBGrid(this);
    Grid->setReadOnly(true);
    Grid->setRowIndicator(true);
    Grid->setColor(vak::LookupGridColor());
    Grid->horizontalHeader()->setStretchLastSection(true);
    // gridKey's result tells whether the key was consumed. When it returns false, movement and
    // other keys stay with the grid.
    Grid->onKeyDown = [this](QKeyEvent& event) { return gridKey(event); };
    // The column that typing and searching act on gets its own background. The name comparison is
    // case-sensitive.
    Grid->onCellStyle = [this](const Field& field, int, vak::CellAppearance& look) {
        if (field.fieldName() == m_column)
            look.background = vak::LookupFocusColumnColor();
    };
    // SU species in bold maroon (window text on the selection).
    Grid->onDrawCell = [this](const vak::GridCellPaint& cell) {
        // Returning false leaves the cell to the grid's normal drawing; only SU species rows are
        // painted here.
        if (!isSuSpecies(cell.row))
            return false;
        TCellStyle style;
        InitCellStyle(style);
        style.FontStyle = cfBold;
        style.FontColour = cell.selected ? palette().color(QPalette::WindowText) : kSuColour;
        DrawCellText(*cell.painter, cell.rect, cell.text, style);
        return true;
    };
    Grid->onTitleStyle = [this](const Field& field, vak::CellAppearance& look) {
        // Only the observer table sets INITIALER's title in bold, matching the INITIALER index
        // that ShowLookup chooses for it.
        if (LookupTableName == QStringLiteral("OBSERDATA") && sameName(field.fieldName(), QStringLiteral("INITIALER")))
            look.font.setBold(true);
    };
    connect(Grid, &vak::DBGrid::columnEnter, this, &TLookupForm::columnEntered);
    // A double-click picks the row, just as Enter does.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { Select(); });

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setMinimumWidth(140);
    StatusPanel2 = new QLabel(StatusBar);
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusPanel2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(Grid, 1);
    layout->addWidget(StatusBar);

    connect(BtnSelect, &QPushButton::clicked, this, &TLookupForm::Select);
    connect(BtnClose, &QPushButton::clicked, this, [this] { Close(); });
    // The button toggles the SU state (keep = false), as F11 and F12 do.
    connect(BtnSU, &QPushButton::clicked, this, [this] { ApplySuRange(false); });
    connect(BtnSearch, &QPushButton::clicked, this, &TLookupForm::Search);
    connect(BtnSearchNext, &QPushButton::clicked, this, &TLookupForm::SearchNext);
}

TLookupForm::~TLookupForm() {
    // The filter reads this window: no dataset may run it once the window is going.
    Table->onFilterRecord = nullptr;
    Query->onFilterRecord = nullptr;
}

// m_search is cleared on each call. A non-empty sql runs in Query; otherwise LookupTableName is
// opened in Table. An exception during opening deletes the window and is passed on to the caller.
vak::LookupResult TLookupForm::ShowLookup(bool modal, const QString& initialKey, const QString& sql) {
    m_search.clear();
    try {
        if (!sql.isEmpty()) {
            m_data = Query;
            Grid->setDataSet(Query);
            Query->close();
            Query->setSql(sql);
            Query->open();
        } else {
            m_data = Table;
            Grid->setDataSet(Table);
            Table->close();
            // The filter is reset before reopening, so a filter set on an earlier opening does not
            // carry over. The species branch turns filtering back on below.
            Table->setFiltered(false);
            Table->setFilterText(QString());
            Table->setTableName(LookupTableName);
            Table->open();
            applyColumnList();
        }
        // The grid shows its first column selected until the start column is chosen.
        if (const Field* first = Grid->fieldAt(0); first && m_column.isEmpty())
            m_column = first->fieldName();
        // The species index follows SORTING_ART in SETUP: "1" chooses NAVN, and any other value,
        // including the default "0", chooses SYS.
        if (isSpeciesTable() && m_data == Table) {
            const bool byName =
                VakDataModule->ReadIniString(QStringLiteral("SETUP"), QStringLiteral("SORTING_ART"), QStringLiteral("0")) ==
                QStringLiteral("1");
            Table->setIndexName(byName ? QStringLiteral("NAVN") : QStringLiteral("SYS"));
            Table->setRange({0, QStringLiteral("00000"), false, true}, {5, QStringLiteral("øøøøø"), false, true},
                            vak::KeyRange::Composite);
            // Filtering is turned on so that filterRecord also applies the VIS and DK checks to
            // species rows.
            Table->setFiltered(true);
            StatusPanel2->setText(kSuHidden);
        } else if (m_data == Table) {
            // OBSERDATA is ordered by its INITIALER index; every other table gets an empty index
            // name.
            Table->setIndexName(LookupTableName == QStringLiteral("OBSERDATA") ? QStringLiteral("INITIALER") : QString());
        }
    } catch (...) {
        deleteLater(); // never shown, so never closed
        throw;
    }
    // The SU button appears only for the species table opened by name, not for a query on it.
    BtnSU->setVisible(isSpeciesTable() && m_data == Table);
    focusStartColumn();
    // Only the first character of initialKey is typed, so "KR" starts the type-ahead with "K".
    if (!initialKey.isEmpty())
        TypeKey(initialKey.left(1));
    vak::FitGridColumns(Grid);
    vak::CentreOnScreen(this);
    // A modeless window returns at once. Its modal result is still mrNone, which result() reports
    // as mrCancel with Picked false; the real outcome arrives later through lookupFinished.
    if (!modal) {
        Show();
        return result();
    }
    // The modal outcome replaces result()'s modal result with the value ShowModal returned.
    const int modalResult = ShowModal();
    vak::LookupResult outcome = result();
    outcome.ModalResult = modalResult;
    return outcome;
}

// Hides every field missing from the table's list. Tables without a list keep the visibility their
// fields had when opened.
void TLookupForm::applyColumnList() {
    const auto it = columnLists().constFind(LookupTableName);
    if (it == columnLists().constEnd())
        return;
    for (Field* field : Table->fields())
        field->setVisible(it->contains(field->fieldName(), Qt::CaseInsensitive));
}

// FocusFieldName is tried first, then KeyFieldName; the first one the grid shows becomes the
// current column. If neither is shown, m_column stays as it was.
void TLookupForm::focusStartColumn() {
    try {
        for (const QString& name : {FocusFieldName, KeyFieldName}) {
            if (name.isEmpty() || Grid->columnOf(name) < 0)
                continue;
            columnEntered(m_data->fieldByName(name));
            Grid->setSelectedField(name);
            break;
        }
    } catch (...) {
        // The start column is a convenience only.
    }
    // The repaint moves the column highlight to the new current column.
    Grid->viewport()->update();
}

// ---------------------------------------------------------------- typing

bool TLookupForm::commandKey(const QKeyEvent& event) {
    // Only Ctrl, Alt and Shift are kept, so Ctrl+F matches even with other modifier bits set,
    // while Ctrl+Shift+F does not.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Select();
        return true;
    case Qt::Key_F3:
        SearchNext();
        return true;
    case Qt::Key_F11:
    // F11 and F12 both toggle the SU state.
    case Qt::Key_F12:
        ApplySuRange(false);
        return true;
    case Qt::Key_F:
        if (mods != Qt::ControlModifier)
            return false;
        Search();
        return true;
    // Backspace is consumed even when nothing has been typed.
    case Qt::Key_Backspace:
        RemoveTypedKey();
        return true;
    default:
        return false;
    }
}

// Command keys come first; anything else that yields text becomes type-ahead input.
bool TLookupForm::gridKey(QKeyEvent& event) {
    if (commandKey(event))
        return true;
    const QString text = vak::TypeAhead::typedText(event);
    if (text.isEmpty())
        return false; // moves and other keys are the grid's
    TypeKey(text);
    return true;
}

// Only command keys are handled at the window level; everything else goes to vak::Form.
void TLookupForm::keyPressEvent(QKeyEvent* event) {
    if (commandKey(*event)) {
        event->accept();
        return;
    }
    vak::Form::keyPressEvent(event);
}

// Typing is ignored, and not kept, when no dataset is open or the current column is not one of its
// fields.
void TLookupForm::TypeKey(const QString& key) {
    if (!m_data || !m_data->isActive() || !m_data->findField(m_column))
        return;
    m_typeAhead.add(key);
    runTypeAhead();
}

// The last character is always removed and the box is always updated. The filter is re-run only
// when it can be applied.
void TLookupForm::RemoveTypedKey() {
    m_typeAhead.removeLast();
    if (m_data && m_data->isActive() && m_data->findField(m_column))
        runTypeAhead();
    showTypeAhead();
}

void TLookupForm::runTypeAhead() {
    try {
        // After narrowing, the species range is set again with keep = true, so the current SU
        // state is reapplied and not toggled.
        m_typeAhead.apply(*m_data, m_data->findField(m_column), vak::TypeAhead::Mode::Lookup);
        if (isSpeciesTable() && m_data == Table)
            ApplySuRange(true);
    } catch (...) {
        // Typing ahead narrows the list at best; a failure leaves it as it is.
    }
    showTypeAhead();
}

void TLookupForm::showTypeAhead() { EditTypeAhead->setText(m_typeAhead.text()); }

void TLookupForm::columnEntered(Field* field) {
    // The grid leaves and re-enters the same column while its rows are filtered away and back.
    if (!field || field->fieldName() == m_column)
        return;
    // A new column drops the typed text, since that text applied to the old column.
    m_typeAhead.clear();
    showTypeAhead();
    m_column = field->fieldName();
    Grid->viewport()->update();
}

// ---------------------------------------------------------------- filter and species

bool TLookupForm::isSpeciesTable() const { return LookupTableName == kSpecies; }

// Checks the table that is actually open, in upper case. A query over ARTDATA therefore never
// counts as showing species rows.
bool TLookupForm::showsSpeciesRows() const {
    return m_data == Table && Table->tableName().toUpper() == kSpecies;
}

// DK containing 'U' in either case marks an SU species, for example "u" or "SU".
bool TLookupForm::isSuSpecies(int row) const {
    if (!showsSpeciesRows())
        return false;
    const Field* dk = Table->findField(QStringLiteral("DK"));
    return dk && Table->valueAt(row, *dk).toString().toUpper().contains(QLatin1Char('U'));
}

// When the current column is not one that TypeAhead filters on, every record passes before the
// species checks are reached. Otherwise the typed text is checked first, then VIS, then DK.
bool TLookupForm::filterRecord(DataSet& dataSet) const {
    const Field* column = dataSet.findField(m_column);
    if (!vak::TypeAhead::filters(column))
        return true;
    if (!m_typeAhead.passes(column))
        return false;
    if (&dataSet == Table && showsSpeciesRows()) {
        const Field* visible = dataSet.findField(QStringLiteral("VIS"));
        // A species table without a VIS field shows no rows.
        if (!visible || !visible->asBoolean())
            return false;
        const Field* dk = dataSet.findField(QStringLiteral("DK"));
        if (!m_showSu && dk && dk->asString().toUpper().contains(QLatin1Char('U')))
            return false;
    }
    return true;
}

// keep = true reapplies the current state, while false toggles it first. The current species
// number is remembered before the range changes and located again afterwards, so the cursor stays
// on that species if it is still listed.
void TLookupForm::ApplySuRange(bool keep) {
    if (!isSpeciesTable() || m_data != Table || !Table->isActive())
        return;
    const QVariant species =
        Table->currentRow() >= 0 ? Table->fieldByName(QStringLiteral("ARTNR"))->value() : QVariant();
    if (!keep)
        m_showSu = !m_showSu;
    Table->setRange({0, QStringLiteral("00000"), false, true}, {5, QStringLiteral("øøøøø"), m_showSu, true},
                    vak::KeyRange::Composite);
    StatusPanel2->setText(m_showSu ? kSuShown : kSuHidden);
    Table->setFiltered(true);
    if (species.isValid())
        Table->locate(QStringLiteral("ARTNR"), species);
}

// ---------------------------------------------------------------- pick, search, close

void TLookupForm::Select() {
    if (!m_data || !m_data->isActive() || m_data->currentRow() < 0)
        return; // nothing listed, nothing to pick
    try {
        const Field* key = m_data->fieldByName(KeyFieldName);
        // With no target, the key's value is kept for result(); otherwise it is written into the
        // target field.
        if (Target.isNone())
            m_resultValue = key->value();
        else
            Target.assign(*key);
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        return;
    }
    // The dataset is closed and the pick recorded before the window ends. A modal run ends through
    // the modal result; a modeless window closes itself.
    m_data->close();
    m_picked = true;
    setModalResult(vak::mrOk);
    if (!isShowingModal())
        Close();
}

// Both searches act on the current dataset and column and do nothing before ShowLookup has chosen
// a dataset.
void TLookupForm::Search() {
    if (m_data)
        m_search.search(*m_data, m_column);
}

void TLookupForm::SearchNext() {
    if (m_data)
        m_search.searchNext(*m_data, m_column);
}

void TLookupForm::FormShow() { Grid->setFocus(); }

// The window frees itself on close and reports its result, including cancels, through
// lookupFinished.
void TLookupForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
    emit lookupFinished(result());
}

vak::LookupResult TLookupForm::result() const {
    vak::LookupResult r;
    // A window closed without a modal result, for example with Escape, reports mrCancel.
    r.ModalResult = ModalResult() == vak::mrNone ? int(vak::mrCancel) : ModalResult();
    r.Picked = m_picked;
    r.ResultValue = m_resultValue;
    return r;
}
