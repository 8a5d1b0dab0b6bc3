// The IBA count window: its controls, opening a new or stored count, and the panels' keys.
#include "surveys/iba/frmIBA_RastU.h"

#include "core/ContextHelp.h"
#include "core/IbaCountSnapshot.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "exchange/iba/IbaExchange.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/iba/frmReport3PreviewU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Tooltip text shared by the weather action (Action6) and the "Ture" button made in buildActions.
const QString WeatherHint = QStringLiteral("Vis/Skjul dato,tid og vejr");

} // namespace

TfrmIBA_Rast::TfrmIBA_Rast(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_work(this) {
    setObjectName(QStringLiteral("frmIBA_Rast"));
    setCaption(QStringLiteral("IBA-bearbejdning"));
    SetHelpContext(this, HelpContext);
    // Must run before the layouts below, because it creates every button that they place; if it
    // ran later, the loops would add null widgets.
    buildActions();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // The left pane holds the candidate list and trips grid with the four move buttons beside
    // them. The right pane holds the work table. Panes cannot be collapsed to zero width.
    auto* middle = new QSplitter(Qt::Horizontal, this);
    middle->setObjectName(QStringLiteral("Splitter"));
    middle->setChildrenCollapsible(false);
    auto* sourceSide = new QWidget(middle);
    auto* sourceLayout = new QHBoxLayout(sourceSide);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->addWidget(buildSourcePanel(), 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    // The four move buttons are stacked between two stretches, so they sit vertically centred
    // beside the source panel at a fixed width of 48.
    for (QWidget* b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll}) {
        b->setFixedWidth(48);
        moves->addWidget(b);
    }
    moves->addStretch();
    sourceLayout->addLayout(moves);
    middle->addWidget(sourceSide);
    middle->addWidget(buildWorkPanel());
    // The right pane gets twice the left pane's share of any resize. The starting sizes of 400 and
    // 780 add up to the 1180 window width set below.
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 2);
    middle->setSizes({400, 780});

    auto* bottom = new QHBoxLayout;
    for (QWidget* b : {btnWeather, btnSource, btnNote, btnPrint})
        bottom->addWidget(b);
    bottom->addStretch();
    for (QWidget* b : {btnHelp, btnSave, btnClose})
        bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    // The weather panel sits on top at its natural height. The splitter takes all spare height,
    // and the button row stays at the bottom.
    layout->addWidget(buildWeatherPanel());
    layout->addWidget(middle, 1);
    layout->addLayout(bottom);
    resize(1180, 720);

    // Each table is opened only if it is closed, and a flag records that this window opened it.
    // The destructor then closes only tables this window opened, and leaves tables that were
    // already open as it found them.
    if (!m_dm.tblTurData->isActive()) {
        m_dm.tblTurData->open();
        m_openedTrips = true;
    }
    if (!m_dm.tblFugleData->isActive()) {
        m_dm.tblFugleData->open();
        m_openedObservations = true;
    }
    // The trips grid shows the data module's trip table, and the work grid shows the work table's
    // dataset. FormatWorkGrid runs after the work grid is bound, so it formats the bound table.
    XDBGrid2->setDataSet(m_dm.tblTurData);
    XDBGrid1->setDataSet(m_work.table());
    FormatWorkGrid();
}

TfrmIBA_Rast::~TfrmIBA_Rast() {
    // The print copy goes with the window, after the preview that shows it.
    delete m_preview.data();
    // Order matters here: both grids, every data-aware editor and the memo are unbound first, and
    // the trip filter is cleared next. Only then are the tables this window opened closed.
    XDBGrid1->setDataSet(nullptr);
    XDBGrid2->setDataSet(nullptr);
    for (vak::DBEdit* edit : {eDato, eTidFra, eTidTil, eVindstyrke, eTemperatur, eNedboer, eSigtbarhed})
        edit->setDataSet(nullptr);
    for (vak::DBComboBox* combo : {cbVindretning, cbSkydaekke, cbNedboertype})
        combo->setDataSet(nullptr);
    mNoter->setDataSet(nullptr);
    clearTripFilter();
    if (m_openedObservations)
        m_dm.tblFugleData->close();
    if (m_openedTrips)
        m_dm.tblTurData->close();
}

