/*
 * Implements the point-count route editor. LoadRoute fills the fields from PKTRUTE and the points
 * from PKTPUNKT into m_points, and the grid is then rebuilt from that list by showPoints. Each
 * point row carries a state and its stored PunktID, and the ids of removed stored points wait in
 * m_removedIds. SaveRoute writes the route through the data module's route table and then calls
 * SavePoints, which deletes the removed points and appends or edits the new and changed ones.
 * m_saveOnClose decides whether closing asks to save, and m_spinAttached decides whether the
 * point-count spin box adds or removes rows.
 */
#include "surveys/pointcount/PktFrmRuteU.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/pointcount/frmPunktU.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Only when GetEdition() returns this value are the info fields editable and the info group
// enabled.
constexpr int AdministratorEdition = 0;
// Background colour set on the Base and Button palette roles by paintReadOnly.
const QColor ReadOnlyColour(0xEA, 0xEB, 0xD6);

// Grid column indexes; the order must match the captions given to setColumns in the constructor.
enum PointColumn { colNr, colNorthing, colEasting, colLoknr, colLoknavn };

// Only recolours the widget; it neither disables it nor makes it read-only.
void paintReadOnly(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ReadOnlyColour);
    palette.setColor(QPalette::Button, ReadOnlyColour);
    widget->setPalette(palette);
}

// The integer of a text; the platform's conversion error for one that is none.
int integerOf(const QString& text) {
    // The text is trimmed first, so " 615200" gives 615200. An empty text fails the conversion and
    // throws, which is why the callers skip empty fields before calling this.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EVakError(QStringLiteral("'%1' er ikke en gyldig heltalsværdi").arg(text));
    return value;
}

} // namespace

const QString TPktFrmRute::MaxPointsText = QStringLiteral("En rute kan højst have 20 punkter.");

TPktFrmRute::TPktFrmRute(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("PktFrmRute"));
    setCaption(QStringLiteral("Rute"));

    PointList = new vak::ListGrid(this);
    PointList->setColumns({QStringLiteral("Nr."), QStringLiteral("Northing"), QStringLiteral("Easting"),
                           QStringLiteral("Loknr"), QStringLiteral("Lok. navn")});
    // Only the first four columns get a fixed width; the locality-name column keeps the grid's
    // default.
    for (const auto& [column, width] :
         QList<QPair<int, int>>{{colNr, 40}, {colNorthing, 80}, {colEasting, 80}, {colLoknr, 70}})
        PointList->setColumnWidth(column, width);
    for (int column : {colNr, colNorthing, colEasting, colLoknr})
        PointList->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // Activating a row opens the same point dialog as "Ret".
    connect(PointList, &vak::ListGrid::rowActivated, this, [this] { EditPoint(); });

    btnTilfoej = new vak::GradientButton(QStringLiteral("Tilføj"), this);
    btnTilfoej->setToolTip(QStringLiteral("Tilføj et nyt punkt"));
    btnRet = new vak::GradientButton(QStringLiteral("Ret"), this);
    btnRet->setToolTip(QStringLiteral("Tryk her for at ændre/tilføje lokalitetsnummer til det markerede punkt"));
    btnSlet = new vak::GradientButton(QStringLiteral("Slet"), this);
    btnSlet->setToolTip(QStringLiteral("Slet det markerede punkt"));
    connect(btnTilfoej, &QPushButton::clicked, this, [this] { AddPoint(); });
    connect(btnRet, &QPushButton::clicked, this, [this] { EditPoint(); });
    connect(btnSlet, &QPushButton::clicked, this, [this] { DeletePoint(); });
    lblCopy = new QLabel(QStringLiteral("Ctrl+D = kopiér lokalitetsnr fra foregående"), this);
    // The action is added to the window, so Ctrl+D is caught while focus is anywhere in it,
    // including the grid.
    ActCopyLoknr = new QAction(QStringLiteral("Kopier loknr"), this);
    ActCopyLoknr->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(ActCopyLoknr, &QAction::triggered, this, [this] { CopyLocalityNumber(); });
    addAction(ActCopyLoknr);

    btnGem = new vak::GradientButton(QStringLiteral("Gem"), this);
    btnFortryd = new vak::GradientButton(QStringLiteral("Fortryd"), this);
    connect(btnGem, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] {
        // Cleared before Close so FormCloseQuery does not ask whether to save.
        m_saveOnClose = false;
        Close();
    });

    auto* pointButtons = new QHBoxLayout;
    for (QWidget* button : {btnTilfoej, btnRet, btnSlet})
        pointButtons->addWidget(button);
    pointButtons->addStretch();
    pointButtons->addWidget(lblCopy);
    auto* pointsBox = new QGroupBox(QStringLiteral(" Punkter "), this);
    auto* pointsLayout = new QVBoxLayout(pointsBox);
    pointsLayout->addWidget(PointList, 1);
    pointsLayout->addLayout(pointButtons);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnGem);
    bottom->addWidget(btnFortryd);

    auto* top = new QHBoxLayout;
    top->addWidget(buildMainPanel(), 1);
    top->addWidget(buildInfoGroup());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pointsBox, 1);
    layout->addLayout(bottom);
    resize(760, 620);
}

