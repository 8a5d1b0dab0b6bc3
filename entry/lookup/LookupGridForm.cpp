/*
 * Base behaviour of every lookup grid window. Keys in the grid arrive at gridKey through the
 * grid's onKeyDown hook, and keys in the window arrive at keyPressEvent; both try commandKey
 * first, and gridKey turns the remaining character keys into TypeKey. Typed characters accumulate
 * in m_typeAhead, the subclass's narrowToTypedText filters m_data on m_column, and the bar's box
 * shows the text. m_column is shared by typing, cell painting and searching, and it changes only
 * through enterColumn. A subclass must create the bar and the grid and set m_data before keys
 * arrive.
 */
#include "entry/lookup/LookupGridForm.h"

#include "entry/lookup/LookupWidgets.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

TLookupGridForm::TLookupGridForm(QWidget* owner) : vak::Form(owner) {}

QHBoxLayout* TLookupGridForm::newTopBar() {
    // newTopBar must run before any typing, because showTypeAhead writes into EditTypeAhead.
    PanelTop = new vak::GradientPanel(this);
    PanelTop->setFixedHeight(40);
    EditTypeAhead = vak::NewTypeAheadBox(PanelTop);
    BtnSearch = vak::NewBarButton(PanelTop, vak::LookupGlyph::Search, QStringLiteral("Søg"));
    BtnSearchNext = vak::NewBarButton(PanelTop, vak::LookupGlyph::SearchNext, QStringLiteral("Søg næste"));
    connect(BtnSearch, &QPushButton::clicked, this, &TLookupGridForm::Search);
    connect(BtnSearchNext, &QPushButton::clicked, this, &TLookupGridForm::SearchNext);
    auto* bar = new QHBoxLayout(PanelTop);
    bar->setContentsMargins(6, 5, 6, 5);
    bar->setSpacing(4);
    return bar;
}

vak::DBGrid* TLookupGridForm::newGrid(QWidget* parent) {
    auto* grid = new vak::DBGrid(parent);
    grid->setReadOnly(true);
    grid->setColor(vak::LookupGridColor());
    grid->horizontalHeader()->setStretchLastSection(true);
    // The hook's return value decides whether the grid still handles the key itself, so gridKey's
    // false leaves moves to the grid.
    grid->onKeyDown = [this](QKeyEvent& event) { return gridKey(event); };
    // The cell hook paints every cell of the selected column, so enterColumn has to repaint the
    // viewport whenever m_column changes.
    grid->onCellStyle = [this](const vak::Field& field, int, vak::CellAppearance& look) {
        if (field.fieldName() == m_column)
            look.background = vak::LookupFocusColumnColor();
    };
    connect(grid, &vak::DBGrid::columnEnter, this, [this](vak::Field* field) { columnEntered(field); });
    return grid;
}

// ---------------------------------------------------------------- keys

bool TLookupGridForm::commandKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_F3:
        SearchNext();
        return true;
    case Qt::Key_Backspace:
        RemoveTypedKey();
        return true;
    default:
        return false;
    }
}

bool TLookupGridForm::gridKey(QKeyEvent& event) {
    if (commandKey(event))
        return true;
    // Non-character keys such as arrows give empty text here and go back to the grid.
    const QString text = vak::TypeAhead::typedText(event);
    if (text.isEmpty())
        return false; // moves and other keys are the grid's
    TypeKey(text);
    return true;
}

void TLookupGridForm::keyPressEvent(QKeyEvent* event) {
    if (commandKey(*event)) {
        event->accept();
        return;
    }
    vak::Form::keyPressEvent(event);
}

// ---------------------------------------------------------------- typing

vak::Field* TLookupGridForm::typingColumn() const {
    return m_data && m_data->isActive() ? m_data->findField(m_column) : nullptr;
}

bool TLookupGridForm::typeIntoCell(const QString&) {
    return false;
}

void TLookupGridForm::TypeKey(const QString& key) {
    // Without an active dataset holding the selected column, the key is dropped and the text stays
    // unchanged. A subclass that writes the key into the cell also keeps it out of the type-ahead
    // text.
    if (!typingColumn() || typeIntoCell(key))
        return;
    m_typeAhead.add(key);
    runTypeAhead();
}

void TLookupGridForm::RemoveTypedKey() {
    // The character is removed even without a typing column so the shown text stays in step.
    // Narrowing reruns only when there is a column to narrow on.
    m_typeAhead.removeLast();
    if (typingColumn())
        runTypeAhead();
    showTypeAhead();
}

void TLookupGridForm::runTypeAhead() {
    try {
        narrowToTypedText();
    } catch (...) {
        // Typing ahead narrows the list at best; a failure leaves it as it is.
    }
    // The text is shown after the try, so the box reflects what was typed even when narrowing
    // threw.
    showTypeAhead();
}

void TLookupGridForm::showTypeAhead() {
    EditTypeAhead->setText(m_typeAhead.text());
}

bool TLookupGridForm::enterColumn(vak::Field* field, bool clearTyped) {
    // A null field is ignored. Entering the already selected column returns false and keeps the
    // typed text.
    if (!field || field->fieldName() == m_column)
        return false;
    if (clearTyped) {
        // Text typed for the previous column would filter the new one, so it is dropped on a real
        // change of column.
        m_typeAhead.clear();
        showTypeAhead();
    }
    m_column = field->fieldName();
    Grid->viewport()->update();
    return true;
}

// ---------------------------------------------------------------- search

void TLookupGridForm::Search() {
    // Search and search-next do nothing without an active dataset. The text they use is kept in
    // m_search, not in the type-ahead.
    if (m_data && m_data->isActive())
        m_search.search(*m_data, m_column);
}

void TLookupGridForm::SearchNext() {
    if (m_data && m_data->isActive())
        m_search.searchNext(*m_data, m_column);
}
