#pragma once
// The pivot window: a stored query's result as a pivot table. The cube reads the result table, the
// map arranges the query's pivot fields in rows and columns, the grid shows it, and the user drags
// further fields from the tool bars into the rows and columns. "Export" writes the grid as HTML, as
// a workbook or as a picture; "Udskriv" prints it. Created per request, shown modally, hidden when
// closed (its owner frees it).
#include "platform/ui/frmVAK.h"

#include <QVariantMap>

#include <memory>

class QPrinter;
namespace vak {
class DataSet;
class GradientButton;
class GradientPanel;
class PivotCube;
class PivotFieldBar;
class PivotGrid;
class PivotMap;
} // namespace vak

// The pivot fields of a stored query: column fields X1 and X2, row fields Y1 and Y2, the summed field.
struct TPivotSettings {
    QString X1, X2, Y1, Y2, Value;

    // From the keys PIVOT_X1, PIVOT_X2, PIVOT_Y1, PIVOT_Y2, PIVOT_VALUE.
    static TPivotSettings FromArgs(const QVariantMap& args);
    // From the fields of the same names in the current row of a QueryData table.
    static TPivotSettings FromQueryData(const vak::DataSet& queryData);
    bool IsComplete() const { return !X1.isEmpty() && !Y1.isEmpty() && !Value.isEmpty(); }
};

class TfrmPivot : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6002;
    // The save chooser's filter; its entries in this order.
    enum ExportKind { ExportHtml = 1, ExportWorkbook = 2, ExportPicture = 3 };
    static QString ExportFilter();

    explicit TfrmPivot(QWidget* owner = nullptr);
    ~TfrmPivot() override;

    // The cube over `result`: with a complete layout one measure (the summed field, "#0"), a
    // dimension per field of the result in field order, and the rows and columns of the layout;
    // otherwise neither measures nor dimensions. Does not activate the cube.
    void Configure(const TPivotSettings& settings, vak::DataSet* result);

    // The printer "Udskriv" prints on (the default printer).
    QPrinter& Printer();

    vak::PivotCube* PivotCube1;
    vak::PivotMap* PivotMap1;
    vak::PivotGrid* PivotGrid1;
    vak::PivotFieldBar* BarFelter; // "Tilgængelige felter"
    vak::PivotFieldBar* BarKolonner;
    vak::PivotFieldBar* BarRaekker;  // "Rækker"
    vak::PivotFieldBar* BarMeasures; // "Measures"
    vak::GradientPanel* PanelBottom;
    vak::GradientButton* BtnExport;
    vak::GradientButton* BtnUdskriv;
    vak::GradientButton* BtnHjaelp;
    vak::GradientButton* BtnAfslut;

    void BtnExportClick();
    void BtnUdskrivClick();

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    std::unique_ptr<QPrinter> m_printer;
};

// Opens the pivot window on a query result: creates it (owned by `owner`), configures it, activates
// the cube and shows it modally. Returns the window, which the owner frees. When the cube cannot be
// activated (no complete layout, a field missing) the error is thrown and no window is left.
TfrmPivot* ShowPivot(QWidget* owner, const TPivotSettings& settings, vak::DataSet& result);

// Registers TfrmPivot with the window registry: a configured, activated window on the query result
// table MemResult1 for the settings in the arguments, for the caller to show.
void RegisterPivotForm();