QWidget* TPktFrmRute::buildMainPanel() {
    MainPanel = new QWidget(this);
    auto* grid = new QGridLayout(MainPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    eRuteNavn = new QLineEdit(MainPanel);
    eRuteNavn->setMaxLength(50);
    cbSeason = new QComboBox(MainPanel);
    cbSeason->addItems({QStringLiteral("Ynglesæson"), QStringLiteral("Vintersæson")});
    // No season is selected until a route is loaded; ValidateRoute reports a missing one.
    cbSeason->setCurrentIndex(-1);
    cbAmt = new QComboBox(MainPanel);
    cbKommune = new QComboBox(MainPanel);
    ePktCount = new QSpinBox(MainPanel);
    // The range caps pointCountChanged, so the spin box can never grow the list beyond MaxPoints
    // rows.
    ePktCount->setRange(0, MaxPoints);
    ePktCount->setMaximumWidth(70);
    mKommentar = new QPlainTextEdit(MainPanel);
    mKommentar->setTabChangesFocus(true);
    mKommentar->setFixedHeight(70);

    auto label = [&](const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, MainPanel);
        l->setBuddy(buddy);
        // Only the comment label is aligned to the top, to sit beside the taller text box.
        grid->addWidget(l, row, 0, buddy == mKommentar ? Qt::AlignTop : Qt::Alignment());
    };
    label(QStringLiteral("&Navn:"), eRuteNavn, 0);
    grid->addWidget(eRuteNavn, 0, 1, 1, 2);
    label(QStringLiteral("&Sæson:"), cbSeason, 1);
    grid->addWidget(cbSeason, 1, 1);
    label(QStringLiteral("&Amt/Kommune:"), cbAmt, 2);
    grid->addWidget(cbAmt, 2, 1);
    grid->addWidget(cbKommune, 2, 2);
    label(QStringLiteral("Antal &punkter:"), ePktCount, 3);
    grid->addWidget(ePktCount, 3, 1);
    label(QStringLiteral("&Kommentar:"), mKommentar, 4);
    grid->addWidget(mKommentar, 4, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    // activated fires only on a user choice, not on setCurrentIndex, so LoadExistingRoute must
    // load the municipalities itself after selecting the county.
    connect(cbAmt, &QComboBox::activated, this, [this](int index) { countyChanged(index); });
    // valueChanged also fires on setValue from code; pointCountChanged ignores those calls while
    // m_spinAttached is false.
    connect(ePktCount, &QSpinBox::valueChanged, this, [this](int value) { pointCountChanged(value); });
    return MainPanel;
}

QGroupBox* TPktFrmRute::buildInfoGroup() {
    InfoGroup = new QGroupBox(QStringLiteral("Opdateres automatisk eller af VAK"), this);
    auto* grid = new QGridLayout(InfoGroup);
    auto box = [this](int width) {
        auto* b = new QLineEdit(InfoGroup);
        b->setMaximumWidth(width);
        paintReadOnly(b);
        return b;
    };
    eFoersteDato = box(100);
    eFoersteTid = box(60);
    eLastYear = box(100);
    eNorthing = box(100);
    eEasting = box(100);
    eRuteID = box(130);
    // Date, time, last year and RuteID are typeable only in the administrator edition; northing
    // and easting are not set read-only here.
    const bool administrator = GetEdition() == AdministratorEdition;
    for (QLineEdit* b : {eFoersteDato, eFoersteTid, eLastYear, eRuteID})
        b->setReadOnly(!administrator);
    auto label = [&](const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, InfoGroup);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };
    label(QStringLiteral("Første dato/tid"), eFoersteDato, 0);
    grid->addWidget(eFoersteDato, 0, 1);
    grid->addWidget(eFoersteTid, 0, 2);
    label(QStringLiteral("Seneste dato"), eLastYear, 1);
    grid->addWidget(eLastYear, 1, 1);
    label(QStringLiteral("&Northing"), eNorthing, 2);
    grid->addWidget(eNorthing, 2, 1);
    label(QStringLiteral("&Easting"), eEasting, 3);
    grid->addWidget(eEasting, 3, 1);
    label(QStringLiteral("RuteID"), eRuteID, 4);
    grid->addWidget(eRuteID, 4, 1, 1, 2);
    // Outside the administrator edition the whole group is disabled, so none of its six fields can
    // be edited.
    InfoGroup->setEnabled(administrator);
    return InfoGroup;
}

