/*
 * A browse window over one local-database table chosen by name. The free function OpenTable builds
 * the form, opens the table and shows the form, and deletes the form if opening throws. Inserts
 * and deletes are refused by throwing from the table's hooks. Only ARTDATA and OBSERDATA open
 * writable, and in the shown code only ARTDATA's SHORTCUT column can be edited. Typing in the grid
 * narrows the rows through a type-ahead filter on the current column, except in the shortcut
 * column, where the keystroke opens the cell editor. Closing posts any edit still pending.
 */
#include "entry/lookup/LookupBrowseFormU.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/RecordNavigator.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/Field.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using vak::Field;

namespace {

const QString kSpecies = QStringLiteral("ARTDATA");
const QString kObservers = QStringLiteral("OBSERDATA");
const QString kShortcut = QStringLiteral("SHORTCUT");

} // namespace

TLookupBrowseForm::TLookupBrowseForm(QWidget* owner) : TLookupGridForm(owner) {
    setObjectName(QStringLiteral("LookupBrowseForm"));
    setProperty("helpContext", HelpContext);
    resize(860, 560);

    Table = new vak::LocalTable(&VakDataModule->LocalDatabase, this);
    Table->setObjectName(QStringLiteral("Table"));
    m_data = Table;
    // The filter reads m_column, which OpenTable sets to the grid's first field. The hook captures
    // this, which is why the destructor clears it.
    Table->onFilterRecord = [this](vak::DataSet& ds) { return m_typeAhead.passes(ds.findField(m_column)); };
    // Both hooks throw, so even the writable tables can only be changed in place.
    Table->beforeInsert = [](vak::DataSet&) { throw EVakError(QStringLiteral("Nye records er ikke tilladt!")); };
    Table->beforeDelete = [](vak::DataSet&) { throw EVakError(QStringLiteral("Sletning er ikke tilladt")); };

    QHBoxLayout* top = newTopBar();
    QPalette face = EditTypeAhead->palette();
    // The type-ahead box draws its disabled background in the grid's colour.
    face.setColor(QPalette::Disabled, QPalette::Base, vak::LookupGridColor());
    EditTypeAhead->setPalette(face);
    top->addWidget(EditTypeAhead);
    top->addStretch(1);
    top->addWidget(BtnSearch);
    top->addWidget(BtnSearchNext);

    Grid = newGrid(this);
    Grid->setRowIndicator(true);
    Grid->setAppendAllowed(false);
    Grid->setMultiSelect(true);
    Grid->horizontalHeader()->setSectionsClickable(true);

    PanelBottom = new vak::GradientPanel(this);
    PanelBottom->setFixedHeight(40);
    Navigator = new vak::RecordNavigator(PanelBottom);
    Navigator->setDataSet(Table);
    LabelRecords = new QLabel(PanelBottom);
    BtnLuk = new vak::GradientButton(QStringLiteral("Luk"), PanelBottom);
    BtnLuk->setFocusPolicy(Qt::NoFocus);
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 5, 6, 5);
    bottom->addWidget(Navigator);
    bottom->addSpacing(12);
    bottom->addWidget(LabelRecords);
    bottom->addStretch(1);
    bottom->addWidget(BtnLuk);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(Grid, 1);
    layout->addWidget(PanelBottom);

    // Kept as the window has always offered it; copying is not wired to anything.
    ActCopy = new QAction(QStringLiteral("Kopier yil Clipboard"), this);
    ActCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addAction(ActCopy);

    connect(BtnLuk, &QPushButton::clicked, this, [this] { Close(); });
}

TLookupBrowseForm::~TLookupBrowseForm() {
    Table->onFilterRecord = nullptr;
}

void TLookupBrowseForm::OpenTable(const QString& tableName) {
    m_search.clear();
    const QString upper = tableName.toUpper();
    const bool editable = upper == kSpecies || upper == kObservers;
    Grid->setDataSet(Table);
    // The table is closed before its name and read-only flag change; the open after that reads the
    // newly named table.
    Table->close();
    Table->setTableName(tableName);
    Table->setReadOnly(!editable);
    Table->open();
    setCaption(tableName);
    LabelRecords->setText(QString::number(Table->recordCount()) + QStringLiteral(" records"));
    Grid->setReadOnly(!editable);
    if (upper == kSpecies) {
        // In ARTDATA every field except SHORTCUT (compared case-insensitively) is read-only, and
        // OLD_ARTNR is hidden.
        for (Field* f : Table->fields())
            f->setReadOnly(f->fieldName().compare(kShortcut, Qt::CaseInsensitive) != 0);
        Table->fieldByName(QStringLiteral("OLD_ARTNR"))->setVisible(false);
    } else if (upper == kObservers) {
        // OBSERDATA opens writable at table level, yet every field is read-only, so none of its
        // cells can be edited. Its contact columns are hidden.
        for (Field* f : Table->fields())
            f->setReadOnly(true);
        for (const char* hidden : {"OBSERID", "ADRESSE", "TELEFON", "EMAIL", "NOTER"})
            Table->fieldByName(QString::fromLatin1(hidden))->setVisible(false);
    }
    // The first grid column becomes the type-ahead column. If the grid has no columns, m_column
    // keeps its value from the previous table.
    if (const Field* first = Grid->fieldAt(0))
        m_column = first->fieldName();
    vak::FitGridColumns(Grid);
    vak::CentreOnScreen(this);
}

bool TLookupBrowseForm::commandKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_F12) {
        Search();
        return true;
    }
    return TLookupGridForm::commandKey(event);
}

bool TLookupBrowseForm::gridKey(QKeyEvent& event) {
    if (Grid->isEditorOpen())
        return false; // the cell editor has the keys
    if (event.matches(QKeySequence::Copy))
        return true; // copying does nothing here
    return TLookupGridForm::gridKey(event);
}

bool TLookupBrowseForm::typeIntoCell(const QString& key) {
    // The species shortcut is typed into its cell; every other column types ahead.
    const bool shortcut = typingColumn()->fieldName().compare(kShortcut, Qt::CaseInsensitive) == 0;
    // The grid's read-only flag is reset on each typed key, so it is writable only while typing
    // into the shortcut column.
    Grid->setReadOnly(!shortcut);
    if (shortcut)
        Grid->openEditor(key);
    return shortcut;
}

void TLookupBrowseForm::narrowToTypedText() {
    m_typeAhead.apply(*Table, typingColumn(), vak::TypeAhead::Mode::Browse);
}

void TLookupBrowseForm::FormClose(vak::CloseAction& action) {
    // Read-only is cleared so that closing can post a pending shortcut edit. If posting throws,
    // the error is shown, the edit is cancelled and the table is closed again.
    Table->setReadOnly(false);
    try {
        Table->close(); // posts a shortcut still being edited
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        Table->cancel();
        Table->close();
    }
    action = vak::CloseAction::Free;
}

TLookupBrowseForm* OpenTable(const QString& tableName, QWidget* owner) {
    auto* form = new TLookupBrowseForm(owner);
    try {
        // Any exception from opening deletes the form before it propagates, so the caller never
        // receives a half-built window.
        form->OpenTable(tableName);
    } catch (...) {
        delete form;
        throw;
    }
    form->Show();
    return form;
}
