/*
 * Lists IBA breeding-pair assessments from the data module's tblIBAYnglePar in a read-only grid
 * with a filter panel, and opens the editor for new and existing rows. The editor's store moves
 * the same table object's cursor, so after a save the table is refreshed and relocated by id
 * through WM_VAK_REFRESH_GRID or ibaDataChanged. FillFilters walks every row to fill the panel and
 * then restores the previous row. A stored web_id of 0 means the row was never uploaded, and a
 * negative one means it is marked for deletion on the server. Marked rows are drawn struck through
 * and cannot be opened.
 */
#include "surveys/assessments/frmIBA_YnglU.h"

#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/AssessmentFilterPanel.h"
#include "surveys/assessments/frmIBA_YnglEditU.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The list's columns with their titles, in order.
const QList<QPair<const char*, const char*>> Columns = {
    {"ypyear", "Årstal"},       {"IBANavn", "IBA"},          {"artnr", "artnr"},
    {"Artsnavn", "Artsnavn"},   {"ypmin", "Min."},           {"ypmax", "Max."},
    {"obserkode", "Obserkode"}, {"bearbdato", "Bearbejdet"}, {"Upl", "Upl"}};

// The site column, used both for the filter text and for the values FillFilters gives the panel.
const QString SiteField = QStringLiteral("ibaid");

} // namespace

TfrmIBA_Yngl::TfrmIBA_Yngl(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_table(dataModule.tblIBAYnglePar) {
    setObjectName(QStringLiteral("frmIBA_Yngl"));
    setCaption(QStringLiteral("IBA - Ynglepar"));
    buildControls();
    // The table must be open before arrangeFields looks up its fields.
    if (!m_table->isActive())
        m_table->open();
    arrangeFields();
    Grid->setDataSet(m_table);
    FillFilters();
    // Any change to IBA data reloads the table and returns to the row that was current.
    connect(&m_dm, &TVakDataModule::ibaDataChanged, this, [this] { WMRefreshGrid(CurrentId()); });
}

TfrmIBA_Yngl::~TfrmIBA_Yngl() {
    // The grid is unbound from the data module's table before the window's children are destroyed.
    Grid->setDataSet(nullptr);
}

void TfrmIBA_Yngl::buildControls() {
    Action1 = NewWindowAction(this, QStringLiteral("&Opret"), QStringLiteral("Opret en ny vurdering"),
                              [this] { Action1Execute(); });
    Action2 = NewWindowAction(this, QStringLiteral("&Åben"), QString(), [this] { Action2Execute(); });
    Action3 = NewWindowAction(this, QStringLiteral("&Slet"), QString(), [this] { Action3Execute(); });
    Action4 = NewWindowAction(
        this, QStringLiteral("&Afslut"), QString(), [this] { Close(); }, QKeySequence(Qt::Key_Escape));
    Action5 = NewWindowAction(this, QStringLiteral("Filtrér"),
                              QStringLiteral("Vis/Skjul muligheder for at filtrere på bearbejdningerne"),
                              [this] { Action5Execute(); });

    pnlFilter = new TAssessmentFilterPanel(QStringLiteral("&IBA:"), this);
    cbYear = pnlFilter->cbYear;
    cbArt = pnlFilter->cbArt;
    cbLok = pnlFilter->cbLok;
    connect(pnlFilter, &TAssessmentFilterPanel::changed, this, [this] { cbChange(); });

    Grid = new vak::DBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    Grid->setRowSelect(true);
    Grid->setAppendAllowed(false);
    Grid->setBooleanCheckBoxes(true);
    // Double-clicks on the grid's cells reach eventFilter, which opens the row.
    Grid->viewport()->installEventFilter(this);
    // An assessment marked for deletion on the server is struck through, all but its upload mark.
    Grid->onCellStyle = [this](const vak::Field& field, int row, vak::CellAppearance& look) {
        // The Upl column is exempt, so its check box stays unstruck on rows marked for deletion.
        if (field.fieldName().compare(QStringLiteral("Upl"), Qt::CaseInsensitive) != 0 && isMarkedForDeletion(row))
            look.font.setStrikeOut(true);
    };
    Grid->onDrawCell = [this](const vak::GridCellPaint& cell) {
        // The result of drawsEmpty, which is true only for datofra and datotil cells holding
        // AssessmentZeroDate.
        return cell.field && drawsEmpty(*cell.field, cell.row);
    };
    // The widths are multiples of the width of 'x' in the grid font, so they follow the font size.
    const int letter = QFontMetrics(Grid->font()).horizontalAdvance(QLatin1Char('x'));
    Grid->setColumnWidth(QStringLiteral("IBANavn"), letter * 26);
    Grid->setColumnWidth(QStringLiteral("Artsnavn"), letter * 22);
    for (const char* number : {"ypyear", "ypmin", "ypmax"})
        Grid->setColumnWidth(QString::fromLatin1(number), letter * 8);

    btnOpret = NewActionButton(this, Action1);
    btnAaben = NewActionButton(this, Action2);
    btnSlet = NewActionButton(this, Action3);
    btnFilter = NewActionButton(this, Action5);
    btnAfslut = NewActionButton(this, Action4);
    auto* buttons = new QHBoxLayout;
    for (QWidget* b : {btnOpret, btnAaben, btnSlet, btnFilter})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnAfslut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlFilter);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(1000, 520);
}

