/*
 * Lists the point-count routes and their counts: a routes grid with the current route's comment
 * below it, a counts grid, and buttons bound to actions. Both grids and the memo read the data
 * module's tblPktRute and tblPktTaelling, which the constructor opens and the destructor unbinds
 * and closes. The edit actions switch their caption between "&Ret" and "&Vis" as the tables
 * change. The count and upload/download windows are created by class name through TFormRegistry
 * and their actions are enabled only while that class is registered, while routes are edited in
 * TPktFrmRute.
 */
#include "surveys/pointcount/frmPktRuteLsteU.h"

#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "core/MainFormU.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/query/QueryFormU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowMessages.h"
#include "surveys/pointcount/PktFrmRuteU.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString RouteId = QStringLiteral("RuteID");
const QString CountId = QStringLiteral("TaellingID");
// Class names looked up in TFormRegistry, both to enable actions and to create the windows.
const QString CountWindow = QStringLiteral("TfrmTaelling");
const QString ExchangeWindow = QStringLiteral("TFrmPktUpDownLoad");
const QString EditCaption = QStringLiteral("&Ret");
const QString ViewCaption = QStringLiteral("&Vis");

// Shown fields of the two grids with their titles, in column order.
const QList<QPair<const char*, const char*>> RouteColumns = {
    {"RuteNavn", "Navn"},           {"AmtNavn", "Amt"},
    {"Kommune", "Kommune"},         {"Season_Str", "Season"},
    {"FoersteDato", "Første dato"}, {"FoersteTid", "Første tid"},
    {"LastYear", "Senest talt"},    {"AntalPunkter", "Punkter"}};
const QList<QPair<const char*, const char*>> CountColumns = {
    {"Dato", "Dato"},         {"StartTid", "StartTid"},     {"SlutTid", "SlutTid"},       {"Skydaekke", "Skydække"},
    {"Nedboer", "Nedbør"},    {"Sneforhold", "Sneforhold"}, {"Vindstyrke", "Vind (m/s)"}, {"Sigt", "Sigt (km)"},
    {"Uploadet", "Uploadet"}, {"Transfered", "Overf."}};

// Every field is hidden first, so only the listed ones show, each moved to its place in list
// order. Each listed name is taken to be a field of the table.
void showColumns(vak::DataSet& table, const QList<QPair<const char*, const char*>>& columns) {
    for (vak::Field* field : table.fields())
        field->setVisible(false);
    int position = 0;
    for (const auto& [name, title] : columns) {
        vak::Field* field = table.fieldByName(QString::fromLatin1(name));
        // Titles are read as UTF-8 because they hold Danish letters.
        field->setDisplayLabel(QString::fromUtf8(title));
        field->setVisible(true);
        table.moveField(field, position++);
    }
}

// The two pictures of the "Overf." column: 0 not converted, 1 converted into trips.
QPixmap transferPicture(int index) {
    // The background is transparent so the grid's row colour shows around the picture; any index
    // other than 0 draws the tick.
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        painter.setPen(QPen(QColor(150, 150, 150), 1.5));
        painter.drawEllipse(QRectF(2.5, 2.5, 9, 9));
    } else {
        painter.setPen(QPen(QColor(20, 130, 40), 2.5));
        painter.drawPolyline(QPolygonF({QPointF(2.5, 7.5), QPointF(5.5, 11), QPointF(12, 3)}));
    }
    return picture;
}

} // namespace

