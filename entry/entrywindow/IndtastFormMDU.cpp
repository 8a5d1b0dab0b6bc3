// The entry window's controls, looks, focus handling and the small helpers its commands share.
#include "entry/entrywindow/IndtastFormMDU.h"

#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/DataSetNavigator.h"
#include "entry/entrywindow/EntryIcons.h"
#include "entry/entrywindow/FilterFormU.h"
#include "entry/entrywindow/SpeciesNumberPadding.h"
#include "entry/entrywindow/UploadMarks.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/DataSetError.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Grid colours used by SetupGrid: FixedColor for the fixed area and TitleColor for the titles.
const QColor TIndtastFormMD::FixedColor(0xBE, 0xD0, 0xD3);
const QColor TIndtastFormMD::TitleColor(0x76, 0x9B, 0xA3);
// The background of a grid that does not have the focus. EnterGrid swaps it with the palette's
// base colour as the focus moves.
const QColor TIndtastFormMD::InactiveColor(0xF3, 0xF3, 0xF3);

namespace {

// A function-local static, so one handler is shared by every entry window and is built on first
// use. It starts empty, and then SetStatusText falls back to the main window.
TIndtastFormMD::StatusTextHandler& statusTextHandler() {
    static TIndtastFormMD::StatusTextHandler handler;
    return handler;
}

// Shared and lazily built like the status handler; while it is empty, BtnFilterClick takes its
// other routes.
TIndtastFormMD::ShowFilterHandler& showFilterHandler() {
    static TIndtastFormMD::ShowFilterHandler handler;
    return handler;
}

// Read from the application palette at each call, so the focused grid's background follows the
// current palette.
QColor windowColour() {
    return QApplication::palette().color(QPalette::Base);
}

// The minimum width of 28 keeps the unit column lined up when a unit text is short.
QLabel* unitLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setMinimumWidth(28);
    return label;
}

} // namespace

// Replaces the handler for all windows at once; an empty function restores the route through the
// main window.
void TIndtastFormMD::SetStatusTextHandler(StatusTextHandler handler) {
    statusTextHandler() = std::move(handler);
}

void TIndtastFormMD::SetShowFilterHandler(ShowFilterHandler handler) {
    showFilterHandler() = std::move(handler);
}

// CreateControls must run before anything that reaches the grids, the navigator or the weather
// controls, because all of them are created there.
TIndtastFormMD::TIndtastFormMD(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("ObsForm"));
    KeepPositionAlways();
    setCaption(QStringLiteral("Indtastning"));
    setProperty("helpContext", 3001);
    resize(1040, 720);

    CreateControls();
    CreatePopupMenu();

    // ShowStatusMessage restarts this timer on each call, so a message stays 3000 ms after the
    // latest one.
    StatusTimer = new QTimer(this);
    StatusTimer->setObjectName(QStringLiteral("StatusTimer"));
    StatusTimer->setInterval(3000);
    // Stopping first makes the timer act once per start, like a single shot; the status text is
    // then cleared.
    connect(StatusTimer, &QTimer::timeout, this, [this] {
        StatusTimer->stop();
        SetStatusText(QString());
    });

    // The window sees keys before its controls.
    qApp->installEventFilter(this);
    // Every focus change in the application arrives here; FocusChanged ignores widgets of other
    // windows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TIndtastFormMD::~TIndtastFormMD() = default;

// ---------------------------------------------------------------- controls

