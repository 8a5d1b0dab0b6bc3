/*
 * Exports point-count data for TRIM. Each ticked species in the right-hand grid is exported
 * separately by btnUdforClick through ExportSpecies. ExportSpecies runs three queries built by
 * vak::trim with the same year and season parameters, copies the yearly route totals into a
 * six-column memory table, and lets FillMissingYears complete it from the route and route-year
 * results. It then writes the table through TTrimData as "<folder>/<species name>.trm". AddLogLine
 * reports each step to the log, the status bar and the busy bar while the export runs. The folder
 * and year range are read from the TRIM settings section on construction and written back on
 * close.
 */
#include "surveys/pointcount/frmPktTrimU.h"

#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/FieldType.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/WaitCursor.h"
#include "platform/util/VakUtilsU.h"
#include "surveys/pointcount/TrimData.h"
#include "surveys/pointcount/TrimQueries.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <memory>

namespace {

// Settings section holding LASTDIR, STARTYEAR and ENDYEAR; the constructor reads them and
// FormClose writes them.
const QString Section = QStringLiteral("TRIM");
const QString YearMask = QStringLiteral("9999");

// Column indexes of the species grid: tick box, ARTNAVN, PKT and ARTNR, in the order
// LoadSpeciesGrid fills them.
enum SpeciesColumn { SpeciesTick, SpeciesName, SpeciesCode, SpeciesNumber };
// Column indexes of the county grid; CountyNumber is hidden and holds the number CheckedCounties
// collects.
enum CountyColumn { CountyTick, CountyName, CountyNumber };

// Read-only, single-row-selection grid whose first column is a fixed 24-pixel tick column; ticks
// change only through toggleTick.
QTableWidget* newTickGrid(QWidget* parent, const QStringList& titles) {
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->setColumnWidth(0, 24);
    return grid;
}

// Appends a row whose column 0 is an unchecked tick and whose texts fill columns 1 onward. The
// items lack Qt::ItemIsUserCheckable, so the view never toggles a tick by itself; the cellClicked
// handlers do that.
void addTickRow(QTableWidget* grid, const QStringList& texts) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    tick->setCheckState(Qt::Unchecked);
    grid->setItem(row, 0, tick);
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QTableWidgetItem(texts.at(i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, i + 1, item);
    }
}

// Expects an item in column 0, as every row made by addTickRow has.
bool ticked(const QTableWidget* grid, int row) {
    return grid->item(row, 0)->checkState() == Qt::Checked;
}

// Parses a year box; non-numeric text throws EVakError, which reaches btnUdforClick's error dialog
// through ExportSpecies.
int yearValue(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw EVakError(QLatin1Char('\'') + text + QStringLiteral("' er ikke et gyldigt heltal."));
    return value;
}

// Scope guard for one export: the wait cursor lives as long as the guard, and the destructor
// restores it and calls AddLogLine with a null text and -1. That hides the busy bar without
// touching the status bar, even when the export throws.
struct ExportCursor {
    explicit ExportCursor(TfrmPktTrim& form) : m_form(form) {}
    ~ExportCursor() {
        m_wait.restore();
        m_form.AddLogLine(QString(), -1);
    }
    ExportCursor(const ExportCursor&) = delete;
    ExportCursor& operator=(const ExportCursor&) = delete;
    TfrmPktTrim& m_form;
    vak::WaitCursor m_wait;
};

} // namespace