// ---------------------------------------------------------------- loading

void TPktFrmRute::LoadRoute(int routeId) {
    // The counties are refilled on every load, which clears any county selection from an earlier
    // route.
    FillCounties();
    // While loading no close question is wanted; it is set again once the fields are filled, so a
    // later close asks to save.
    m_saveOnClose = false;
    m_routeId = routeId;
    // An id of 0 or below means a new route.
    if (routeId <= 0)
        NewRoute();
    else
        LoadExistingRoute();
    m_saveOnClose = true;
}

void TPktFrmRute::FillCounties() {
    cbAmt->clear();
    // A blank first entry with data 0. ValidateRoute treats index 0 like no selection, because it
    // requires an index of at least 1.
    cbAmt->addItem(QString(), 0);
    for (const auto& [name, number] : TVakDataModule::GetCounties())
        cbAmt->addItem(name, number);
    cbAmt->setCurrentIndex(-1);
}

void TPktFrmRute::LoadMunicipalities(int county) {
    cbKommune->clear();
    for (const auto& [name, number] : m_dm.GetMunicipalities(county))
        cbKommune->addItem(name, number);
    cbKommune->setCurrentIndex(-1);
}

void TPktFrmRute::countyChanged(int index) {
    // Index 0 is the blank entry; choosing it leaves the municipality list as it was.
    if (index >= 1)
        LoadMunicipalities(cbAmt->itemData(index).toInt());
}

void TPktFrmRute::NewRoute() {
    eRuteNavn->setText(QStringLiteral("< Ny rute>"));
    ePktCount->setValue(0);
    eFoersteDato->clear();
    eFoersteTid->clear();
    m_points.clear();
    // A row of -1 leaves the empty grid with no current row.
    showPoints(-1);
}