// m_preview is a QPointer, so this returns null both before the first print and after the preview
// window has been destroyed.
TfrmReport3Preview* TfrmIBA_Rast::Preview() const {
    return m_preview.data();
}

// Each action carries a caption, a hint and sometimes a shortcut. The buttons are built from the
// actions, so a click and a key run the same handler. The action numbers do not follow the button
// order: Action2 removes one trip column and Action3 adds all trips.
void TfrmIBA_Rast::buildActions() {
    Action1 = NewWindowAction(this, QStringLiteral(">"), QStringLiteral("Tilføj til IBA-tælling"),
                              [this] { Action1Execute(); });
    Action3 = NewWindowAction(this, QStringLiteral(">>>"), QStringLiteral("Tilføj alle til IBA-tælling"),
                              [this] { Action3Execute(); });
    Action2 = NewWindowAction(this, QStringLiteral("<"), QStringLiteral("Fjern fra IBA-tælling"),
                              [this] { Action2Execute(); });
    Action4 = NewWindowAction(this, QStringLiteral("<<<"), QStringLiteral("Fjern alle fra IBA-tælling"),
                              [this] { Action4Execute(); });
    ActSave = NewWindowAction(this, QStringLiteral("&Gem"), QString(), [this] { ActSaveExecute(); });
    ActClose = NewWindowAction(
        this, QStringLiteral("&Afslut"), QString(), [this] { ActCloseExecute(); }, QKeySequence(Qt::Key_Escape));
    ActHelp = NewWindowAction(
        this, QStringLiteral("&Hjælp"), QString(), [this] { ShowHelp(this, QApplication::focusWidget()); },
        QKeySequence(Qt::Key_F1));
    // F12 opens the date dialog, but Action5Execute ignores it unless the date box has focus.
    Action5 = NewWindowAction(
        this, QStringLiteral("Dato"), QString(), [this] { Action5Execute(); }, QKeySequence(Qt::Key_F12));
    Action6 = NewWindowAction(
        this, QStringLiteral("Dato/vejr"), WeatherHint, [this] { Action6Execute(); },
        QKeySequence(Qt::CTRL | Qt::Key_T));
    Action7 = NewWindowAction(
        this, QStringLiteral("Note"), QString(), [this] { Action7Execute(); }, QKeySequence(Qt::Key_F4));
    Action8 = NewWindowAction(
        this, QStringLiteral("Udskriv"), QString(), [this] { Action8Execute(); }, QKeySequence(Qt::CTRL | Qt::Key_P));

    btnAdd = NewActionButton(this, Action1);
    btnAddAll = NewActionButton(this, Action3);
    btnRemove = NewActionButton(this, Action2);
    btnRemoveAll = NewActionButton(this, Action4);
    btnSave = NewActionButton(this, ActSave);
    btnClose = NewActionButton(this, ActClose);
    btnHelp = NewActionButton(this, ActHelp);
    btnWeather = NewActionButton(this, Action6);
    // This button is not backed by an action, so it has no shortcut. It only shows or hides the
    // source panel.
    btnSource = new vak::GradientButton(QStringLiteral("Ture"), this);
    btnSource->setToolTip(WeatherHint);
    connect(btnSource, &QPushButton::clicked, this, [this] { ToggleSourcePanel(); });
    btnNote = NewActionButton(this, Action7);
    btnPrint = NewActionButton(this, Action8);
}

