// The query window's outputs: the report with the parameters in its titles, the spreadsheet, the
// pivot table, and the lookups of parameter values.
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/query/QueryFormU.h"
#include "entry/query/QuerySpreadsheet.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QUrl>

namespace {

// Report layout and spreadsheet template name used when the stored query names none; PrintReport
// and ActExcelExecute both fall back to it.
const QString kDefault = QStringLiteral("Default");

// Keeps a dataset's controls disabled for the scope's lifetime.
class ControlsDisabled {
public:
    // Disabling in the constructor and enabling in the destructor keeps the calls paired even when
    // report or spreadsheet code throws, which happens under the callers' catch-all handlers.
    explicit ControlsDisabled(vak::DataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~ControlsDisabled() { m_ds->enableControls(); }

private:
    // Not owned; the dataset must outlive the guard's scope.
    vak::DataSet* m_ds;
};

// Wraps a parameter control in the lookup target for its widget type so the lookup form can write
// its pick back; any other widget gives a default-constructed target.
vak::LookupTarget targetOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return vak::LookupTarget(edit);
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return vak::LookupTarget(spin);
    if (auto* picker = qobject_cast<QDateTimeEdit*>(control))
        return vak::LookupTarget(picker);
    return {};
}

// Line edits give their text and spin boxes their number as text; any other control, date pickers
// included, gives an empty string.
QString controlText(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    return {};
}

} // namespace

// Resolves an entered parameter value to a field of its lookup table with a SELECT on the local
// database, binding the value as :VAL and quoting every name through SqlTokenizer. An empty
// parameter returns an empty string without querying, and no matching row also gives an empty
// string.
QString TQueryForm::GetLookupText(const QString& name, const QString& table, const QString& field,
                                  const QString& keyField) {
    const QString value = GetParamValue(name);
    if (value.isEmpty())
        return {};
    using vak::SqlTokenizer;
    vak::LocalQuery query(&VakDataModule->LocalDatabase);
    query.setSql(QStringLiteral("SELECT ") + SqlTokenizer::quoteName(field) + QStringLiteral(" AS RESFIELD FROM ") +
                 SqlTokenizer::quoteName(table) + QStringLiteral(" WHERE ") + SqlTokenizer::quoteName(keyField) +
                 QStringLiteral("= :VAL"));
    // LOKNR keys are bound as 64-bit integers: " 123 " is trimmed and bound as 123, while text
    // that does not convert binds 0, as QString::toLongLong returns on failure.
    if (keyField == QLatin1String("LOKNR"))
        query.setParam(QStringLiteral("VAL"), qint64(value.trimmed().toLongLong()));
    else
        query.setParam(QStringLiteral("VAL"), value);
    query.open();
    // When several rows match, only the current row's RESFIELD is read.
    return query.isEmpty() ? QString() : query.fieldByName(QStringLiteral("RESFIELD"))->asString();
}

// Gives the lookup text instead of the raw value when both a lookup table and a title field are
// set; otherwise the raw value. Used for the spreadsheet's Params line.
QString TQueryForm::ValueForTitles(const TStoredQueryParam& param) {
    if (!param.ParamLookup.isEmpty() && !param.ReportTitleField.isEmpty())
        return GetLookupText(param.ParamName, param.ParamLookup, param.ReportTitleField, param.ParamLookupField);
    return GetParamValue(param.ParamName);
}

// LoadReportFile takes newEngine by reference, and the value it holds afterwards chooses which
// report object gets the titles; RunQuery reads the same variable back to choose which panels to
// show.
void TQueryForm::PrintReport(bool& newEngine) {
    const TStoredQuery query = CurrentQuery();
    const QList<TStoredQueryParam> params = CurrentParams();
    TMemQuery* main = VakDataModule->GetMemResult1();
    main->SetRemote(query.RemoteDB);
    main->Close();
    // Keeps the result table's bound controls disabled while the report is loaded and filled.
    ControlsDisabled disabled(main->ResultTable());

    VakDataModule->LoadReportFile(query.RepName.isEmpty() ? kDefault : query.RepName, newEngine);
    vak::Report& report = *(newEngine ? VakDataModule->frxReport1 : VakDataModule->frReport1);
    for (const TStoredQueryParam& param : params) {
        if (param.ReportTitleLabel.isEmpty())
            continue;
        vak::ReportText* memo = report.findObject(param.ReportTitleLabel);
        if (!memo)
            continue;
        // Unlike ValueForTitles, the memo gets the raw value followed by the lookup text, so value
        // 12 with lookup text X gives "12 X".
        QString text = GetParamValue(param.ParamName);
        if (!param.ParamLookup.isEmpty() && !param.ReportTitleField.isEmpty())
            text += QLatin1Char(' ') +
                    GetLookupText(param.ParamName, param.ParamLookup, param.ReportTitleField, param.ParamLookupField);
        if (newEngine) {
            // New engine: the text is appended to the whole memo after " - ", so "Observations"
            // becomes "Observations - 12 X"; an empty memo gets the text alone.
            memo->text = memo->text.isEmpty() ? text : memo->text + QStringLiteral(" - ") + text;
        } else {
            // Old engine: only the first line of a multi-line memo is extended so the later lines
            // keep their layout.
            QStringList lines = memo->text.split(QLatin1Char('\n'));
            if (memo->text.isEmpty())
                lines = QStringList{text};
            else
                lines[0] += QStringLiteral(" - ") + text;
            memo->text = lines.join(QLatin1Char('\n'));
        }
    }
    // The query's title and today's date, for layouts that show them; the parameter values stand in
    // the memos named by the parameters.
    report.clearVariables();
    report.setVariable(QStringLiteral("Title"), query.Title);
    report.setVariable(QStringLiteral("Date"),
                       vak::Prompts::instance().now().date().toString(QStringLiteral("dd-MM-yyyy")));

    // Only the first three result tables reach the report; the fourth is used only by the
    // spreadsheet export.
    VakDataModule->LoadReport(main->ResultTable(), VakDataModule->GetMemResult2()->ResultTable(),
                              VakDataModule->GetMemResult3()->ResultTable(), query.RepName, frPreview1, false,
                              newEngine);
    if (m_editorMode)
        ResultGrid->setVisible(true);
}