void TfrmIBA_Yngl::arrangeFields() {
    // Every field is hidden first, so only Columns are shown, in that order, by moving each one to
    // the next position.
    for (vak::Field* field : m_table->fields())
        field->setVisible(false);
    int position = 0;
    for (const auto& [name, title] : Columns) {
        vak::Field* field = m_table->fieldByName(QString::fromLatin1(name));
        field->setDisplayLabel(QString::fromUtf8(title));
        field->setVisible(true);
        m_table->moveField(field, position++);
    }
    // Labels of the fields shown on request.
    for (const auto& [name, title] : {std::pair<const char*, const char*>{"datofra", "Dato fra"},
                                      {"datotil", "Dato til"},
                                      {"visits", "Besøg"},
                                      {"noter", "Noter"}})
        m_table->fieldByName(QString::fromLatin1(name))->setDisplayLabel(QString::fromUtf8(title));
}

bool TfrmIBA_Yngl::isMarkedForDeletion(int row) const {
    const vak::Field* webId = m_table->findField(QStringLiteral("web_id"));
    // findField returns no field when web_id is absent, and the row then counts as unmarked.
    return webId && m_table->valueAt(row, *webId).toLongLong() < 0;
}

bool TfrmIBA_Yngl::drawsEmpty(const vak::Field& field, int row) const {
    const QString name = field.fieldName().toLower();
    if (name == QStringLiteral("datofra") || name == QStringLiteral("datotil"))
        return m_table->valueAt(row, field).toDate() == AssessmentZeroDate();
    return false;
}

int TfrmIBA_Yngl::CurrentId() const {
    // Returns 0 when the table is closed or empty, which WMRefreshGrid and FillFilters treat as no
    // row.
    if (!m_table->isActive() || m_table->isEmpty())
        return 0;
    return m_table->fieldByName(QStringLiteral("id"))->asInteger();
}

void TfrmIBA_Yngl::FillFilters() {
    const int id = CurrentId();
    if (!m_table->isActive())
        m_table->open();
    const vak::Field* year = m_table->fieldByName(QStringLiteral("ypyear"));
    const vak::Field* species = m_table->fieldByName(QStringLiteral("artnr"));
    const vak::Field* speciesName = m_table->fieldByName(QStringLiteral("Artsnavn"));
    const vak::Field* site = m_table->fieldByName(SiteField);
    const vak::Field* siteName = m_table->fieldByName(QStringLiteral("IBANavn"));
    // Controls are disabled while every row is visited, so the grid does not follow each step;
    // afterwards the table returns to first and relocates the remembered id.
    m_table->disableControls();
    for (m_table->first(); !m_table->eof(); m_table->next())
        pnlFilter->AddValues(year->asInteger(), speciesName->asString(), species->asString(), siteName->asString(),
                             site->asInteger());
    m_table->first();
    m_table->enableControls();
    if (id > 0)
        m_table->locate(QStringLiteral("id"), id);
}