// Every editor in this panel is bound to the current row of tblIBATaelling, so edits go straight
// into the count row. The one exception is the read-only site name.
QWidget* TfrmIBA_Rast::buildWeatherPanel() {
    pnlTur = new QWidget(this);
    pnlTur->setObjectName(QStringLiteral("pnlTur"));
    auto* grid = new QGridLayout(pnlTur);
    grid->setContentsMargins(0, 0, 0, 0);
    vak::DataSet* count = m_dm.tblIBATaelling;
    // A box as wide as the sample text in its font.
    auto edit = [&](const char* field, const QString& sample) {
        auto* e = new vak::DBEdit(pnlTur);
        e->setObjectName(QStringLiteral("e") + QLatin1String(field));
        e->setDataSet(count);
        e->setDataField(QLatin1String(field));
        // The width is the pixel advance of the sample text in the box's own font plus 16. A time
        // box, for example, is as wide as "00:000" plus 16 pixels.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(sample) + 16);
        return e;
    };
    auto combo = [&](const char* field, const QStringList& items) {
        auto* c = new vak::DBComboBox(pnlTur);
        c->setObjectName(QStringLiteral("cb") + QLatin1String(field));
        c->setItems(items);
        c->setDataSet(count);
        c->setDataField(QLatin1String(field));
        c->setMinimumContentsLength(5);
        return c;
    };
    auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, pnlTur);
        l->setBuddy(buddy);
        grid->addWidget(l, row, column);
    };
    auto unit = [&](const QString& text, int row, int column) {
        grid->addWidget(new QLabel(text, pnlTur), row, column);
    };

    eDato = edit("dato", QStringLiteral("00-00-00000"));
    // The site name is not data-bound. LoadIbaCount fills it from ibaloknavn. It is read-only and
    // takes no focus, so Tab skips it.
    eIbaLok = new QLineEdit(pnlTur);
    eIbaLok->setObjectName(QStringLiteral("eIbaLok"));
    eIbaLok->setReadOnly(true);
    eIbaLok->setFocusPolicy(Qt::NoFocus);
    eTidFra = edit("tidfra", QStringLiteral("00:000"));
    eTidTil = edit("tidtil", QStringLiteral("00:000"));
    // A leading empty item lets the direction be left blank. The 16 compass points follow it in
    // clockwise order.
    cbVindretning =
        combo("vindretning",
              {QString(), QStringLiteral("N"), QStringLiteral("NNØ"), QStringLiteral("NØ"), QStringLiteral("ØNØ"),
               QStringLiteral("Ø"), QStringLiteral("ØSØ"), QStringLiteral("SØ"), QStringLiteral("SSØ"),
               QStringLiteral("S"), QStringLiteral("SSV"), QStringLiteral("SV"), QStringLiteral("VSV"),
               QStringLiteral("V"), QStringLiteral("VNV"), QStringLiteral("NV"), QStringLiteral("NNV")});
    eVindstyrke = edit("vindstyrke", QStringLiteral("0000"));
    // Cloud cover items are an empty entry followed by 0 through 8, which gives 10 items.
    QStringList cover{QString()};
    for (int eighths = 0; eighths <= 8; ++eighths)
        cover << QString::number(eighths);
    cbSkydaekke = combo("skydaekke", cover);
    eTemperatur = edit("temperatur", QStringLiteral("-00,00"));
    cbNedboertype = combo("nedboertype", {QString(), QStringLiteral("Regn"), QStringLiteral("Hagl"),
                                          QStringLiteral("Slud"), QStringLiteral("Sne")});
    eNedboer = edit("nedboer", QStringLiteral("000,0"));
    eSigtbarhed = edit("sigtbarhed", QStringLiteral("000000"));
    // With Tab changing focus, Tab leaves the note box instead of inserting a tab character into
    // the note.
    mNoter = new vak::DBMemo(pnlTur);
    mNoter->setObjectName(QStringLiteral("mNoter"));
    mNoter->setDataSet(count);
    mNoter->setDataField(QStringLiteral("noter"));
    mNoter->setTabChangesFocus(true);
    mNoter->setMaximumHeight(100);

    // Grid rows 0–3 hold the fields. Unit labels go in columns 2, 5 and 8, and column 9 is a gap.
    // The notes take column 10 across rows 1–3, with their label above in row 0.
    label(QStringLiteral("Dato:"), eDato, 0, 0);
    grid->addWidget(eDato, 0, 1);
    label(QStringLiteral("IBA-lokalitet"), eIbaLok, 0, 3);
    grid->addWidget(eIbaLok, 0, 4, 1, 6);
    label(QStringLiteral("Tid fra:"), eTidFra, 1, 0);
    grid->addWidget(eTidFra, 1, 1);
    label(QStringLiteral("Tid til:"), eTidTil, 1, 3);
    grid->addWidget(eTidTil, 1, 4);
    label(QStringLiteral("Vindretning:"), cbVindretning, 1, 6);
    grid->addWidget(cbVindretning, 1, 7);
    label(QStringLiteral("Vindstyrke:"), eVindstyrke, 2, 0);
    grid->addWidget(eVindstyrke, 2, 1);
    unit(QStringLiteral("m/s"), 2, 2);
    label(QStringLiteral("Skydække:"), cbSkydaekke, 2, 3);
    grid->addWidget(cbSkydaekke, 2, 4);
    label(QStringLiteral("Temperatur:"), eTemperatur, 2, 6);
    grid->addWidget(eTemperatur, 2, 7);
    unit(QStringLiteral("*C"), 2, 8);
    label(QStringLiteral("Nedbør:"), cbNedboertype, 3, 0);
    grid->addWidget(cbNedboertype, 3, 1);
    label(QStringLiteral("Mængde:"), eNedboer, 3, 3);
    grid->addWidget(eNedboer, 3, 4);
    unit(QStringLiteral("mm"), 3, 5);
    label(QStringLiteral("Sigtbarhed:"), eSigtbarhed, 3, 6);
    grid->addWidget(eSigtbarhed, 3, 7);
    unit(QStringLiteral("m."), 3, 8);
    label(QStringLiteral("Noter:"), mNoter, 0, 10);
    grid->addWidget(mNoter, 1, 10, 3, 1);
    // Column 10 is the only stretching column, so the notes box takes all spare width while the
    // fields keep their fixed sizes.
    grid->setColumnMinimumWidth(2, 30);
    grid->setColumnMinimumWidth(5, 30);
    grid->setColumnMinimumWidth(9, 16);
    grid->setColumnStretch(10, 1);
    return pnlTur;
}