TfrmPktTrim::TfrmPktTrim(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmPktTrim"));
    setCaption(QStringLiteral("Trim-eksport"));
    buildControls();

    // The settings read below overwrite this year; an empty setting leaves the box empty, and the
    // checks after that fill in 1975 and 2004.
    edtEndYear->setText(QString::number(QDate::currentDate().year()));
    memLog->clear();
    edtFolder->setText(m_dm.ReadIniString(Section, QStringLiteral("LASTDIR"), QString()));
    edtStartYear->setText(m_dm.ReadIniString(Section, QStringLiteral("STARTYEAR"), QString()));
    edtEndYear->setText(m_dm.ReadIniString(Section, QStringLiteral("ENDYEAR"), QString()));
    if (startYearText().isEmpty())
        edtStartYear->setText(QStringLiteral("1975"));
    if (endYearText().isEmpty())
        edtEndYear->setText(QStringLiteral("2004"));
    // With no saved folder the program folder is used, minus a trailing slash, because export
    // paths append their own '/'.
    if (edtFolder->text().isEmpty()) {
        QString folder = m_dm.ProgramFolder;
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        edtFolder->setText(folder);
    }
    // Only the folder of this path matters: AddLogLine swaps the file name for the animation it is
    // given.
    m_animationFile = m_dm.ProgramFolder + QStringLiteral("System/Avi/Upload.avi");
    Animate1->hide();

    // GetCounties yields (name, number) pairs. The name goes to the route list and the county
    // grid, and the number to the grid's hidden column.
    for (const auto& county : TVakDataModule::GetCounties()) {
        lstRute->addItem(county.first);
        addTickRow(grdAmter, {county.first, QString::number(county.second)});
    }
    LoadSpeciesGrid();
}

void TfrmPktTrim::buildControls() {
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(buildOptionsPage(), QStringLiteral("Simpel"));

    grdArter = newTickGrid(this, {QString(), QStringLiteral("Art"), QString(), QStringLiteral("Artnr")});
    grdArter->setColumnWidth(SpeciesName, 170);
    grdArter->setColumnWidth(SpeciesCode, 28);
    grdArter->setColumnWidth(SpeciesNumber, 60);
    grdArter->setMinimumWidth(310);
    // Clicks toggle ticks only in column 0; see toggleTick.
    connect(grdArter, &QTableWidget::cellClicked, this,
            [this](int row, int column) { toggleTick(grdArter, row, column); });
    mnuArter = new QMenu(this);
    QAction* uncheck = mnuArter->addAction(QStringLiteral("Fjern alle checkmærker"));
    QAction* byName = mnuArter->addAction(QStringLiteral("Søg artsnavn"));
    byName->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* byNumber = mnuArter->addAction(QStringLiteral("Søg artsnummer"));
    byNumber->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The menu actions are also added to the grid with a widget-with-children context, so Ctrl+F
    // and Ctrl+N work while the grid has focus without opening the menu.
    for (QAction* action : mnuArter->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grdArter->addAction(action);
    }
    connect(uncheck, &QAction::triggered, this, [this] { UncheckAllSpecies(); });
    connect(byName, &QAction::triggered, this, [this] { SearchSpeciesName(); });
    connect(byNumber, &QAction::triggered, this, [this] { SearchSpeciesNumber(); });
    grdArter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdArter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mnuArter->popup(grdArter->viewport()->mapToGlobal(pos)); });

    edtFolder = new QLineEdit(this);
    auto* folderLabel = new QLabel(QStringLiteral("Placering:"), this);
    folderLabel->setBuddy(edtFolder);
    edtExt = new QLineEdit(this);
    edtExt->setInputMask(vak::EditMask::toInputMask(QStringLiteral("\\.LLL;1;_")));
    edtExt->setText(QStringLiteral(".trm"));
    edtExt->setFixedWidth(60);
    auto* extLabel = new QLabel(QStringLiteral("Extension:"), this);
    extLabel->setBuddy(edtExt);
    btnUdfor = new vak::GradientButton(QStringLiteral("Udfør"), this);
    btnAfslut = new vak::GradientButton(QStringLiteral("Afslut"), this);
    connect(btnUdfor, &QPushButton::clicked, this, [this] { btnUdforClick(); });
    connect(btnAfslut, &QPushButton::clicked, this, [this] { Close(); });
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, [this] { Close(); });
    addAction(closeAction);

    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);
    memLog->setFont(QFont(QStringLiteral("Monospace"), 9));
    memLog->setMinimumHeight(120);
    // A 0..0 range makes the bar an endless busy indicator; AddLogLine shows and hides it.
    Animate1 = new QProgressBar(this);
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setMaximumHeight(8);
    StatusBar1 = new QStatusBar(this);
    StatusPanel1 = new QLabel(this);
    StatusBar1->addWidget(StatusPanel1, 1);
    StatusBar1->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(PageControl1, 1);
    top->addWidget(grdArter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(folderLabel);
    bottom->addWidget(edtFolder, 1);
    bottom->addWidget(extLabel);
    bottom->addWidget(edtExt);
    bottom->addWidget(btnUdfor);
    bottom->addWidget(btnAfslut);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    layout->addWidget(memLog);
    layout->addWidget(Animate1);
    layout->addWidget(StatusBar1);
    resize(780, 700);
}