void TfrmIBA_Yngl::cbChange() {
    RunShowingErrors([this] {
        // The panel's choices become the table's filter text, keyed on the site column.
        m_table->setFilterText(pnlFilter->FilterText(SiteField));
        m_table->setFiltered(true);
    });
}

void TfrmIBA_Yngl::Action5Execute() {
    // When Toggle returns true, the table's filter is switched off.
    if (pnlFilter->Toggle(Action5))
        m_table->setFiltered(false);
}

void TfrmIBA_Yngl::openEditor(int id) {
    // QPointer becomes null if the editor deletes itself on closing, so it is checked before
    // deleteLater.
    QPointer<TfrmIBA_YnglEdit> editor = new TfrmIBA_YnglEdit(m_dm, this);
    if (!editor->OpenIbaAssessment(id)) {
        // The assessment is gone meanwhile: the editor closed at once.
        if (editor)
            editor->deleteLater();
        return;
    }
    // Only mrOk refills the filters; continue-mode saves reach the list through
    // WM_VAK_REFRESH_GRID instead.
    if (editor->ShowModal() == vak::mrOk)
        FillFilters();
}

void TfrmIBA_Yngl::Action1Execute() {
    RunShowingErrors([this] { openEditor(-1); });
}

void TfrmIBA_Yngl::Action2Execute() {
    if (!m_table->isActive() || m_table->isEmpty())
        return;
    // An assessment marked for deletion on the server is not edited any more.
    if (m_table->fieldByName(QStringLiteral("web_id"))->asInteger() < 0)
        return;
    RunShowingErrors([this] { openEditor(CurrentId()); });
}

void TfrmIBA_Yngl::Action3Execute() {
    if (!m_table->isActive() || m_table->isEmpty())
        return;
    if (ConfirmYesNo(QStringLiteral("Er du sikker på at bestandsvorderingen skal slettes?")) != vak::mrYes)
        return;
    RunShowingErrors([this] {
        vak::Field* webId = m_table->fieldByName(QStringLiteral("web_id"));
        const int uploaded = webId->asInteger();
        // Rows that were never uploaded (web_id 0) are deleted outright. Otherwise Yes negates the
        // id, so 57 becomes -57 and the row stays marked; No deletes it locally; Cancel does
        // nothing.
        if (uploaded == 0) {
            m_table->deleteRecord();
            return;
        }
        switch (ConfirmYesNoCancel(QStringLiteral(
            "Bestandsvurderingen er allerede uploadet. Svar [Ja], hvis den også skal slettes i den centrale "
            "database (sker ved næste upload). Svar [Nej], hvis den kun skal slettes lokalt."))) {
        case vak::mrYes:
            m_table->edit();
            webId->setAsInteger(-uploaded);
            // A failed post cancels the edit, so web_id is not left negated in the buffer, and the
            // exception is rethrown for RunShowingErrors.
            try {
                m_table->post();
            } catch (...) {
                m_table->cancel();
                throw;
            }
            break;
        case vak::mrNo:
            m_table->deleteRecord();
            break;
        default:
            break;
        }
    });
    // Runs after every confirmed delete, including one RunShowingErrors reported as failed.
    FillFilters();
}

void TfrmIBA_Yngl::refreshTable() {
    // refresh rereads an open table; a closed one is opened instead.
    if (m_table->isActive())
        m_table->refresh();
    else
        m_table->open();
}

void TfrmIBA_Yngl::WMRefreshGrid(int id) {
    RunShowingErrors([this, id] {
        refreshTable();
        m_table->locate(QStringLiteral("id"), id);
    });
}

qintptr TfrmIBA_Yngl::windowMessage(int message, qintptr wParam, qintptr lParam) {
    if (message == WM_VAK_REFRESH_GRID) {
        // wParam carries the saved row's id from the editor's showSaved.
        WMRefreshGrid(int(wParam));
        return 0;
    }
    return vak::TfrmVAK::windowMessage(message, wParam, lParam);
}

bool TfrmIBA_Yngl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The double-click is consumed after it triggers the open action, which applies the
        // marked-row check.
        Action2->trigger();
        return true;
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}

void TfrmIBA_Yngl::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    // The filter is switched off after closing, so the shared table is left unfiltered for the
    // editor's locate calls.
    m_table->setFiltered(false);
}