QWidget* TfrmIBA_Rast::buildSourcePanel() {
    pnlKildeObs = new QWidget(this);
    pnlKildeObs->setObjectName(QStringLiteral("pnlKildeObs"));
    auto* layout = new QVBoxLayout(pnlKildeObs);
    layout->setContentsMargins(0, 0, 0, 0);
    lvIBA = new vak::ListGrid(pnlKildeObs);
    lvIBA->setObjectName(QStringLiteral("lvIBA"));
    // The refkode and id columns are hidden but still hold data. LoadIbaCount matches the refkode
    // cell against the count's ibalok value.
    lvIBA->setColumns({QStringLiteral("IBA"), QStringLiteral("Dato"), QStringLiteral("refkode"), QStringLiteral("id")});
    lvIBA->setColumnHidden(colRefkode, true);
    lvIBA->setColumnHidden(colGrpId, true);
    lvIBA->setColumnWidth(colIba, 200);
    // Moving to another candidate reloads the trips grid for that row's site and date.
    connect(lvIBA, &vak::ListGrid::currentRowChanged, this, [this](int row) { SelectCandidate(row); });

    XDBGrid2 = new vak::DBGrid(pnlKildeObs);
    XDBGrid2->setObjectName(QStringLiteral("XDBGrid2"));
    // The trips grid only shows trips. Rows are selected whole and no rows can be appended there.
    XDBGrid2->setReadOnly(true);
    XDBGrid2->setRowSelect(true);
    XDBGrid2->setAppendAllowed(false);
    cbIBAOnly = new QCheckBox(QStringLiteral("Vis &kun IBA-mærkede obs"), pnlKildeObs);
    cbIBAOnly->setChecked(true);
    // Toggling the IBA-only filter re-runs SelectCandidate on the current row, so the trips grid
    // changes at once.
    connect(cbIBAOnly, &QCheckBox::toggled, this, [this] { SelectCandidate(lvIBA->currentRow()); });

    // The candidate list and trips grid share the height 2:3, with the filter checkbox below them.
    layout->addWidget(lvIBA, 2);
    layout->addWidget(XDBGrid2, 3);
    layout->addWidget(cbIBAOnly);
    return pnlKildeObs;
}

