/*
 * A general pick-list dialog that shows either a whole table, reduced by a column list, or the
 * rows of an SQL query. The user types ahead or searches, and a pick hands the key field's value
 * to Target or keeps it as the result. Both datasets run filterRecord, which combines the
 * type-ahead text on the selected column with the species rules: on the species table a row passes
 * only with VIS set, and a row whose DK contains U passes only while m_showSu is on. ShowLookup
 * must be called once after construction; it opens the data, chooses the start column, and then
 * shows the window modal or modeless.
 */
#include "entry/lookup/OpslagFrm.h"

#include "core/GridUtilsU.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/LookupWidgets.h"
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

const QString kSpecies = QStringLiteral("ARTDATA");
const QString kSuShown = QStringLiteral("Tryk F12 for ikke at se SU-arter");
const QString kSuHidden = QStringLiteral("Tryk F12 for også at se SU-arter");
const QColor kSuColour(0x80, 0x00, 0x00); // maroon

// The columns some tables show; every other table shows all of its fields.
const QHash<QString, QStringList>& columnLists() {
    // The outer keys match LookupTableName exactly, while the field names inside are matched
    // ignoring case in applyColumnList.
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

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TLookupForm::TLookupForm(QWidget* owner) : TLookupDialog(owner) {
    setObjectName(QStringLiteral("OpslagForm"));
    setCaption(QStringLiteral("Opslagstabel"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(780, 520);

    Table = new vak::LocalTable(&VakDataModule->LocalDatabase, this);
    Table->setObjectName(QStringLiteral("Table"));
    Query = new vak::LocalQuery(&VakDataModule->LocalDatabase, this);
    Query->setObjectName(QStringLiteral("Query"));
    // Both datasets share one filter, so typing narrows the rows the same way whether the table or
    // the query is shown.
    for (DataSet* ds : {static_cast<DataSet*>(Table), static_cast<DataSet*>(Query)})
        ds->onFilterRecord = [this](DataSet& dataSet) { return filterRecord(dataSet); };

    QHBoxLayout* bar = newDialogBar(QStringLiteral("Vælg [Enter]"), QStringLiteral("Luk [Esc]"));
    BtnSU = new vak::GradientButton(QStringLiteral("Vis SU-arter"), PanelTop);
    BtnSU->setFocusPolicy(Qt::NoFocus);
    BtnSU->setFixedHeight(30);
    bar->addSpacing(8);
    bar->addWidget(BtnSU);
    bar->addStretch(1);
    bar->addWidget(BtnSearch);
    bar->addWidget(BtnSearchNext);

    Grid = newGrid(this);
    Grid->setRowIndicator(true);
    // SU species in bold maroon (window text on the selection).
    Grid->onDrawCell = [this](const vak::GridCellPaint& cell) {
        // Returning false lets the grid draw the cell in its normal way.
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
        // Only OBSERDATA's INITIALER title is bold; that is the column whose index ShowLookup
        // selects for the table.
        if (LookupTableName == QStringLiteral("OBSERDATA") && sameName(field.fieldName(), QStringLiteral("INITIALER")))
            look.font.setBold(true);
    };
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

    // The button toggles the SU rows like F11 and F12: false means m_showSu is flipped.
    connect(BtnSU, &QPushButton::clicked, this, [this] { ApplySuRange(false); });
}

TLookupForm::~TLookupForm() {
    // The filter reads this window: no dataset may run it once the window is going.
    Table->onFilterRecord = nullptr;
    Query->onFilterRecord = nullptr;
}

vak::LookupResult TLookupForm::ShowLookup(bool modal, const QString& initialKey, const QString& sql) {
    // The remembered search text is dropped so that search-next does not carry over from an
    // earlier use.
    m_search.clear();
    // Any failure while opening the data frees the window and passes the exception on, so the
    // caller gets no result.
    try {
        // A non-empty sql selects the query and leaves the table closed. The column list, the
        // index and the species setup apply only on the table path.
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
            // The filter is switched off and its text cleared before opening, so the new table
            // starts without state left from earlier.
            Table->setFiltered(false);
            Table->setFilterText(QString());
            Table->setTableName(LookupTableName);
            Table->open();
            applyColumnList();
        }
        // The grid shows its first column selected until the start column is chosen.
        if (const Field* first = Grid->fieldAt(0); first && m_column.isEmpty())
            m_column = first->fieldName();
        if (isSpeciesTable() && m_data == Table) {
            // Only the value "1" picks the NAVN index; anything else, including the default "0",
            // picks SYS.
            const bool byName = VakDataModule->ReadIniString(QStringLiteral("SETUP"), QStringLiteral("SORTING_ART"),
                                                             QStringLiteral("0")) == QStringLiteral("1");
            Table->setIndexName(byName ? QStringLiteral("NAVN") : QStringLiteral("SYS"));
            // The upper bound's third flag starts false here; ApplySuRange later sets it from
            // m_showSu.
            Table->setRange({0, QStringLiteral("00000"), false, true}, {5, QStringLiteral("øøøøø"), false, true},
                            vak::KeyRange::Composite);
            Table->setFiltered(true);
            StatusPanel2->setText(kSuHidden);
        } else if (m_data == Table) {
            Table->setIndexName(LookupTableName == QStringLiteral("OBSERDATA") ? QStringLiteral("INITIALER")
                                                                               : QString());
        }
    } catch (...) {
        deleteLater(); // never shown, so never closed
        throw;
    }
    // The start column is chosen only after the data is open, because the grid's columns exist
    // only then.
    focusStartColumn();
    Grid->viewport()->update();
    if (!initialKey.isEmpty())
        TypeKey(initialKey.left(1));
    // Column widths are fitted after any narrowing, so the measured rows are the ones shown.
    vak::FitGridColumns(Grid);
    vak::CentreOnScreen(this);
    return showWindow(modal);
}

void TLookupForm::applyColumnList() {
    const auto it = columnLists().constFind(LookupTableName);
    // A table without a list keeps all of its fields visible.
    if (it == columnLists().constEnd())
        return;
    for (Field* field : Table->fields())
        field->setVisible(it->contains(field->fieldName(), Qt::CaseInsensitive));
}

// ---------------------------------------------------------------- typing

bool TLookupForm::commandKey(const QKeyEvent& event) {
    // Only Ctrl, Alt and Shift are considered. Ctrl+F with a keypad modifier still searches, while
    // Ctrl+Shift+F does not.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    switch (event.key()) {
    // F11 and F12 both toggle the SU rows.
    case Qt::Key_F11:
    case Qt::Key_F12:
        ApplySuRange(false);
        return true;
    case Qt::Key_F:
        if (mods != Qt::ControlModifier)
            return false;
        Search();
        return true;
    default:
        return TLookupDialog::commandKey(event);
    }
}

void TLookupForm::narrowToTypedText() {
    // On the species table the range is reapplied afterwards, keeping m_showSu and returning to
    // the current species.
    m_typeAhead.apply(*m_data, typingColumn(), vak::TypeAhead::Mode::Lookup);
    if (isSpeciesTable() && m_data == Table)
        ApplySuRange(true);
}

// ---------------------------------------------------------------- filter and species

bool TLookupForm::isSpeciesTable() const {
    return LookupTableName == kSpecies;
}

bool TLookupForm::showsSpeciesRows() const {
    // This checks the open table's real name in upper case, unlike isSpeciesTable's exact compare
    // of LookupTableName. Painting and filtering use this check.
    return m_data == Table && Table->tableName().toUpper() == kSpecies;
}

bool TLookupForm::isSuSpecies(int row) const {
    if (!showsSpeciesRows())
        return false;
    const Field* dk = Table->findField(QStringLiteral("DK"));
    // A row counts as SU when its DK text contains U in either case, for example "u" or "AU".
    return dk && Table->valueAt(row, *dk).toString().toUpper().contains(QLatin1Char('U'));
}

bool TLookupForm::filterRecord(DataSet& dataSet) const {
    const Field* column = dataSet.findField(m_column);
    // When the selected column does not filter, every row passes and the species rules are skipped
    // as well.
    if (!vak::TypeAhead::filters(column))
        return true;
    if (!m_typeAhead.passes(column))
        return false;
    if (&dataSet == Table && showsSpeciesRows()) {
        const Field* visible = dataSet.findField(QStringLiteral("VIS"));
        // Without a VIS field no species row passes.
        if (!visible || !visible->asBoolean())
            return false;
        const Field* dk = dataSet.findField(QStringLiteral("DK"));
        if (!m_showSu && dk && dk->asString().toUpper().contains(QLatin1Char('U')))
            return false;
    }
    return true;
}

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
    // Filtering is set again after the range changes, so filterRecord runs with the new m_showSu.
    Table->setFiltered(true);
    if (species.isValid())
        Table->locate(QStringLiteral("ARTNR"), species);
}

// ---------------------------------------------------------------- pick, search, close

void TLookupForm::Select() {
    if (!m_data || !m_data->isActive() || m_data->currentRow() < 0)
        return; // nothing listed, nothing to pick
    // When the key field is missing or the target refuses the value, the error is shown and the
    // window stays open for another pick.
    try {
        const Field* key = m_data->fieldByName(KeyFieldName);
        if (Target.isNone())
            m_resultValue = key->value();
        else
            Target.assign(*key);
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        return;
    }
    m_data->close();
    finishPick();
}

void TLookupForm::FormShow() {
    // Focus goes to the grid when the window is shown, so typed keys reach gridKey.
    Grid->setFocus();
}
