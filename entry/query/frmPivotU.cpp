/*
 * A pivot window over a query's result set: a cube takes the dataset as its fact table, a map on
 * the cube holds the row and column fields, and four field bars and the grid all work on that one
 * map. Settings come either from a form registry's arguments or from a QueryData row. Configure
 * runs before the cube is activated, and NewPivotWindow does both in that order. Closing hides the
 * window, and export and print read the grid's current sheet.
 */
#include "entry/query/frmPivotU.h"

#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemTable.h"
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotExport.h"
#include "platform/pivot/PivotFieldBar.h"
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotSheetPainter.h"
#include "platform/pivot/PivotTexts.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

// A missing field gives an empty text; a found one is trimmed.
QString text(const vak::DataSet& ds, const char* name) {
    const vak::Field* field = ds.findField(QLatin1String(name));
    return field ? field->asString().trimmed() : QString();
}

} // namespace

TPivotSettings TPivotSettings::FromArgs(const QVariantMap& args) {
    // A missing key gives an empty text.
    auto arg = [&](const char* key) { return args.value(QLatin1String(key)).toString().trimmed(); };
    return {arg("PIVOT_X1"), arg("PIVOT_X2"), arg("PIVOT_Y1"), arg("PIVOT_Y2"), arg("PIVOT_VALUE")};
}

TPivotSettings TPivotSettings::FromQueryData(const vak::DataSet& queryData) {
    return {text(queryData, "PIVOT_X1"), text(queryData, "PIVOT_X2"), text(queryData, "PIVOT_Y1"),
            text(queryData, "PIVOT_Y2"), text(queryData, "PIVOT_VALUE")};
}

// The chosen entry comes back through kind in BtnExportClick.
QString TfrmPivot::ExportFilter() {
    return QStringLiteral("HTML filer (*.html);;Excell filer (*.xlsx);;PNG filer (*.png)");
}