void TPktFrmRute::LoadExistingRoute() {
    // Detached so that setValue(AntalPunkter) below does not add or remove rows before LoadPoints
    // fills m_points; FormShow attaches it again.
    m_spinAttached = false;
    vak::LocalQuery route(&m_dm.LocalDatabase);
    route.setSql(QStringLiteral("SELECT * FROM PKTRUTE WHERE RUTEID = :RUTE"));
    route.setParam(QStringLiteral("RUTE"), m_routeId);
    route.open();
    auto field = [&route](const char* name) { return route.fieldByName(QString::fromLatin1(name)); };
    if (!route.isEmpty()) {
        eRuteNavn->setText(field("RuteNavn")->asString());
        eNorthing->setText(field("Northing")->asString());
        eEasting->setText(field("Easting")->asString());
        mKommentar->clear();
        mKommentar->appendPlainText(field("Kommentar")->asString());
        const QString season = field("Season")->asString();
        // "Y" selects index 0 (Ynglesæson), "V" selects index 1 (Vintersæson), and any other value
        // selects nothing; SaveRoute maps the indexes back the same way.
        cbSeason->setCurrentIndex(season == QStringLiteral("Y") ? 0 : season == QStringLiteral("V") ? 1 : -1);
        ePktCount->setValue(field("AntalPunkter")->asInteger());
        // A stored first count date stops points being added or deleted, though editing and Ctrl+D
        // stay available.
        const bool counted = !field("FoersteDato")->isNull();
        if (counted)
            eFoersteDato->setText(field("FoersteDato")->asDate().toString(ShortDateFormat()));
        btnTilfoej->setEnabled(!counted);
        btnSlet->setEnabled(!counted);
        if (!field("FoersteTid")->isNull())
            eFoersteTid->setText(field("FoersteTid")->asTime().toString(QStringLiteral("hh:mm")));
        if (!field("LastYear")->isNull())
            eLastYear->setText(field("LastYear")->asString());
        eRuteID->setText(field("WebID")->isNull() ? QStringLiteral("< ikke uploadet >") : field("WebID")->asString());
        if (!field("Amt")->isNull()) {
            // findData gives -1 for a county not in the list. Then no municipalities are loaded,
            // and the Kommune lookup below also selects nothing.
            const int county = cbAmt->findData(field("Amt")->asInteger());
            cbAmt->setCurrentIndex(county);
            if (county >= 0)
                LoadMunicipalities(field("Amt")->asInteger());
        }
        if (!field("Kommune")->isNull())
            cbKommune->setCurrentIndex(cbKommune->findData(field("Kommune")->asInteger()));
    }
    LoadPoints();

    vak::LocalQuery counts(&m_dm.LocalDatabase);
    counts.setSql(QStringLiteral("SELECT COUNT(*) AS CNT FROM PKTTAELLING WHERE RUTEID = :RUTE"));
    counts.setParam(QStringLiteral("RUTE"), m_routeId);
    counts.open();
    // Stored count rows for the route lock its own fields; see lockRoute.
    lockRoute(m_routeId >= 1 && counts.fieldByName(QStringLiteral("CNT"))->asInteger() > 0);
}

void TPktFrmRute::lockRoute(bool hasCounts) {
    // A false argument only clears m_locked and returns; it changes no widget.
    m_locked = hasCounts;
    if (!hasCounts)
        return;
    // Only the main panel is disabled. The grid, "Ret" and Ctrl+D stay usable, so the points'
    // locality numbers can still change.
    MainPanel->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{eRuteNavn, ePktCount, cbSeason, cbAmt, cbKommune, mKommentar})
        paintReadOnly(w);
    btnTilfoej->setEnabled(false);
    btnSlet->setEnabled(false);
}