// Template path is ProgramFolder + Excel/Templates/ + name + .xlsx; the output goes to
// ProgramFolder + Excel/ under a yyyyMMddhhmmss timestamp name and is opened afterwards.
void TQueryForm::ActExcelExecute() {
    vak::WaitCursor wait;
    vak::MemTable* result = VakDataModule->GetMemResult1()->ResultTable();
    ControlsDisabled disabled(result);

    const TStoredQuery query = CurrentQuery();
    const QString name = query.ExcelTemplate.isEmpty() ? kDefault : query.ExcelTemplate;
    const QString folder = VakDataModule->ProgramFolder;
    vak::SpreadsheetJob job;
    job.templateFile = folder + QStringLiteral("Excel/Templates/") + name + QStringLiteral(".xlsx");
    job.outputFile = folder + QStringLiteral("Excel/") +
                     vak::Prompts::instance().now().toString(QStringLiteral("yyyyMMddhhmmss")) +
                     QStringLiteral(".xlsx");
    const QList<TStoredQueryParam> params = CurrentParams();
    // Named values for the template: the query title, today's date as dd.MM.yyyy and one line
    // built from the parameters through ValueForTitles.
    job.values = {
        {QStringLiteral("Title"), query.Title},
        {QStringLiteral("Dato"), vak::Prompts::instance().now().date().toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("Params"),
         vak::QuerySpreadsheet::ParamsLine(params, [this](const TStoredQueryParam& p) { return ValueForTitles(p); })}};
    TMemQuery* parts[] = {VakDataModule->GetMemResult1(), VakDataModule->GetMemResult2(),
                          VakDataModule->GetMemResult3(), VakDataModule->GetMemResult4()};
    // The first result table is always exported; the others only when their SQL is non-empty, so
    // unused result slots give no sheet data.
    for (int i = 0; i < 4; ++i)
        if (i == 0 || !parts[i]->SQL().isEmpty())
            job.dataSets.append({parts[i]->ResultTable()->objectName(), parts[i]->ResultTable()});
    vak::QuerySpreadsheet::Write(job);
    vak::Prompts::instance().openUrl(QUrl::fromLocalFile(job.outputFile));
}

// Hands the stored query's pivot axes and value field to the form registered as TfrmPivot and
// shows it modally; a window that is neither a vak::Form nor a QDialog is not shown.
void TQueryForm::ActPivotExecute() {
    const TStoredQuery query = CurrentQuery();
    const QVariantMap args = {{QStringLiteral("PIVOT_X1"), query.PivotX1},
                              {QStringLiteral("PIVOT_X2"), query.PivotX2},
                              {QStringLiteral("PIVOT_Y1"), query.PivotY1},
                              {QStringLiteral("PIVOT_Y2"), query.PivotY2},
                              {QStringLiteral("PIVOT_VALUE"), query.PivotValue}};
    ProgressBar1->setValue(0);
    QWidget* window = TFormRegistry::instance().Create(QStringLiteral("TfrmPivot"), this, args);
    if (auto* form = qobject_cast<vak::Form*>(window))
        form->ShowModal();
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->exec();
}

// Opens a lookup form for the parameter's control. A PKTTAELLING lookup made after a route was
// picked lists only that route's count dates in date order; otherwise sql stays empty and
// ShowLookup gets no query text.
void TQueryForm::LookupParam(const TLookupRec& rec) {
    QWidget* control = rec.Control;
    if (!control)
        return;
    // Upper-cased only for the comparisons below; the form receives rec.Table as given.
    const QString table = rec.Table.toUpper();
    auto* form = new TLookupForm(this);
    form->Target = targetOf(control);
    form->KeyFieldName = rec.KeyField;
    form->LookupTableName = rec.Table;
    QString sql;
    if (table == QLatin1String("PKTTAELLING") && !m_routeName.isEmpty()) {
        sql = QStringLiteral("SELECT T.DATO FROM PKTTAELLING T JOIN PKTRUTE R ON (R.RUTEID = T.RUTEID) "
                             "WHERE R.RUTENAVN = :RUTENAVN ORDER BY T.DATO");
        form->Query->setSql(sql);
        form->Query->setParam(QStringLiteral("RUTENAVN"), m_routeName);
    }
    form->ShowLookup(true, {}, sql);
    // Read after ShowLookup returns so the route typed or picked into a PKTRUTE control narrows
    // the next PKTTAELLING lookup.
    if (table == QLatin1String("PKTRUTE"))
        m_routeName = controlText(control);
}