// The controls are built first because the signal connections and followRegistry below use the
// actions and grids.
TfrmPktRuteLste::TfrmPktRuteLste(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmPktRuteLste"));
    setCaption(QStringLiteral("Oversigt over punkttællinger"));
    SetHelpContext(this, HelpContext);
    buildControls();

    // Municipality names are read once into a map by number; CellText uses it to show names in the
    // "Kommune" column.
    for (const auto& row : m_dm.LocalDatabase.query(QStringLiteral("SELECT Kommune, KommuneNavn FROM KOMMUNE")).rows)
        m_municipalities.insert(row.value(0).toInt(), row.value(1).toString());
    // The tables are opened before arrangeFields, which needs their fields.
    m_dm.tblPktRute->open();
    m_dm.tblPktTaelling->open();
    arrangeFields();
    dbgRuter->setDataSet(m_dm.tblPktRute);
    mKommentar->setDataSet(m_dm.tblPktRute);
    mKommentar->setDataField(QStringLiteral("Kommentar"));
    dbgTaellinger->setDataSet(m_dm.tblPktTaelling);

    vak::DataSet* routes = m_dm.tblPktRute;
    vak::DataSet* counts = m_dm.tblPktTaelling;
    // The route caption depends on whether the counts table has rows, so it follows changes in
    // both tables.
    for (vak::DataSet* table : {routes, counts}) {
        connect(table, &vak::DataSet::dataReset, this, &TfrmPktRuteLste::UpdateRouteCaption);
        connect(table, &vak::DataSet::rowRemoved, this, &TfrmPktRuteLste::UpdateRouteCaption);
        connect(table, &vak::DataSet::rowInserted, this, &TfrmPktRuteLste::UpdateRouteCaption);
    }
    connect(counts, &vak::DataSet::dataReset, this, &TfrmPktRuteLste::UpdateCountCaption);
    connect(counts, &vak::DataSet::rowRemoved, this, &TfrmPktRuteLste::UpdateCountCaption);
    connect(routes, &vak::DataSet::currentRowChanged, this, &TfrmPktRuteLste::UpdateRouteCaption);
    connect(counts, &vak::DataSet::currentRowChanged, this, &TfrmPktRuteLste::UpdateCountCaption);
    // Changes to a count row update the count caption, as its WebID decides between "Ret" and
    // "Vis".
    connect(counts, &vak::DataSet::rowChanged, this, &TfrmPktRuteLste::UpdateCountCaption);
    connect(&TFormRegistry::instance(), &TFormRegistry::changed, this, &TfrmPktRuteLste::followRegistry);
    // The calls after the connections give the starting state before any signal arrives.
    followRegistry();
    UpdateRouteCaption();
    UpdateCountCaption();
}

TfrmPktRuteLste::~TfrmPktRuteLste() {
    // The views are unbound before the tables close, counts before routes.
    dbgRuter->setDataSet(nullptr);
    dbgTaellinger->setDataSet(nullptr);
    mKommentar->setDataSet(nullptr);
    m_dm.tblPktTaelling->close();
    m_dm.tblPktRute->close();
}

// Adding the action to the window makes its shortcut work anywhere in the window.
QAction* TfrmPktRuteLste::newAction(const QString& caption, const QString& hint, void (TfrmPktRuteLste::*execute)()) {
    auto* action = new QAction(caption, this);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, execute);
    addAction(action);
    return action;
}