void TPktFrmRute::LoadPoints() {
    // The list is rebuilt from the database, so any unsaved edits are lost. Loaded rows are
    // Unchanged and carry their PUNKTID.
    m_points.clear();
    if (m_routeId > 0) {
        vak::LocalQuery query(&m_dm.LocalDatabase);
        query.setSql(QStringLiteral(
            "SELECT P.PUNKTID, P.NUMMER, P.NORTHING, P.EASTING, P.LOKNR, L.LOKNAVN FROM PKTPUNKT P "
            "LEFT OUTER JOIN LOKALITETDATA L ON P.LOKNR = L.LOKNR WHERE P.RUTEID = :RUTE ORDER BY P.NUMMER"));
        query.setParam(QStringLiteral("RUTE"), m_routeId);
        query.open();
        auto integerText = [&query](const char* name) {
            return QString::number(query.fieldByName(QString::fromLatin1(name))->asInteger());
        };
        // Rows arrive ordered by NUMMER, so list row i lines up with the numbering that
        // RenumberPoints keeps.
        for (query.first(); !query.eof(); query.next())
            m_points.append({integerText("NUMMER"), integerText("NORTHING"), integerText("EASTING"),
                             integerText("LOKNR"), query.fieldByName(QStringLiteral("LOKNAVN"))->asString(),
                             integerText("PUNKTID"), TPointRow::Unchanged});
    }
    showPoints(m_points.isEmpty() ? -1 : 0);
}

void TPktFrmRute::FormShow() {
    // From here on, changes to the point count from the user or from code resize the list.
    m_spinAttached = true;
}

// ---------------------------------------------------------------- points

void TPktFrmRute::showPoints(int currentRow) {
    // The grid only displays m_points and is cleared and rebuilt on every call; all edits go to
    // the list.
    PointList->clearRows();
    for (const TPointRow& p : m_points)
        PointList->addRow({p.number, p.northing, p.easting, p.localityNumber, p.localityName});
    // An out-of-range row, such as -1 for an empty list, leaves no current row.
    if (currentRow >= 0 && currentRow < m_points.size())
        PointList->setCurrentRow(currentRow);
}

int TPktFrmRute::NextPointNumber() const {
    // Example: numbers 1, 2 and 5 give 6; an empty list gives 1; a non-numeric number counts as 0.
    int highest = 0;
    for (const TPointRow& p : m_points)
        highest = std::max(highest, p.number.toInt());
    return highest + 1;
}

void TPktFrmRute::markChanged(TPointRow& point) {
    // Only stored points become Changed; a point without a PunktID stays New, so SavePoints
    // appends it.
    if (!point.pointId.isEmpty())
        point.state = TPointRow::Changed;
}

void TPktFrmRute::RenumberPoints() {
    // Numbers become 1..n in list order. Example: removing the first of 1, 2, 3 turns 2 into 1 and
    // 3 into 2, and stored points are marked Changed.
    for (int row = 0; row < m_points.size(); ++row) {
        TPointRow& point = m_points[row];
        const QString number = QString::number(row + 1);
        if (point.number != number) {
            point.number = number;
            markChanged(point);
        }
    }
}

void TPktFrmRute::removeRow(int row) {
    // A stored point's id is queued for deletion at save time; an unsaved point is simply dropped.
    if (!m_points[row].pointId.isEmpty())
        m_removedIds.append(m_points[row].pointId.toInt());
    m_points.removeAt(row);
    RenumberPoints();
}

void TPktFrmRute::AddPoint() {
    // The count tables hold twenty points a route.
    if (m_points.size() >= MaxPoints) {
        vak::ShowMessage(MaxPointsText);
        return;
    }
    TfrmPunkt dialog(m_dm, this);
    // Number 0 and empty values open the dialog for a new point.
    dialog.LoadPoint(0, QString(), QString(), QString());
    if (dialog.ShowModal() == vak::mrYes) {
        m_points.append({QString::number(NextPointNumber()), dialog.Northing(), dialog.Easting(),
                         dialog.LocalityNumber(), dialog.LocalityName(), QString(), TPointRow::New});
        showPoints(int(m_points.size()) - 1);
    }
    // The spin box is set to the list size, so pointCountChanged finds nothing to add or remove.
    ePktCount->setValue(int(m_points.size()));
}