TfrmPivot::TfrmPivot(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("frmPivot"));
    setCaption(QStringLiteral("Pivot"));
    SetHelpContext(this, HelpContext);
    resize(860, 600);

    PivotCube1 = new vak::PivotCube(this);
    PivotCube1->setCubeName(QStringLiteral("cb1"));
    PivotMap1 = new vak::PivotMap(PivotCube1, this);

    BarFelter = new vak::PivotFieldBar(vak::PivotFieldBar::Available, vak::PivotTexts::PanelAvailableCaption(), this);
    BarMeasures = new vak::PivotFieldBar(vak::PivotFieldBar::Measures, vak::PivotTexts::PanelMeasuresCaption(), this);
    BarKolonner = new vak::PivotFieldBar(vak::PivotFieldBar::Columns, vak::PivotTexts::PanelColumnsCaption(), this);
    BarRaekker = new vak::PivotFieldBar(vak::PivotFieldBar::Rows, vak::PivotTexts::PanelRowsCaption(), this);
    // All four bars and the grid below use the one map.
    for (vak::PivotFieldBar* bar : {BarFelter, BarMeasures, BarKolonner, BarRaekker})
        bar->setMap(PivotMap1);

    PivotGrid1 = new vak::PivotGrid(this);
    PivotGrid1->setObjectName(QStringLiteral("PivotGrid1"));
    PivotGrid1->setShowZeroCells(true);
    PivotGrid1->setShowDimensionNames(true);
    PivotGrid1->setFixedColumnTotals(true);
    PivotGrid1->setMap(PivotMap1);

    PanelBottom = new vak::GradientPanel(this);
    BtnExport = new vak::GradientButton(QStringLiteral("Export"), PanelBottom);
    BtnUdskriv = new vak::GradientButton(QStringLiteral("Udskriv"), PanelBottom);
    BtnHjaelp = new vak::GradientButton(QStringLiteral("Hjælp"), PanelBottom);
    BtnAfslut = new vak::GradientButton(QStringLiteral("Afslut"), PanelBottom);
    auto* buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addWidget(BtnExport);
    buttons->addWidget(BtnUdskriv);
    buttons->addStretch(1);
    buttons->addWidget(BtnHjaelp);
    buttons->addWidget(BtnAfslut);

    auto* middle = new QHBoxLayout;
    // Measures and columns share one row at 1 to 3; the grid takes the spare height.
    middle->addWidget(BarMeasures, 1);
    middle->addWidget(BarKolonner, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BarFelter);
    layout->addLayout(middle);
    layout->addWidget(BarRaekker);
    layout->addWidget(PivotGrid1, 1);
    layout->addWidget(PanelBottom);

    // Exceptions derived from std::exception end in the default error dialog instead of leaving
    // the slot.
    connect(BtnExport, &QPushButton::clicked, this, [this] {
        try {
            BtnExportClick();
        } catch (const std::exception&) {
            ShowDefaultErrorDialog();
        }
    });
    connect(BtnUdskriv, &QPushButton::clicked, this, [this] {
        try {
            BtnUdskrivClick();
        } catch (const std::exception&) {
            ShowDefaultErrorDialog();
        }
    });
    connect(BtnHjaelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmPivot::~TfrmPivot() = default;

void TfrmPivot::Configure(const TPivotSettings& settings, vak::DataSet* result) {
    // The old structure is cleared and rows and columns emptied before the settings are checked,
    // so incomplete settings or a null result leave a cube with the fact table but no measure or
    // dimensions.
    PivotCube1->clearStructure();
    PivotCube1->setFactTable(result);
    PivotMap1->setHideEmptyRows(true);
    PivotMap1->setRows({});
    PivotMap1->setColumns({});
    if (!settings.IsComplete() || !result)
        return;
    // The value field is summed, shown with the format "#0".
    PivotCube1->addMeasure(settings.Value, QStringLiteral("#0"), vak::PivotCalculation::Sum);
    // Every result field becomes a dimension under its own name, the value field included.
    for (const QString& name : result->fieldNames())
        PivotCube1->addDimension(name, name);
    // Example: Y1 "Art" with Y2 empty gives rows ["Art"]; X2 works the same way for the columns.
    QStringList rows = {settings.Y1};
    if (!settings.Y2.isEmpty())
        rows << settings.Y2;
    QStringList columns = {settings.X1};
    if (!settings.X2.isEmpty())
        columns << settings.X2;
    PivotMap1->setRows(rows);
    PivotMap1->setColumns(columns);
}

QPrinter& TfrmPivot::Printer() {
    // Made on first print and kept for the window's life, so later prints reuse its settings.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TfrmPivot::BtnExportClick() {
    // Without a data module the dialog starts in the application folder.
    const QString folder = VakDataModule ? VakDataModule->ProgramFolder : QCoreApplication::applicationDirPath();
    int kind = ExportHtml;
    const QString name =
        vak::Prompts::instance().saveFileNameAndFilter(QStringLiteral("Export"), folder, ExportFilter(), kind);
    // An empty name writes nothing.
    if (name.isEmpty())
        return;
    // The entry's extension is added to the chosen name as it stands.
    switch (kind) {
    case ExportWorkbook:
        vak::ExportPivotXlsx(PivotGrid1->sheet(), name + QStringLiteral(".xlsx"));
        break;
    case ExportPicture:
        vak::ExportPivotPng(PivotGrid1->sheetPainter(), name + QStringLiteral(".png"));
        break;
    // HTML covers ExportHtml and any other kind.
    default:
        vak::ExportPivotHtml(PivotGrid1->sheet(), name + QStringLiteral(".html"));
        break;
    }
}

void TfrmPivot::BtnUdskrivClick() {
    vak::PrintPivot(PivotGrid1->sheetPainter(), Printer(), 30);
}

void TfrmPivot::FormClose(vak::CloseAction& action) {
    // The base handling runs first, then the action is forced to Hide, so the window object stays
    // for ShowPivot's caller.
    vak::TfrmVAK::FormClose(action);
    action = vak::CloseAction::Hide;
}

namespace {

// A configured window with an active cube; nothing is left when activation fails.
TfrmPivot* NewPivotWindow(QWidget* owner, const TPivotSettings& settings, vak::DataSet* result) {
    // The unique_ptr owns the window until activation succeeds, so a throw from Configure or
    // activate deletes it.
    auto window = std::make_unique<TfrmPivot>(owner);
    window->Configure(settings, result);
    window->PivotCube1->activate();
    return window.release();
}

} // namespace

TfrmPivot* ShowPivot(QWidget* owner, const TPivotSettings& settings, vak::DataSet& result) {
    TfrmPivot* window = NewPivotWindow(owner, settings, &result);
    // The window is returned after the modal run ends.
    window->ShowModal();
    return window;
}

void RegisterPivotForm() {
    TFormRegistry::instance().Register(
        QStringLiteral("TfrmPivot"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
            // The pivot reads MemResult1, which the query runner uses for the main part; with no
            // data module the result is null and Configure adds no measure or dimensions.
            vak::DataSet* result = VakDataModule ? VakDataModule->GetMemResult1()->ResultTable() : nullptr;
            return NewPivotWindow(owner, TPivotSettings::FromArgs(args), result);
        });
}