QWidget* TfrmPktTrim::buildOptionsPage() {
    auto* page = new QWidget(this);

    auto* seasonBox = new QGroupBox(QStringLiteral("Sæson"), page);
    rbYngle = new QRadioButton(QStringLiteral("Ynglesæson"), seasonBox);
    rbVinter = new QRadioButton(QStringLiteral("Vintersæson"), seasonBox);
    rbYngle->setChecked(true);
    auto* seasonLayout = new QVBoxLayout(seasonBox);
    seasonLayout->addWidget(rbYngle);
    seasonLayout->addWidget(rbVinter);

    // Both year boxes share the four-digit mask; startYearText and endYearText read them back
    // through the same mask.
    const QString yearMask = vak::EditMask::toInputMask(YearMask);
    edtStartYear = new QLineEdit(page);
    edtEndYear = new QLineEdit(page);
    for (QLineEdit* year : {edtStartYear, edtEndYear}) {
        year->setInputMask(yearMask);
        year->setFixedWidth(50);
    }
    auto* periodLabel = new QLabel(QStringLiteral("Periode:"), page);
    periodLabel->setBuddy(edtStartYear);
    auto* period = new QHBoxLayout;
    period->addWidget(periodLabel);
    period->addWidget(edtStartYear);
    period->addWidget(new QLabel(QStringLiteral("-"), page));
    period->addWidget(edtEndYear);
    period->addStretch();

    auto* geoBox = new QGroupBox(QStringLiteral("Geografisk"), page);
    rbAlle = new QRadioButton(QStringLiteral("Alle ruter"), geoBox);
    rbAmt = new QRadioButton(QStringLiteral("Amt"), geoBox);
    rbRute = new QRadioButton(QStringLiteral("Rute"), geoBox);
    rbAlle->setChecked(true);
    // Route selection starts disabled. btnUdforClick only exports when "Alle ruter" or "Amt" is
    // chosen.
    rbRute->setEnabled(false);
    lstRute = new QListWidget(geoBox);
    lstRute->setEnabled(false);
    grdAmter = newTickGrid(geoBox, {QString(), QStringLiteral("Amt"), QString()});
    grdAmter->horizontalHeader()->setSectionResizeMode(CountyName, QHeaderView::Stretch);
    grdAmter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdAmter->setMinimumHeight(180);
    // The county number stays in the row but is hidden; CheckedCounties reads it from there.
    grdAmter->setColumnHidden(CountyNumber, true);
    connect(grdAmter, &QTableWidget::cellClicked, this,
            [this](int row, int column) { toggleTick(grdAmter, row, column); });
    auto* geoLayout = new QGridLayout(geoBox);
    geoLayout->addWidget(rbAlle, 0, 0);
    geoLayout->addWidget(rbAmt, 1, 0);
    geoLayout->addWidget(grdAmter, 2, 0);
    geoLayout->addWidget(rbRute, 0, 1);
    geoLayout->addWidget(lstRute, 1, 1, 2, 1);
    geoLayout->setRowStretch(2, 1);

    chkMax = new QCheckBox(QStringLiteral("Tal større end "), page);
    spnMax = new QSpinBox(page);
    spnNy = new QSpinBox(page);
    // Both spin boxes start at 99. ExportSpecies packs the tick and both values into a
    // vak::trim::CountCap for FillMissingYears.
    for (QSpinBox* spin : {spnMax, spnNy}) {
        spin->setRange(0, 999999);
        spin->setValue(99);
    }
    auto* cap = new QHBoxLayout;
    cap->addWidget(chkMax);
    cap->addWidget(spnMax);
    cap->addWidget(new QLabel(QStringLiteral("ændres til"), page));
    cap->addWidget(spnNy);
    cap->addStretch();
    chkVis = new QCheckBox(QStringLiteral("Vis resultat inden det gemme"), page);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(seasonBox);
    layout->addLayout(period);
    layout->addWidget(geoBox, 1);
    layout->addLayout(cap);
    layout->addWidget(chkVis);
    return page;
}