void TPktFrmRute::EditPoint() {
    const int row = PointList->currentRow();
    // Nothing happens without a current row.
    if (row < 0 || row >= m_points.size())
        return;
    TPointRow& point = m_points[row];
    TfrmPunkt dialog(m_dm, this);
    dialog.LoadPoint(point.number.toInt(), point.northing, point.easting, point.localityNumber);
    if (dialog.ShowModal() != vak::mrYes)
        return;
    point.northing = dialog.Northing();
    point.easting = dialog.Easting();
    point.localityNumber = dialog.LocalityNumber();
    point.localityName = dialog.LocalityName();
    markChanged(point);
    showPoints(row);
}

void TPktFrmRute::DeletePoint() {
    const int row = PointList->currentRow();
    // After deletion the selection stays on the same index, or moves to the new last row; an
    // emptied list gets -1 and no selection.
    if (row >= 0 && row < m_points.size() && ConfirmYesNo(QStringLiteral("Skal pukktet slettes ?")) == vak::mrYes) {
        removeRow(row);
        showPoints(std::min(row, int(m_points.size()) - 1));
    }
    ePktCount->setValue(int(m_points.size()));
}

void TPktFrmRute::CopyLocalityNumber() {
    const int row = PointList->currentRow();
    // The first row has no previous row to copy from.
    if (row < 1 || row >= m_points.size())
        return;
    TPointRow& point = m_points[row];
    point.localityNumber = m_points[row - 1].localityNumber;
    point.localityName = m_points[row - 1].localityName;
    markChanged(point);
    // Selection moves to the next row so repeated Ctrl+D copies one locality down the list; on the
    // last row it stays put.
    const bool last = row == m_points.size() - 1;
    showPoints(last ? row : row + 1);
    PointList->setFocus();
}

void TPktFrmRute::pointCountChanged(int value) {
    if (!m_spinAttached)
        return;
    // Growing appends New rows with coordinates "0" and no locality. Example: five rows numbered
    // 1..5 grown to 7 gain rows numbered 6 and 7.
    if (value > m_points.size()) {
        while (m_points.size() < value)
            m_points.append({QString::number(NextPointNumber()), QStringLiteral("0"), QStringLiteral("0"), QString(),
                             QString(), QString(), TPointRow::New});
    } else {
        // Shrinking removes rows from the end through removeRow, so the ids of stored points are
        // queued for deletion.
        while (m_points.size() > value)
            removeRow(int(m_points.size()) - 1);
    }
    // The current row is kept, clamped to the list; an empty list gives -1.
    showPoints(std::min(std::max(PointList->currentRow(), 0), int(m_points.size()) - 1));
}

// ---------------------------------------------------------------- saving

bool TPktFrmRute::ValidateRoute() {
    // A locked route skips all checks, because only locality numbers can have changed.
    if (m_locked)
        return true;
    QString messages;
    if (cbAmt->currentIndex() < 1)
        messages += QStringLiteral("Der skal vælges et amt!\r");
    if (cbKommune->currentIndex() < 0)
        messages += QStringLiteral("Der skal vælges en kommune!\r");
    if (cbSeason->currentIndex() < 0)
        messages += QStringLiteral("Der skal vælges en sæson!\r");
    if (m_points.isEmpty())
        messages += QStringLiteral("Der er ingen punkter defineret!");
    if (messages.isEmpty())
        return true;
    // All failed checks are joined with "\r" and shown in a single message.
    vak::ShowMessage(messages);
    return false;
}