void TIndtastFormMD::CreateControls() {
    // The data module must exist before the window is built, because the grids, weather controls
    // and navigator are bound to its tables here.
    TVakDataModule& dm = *VakDataModule;

    PageControlTop = new QTabWidget(this);
    PageControlTop->setObjectName(QStringLiteral("PageControlTop"));
    PageControlTop->setTabPosition(QTabWidget::East);
    PageControlTop->setDocumentMode(true);
    // With scroll buttons off, the tab bar cannot scroll, so the pane's minimum height is set by
    // its tabs.
    PageControlTop->setUsesScrollButtons(false); // every tab whole: the pane is as tall as its tabs
    TabTidSted = new QWidget;
    GridTurData = new vak::DBGrid(TabTidSted);
    GridTurData->setObjectName(QStringLiteral("GridTurData"));
    GridTurData->setToolTip(QStringLiteral("Tur informationer (F5)"));
    auto* tripLayout = new QVBoxLayout(TabTidSted);
    tripLayout->setContentsMargins(0, 0, 0, 0);
    tripLayout->addWidget(GridTurData);
    // The trip page is index 0 of the upper pane and the weather page is index 1.
    PageControlTop->addTab(TabTidSted, QStringLiteral(" Tid / Sted "));
    TabVejrNoter = CreateWeatherPage();
    PageControlTop->addTab(TabVejrNoter, QStringLiteral(" Vejr / Noter "));

    PageControlBottom = new QTabWidget(this);
    PageControlBottom->setObjectName(QStringLiteral("PageControlBottom"));
    PageControlBottom->setTabPosition(QTabWidget::East);
    PageControlBottom->setDocumentMode(true);
    PageControlBottom->setUsesScrollButtons(false); // every tab whole: the pane is as tall as its tabs
    TabObservationer = new QWidget;
    GridFugleData = new vak::DBGrid(TabObservationer);
    GridFugleData->setObjectName(QStringLiteral("GridFugleData"));
    GridFugleData->setToolTip(QStringLiteral("Observationer (F6)"));
    auto* obsLayout = new QVBoxLayout(TabObservationer);
    obsLayout->setContentsMargins(0, 0, 0, 0);
    obsLayout->addWidget(GridFugleData);
    // The observations page is index 0 of the lower pane; the currentChanged handler below relies
    // on that order.
    PageControlBottom->addTab(TabObservationer, QStringLiteral("Observationer (Alt+O)"));

    TabYnglepar = new QWidget;
    PanelYngleHeader = new vak::GradientPanel(TabYnglepar);
    PanelYngleHeader->setObjectName(QStringLiteral("PanelYngleHeader"));
    PanelYngleHeader->setText(QStringLiteral("Ynglepar"));
    PanelYngleHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = PanelYngleHeader->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    PanelYngleHeader->setFont(bold);
    PanelYngleHeader->setFixedHeight(26);
    PanelYngleHeader->setContentsMargins(8, 0, 8, 0);
    GridYngleData = new vak::DBGrid(TabYnglepar);
    GridYngleData->setObjectName(QStringLiteral("GridYngleData"));
    auto* breedingLayout = new QVBoxLayout(TabYnglepar);
    breedingLayout->setContentsMargins(0, 0, 0, 0);
    breedingLayout->setSpacing(0);
    breedingLayout->addWidget(PanelYngleHeader);
    breedingLayout->addWidget(GridYngleData);
    // The breeding page is index 1; UpdateBreedingMarker sets the icon of tab 1.
    PageControlBottom->addTab(TabYnglepar, QStringLiteral("Ynglepar (Alt+Y)"));

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(6);
    Splitter->addWidget(PageControlTop);
    Splitter->addWidget(PageControlBottom);
    // Stretch factors 2 and 3 share extra height: with 100 px more, the trip pane gets 40 and the
    // lower pane 60.
    Splitter->setStretchFactor(0, 2);
    Splitter->setStretchFactor(1, 3);

    CreateBottomBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter, 1);
    layout->addWidget(PanelBottom);

    // Each grid is bound to its table before SetupGrid, which compares the grid with GridTurData
    // to decide whether species numbers are padded.
    GridTurData->setDataSet(dm.tblTurData);
    GridFugleData->setDataSet(dm.tblFugleData);
    GridYngleData->setDataSet(dm.tblYngleData);
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        SetupGrid(grid);
    // Both grids start grey until focus enters one of them and EnterGrid gives it the window
    // colour.
    GridTurData->setColor(InactiveColor);
    GridFugleData->setColor(InactiveColor);
    // The navigator starts on the trips; EnterGrid later moves it to the focused grid's table,
    // which is what CurrentTable returns.
    Navigator->setDataSet(dm.tblTurData);

    vak::DataSet* breeding = dm.tblYngleData;
    // Inserts, removals, resets and opening or closing the breeding table each recount its rows,
    // so the tab icon follows the data.
    for (auto signal : {&vak::DataSet::rowInserted, &vak::DataSet::rowRemoved})
        connect(breeding, signal, this, &TIndtastFormMD::UpdateBreedingMarker);
    connect(breeding, &vak::DataSet::dataReset, this, &TIndtastFormMD::UpdateBreedingMarker);
    connect(breeding, &vak::DataSet::activeChanged, this, &TIndtastFormMD::UpdateBreedingMarker);
    // Switching the lower tab moves focus to that page's grid, but only while the window is shown.
    connect(PageControlBottom, &QTabWidget::currentChanged, this, [this](int page) {
        if (isVisible())
            (page == 0 ? GridFugleData : GridYngleData)->setFocus();
    });
}