QWidget* TfrmIBA_Rast::buildWorkPanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    XDBGrid1 = new vak::DBGrid(panel);
    XDBGrid1->setObjectName(QStringLiteral("XDBGrid1"));
    XDBGrid1->setAppendAllowed(false);
    XDBGrid1->setBooleanCheckBoxes(true);
    // A filter on the viewport lets eventFilter catch mouse clicks on the inclusion and note
    // columns before the grid handles them.
    XDBGrid1->viewport()->installEventFilter(this);
    // Cell styling, cell painting and key handling are passed on to the window's own methods, so
    // all the work grid's looks live there.
    XDBGrid1->onCellStyle = [this](const vak::Field& field, int row, vak::CellAppearance& look) {
        styleWorkCell(field, row, look);
    };
    XDBGrid1->onDrawCell = [this](const vak::GridCellPaint& cell) { return drawWorkCell(cell); };
    XDBGrid1->onKeyDown = [this](QKeyEvent& event) { return workGridKey(event); };
    // Only the "total" column header gets bold dark-blue text on a grey-blue background.
    XDBGrid1->onTitleStyle = [](const vak::Field& field, vak::CellAppearance& look) {
        if (field.fieldName() == QStringLiteral("total")) {
            look.font.setBold(true);
            look.background = QColor(0xD6, 0xE0, 0xE2);
            look.textColor = QColor(Qt::darkBlue);
        }
    };
    XDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The print-class column is a narrow strip.
    XDBGrid1->horizontalHeader()->setMinimumSectionSize(3);
    CheckBox1 = new QCheckBox(QStringLiteral("Vis/opdatér &totaler"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Both steps run inside RunShowingErrors. FormatWorkGrid comes after BuildSpeciesTotals, so
    // the grid is formatted for the table as it is after the totals are built or removed.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        RunShowingErrors([this, on] {
            m_work.BuildSpeciesTotals(on);
            FormatWorkGrid();
        });
    });
    layout->addWidget(XDBGrid1, 1);
    layout->addWidget(CheckBox1);
    return panel;
}

// ---------------------------------------------------------------- opening

void TfrmIBA_Rast::OpenIbaCount(int id) {
    // m_id is stored first because LoadIbaCount uses it to build the snapshot path. A negative id
    // starts a new count. Zero or more loads the stored count and switches the help context.
    m_id = id;
    if (id < 0) {
        NewIbaCount();
    } else {
        LoadIbaCount();
        SetHelpContext(this, StoredCountHelpContext);
    }
}

void TfrmIBA_Rast::NewIbaCount() {
    // The count table is opened if needed and a new row is appended. The weather panel's editors,
    // already bound to this table, then edit that new row.
    vak::LocalTable* counts = m_dm.tblIBATaelling;
    if (!counts->isActive())
        counts->open();
    counts->append();
    // Not uploaded.
    counts->fieldByName(QStringLiteral("webtid"))->setValueNoValidate(0);
    LoadCandidateCounts();
}