// Rebuilds the species grid from the local ARTDATA table, sorted by PKT descending and then by
// ARTNR. PKT goes in the untitled code column and ARTNR in the "Artnr" column, which ExportSpecies
// uses as the species number.
void TfrmPktTrim::LoadSpeciesGrid() {
    grdArter->setRowCount(0);
    vak::LocalQuery query(&m_dm.LocalDatabase);
    query.setSql(QStringLiteral("SELECT * FROM ARTDATA ORDER BY PKT DESC, ARTNR"));
    query.open();
    for (query.first(); !query.eof(); query.next())
        addTickRow(grdArter, {query.fieldByName(QStringLiteral("ARTNAVN"))->asString(),
                              query.fieldByName(QStringLiteral("PKT"))->asString(),
                              query.fieldByName(QStringLiteral("ARTNR"))->asString()});
}

// Ignores clicks outside the tick column and the -1 row Qt reports for clicks outside any row.
void TfrmPktTrim::toggleTick(QTableWidget* grid, int row, int column) {
    if (column != 0 || row < 0)
        return;
    QTableWidgetItem* tick = grid->item(row, 0);
    tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Joins the hidden numbers of ticked counties with commas, e.g. rows numbered 15 and 20 ticked
// give "15,20". No ticked county gives an empty string.
QString TfrmPktTrim::CheckedCounties() const {
    QStringList numbers;
    for (int row = 0; row < grdAmter->rowCount(); ++row)
        if (ticked(grdAmter, row))
            numbers.append(grdAmter->item(row, CountyNumber)->text());
    return numbers.join(QLatin1Char(','));
}

// The value part of the masked year text as vak::EditMask gives it, so an untouched box can read
// as empty; the constructor relies on this to apply defaults.
QString TfrmPktTrim::startYearText() const {
    return vak::EditMask(YearMask).valueText(edtStartYear->displayText());
}

QString TfrmPktTrim::endYearText() const {
    return vak::EditMask(YearMask).valueText(edtEndYear->displayText());
}

// "Y" for the breeding season, "V" for winter; passed to every export query as SEASON.
QString TfrmPktTrim::season() const {
    return rbYngle->isChecked() ? QStringLiteral("Y") : QStringLiteral("V");
}

void TfrmPktTrim::AddLogLine(const QString& text, int animation) {
    // Log lines start with '.'. Lines shorter than 46 characters are padded to 47 and closed with
    // a '.', e.g. ".  Antal ruter: 12" (18 characters) becomes 48 characters ending in '.'. Lines
    // of 46 or more are left as they are.
    if (text.startsWith(QLatin1Char('.'))) {
        QString line = text;
        if (line.size() < 46)
            line = line.leftJustified(47, QLatin1Char(' ')) + QLatin1Char('.');
        memLog->appendPlainText(line);
    } else if (!text.isNull()) {
        StatusPanel1->setText(text);
    }
    static const QStringList files{QStringLiteral("websearch.avi"), QStringLiteral("SortFiles.avi"),
                                   QStringLiteral("web2file.avi")};
    // Indexes 0 to 2 choose a file in the current animation folder and show the bar, and any
    // negative value hides it. A higher index leaves the file and the bar as they are.
    if (animation >= 0 && animation < files.size()) {
        m_animationFile = QFileInfo(m_animationFile).path() + QLatin1Char('/') + files.at(animation);
        Animate1->show();
    } else if (animation < 0) {
        Animate1->hide();
    }
    // Repaints the log and status during the long synchronous export while leaving out user input,
    // so clicks cannot start another export midway.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Counts the ticks first because the result is only shown when exactly one species is exported.
void TfrmPktTrim::btnUdforClick() {
    int tickedCount = 0;
    for (int row = 0; row < grdArter->rowCount(); ++row)
        tickedCount += ticked(grdArter, row) ? 1 : 0;
    // The try wraps the whole loop, so the first failing species shows the error dialog and the
    // species after it are not exported.
    try {
        for (int row = 0; row < grdArter->rowCount(); ++row) {
            if (!ticked(grdArter, row))
                continue;
            const QString name = grdArter->item(row, SpeciesName)->text();
            const QString number = grdArter->item(row, SpeciesNumber)->text();
            if (rbAlle->isChecked() || rbAmt->isChecked())
                ExportSpecies(name, number);
            if (chkVis->isChecked() && tickedCount == 1)
                ShowResult(QDir(edtFolder->text()).filePath(name + QStringLiteral(".trm")));
        }
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

void TfrmPktTrim::ShowResult(const QString& fileName) {
    if (!vak::TextFileViewer::showFile(fileName, this))
        vak::ShowMessage(QStringLiteral("Resultatet kan ikke vises: filen \"%1\" kan ikke læses.")
                             .arg(QDir::toNativeSeparators(fileName)));
}

// With "Alle ruter" the county list is empty. The guard is created after it so the wait cursor and
// the busy-bar reset cover the whole export.
void TfrmPktTrim::ExportSpecies(const QString& speciesName, const QString& speciesNumber) {
    const QString counties = rbAmt->isChecked() ? CheckedCounties() : QString();
    ExportCursor cursor(*this);

    AddLogLine(QStringLiteral("...Startet: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), -1);
    AddLogLine(QStringLiteral(".  Fremsøger data fra Webserver"), 0);

    bool usesParam = false;
    // SpeciesClause tells through usesParam whether the clause needs an ART parameter; runQuery
    // binds the species number only then.
    const QString clause = vak::trim::SpeciesClause(speciesNumber, usesParam);
    // Runs one server query and returns it owning its result table. Every query gets Y1, Y2 and
    // SEASON; only species queries may get ART. The route-years query is run with species false.
    auto runQuery = [&](const QStringList& sql, bool species) {
        std::unique_ptr<TMemQuery> query(m_dm.NewMemQuery(nullptr, true));
        query->SQL() = sql;
        if (species && usesParam)
            query->Params().SetString(QStringLiteral("ART"), speciesNumber);
        query->Params().SetString(QStringLiteral("Y1"), startYearText());
        query->Params().SetString(QStringLiteral("Y2"), endYearText());
        query->Params().SetString(QStringLiteral("SEASON"), season());
        query->Open();
        return query;
    };

    const auto totals = runQuery(vak::trim::TotalsQuery(clause, counties), true);
    // Holds one TRIM record per route and year. SiteId, TimePointID, CountValue and WeightValue
    // are filled below; the two covariate columns are not set in this function.
    std::unique_ptr<vak::MemTable> table(m_dm.CreateMemTable(
        nullptr,
        {QStringLiteral("SiteId"), int(vak::FieldType::Integer), QStringLiteral("TimePointID"),
         int(vak::FieldType::Integer), QStringLiteral("CountValue"), int(vak::FieldType::Integer),
         QStringLiteral("WeightValue"), int(vak::FieldType::Integer), QStringLiteral("Covariate1Category"),
         int(vak::FieldType::Integer), QStringLiteral("Covariate2Category"), int(vak::FieldType::Integer)},
        {QStringLiteral("SiteId"), QStringLiteral("SiteId;TimePointID")}));
    AddLogLine(QStringLiteral(".  Gemmer søgeresultat lokalt"), 0);
    vak::MemTable& found = *totals->ResultTable();
    // Each total row becomes a record: RID as site, AARSTAL as time point, TOTAL as count, with
    // weight 1.
    for (found.first(); !found.eof(); found.next()) {
        table->append();
        table->fieldByName(QStringLiteral("SiteId"))->setValue(found.fieldByName(QStringLiteral("RID"))->asInteger());
        table->fieldByName(QStringLiteral("TimePointID"))
            ->setValue(found.fieldByName(QStringLiteral("AARSTAL"))->asInteger());
        table->fieldByName(QStringLiteral("CountValue"))
            ->setValue(found.fieldByName(QStringLiteral("TOTAL"))->asInteger());
        table->fieldByName(QStringLiteral("WeightValue"))->setValue(1);
        table->post();
    }

    AddLogLine(QStringLiteral(".  Henter ruteoplysninger fra Webserver"), 0);
    const auto routes = runQuery(vak::trim::RoutesQuery(clause, counties), true);
    AddLogLine(QStringLiteral(".  Antal ruter: ") + QString::number(routes->ResultTable()->recordCount()), 0);
    const auto routeYears = runQuery(vak::trim::RouteYearsQuery(counties), false);
    AddLogLine(QStringLiteral(".  Efterbahandler data"), 1);

    const vak::trim::CountCap cap{chkMax->isChecked(), spnMax->value(), spnNy->value()};
    try {
        // FillMissingYears completes the table for the year range from the route and route-year
        // results, applying the cap. Both years are parsed here, so a bad year throws before
        // anything is filled, and the callback reports each route it checks in the status bar.
        vak::trim::FillMissingYears(*table, *routes->ResultTable(), yearValue(endYearText()),
                                    yearValue(startYearText()), *routeYears->ResultTable(), cap, [this](int route) {
                                        AddLogLine(QStringLiteral("Efterkontrollerer data på rute [%1]").arg(route), 1);
                                    });
    } catch (...) {
        // Clears the route progress text before the error goes on to btnUdforClick's dialog.
        AddLogLine(QStringLiteral(" "), 1);
        throw;
    }
    AddLogLine(QStringLiteral(" "), 1);

    TTrimData data;
    data.LoadFromTable(*table);
    AddLogLine(QStringLiteral(".  Danner trim-fil"), 1);
    // The file name is the species name with ".trm" appended.
    data.SaveToFile(edtFolder->text() + QLatin1Char('/') + speciesName + QStringLiteral(".trm"));
    // The count is taken after FillMissingYears, so it includes every record FillMissingYears
    // added.
    AddLogLine(QStringLiteral(".  Resultat: Trim-fil indeholder ") + QString::number(table->recordCount()) +
                   QStringLiteral(" poster"),
               1);
    AddLogLine(QStringLiteral("...Afsluttet: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                   QStringLiteral("                >>"),
               -1);
}

void TfrmPktTrim::UncheckAllSpecies() {
    for (int row = 0; row < grdArter->rowCount(); ++row)
        grdArter->item(row, 0)->setCheckState(Qt::Unchecked);
}

void TfrmPktTrim::SearchSpeciesName() {
    searchColumn(SpeciesName, QStringLiteral("Søg efter Artsnavn:"));
}

void TfrmPktTrim::SearchSpeciesNumber() {
    searchColumn(SpeciesNumber, QStringLiteral("Søg efter Artnummer:"));
}

// Asks for a search text; cancel or empty input does nothing. Otherwise the first row from the top
// whose cell in the column starts with the text, ignoring case, becomes the current cell.
void TfrmPktTrim::searchColumn(int column, const QString& prompt) {
    QString text;
    if (!vak::Prompts::instance().inputQuery(QStringLiteral("Vaktavlen"), prompt, text) || text.isEmpty())
        return;
    for (int row = 0; row < grdArter->rowCount(); ++row) {
        if (grdArter->item(row, column)->text().startsWith(text, Qt::CaseInsensitive)) {
            grdArter->setCurrentCell(row, column);
            return;
        }
    }
}

// Saves the folder and year range, then sets the action to Hide so the window is hidden rather
// than freed.
void TfrmPktTrim::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    m_dm.WriteIniString(Section, QStringLiteral("LASTDIR"), edtFolder->text());
    m_dm.WriteIniString(Section, QStringLiteral("STARTYEAR"), startYearText());
    m_dm.WriteIniString(Section, QStringLiteral("ENDYEAR"), endYearText());
    action = vak::CloseAction::Hide;
}