bool TPktFrmRute::SaveRoute() {
    if (!ValidateRoute())
        return false;
    vak::LocalTable& table = *m_dm.tblPktRute;
    // The route table is shared through the data module and opened on first use.
    if (!table.isActive())
        table.open();
    if (m_routeId < 1) {
        table.append();
    } else {
        // An existing route must still be found by RuteID; if it is missing, saving throws before
        // any field is written.
        if (!table.locate(QStringLiteral("RuteID"), m_routeId))
            throw EVakError(QStringLiteral("Ruten findes ikke i databasen!"));
        table.edit();
    }
    auto field = [&table](const char* name) { return table.fieldByName(QString::fromLatin1(name)); };
    field("RuteNavn")->setValue(eRuteNavn->text());
    // An empty coordinate leaves the stored value unchanged instead of clearing it; a non-numeric
    // one throws.
    if (!eNorthing->text().trimmed().isEmpty())
        field("Northing")->setAsInteger(integerOf(eNorthing->text()));
    if (!eEasting->text().trimmed().isEmpty())
        field("Easting")->setAsInteger(integerOf(eEasting->text()));
    field("Kommentar")->setValue(mKommentar->toPlainText());
    field("AntalPunkter")->setAsInteger(ePktCount->value());
    if (cbSeason->currentIndex() >= 0)
        field("Season")->setValue(cbSeason->currentIndex() == 0 ? QStringLiteral("Y") : QStringLiteral("V"));
    // The blank county entry stores 0; no selection (-1) stores null.
    field("Amt")->setValue(cbAmt->currentIndex() >= 0 ? cbAmt->currentData() : QVariant());
    field("Kommune")->setValue(cbKommune->currentIndex() >= 0 ? cbKommune->currentData() : QVariant());
    table.post();
    // RuteID is read back after post, so a new route's id is known. SavePoints writes it into
    // every point, and the next save edits this route instead of appending another.
    m_routeId = field("RuteID")->asInteger();
    SavePoints();
    return true;
}

void TPktFrmRute::SavePoints() {
    vak::LocalTable& table = *m_dm.tblPktPunkt;
    if (!table.isActive())
        table.open();
    // Deletions run first; ids no longer in the table are skipped.
    for (int id : std::as_const(m_removedIds))
        if (table.locate(QStringLiteral("PunktID"), id))
            table.deleteRecord();
    m_removedIds.clear();
    auto field = [&table](const char* name) { return table.fieldByName(QString::fromLatin1(name)); };
    for (TPointRow& point : m_points) {
        // Unchanged rows are not written at all.
        if (point.state == TPointRow::Unchanged)
            continue;
        if (point.state == TPointRow::New) {
            table.append();
        } else {
            if (!table.locate(QStringLiteral("PunktID"), point.pointId.toInt()))
                throw EVakError(QStringLiteral("Det ændrede punkt findes ikke i databasen!!"));
            table.edit();
        }
        field("RuteID")->setAsInteger(m_routeId);
        field("Nummer")->setAsInteger(point.number.toInt());
        const QList<QPair<const char*, QString>> values = {
            {"Northing", point.northing}, {"Easting", point.easting}, {"LokNr", point.localityNumber}};
        // Empty values are not written, and non-numeric ones throw through integerOf.
        for (const auto& [name, text] : values)
            if (!text.trimmed().isEmpty())
                field(name)->setAsInteger(integerOf(text));
        table.post();
        // A save that stops later and is tried again does not store the point twice.
        point.pointId = field("PunktID")->asString();
        point.state = TPointRow::Unchanged;
    }
}

void TPktFrmRute::Save() {
    try {
        // An invalid route shows its message and leaves the window open; an exception shows the
        // error dialog and does the same.
        if (!SaveRoute())
            return;
    } catch (...) {
        ShowDefaultErrorDialog();
        return;
    }
    // Cleared so the close that follows does not ask to save again.
    m_saveOnClose = false;
    Close();
}

void TPktFrmRute::FormCloseQuery(bool& canClose) {
    Q_UNUSED(canClose);
    // The flag is cleared before the question, so it is asked at most once. canClose is left as
    // given whether the user answers No, validation fails or the save throws.
    if (!m_saveOnClose)
        return;
    m_saveOnClose = false;
    if (ConfirmYesNo(QStringLiteral("Skal ændringerne gemmes?")) != vak::mrYes)
        return;
    try {
        SaveRoute();
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

void TPktFrmRute::FormClose(vak::CloseAction& action) {
    // Hidden rather than freed, so the object and its state, such as RouteId, remain after
    // closing.
    action = vak::CloseAction::Hide;
}