// Every control on this page is bound to the trips table, so weather and notes belong to the
// current trip. Object names are the prefix plus the field, for example "Ed" and "VINDSTYRKE".
QWidget* TIndtastFormMD::CreateWeatherPage() {
    vak::DataSet* trips = VakDataModule->tblTurData;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabVejrNoter"));
    auto edit = [&](const char* field) {
        auto* e = new vak::DBEdit(page);
        e->setObjectName(QStringLiteral("Ed") + QLatin1String(field));
        e->setDataSet(trips);
        e->setDataField(QLatin1String(field));
        e->setMaximumWidth(90);
        return e;
    };
    auto combo = [&](const char* field, const QStringList& items, bool editable) {
        auto* c = new vak::DBComboBox(page);
        c->setObjectName(QStringLiteral("Cb") + QLatin1String(field));
        c->setEditable(editable);
        c->setItems(items);
        c->setDataSet(trips);
        c->setDataField(QLatin1String(field));
        c->setMaximumWidth(90);
        return c;
    };

    // The leading empty item lets the direction be blanked. The list is not editable, so only the
    // listed directions can be chosen.
    CbVindretning =
        combo("VINDRETNING",
              {QString(), QStringLiteral("N"), QStringLiteral("NNØ"), QStringLiteral("NØ"), QStringLiteral("ØNØ"),
               QStringLiteral("Ø"), QStringLiteral("ØSØ"), QStringLiteral("SØ"), QStringLiteral("SSØ"),
               QStringLiteral("S"), QStringLiteral("SSV"), QStringLiteral("SV"), QStringLiteral("VSV"),
               QStringLiteral("V"), QStringLiteral("VNV"), QStringLiteral("NV"), QStringLiteral("NNV")},
              false);
    EdVindstyrke = edit("VINDSTYRKE");
    // Ten items: an empty one first, then "0" to "8".
    QStringList eighths{QString()};
    for (int i = 0; i <= 8; ++i)
        eighths << QString::number(i);
    CbSkydaekke = combo("SKYDAEKKE", eighths, false);
    EdTemperatur = edit("TEMPERATUR");
    // This combo is editable, so a precipitation type that is not listed can be typed.
    CbNedboertype = combo(
        "NEDBOERTYPE",
        {QString(), QStringLiteral("Regn"), QStringLiteral("Hagl"), QStringLiteral("Slud"), QStringLiteral("Sne")},
        true);
    EdNedboer = edit("NEDBOER");
    EdSigtbarhed = edit("SIGTBARHED");
    MemoNoter = new vak::DBMemo(page);
    MemoNoter->setObjectName(QStringLiteral("MemoNoter"));
    MemoNoter->setDataSet(trips);
    MemoNoter->setDataField(QStringLiteral("NOTER"));
    // The filter is on the viewport because that is where the memo's mouse events arrive. A
    // double-click there opens the notes dialog in eventFilter instead of reaching the memo.
    MemoNoter->viewport()->installEventFilter(this);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    // Each logical column c takes three grid columns. For example, row(1, 1, …) puts "Mængde:" at
    // column 3, EdNedboer at 4 and "mm" at 5.
    auto row = [&](int r, int c, const QString& caption, QWidget* control, const QString& unit) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(control);
        form->addWidget(label, r, c * 3);
        form->addWidget(control, r, c * 3 + 1);
        if (!unit.isEmpty())
            form->addWidget(unitLabel(unit, page), r, c * 3 + 2);
    };
    row(0, 0, QStringLiteral("Vindretning:"), CbVindretning, QString());
    row(1, 0, QStringLiteral("Vindstyrke:"), EdVindstyrke, QStringLiteral("m/s"));
    row(2, 0, QStringLiteral("Skydække:"), CbSkydaekke, QString());
    row(3, 0, QStringLiteral("Temperatur:"), EdTemperatur, QStringLiteral("*C"));
    row(0, 1, QStringLiteral("Nedbør:"), CbNedboertype, QString());
    row(1, 1, QStringLiteral("Mængde:"), EdNedboer, QStringLiteral("mm"));
    row(2, 1, QStringLiteral("Sigtbarhed:"), EdSigtbarhed, QStringLiteral("m."));
    // Column 2 is the first unit column and keeps its width even in rows without a unit. Column 6,
    // just past the last unit column, takes all spare width, so the form stays at the left.
    form->setColumnMinimumWidth(2, 36);
    form->setColumnStretch(6, 1);

    auto* notesLabel = new QLabel(QStringLiteral("Noter:"), page);
    notesLabel->setBuddy(MemoNoter);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(form);
    layout->addSpacing(4);
    layout->addWidget(notesLabel);
    layout->addWidget(MemoNoter, 1);
    return page;
}

