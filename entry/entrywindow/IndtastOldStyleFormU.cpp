// The flat entry window's controls, opening and closing, the toggle buttons and the status item.
#include "entry/entrywindow/IndtastOldStyleFormU.h"

#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/SpeciesNumberPadding.h"
#include "entry/entrywindow/WrappingToolBar.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The key under which SaveFieldSetup stores the entry table's field set-up; column widths have
// their own section below.
const QString DataEntryWord = QStringLiteral("DATAENTRY");
// Settings-file section keyed by field name and holding each field's display width; OpenDataEntry
// reads it and SaveSetup writes it back.
const QString WidthSection = QStringLiteral("DATAENTRY_WIDTH");

// The system's three-dimensional light colour.
const QColor FixedColor(227, 227, 227);

// Fields the user cannot show or hide.
bool hasToggleButton(const vak::Field& field) {
    // Compared upper-cased, so a field spelled ObserId or metode also gets no button.
    const QString name = field.fieldName().toUpper();
    return name != QStringLiteral("OBSERID") && name != QStringLiteral("METODE") && name != QStringLiteral("ID");
}

} // namespace

TIndtastOldStyleForm::TIndtastOldStyleForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("IndtastOldStyleForm"));
    setCaption(QStringLiteral("Indtastning af "));
    setProperty("helpContext", 4001);
    resize(1000, 560);

    // Controls and menu come before OpenDataEntry, which binds GridDataEntry and fills ToolBar1
    // and so needs both to exist.
    CreateControls();
    CreatePopupMenu();

    StatusTimer = new QTimer(this);
    StatusTimer->setObjectName(QStringLiteral("StatusTimer"));
    // Started by each ShowStatusMessage; a running timer is restarted, so the text clears one
    // second after the latest message.
    StatusTimer->setInterval(1000);
    connect(StatusTimer, &QTimer::timeout, this, [this] {
        // Stopped by hand, so the status item is emptied once, not every second.
        StatusTimer->stop();
        if (MainForm)
            MainForm->SetStatusText(QString());
    });

    OpenDataEntry();
}

TIndtastOldStyleForm::~TIndtastOldStyleForm() = default;