void TfrmIBA_Rast::LoadIbaCount() {
    vak::LocalTable* counts = m_dm.tblIBATaelling;
    // Candidates are loaded before the search below, which needs the list's rows.
    LoadCandidateCounts();
    const QDate date = counts->fieldByName(QStringLiteral("dato"))->asDate();
    const int site = counts->fieldByName(QStringLiteral("ibalok"))->asInteger();
    // The first row whose Dato cell, read as dd-MM-yyyy, equals the count's date and whose refkode
    // equals its ibalok becomes current. If no row matches, the current row stays as it was.
    for (int row = 0; row < lvIBA->rowCount(); ++row) {
        if (QDate::fromString(lvIBA->cell(row, colDato), QStringLiteral("dd-MM-yyyy")) == date &&
            lvIBA->cell(row, colRefkode).toInt() == site) {
            lvIBA->setCurrentRow(row);
            break;
        }
    }
    eIbaLok->setText(counts->fieldByName(QStringLiteral("ibaloknavn"))->asString());
    // An upload stopped between its two commits may have given the snapshot its new name already.
    if (SettleIbaSnapshotNames(m_dm))
        counts->refresh();
    // The snapshot path depends on the program folder, the count id and the row's webtid, so it is
    // built only after the refresh above.
    const QString snapshot = IbaCountSnapshot::FilePath(m_dm.ProgramFolder, m_id,
                                                        counts->fieldByName(QStringLiteral("webtid"))->asInteger());
    IbaCountSnapshot::SettlePending(m_dm, snapshot);
    const QString keeps = QStringLiteral("Tællingen vises uden ture; dens gemte observationer bevares, medmindre der "
                                         "tilføjes ture og tællingen gemmes.");
    // A missing snapshot does not stop the window. The flag is set, a warning is shown, and the
    // count opens without trips.
    if (!QFile::exists(snapshot)) {
        m_snapshotMissing = true;
        ShowMessageBox(
            vak::DialogType::Warning,
            QStringLiteral("Tællingens arbejdsfil %1 findes ikke.\r").arg(QDir::toNativeSeparators(snapshot)) + keeps);
    } else {
        // If reading fails, the flag is set and the work table is cleared, so no partial data from
        // the failed read is left. The warning names the file and the exception text, then adds
        // the same closing sentence as the missing-file case.
        try {
            m_work.LoadSnapshot(snapshot);
        } catch (const std::exception& e) {
            m_snapshotMissing = true;
            m_work.Clear();
            ShowMessageBox(vak::DialogType::Warning,
                           QStringLiteral("Tællingens arbejdsfil %1 kan ikke læses: %2\r")
                                   .arg(QDir::toNativeSeparators(snapshot), ExceptionMessage(e)) +
                               keeps);
        }
    }
    FormatWorkGrid();
    // The candidate list is enabled only while the work table is empty. Once trips are loaded, the
    // site and date cannot be changed under them.
    lvIBA->setEnabled(m_work.isEmpty());
    // A stored count opens with the source panel hidden. The "Ture" button shows it again.
    pnlKildeObs->hide();
}

// ---------------------------------------------------------------- panels and keys

void TfrmIBA_Rast::Action5Execute() {
    // The date action only acts when the date box itself has focus. F12 anywhere else does
    // nothing.
    if (QApplication::focusWidget() != eDato)
        return;
    TVakDateDialog dialog(this);
    // If the dialog is cancelled, the method returns before the count row is touched.
    if (dialog.ShowModal() != vak::mrOk)
        return;
    RunShowingErrors([&] {
        vak::DataSet* counts = m_dm.tblIBATaelling;
        // The count row is put into edit only when it is not already editing, for example when it
        // was just appended by NewIbaCount.
        if (!counts->isEditing())
            counts->edit();
        counts->fieldByName(QStringLiteral("dato"))->setAsDate(dialog.SelectedDate());
        // The box is reset so it shows the date just written to the field.
        eDato->reset();
    });
}

void TfrmIBA_Rast::Action6Execute() {
    pnlTur->setVisible(!pnlTur->isVisible());
}

void TfrmIBA_Rast::ToggleSourcePanel() {
    pnlKildeObs->setVisible(!pnlKildeObs->isVisible());
    // Focus goes to the candidate list only when the panel has just been shown.
    if (pnlKildeObs->isVisible())
        lvIBA->setFocus();
}

// Only left-button presses and double clicks on a valid cell of the work grid's viewport are
// handled here. Everything else goes to the base class.
bool TfrmIBA_Rast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == XDBGrid1->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = XDBGrid1->indexAt(mouse->position().toPoint());
            const vak::Field* field = index.isValid() ? XDBGrid1->fieldAt(index.column()) : nullptr;
            if (field && mouse->button() == Qt::LeftButton) {
                // The inclusion box follows the inclusion rule; a double click on a note edits it.
                if (field->fieldName() == QStringLiteral("medtag")) {
                    // The clicked cell is made current first, so ToggleInclusion acts on the
                    // clicked row. Returning true stops the grid from handling the click too.
                    XDBGrid1->setCurrentIndex(index);
                    ToggleInclusion();
                    return true;
                }
                // A note is opened only on a double click. Single clicks in the note column pass
                // on to the grid.
                if (field->fieldName() == QStringLiteral("noter") && type == QEvent::MouseButtonDblClick) {
                    XDBGrid1->setCurrentIndex(index);
                    // The index is set just before this call, so Action7Execute opens the note of
                    // the row that was double-clicked.
                    Action7Execute();
                    return true;
                }
            }
        }
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}