void TIndtastFormMD::CreateBottomBar() {
    PanelBottom = new vak::GradientPanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    Navigator = new vak::DataSetNavigator(PanelBottom);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    // Before each action the navigator gets CommitEditors' result, which is false when a typed
    // value was refused. Its delete goes through ActDeleteExecute.
    Navigator->beforeAction = [this] { return CommitEditors(); };
    Navigator->onDelete = [this] { ActDeleteExecute(); };

    auto toolButton = [&](const char* name, const QString& hint, const QIcon& icon) {
        auto* b = new QToolButton(PanelBottom);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(30, 28);
        // Without focus, a click on these buttons leaves focus in the grid, so FocusChanged does
        // not run and the trip row is not posted just by clicking.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    BtnFilter = toolButton("BtnFilter", QStringLiteral("Filter"), vak::LookupIcon(vak::LookupGlyph::Search));
    BtnFjernFilter =
        toolButton("BtnFjernFilter", QStringLiteral("Fjern filter"), vak::EntryIcons::icon(vak::EntryIcons::NavCancel));
    connect(BtnFilter, &QToolButton::clicked, this, &TIndtastFormMD::BtnFilterClick);
    connect(BtnFjernFilter, &QToolButton::clicked, this, &TIndtastFormMD::BtnFjernFilterClick);

    ComboSortering = new QComboBox(PanelBottom);
    ComboSortering->setObjectName(QStringLiteral("ComboSortering"));
    ComboSortering->setMinimumWidth(170);
    LabelSortering = new QLabel(QStringLiteral("&Sortering"), PanelBottom);
    LabelSortering->setBuddy(ComboSortering);
    // activated fires only on a user's choice, not when the list is filled or set by code, so
    // refilling it does not re-sort.
    connect(ComboSortering, &QComboBox::activated, this, [this] { ComboSorteringChange(); });

    BtnAfslut = new vak::GradientButton(QStringLiteral("&Afslut"), PanelBottom);
    BtnAfslut->setObjectName(QStringLiteral("BtnAfslut"));
    // Like the tool buttons, it takes no focus when clicked.
    BtnAfslut->setFocusPolicy(Qt::NoFocus);
    BtnAfslut->setMinimumWidth(96);
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { Close(); });

    auto* layout = new QHBoxLayout(PanelBottom);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    layout->addWidget(Navigator);
    layout->addSpacing(12);
    layout->addWidget(BtnFilter);
    layout->addWidget(BtnFjernFilter);
    layout->addSpacing(12);
    layout->addWidget(LabelSortering);
    layout->addWidget(ComboSortering);
    layout->addStretch(1);
    layout->addWidget(BtnAfslut);
}