void TIndtastOldStyleForm::CreateControls() {
    ToolBar1 = new vak::WrappingToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));

    GridDataEntry = new vak::DBGrid(this);
    GridDataEntry->setObjectName(QStringLiteral("GridDataEntry"));
    GridDataEntry->setToolTip(QStringLiteral("Tur informationer (F5)"));
    GridDataEntry->setRowIndicator(false);
    GridDataEntry->setFixedColor(FixedColor);
    GridDataEntry->setShowErrors(true);
    // The flag is read each time the grid asks, so a TabStop change made in the set-up window
    // counts without rebinding.
    GridDataEntry->tabStop = [](const vak::Field& field) { return FieldHasFlags(field, FieldFlagTabStop); };
    GridDataEntry->onKeyDown = [this](QKeyEvent& event) { return GridKeyDown(event); };
    GridDataEntry->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridDataEntry, &QWidget::customContextMenuRequested, this, &TIndtastOldStyleForm::PopupMenu1Popup);
    connect(GridDataEntry, &QAbstractItemView::doubleClicked, this, &TIndtastOldStyleForm::GridDblClick);
    // Only the new size is passed on; ColumnResized itself decides whether the resize is stored.
    connect(GridDataEntry->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { ColumnResized(column, newSize); });
    // Only the column named exactly so.
    m_padding = new vak::SpeciesNumberPadding(
        GridDataEntry, [](const vak::Field& field) { return field.fieldName() == QStringLiteral("ARTNR"); },
        [this](const std::function<void()>& action) { return Attempt(action); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    // Stretch 1 gives the grid all the height the tool bar leaves, however many lines its buttons
    // wrap to.
    layout->addWidget(GridDataEntry, 1);
}

void TIndtastOldStyleForm::CreatePopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const QString& caption, const QKeySequence& key) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        // The keys are the grid's; the menu only shows them.
        action->setShortcut(key);
        // A widget-context shortcut on a menu action fires only while the menu has focus, so the
        // same keys pressed in the grid reach GridKeyDown and not this action.
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    mnuOverfoer =
        item("mnuOverfoer", QStringLiteral("Overfør alle data til std. format"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    mnuOpsaetning = item("mnuOpsaetning", QStringLiteral("Opsætning"), QKeySequence(Qt::Key_F9));
    mnuAktuelStandard = item("mnuAktuelStandard", QStringLiteral("Aktuelle værdi som standardværdi"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    mnuNyStandard = item("mnuNyStandard", QStringLiteral("Ny standard værdi"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuAutoStop = item("mnuAutoStop", QStringLiteral("AutoStop"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuAutoStop->setCheckable(true);
    mnuTabStop = item("mnuTabStop", QStringLiteral("TabStop"), QKeySequence(Qt::CTRL | Qt::Key_T));

    connect(mnuOverfoer, &QAction::triggered, this, &TIndtastOldStyleForm::mnuOverfoerClick);
    connect(mnuOpsaetning, &QAction::triggered, this, &TIndtastOldStyleForm::mnuOpsaetningClick);
    connect(mnuAktuelStandard, &QAction::triggered, this, &TIndtastOldStyleForm::mnuAktuelStandardClick);
    connect(mnuNyStandard, &QAction::triggered, this, &TIndtastOldStyleForm::mnuNyStandardClick);
    // The checked state that triggered carries is dropped; false tells mnuAutoStopClick the
    // command came from the menu, not from Ctrl+A.
    connect(mnuAutoStop, &QAction::triggered, this, [this] { mnuAutoStopClick(false); });
}

// ---------------------------------------------------------------- opening

void TIndtastOldStyleForm::OpenDataEntry() {
    // Dereferenced unchecked: the data module must exist before this window is made.
    TVakDataModule& dm = *VakDataModule;
    vak::DataSet* entry = dm.tblDataEntry;
    if (!entry->isActive())
        entry->open();
    const vak::IniFile ini = dm.GetIniFile();
    // A field missing from the section keeps its current display width, so a first run uses the
    // table's own widths.
    for (vak::Field* field : entry->fields())
        field->setDisplayWidth(ini.ReadInteger(WidthSection, field->fieldName(), field->displayWidth()));
    GridDataEntry->setDataSet(entry);
    CreateToggleButtons();
}

void TIndtastOldStyleForm::CreateToggleButtons() {
    const QList<vak::Field*> fields = VakDataModule->tblDataEntry->fields();
    // From the last field to the first, each in front of the ones made before: field order.
    for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
        vak::Field* field = *it;
        if (!hasToggleButton(*field))
            continue;
        auto* button = new QToolButton;
        button->setObjectName(field->fieldName());
        button->setText(field->displayName());
        button->setCheckable(true);
        // The start state is set before the connect below, so it is not written back into the
        // field.
        button->setChecked(field->visible());
        // NoFocus keeps the keyboard in the grid when a button is clicked.
        button->setFocusPolicy(Qt::NoFocus);
        // The name is captured and looked up at each toggle, so the button still acts on the
        // table's current fields; a name not found does nothing.
        connect(button, &QToolButton::toggled, this, [name = field->fieldName()](bool down) {
            if (vak::Field* f = VakDataModule->tblDataEntry->findField(name))
                f->setVisible(down);
        });
        // With fields A, B and C the bar becomes C, then B C, then A B C; ToggleButtons is built
        // the same way.
        ToolBar1->insertButton(0, button);
        ToggleButtons.prepend(button);
    }
}

void TIndtastOldStyleForm::SyncToggleButtons() {
    vak::DataSet* entry = VakDataModule->tblDataEntry;
    for (QToolButton* button : ToggleButtons) {
        // A button whose field is not found keeps its state.
        if (const vak::Field* field = entry->findField(button->objectName())) {
            // Blocked so setChecked emits no toggled, which would write the same visibility
            // straight back.
            const QSignalBlocker quiet(button);
            button->setChecked(field->visible());
        }
    }
}

QToolButton* TIndtastOldStyleForm::ToggleButton(const QString& fieldName) const {
    for (QToolButton* button : ToggleButtons)
        if (button->objectName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return button;
    return nullptr;
}

// A width the user drags becomes the field's display width in characters, which the window keeps.
void TIndtastOldStyleForm::ColumnResized(int column, int newSize) {
    // Only a drag counts: a resize with no mouse button down is not stored.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    vak::Field* field = GridDataEntry->fieldAt(column);
    // The width of '0' is the unit for one character of display width.
    const int charWidth = GridDataEntry->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    if (field && charWidth > 0)
        field->setDisplayWidth(std::max(1, int(std::lround((newSize - 8) / double(charWidth)))));
}

// The grid opens at its first column, whatever the column widths of a larger font leave in view.
void TIndtastOldStyleForm::FormShow() {
    // An empty grid gets no selection; the scroll reset below still runs.
    if (GridDataEntry->dataColumnCount() > 0)
        GridDataEntry->setSelectedIndex(0);
    GridDataEntry->horizontalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- status

void TIndtastOldStyleForm::ShowStatusMessage(const QString& text) {
    if (MainForm)
        MainForm->SetStatusText(text);
    StatusTimer->start();
}

// ---------------------------------------------------------------- closing

void TIndtastOldStyleForm::SaveSetup() {
    TVakDataModule& dm = *VakDataModule;
    vak::DataSet* entry = dm.tblDataEntry;
    vak::IniFile ini = dm.GetIniFile();
    // The data module stores the field set-up under DataEntryWord; widths follow in WidthSection,
    // the section OpenDataEntry reads.
    dm.SaveFieldSetup(*entry, ini, DataEntryWord);
    for (const vak::Field* field : entry->fields())
        ini.WriteInteger(WidthSection, field->fieldName(), field->displayWidth());
}

void TIndtastOldStyleForm::FormCloseQuery(bool& canClose) {
    vak::DataSet* entry = VakDataModule->tblDataEntry;
    // With the table closed there is nothing to save or transfer, and the window closes without
    // asking.
    if (!entry->isActive())
        return;
    // A cell still in its editor must be accepted first; if the grid refuses it, the window stays
    // open.
    if (!GridDataEntry->commitEditor()) {
        canClose = false;
        return;
    }
    // Saved before the row is posted and the question asked, so widths and visibility are kept
    // even when the close is refused below.
    SaveSetup();
    // The row being typed is saved first; a refused one keeps the window open.
    if (!Attempt([entry] { entry->checkBrowseMode(); })) {
        canClose = false;
        return;
    }
    // Only a table with rows asks. No closes the table untransferred; Yes closes it only when
    // Transfer succeeds.
    if (entry->recordCount() > 0 &&
        vak::MessageDlg(QStringLiteral("Overfør de indtastede data til \"standard formatet\"?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) == vak::mrYes &&
        !Transfer()) {
        canClose = false;
        return;
    }
    entry->close();
}

void TIndtastOldStyleForm::FormClose(vak::CloseAction& action) {
    // Stopped so no timeout follows the close; a message still shown then stays in the status
    // item.
    StatusTimer->stop();
    // Free: the window is deleted once closed, so a new one is made for each entry session.
    action = vak::CloseAction::Free;
}

// ---------------------------------------------------------------- helpers

bool TIndtastOldStyleForm::Attempt(const std::function<void()>& action) {
    // Only std::exception is caught; how it is shown, a silent abort included, is left to
    // ShowCommandError.
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        return false;
    }
}

bool TIndtastOldStyleForm::Transfer() {
    if (Attempt([] { VakDataModule->TransferDataEntry(); }))
        return true;
    // The failed transfer opened the table again with the set-up of the settings file.
    SyncToggleButtons();
    return false;
}