vak::GradientButton* TfrmPktRuteLste::newButton(QAction* action) {
    auto* button = new vak::GradientButton(action->text(), this);
    button->setToolTip(action->toolTip());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button follows the action's text and enabled state, so caption changes and registry
    // enabling show on it; the tool tip is copied only once.
    connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

void TfrmPktRuteLste::buildControls() {
    using Self = TfrmPktRuteLste;
    ActOpretRute = newAction(QStringLiteral("&Opret"), QStringLiteral("Opret en ny rute"), &Self::ActOpretRuteExecute);
    ActRetRute = newAction(EditCaption, QStringLiteral("Ret/Vis den valgte rute"), &Self::ActRetRuteExecute);
    ActSletRute = newAction(QStringLiteral("&Slet"), QStringLiteral("Slet den valgte rute"), &Self::ActSletRuteExecute);
    ActOpretTaelling =
        newAction(QStringLiteral("O&pret"), QStringLiteral("Opret en ny tælling"), &Self::ActOpretTaellingExecute);
    ActRetTaelling =
        newAction(QStringLiteral("R&et"), QStringLiteral("Ret den valgte tælling"), &Self::ActRetTaellingExecute);
    ActSletTaelling =
        newAction(QStringLiteral("S&let"), QStringLiteral("Slet den valgte tælling"), &Self::ActSletTaellingExecute);
    ActStatistik =
        newAction(QStringLiteral("Stat&istik..."), QStringLiteral("statistik og grafer over fuglene på din rute"),
                  &Self::ActStatistikExecute);
    ActUpDown = newAction(QStringLiteral("Upload / Download"), QString(), &Self::ActUpDownExecute);
    // Afslut closes the window directly and has Esc as its shortcut, so it is made here instead of
    // through newAction.
    ActAfslut = new QAction(QStringLiteral("&Afslut"), this);
    ActAfslut->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(ActAfslut, &QAction::triggered, this, [this] { Close(); });
    addAction(ActAfslut);

    btnOpretRute = newButton(ActOpretRute);
    btnRetRute = newButton(ActRetRute);
    btnSletRute = newButton(ActSletRute);
    btnOpretTaelling = newButton(ActOpretTaelling);
    btnRetTaelling = newButton(ActRetTaelling);
    btnSletTaelling = newButton(ActSletTaelling);
    btnStatistik = newButton(ActStatistik);
    btnUpDown = newButton(ActUpDown);
    btnAfslut = newButton(ActAfslut);

    auto grid = [this](const QString& name) {
        auto* g = new vak::DBGrid(this);
        g->setObjectName(name);
        g->setReadOnly(true);
        g->setRowSelect(true);
        g->setAppendAllowed(false);
        // Each grid's cells go through drawCell, which draws only the formatted columns.
        g->onDrawCell = [this](const vak::GridCellPaint& cell) { return drawCell(cell); };
        return g;
    };
    dbgRuter = grid(QStringLiteral("dbgRuter"));
    dbgTaellinger = grid(QStringLiteral("dbgTaellinger"));
    // Double clicks arrive at the grids' viewports, so the filter goes there and not on the grids.
    dbgRuter->viewport()->installEventFilter(this);
    dbgTaellinger->viewport()->installEventFilter(this);
    // Widths are in pixels, set by field name.
    dbgRuter->setColumnWidth(QStringLiteral("RuteNavn"), 180);
    dbgRuter->setColumnWidth(QStringLiteral("AmtNavn"), 110);
    dbgRuter->setColumnWidth(QStringLiteral("Kommune"), 120);
    dbgRuter->setColumnWidth(QStringLiteral("Season_Str"), 70);
    dbgTaellinger->setColumnWidth(QStringLiteral("Transfered"), 46);

    mKommentar = new vak::DBMemo(this);
    mKommentar->setReadOnly(true);
    mKommentar->setMaximumHeight(60);

    auto buttonColumn = [](std::initializer_list<QWidget*> buttons) {
        auto* column = new QVBoxLayout;
        for (QWidget* b : buttons)
            column->addWidget(b);
        column->addStretch();
        return column;
    };
    auto section = [this](const QString& caption, QWidget* content, QWidget* buddy) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(buddy);
        auto* box = new QVBoxLayout;
        box->addWidget(label);
        box->addWidget(content, 1);
        return box;
    };

    auto* routes = section(QStringLiteral("Ruter:"), dbgRuter, dbgRuter);
    auto* comment = section(QStringLiteral("Kommentarer til ruten:"), mKommentar, mKommentar);
    routes->addLayout(comment);
    auto* routeRow = new QHBoxLayout;
    routeRow->addLayout(routes, 1);
    routeRow->addLayout(buttonColumn({btnOpretRute, btnRetRute, btnSletRute}));

    auto* countRow = new QHBoxLayout;
    countRow->addLayout(section(QStringLiteral("Tællinger:"), dbgTaellinger, dbgTaellinger), 1);
    countRow->addLayout(buttonColumn({btnOpretTaelling, btnRetTaelling, btnSletTaelling, btnStatistik}));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnUpDown);
    bottom->addStretch();
    bottom->addWidget(btnAfslut);

    btnHjaelp = new QToolButton(this);
    btnHjaelp->setText(QStringLiteral(" Hjælp   "));
    btnHjaelp->setCheckable(true);
    btnHjaelp->setArrowType(Qt::RightArrow);
    btnHjaelp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnHjaelp->setAutoRaise(true);
    HelpPanel = new QFrame(this);
    HelpPanel->setFrameShape(QFrame::StyledPanel);
    HelpPanel->setFixedHeight(70);
    auto* helpLines = new QVBoxLayout(HelpPanel);
    lblHelp = new QLabel(QStringLiteral("Tryk F1 for at få vejledning i brugen af punkttællingsmodulet."), HelpPanel);
    // The contact line is the SETUP value under ContactKey in the ini file, empty when the key is
    // missing.
    lblKontakt =
        new QLabel(m_dm.ReadIniString(QStringLiteral("SETUP"), QString::fromLatin1(ContactKey), QString()), HelpPanel);
    lblKontakt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    helpLines->addWidget(lblHelp);
    helpLines->addWidget(lblKontakt);
    HelpPanel->hide();
    connect(btnHjaelp, &QToolButton::toggled, this, [this](bool open) {
        HelpPanel->setVisible(open);
        btnHjaelp->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    auto* layout = new QVBoxLayout(this);
    // The routes part gets three shares of the extra height and the counts part two.
    layout->addLayout(routeRow, 3);
    layout->addLayout(countRow, 2);
    layout->addLayout(bottom);
    layout->addWidget(btnHjaelp);
    layout->addWidget(HelpPanel);
    resize(1020, 600);
}

bool TfrmPktRuteLste::eventFilter(QObject* watched, QEvent* event) {
    // A double click in a grid opens its row.
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click is used up here, so the grid does not handle it as well.
        if (watched == dbgRuter->viewport()) {
            ActRetRute->trigger();
            return true;
        }
        if (watched == dbgTaellinger->viewport()) {
            ActRetTaelling->trigger();
            return true;
        }
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}

void TfrmPktRuteLste::arrangeFields() {
    showColumns(*m_dm.tblPktRute, RouteColumns);
    showColumns(*m_dm.tblPktTaelling, CountColumns);
}

void TfrmPktRuteLste::followRegistry() {
    const TFormRegistry& registry = TFormRegistry::instance();
    // Creating a count and opening one both need the count window class; upload/download needs the
    // exchange class.
    for (QAction* action : {ActOpretTaelling, ActRetTaelling})
        action->setEnabled(registry.IsRegistered(CountWindow));
    ActUpDown->setEnabled(registry.IsRegistered(ExchangeWindow));
}

int TfrmPktRuteLste::TransferPictureIndex(int row) const {
    vak::LocalTable* counts = m_dm.tblPktTaelling;
    // The picture index comes from the "Transfered" value of the given row: true gives 1, the
    // tick.
    return counts->valueAt(row, *counts->fieldByName(QStringLiteral("Transfered"))).toBool() ? 1 : 0;
}

QString TfrmPktRuteLste::CellText(const vak::Field& field, int row) const {
    const QString name = field.fieldName();
    vak::DataSet* table = field.dataSet();
    const QVariant value = table->valueAt(row, field);
    // A null number gives empty text, and so does a number missing from the map, through the map's
    // default value.
    if (name.compare(QStringLiteral("Kommune"), Qt::CaseInsensitive) == 0)
        return value.isNull() ? QString() : m_municipalities.value(value.toInt());
    if (name.compare(QStringLiteral("FoersteTid"), Qt::CaseInsensitive) == 0)
        return value.toTime().toString(QStringLiteral("hh:mm"));
    if (name.compare(QStringLiteral("Uploadet"), Qt::CaseInsensitive) == 0)
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    // The column shows only the picture that drawCell paints.
    if (name.compare(QStringLiteral("Transfered"), Qt::CaseInsensitive) == 0)
        return {};
    return table->displayTextAt(row, field);
}

// Only the "Transfered" column and the three formatted columns are drawn here; for the others
// false lets the grid draw. Both grids take their colours from dbgRuter's palette, and the text is
// set in 2 pixels on the left and 3 on the right.
bool TfrmPktRuteLste::drawCell(const vak::GridCellPaint& cell) const {
    const QString name = cell.field->fieldName();
    if (name.compare(QStringLiteral("Transfered"), Qt::CaseInsensitive) == 0) {
        cell.painter->drawPixmap(cell.rect.topLeft(), transferPicture(TransferPictureIndex(cell.row)));
        return true;
    }
    static const QStringList formatted = {QStringLiteral("Kommune"), QStringLiteral("FoersteTid"),
                                          QStringLiteral("Uploadet")};
    if (!formatted.contains(name, Qt::CaseInsensitive))
        return false;
    const QPalette& palette = dbgRuter->palette();
    cell.painter->setPen(palette.color(cell.selected ? QPalette::HighlightedText : QPalette::Text));
    cell.painter->setClipRect(cell.rect);
    cell.painter->drawText(cell.rect.adjusted(2, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           CellText(*cell.field, cell.row));
    return true;
}

void TfrmPktRuteLste::UpdateRouteCaption() {
    // "&Vis" is shown while the counts table is open and holds any row; the action opens the same
    // editor either way.
    const bool counted = m_dm.tblPktTaelling->isActive() && !m_dm.tblPktTaelling->isEmpty();
    ActRetRute->setText(counted ? ViewCaption : EditCaption);
}

void TfrmPktRuteLste::UpdateCountCaption() {
    vak::LocalTable* counts = m_dm.tblPktTaelling;
    // A count with a WebID of 1 or more counts as uploaded.
    const bool uploaded =
        counts->isActive() && !counts->isEmpty() && counts->fieldByName(QStringLiteral("WebID"))->asInteger() >= 1;
    ActRetTaelling->setText(uploaded ? ViewCaption : EditCaption);
}

void TfrmPktRuteLste::ActOpretRuteExecute() {
    // LoadRoute(0) opens the editor on a new route. The QPointer becomes null if the editor is
    // deleted during ShowModal, and deleting null does nothing.
    QPointer<TPktFrmRute> editor = new TPktFrmRute(m_dm, this);
    editor->LoadRoute(0);
    editor->ShowModal();
    delete editor;
}

void TfrmPktRuteLste::ActRetRuteExecute() {
    vak::LocalTable* routes = m_dm.tblPktRute;
    // Editing needs a current route row.
    if (routes->isEmpty() || routes->currentRow() < 0) {
        vak::ShowMessage(QStringLiteral("Ingen rute markeret"));
        return;
    }
    QPointer<TPktFrmRute> editor = new TPktFrmRute(m_dm, this);
    editor->LoadRoute(routes->fieldByName(RouteId)->asInteger());
    editor->ShowModal();
    delete editor;
}

void TfrmPktRuteLste::ActSletRuteExecute() {
    vak::LocalTable* routes = m_dm.tblPktRute;
    vak::LocalTable* counts = m_dm.tblPktTaelling;
    try {
        // Deleting is refused when locate finds a row in the counts table with the current route's
        // RuteID; errors from locate or deleteRecord end in the default error dialog.
        if (counts->locate(RouteId, routes->fieldByName(RouteId)->value())) {
            vak::ShowMessage(QStringLiteral("Ruten kan ikke slettes, da der er registreret tællinger på ruten!"));
            return;
        }
        if (ConfirmYesNo(QStringLiteral("Skal ruten slettes?")) == vak::mrYes)
            routes->deleteRecord();
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

// Returns false when the registry creates no window. A vak::Form runs through ShowModal and a
// QDialog through exec; the window is deleted afterwards either way, and the QPointer turns that
// into nothing if it is already gone.
bool TfrmPktRuteLste::showModalByClass(const QString& className, const QVariantMap& args) {
    QPointer<QWidget> window = TFormRegistry::instance().Create(className, this, args);
    if (!window)
        return false;
    if (auto* form = qobject_cast<vak::Form*>(window))
        form->ShowModal();
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->exec();
    delete window;
    return true;
}

void TfrmPktRuteLste::OpenCount(int countId) {
    // The count window gets both the count and the current route, with countId 0 for a new count.
    showModalByClass(CountWindow, {{QStringLiteral("countId"), countId},
                                   {QStringLiteral("routeId"), m_dm.tblPktRute->fieldByName(RouteId)->asInteger()}});
}

void TfrmPktRuteLste::ActOpretTaellingExecute() {
    OpenCount(0);
}

void TfrmPktRuteLste::ActRetTaellingExecute() {
    // An empty list reads as count 0: a new count of the route.
    OpenCount(m_dm.tblPktTaelling->fieldByName(CountId)->asInteger());
}

void TfrmPktRuteLste::ActSletTaellingExecute() {
    // The current count row is deleted only after a Yes; errors from the delete are shown in the
    // default dialog.
    if (ConfirmYesNo(QStringLiteral("Skal tællingen slettes?")) != vak::mrYes)
        return;
    try {
        m_dm.tblPktTaelling->deleteRecord();
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

void TfrmPktRuteLste::ActStatistikExecute() {
    // Without a main form nothing happens; when the opened window is a TQueryForm, it is turned to
    // the statistics group.
    if (!MainForm)
        return;
    QWidget* window = nullptr;
    if (MainForm->ShowForm(QStringLiteral("TQueryForm"), true, false, &window))
        if (auto* queries = qobject_cast<TQueryForm*>(window))
            queries->SelectGroup(StatisticsGroup);
}

void TfrmPktRuteLste::ActUpDownExecute() {
    // The exchange window is opened on page 0.
    showModalByClass(ExchangeWindow, {{QStringLiteral("page"), 0}});
}

void TfrmPktRuteLste::FormShow() {
    vak::TfrmVAK::FormShow();
    // The news are posted unless SHOWPKTNEWS reads "0"; a missing key reads as empty and so shows
    // them.
    if (m_dm.ReadIniString(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), QString()) != QStringLiteral("0") &&
        MainForm)
        vak::PostMessage(MainForm, WM_VAK_SHOW_NEWS, 2);
}