void TIndtastFormMD::CreatePopupMenu() {
    PopupGrid = new QMenu(this);
    PopupGrid->setObjectName(QStringLiteral("PopupGrid"));
    // Each item gets its caption, an object name and a key that is only displayed.
    auto item = [&](const char* name, const QString& caption, const QKeySequence& keys) {
        QAction* a = PopupGrid->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        // The keys are the window's own (they act before the controls); the menu only shows them.
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
        return a;
    };
    mnuMaske = item("mnuMaske", QStringLiteral("Maske..."), QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuStandard = item("mnuStandard", QStringLiteral("Standard..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuObligatorisk = item("mnuObligatorisk", QStringLiteral("Obligatorisk"), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The only checkable item; mnuObligatoriskClick reads it.
    mnuObligatorisk->setCheckable(true);
    PopupGrid->addSeparator();
    mnuOpsaetning = item("mnuOpsaetning", QStringLiteral("Opsætning af indtastning"), QKeySequence(Qt::Key_F9));
    PopupGrid->addSeparator();
    // Has no key and starts disabled.
    mnuUploadIgen = item("mnuUploadIgen", QStringLiteral("Upload denne observation igen"), QKeySequence());
    mnuUploadIgen->setEnabled(false);
    connect(mnuMaske, &QAction::triggered, this, &TIndtastFormMD::mnuMaskeClick);
    connect(mnuStandard, &QAction::triggered, this, &TIndtastFormMD::mnuStandardClick);
    connect(mnuObligatorisk, &QAction::triggered, this, &TIndtastFormMD::mnuObligatoriskClick);
    connect(mnuOpsaetning, &QAction::triggered, this, &TIndtastFormMD::ActSetupExecute);
    connect(mnuUploadIgen, &QAction::triggered, this, &TIndtastFormMD::mnuUploadIgenClick);
}

void TIndtastFormMD::SetupGrid(vak::DBGrid* grid) {
    grid->setFixedColor(FixedColor);
    grid->setTitleColor(TitleColor);
    // The row indicator is hidden, so the frozen column 0 holds the upload-state icons instead.
    grid->setRowIndicator(false);
    grid->setFrozenColumns(1); // the upload-state icons
    grid->setShowErrors(true);
    // Tab stops only on fields that carry FieldFlagTabStop.
    grid->tabStop = [](const vak::Field& field) { return FieldHasFlags(field, FieldFlagTabStop); };
    // Each grid passes itself, so the shared GridKeyDown knows which table the key is for.
    grid->onKeyDown = [this, grid](QKeyEvent& event) { return GridKeyDown(grid, event); };
    // The icon column shows the images that UploadMarks maps from the mark text.
    grid->setImageField(vak::UploadMarks::FieldName, [](const QString& mark) { return vak::UploadMarks::icons(mark); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& position) { PopupGridShow(grid, position); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] { GridDoubleClick(grid); });
    // Species numbers only in the observation and breeding grids.
    const bool trips = grid == GridTurData;
    // There is one padding helper per grid, kept in m_padding under the grid. Its predicate
    // accepts only the ARTNR field, and never in the trip grid. Its actions run through Attempt,
    // so a refused value is shown as a command error.
    m_padding.insert(grid, new vak::SpeciesNumberPadding(
                               grid,
                               [trips](const vak::Field& field) {
                                   return !trips &&
                                          field.fieldName().compare(QStringLiteral("ARTNR"), Qt::CaseInsensitive) == 0;
                               },
                               [this](const std::function<void()>& action) { return Attempt(action); }));
}

// ---------------------------------------------------------------- focus and colours

vak::DBGrid* TIndtastFormMD::GridOf(const vak::DataSet* dataSet) const {
    // Returns the first of the three grids bound to the table, or null when none is.
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        if (grid->dataSet() == dataSet)
            return grid;
    return nullptr;
}

// Also matches widgets inside a grid, such as its cell editor. A null widget gives null.
vak::DBGrid* TIndtastFormMD::GridOf(const QWidget* widget) const {
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        if (widget && (widget == grid || grid->isAncestorOf(widget)))
            return grid;
    return nullptr;
}

// Focus in another window counts as no grid.
vak::DBGrid* TIndtastFormMD::FocusedGrid() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == this ? GridOf(focus) : nullptr;
}

vak::DataSet* TIndtastFormMD::CurrentTable() const {
    return Navigator->dataSet();
}

vak::Field* TIndtastFormMD::FocusedField() const {
    // Focus outside this window gives no field.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return nullptr;
    if (vak::DBGrid* grid = GridOf(focus))
        return grid->selectedField();
    // dataAwareControl maps the focus widget, which may be an inner part, to its data-aware
    // control. Only edits, combos and memos yield a field.
    QWidget* control = vak::dataAwareControl(focus);
    if (auto* e = qobject_cast<vak::DBEdit*>(control))
        return e->field();
    if (auto* c = qobject_cast<vak::DBComboBox*>(control))
        return c->field();
    if (auto* m = qobject_cast<vak::DBMemo*>(control))
        return m->field();
    return nullptr;
}

void TIndtastFormMD::FocusChanged(QWidget* now) {
    // While m_settingUp is set, focus changes caused by setup leave the active grid and colours
    // untouched.
    if (!now || now->window() != this || m_settingUp)
        return;
    vak::DBGrid* grid = GridOf(now);
    // Leaving the trip grid for anything else, whether another grid or a weather control, posts
    // the trip. Focus moving within the same grid does nothing.
    if (m_activeGrid == GridTurData && grid != GridTurData)
        LeaveTripGrid();
    if (grid && grid != m_activeGrid)
        EnterGrid(grid);
    else if (!grid)
        m_activeGrid = nullptr;
}

void TIndtastFormMD::EnterGrid(vak::DBGrid* grid) {
    m_activeGrid = grid;
    if (grid == GridTurData) {
        // In the trip grid the row highlight is turned off so single cells can be edited;
        // LeaveTripGrid turns it back on.
        GridTurData->setRowSelect(false);
        GridTurData->setColor(windowColour());
        GridFugleData->setColor(InactiveColor);
    } else {
        grid->setColor(windowColour());
        GridTurData->setColor(InactiveColor);
    }
    // The navigator, and so CurrentTable and the commands, follow the focused grid's table.
    Navigator->setDataSet(grid->dataSet());
}

void TIndtastFormMD::LeaveTripGrid() {
    // Cleared first, so the re-focus below counts as a new entry and runs EnterGrid.
    m_activeGrid = nullptr;
    vak::DataSet* trips = GridTurData->dataSet();
    // The cell editor is committed before the row is posted. If either step fails, posted is
    // false, and a failing post has already shown its error through Attempt.
    const bool posted = GridTurData->commitEditor() && Attempt([trips] {
                            if (trips->isActive() && trips->isEditing())
                                trips->post();
                        });
    if (!posted) {
        // The trip stays where it is being typed.
        QTimer::singleShot(0, GridTurData, [this] { GridTurData->setFocus(); });
        return;
    }
    // Shows the whole current trip as selected while the focus is elsewhere.
    GridTurData->setRowSelect(true);
}

void TIndtastFormMD::ShowObservations() {
    // The page is made current before the focus call so the grid is on the shown page when it
    // takes focus.
    PageControlBottom->setCurrentWidget(TabObservationer);
    GridFugleData->setFocus();
    SelectFirstDataColumn(GridFugleData);
}

void TIndtastFormMD::ShowTrips() {
    PageControlTop->setCurrentWidget(TabTidSted);
    GridTurData->setFocus();
}

// ---------------------------------------------------------------- helpers

void TIndtastFormMD::SelectFirstDataColumn(vak::DBGrid* grid) {
    // The icon column leads and takes no typing.
    for (int column = 0; column < grid->dataColumnCount(); ++column) {
        // fieldAt may give null. If every column is null or system, the selection stays as it was.
        const vak::Field* field = grid->fieldAt(column);
        if (field && !(field->tag() & FieldFlagSystem)) {
            grid->setSelectedIndex(column);
            return;
        }
    }
}

bool TIndtastFormMD::CommitEditors() {
    // Order is grids, edits, combos, then the memo. The first refusal stops the loop, so controls
    // after it keep their typed text unwritten.
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        if (!grid->commitEditor())
            return false;
    for (vak::DBEdit* e : {EdVindstyrke, EdTemperatur, EdNedboer, EdSigtbarhed})
        if (!e->updateRecord())
            return false;
    for (vak::DBComboBox* c : {CbVindretning, CbSkydaekke, CbNedboertype})
        if (!c->updateRecord())
            return false;
    return MemoNoter->updateRecord();
}

// Only std::exception and types derived from it are caught and shown; any other exception passes
// on to the caller.
bool TIndtastFormMD::Attempt(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        vak::ShowCommandError(e);
        return false;
    }
}

void TIndtastFormMD::UpdateBreedingMarker() {
    const vak::DataSet* breeding = GridYngleData->dataSet();
    // Counts as having breeding rows only when the table exists, is open and has at least one
    // record.
    const bool any = breeding && breeding->isActive() && breeding->recordCount() > 0;
    // Skips redundant icon updates. For example, with 0 rows and no icon, any is false and the
    // icon's isNull is true, so both sides are false and nothing changes.
    if (any == !PageControlBottom->tabIcon(1).isNull())
        return;
    PageControlBottom->setTabIcon(1, any ? vak::EntryIcons::icon(vak::EntryIcons::BreedingMarker) : QIcon());
}

void TIndtastFormMD::SetStatusText(const QString& text) {
    // The handler wins; without one, the main window gets the text if it exists, and otherwise the
    // text is dropped.
    if (const auto& handler = statusTextHandler())
        handler(text);
    else if (MainForm)
        MainForm->SetStatusText(text);
}

void TIndtastFormMD::ShowStatusMessage(const QString& text) {
    SetStatusText(text);
    // start restarts a running timer, so a new message gets its full three seconds.
    StatusTimer->start();
}

void TIndtastFormMD::BtnFilterClick() {
    // Tried in order: the handler, the main window by class name, an open filter window brought
    // forward, and last a new one.
    if (const auto& handler = showFilterHandler()) {
        handler();
    } else if (MainForm) {
        MainForm->ShowForm(QStringLiteral("TFilterForm"), true, false);
    } else if (auto* open = vak::FindForm<TFilterForm>()) {
        open->Show();
    } else {
        (new TFilterForm)->Show();
    }
}

void TIndtastFormMD::BtnFjernFilterClick() {
    vak::DataSet* trips = GridTurData->dataSet();
    // The filter is removed only when every typed value was accepted; an error while removing it
    // is shown by Attempt.
    if (CommitEditors())
        Attempt([trips] { trips->setFiltered(false); });
}

// ---------------------------------------------------------------- events

bool TIndtastFormMD::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Act once, on the delivery to the focused widget of this window.
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (!widget || widget->window() != this || widget != (focus ? focus : this))
            break;
        // Returning true consumes the key, so the focused control never sees a command key the
        // window handled.
        if (FormKeyDown(*static_cast<QKeyEvent*>(event)))
            return true;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // The notes dialog opens on the trips table. The event is consumed, so the memo does not
        // act on the double-click itself.
        if (watched == MemoNoter->viewport()) {
            OpenNotes(GridTurData->dataSet());
            return true;
        }
        break;
    default:
        break;
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}
