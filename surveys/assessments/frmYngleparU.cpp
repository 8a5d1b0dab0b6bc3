/*
 * Shows the breeding-pair table of the data module in a read-only grid, filtered through the
 * filter panel's year, species and locality boxes. FillFilters rereads the whole table unfiltered
 * to gather the filter values, then restores the filter, the current row and the box positions. It
 * runs at start, after each editor session and after each delete. The editor is shown modally, and
 * the rows it saves in continue mode come back through WM_VAK_REFRESH_GRID. Closing stores the
 * grid's field set-up and closes the shared table.
 */
#include "surveys/assessments/frmYngleparU.h"

#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/AssessmentFilterPanel.h"
#include "surveys/assessments/frmYngleparEditU.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Display labels of the list's fields.
const QList<QPair<const char*, const char*>> Labels = {
    {"ypyear", "Årstal"},        {"ypmin", "Yp-min"},     {"ypmax", "Yp-max"},     {"bearbdato", "Bearb. dato"},
    {"obserkode", "Observatør"}, {"datofra", "Dato fra"}, {"datotil", "Dato til"}, {"visits", "Besøg"},
    {"noter", "Noter"},          {"artnavn", "Art"},      {"loknavn", "Lokalitet"}};

} // namespace

TfrmYnglepar::TfrmYnglepar(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_table(dataModule.tblYnglepar) {
    setObjectName(QStringLiteral("frmYnglepar"));
    setCaption(QStringLiteral("Bearbejdning af ynglepar"));
    buildControls();
    FillFilters();
    // FillFilters restores the filter it found; clearing it here makes the window start
    // unfiltered.
    m_table->setFiltered(false);
}

QAction* TfrmYnglepar::newAction(const QString& caption, const std::function<void()>& execute) {
    auto* action = new QAction(caption, this);
    connect(action, &QAction::triggered, this, [execute] { execute(); });
    // Added to the window so that shortcuts such as Escape work while it has focus.
    addAction(action);
    return action;
}

void TfrmYnglepar::buildControls() {
    // CurrentId gives 0 on an empty table, so Open then starts a new assessment, because
    // LoadAssessment treats id <= 0 as new.
    ActOpen = newAction(QStringLiteral("&Åben"), [this] { OpenEditor(CurrentId()); });
    ActNew = newAction(QStringLiteral("&Opret"), [this] { OpenEditor(-1); });
    ActDelete = newAction(QStringLiteral("&Slet"), [this] { ActDeleteExecute(); });
    ActClose = newAction(QStringLiteral("&Afslut"), [this] { Close(); });
    ActClose->setShortcut(QKeySequence(Qt::Key_Escape));
    Action5 = newAction(QStringLiteral("Filtrér"), [this] { Action5Execute(); });
    Action5->setToolTip(QStringLiteral("Vis/Skjul muligheder for at filtrere på bearbejdningerne"));

    pnlFilter = new TAssessmentFilterPanel(QStringLiteral("&Lokalitet:"), this);
    cbYear = pnlFilter->cbYear;
    cbArt = pnlFilter->cbArt;
    cbLok = pnlFilter->cbLok;
    connect(pnlFilter, &TAssessmentFilterPanel::changed, this, [this] { cbChange(); });

    Grid = new vak::DBGrid(this);
    Grid->setReadOnly(true);
    Grid->setRowSelect(true);
    Grid->setBooleanCheckBoxes(true);
    Grid->setDataSet(m_table);
    // A cell without a field is never flagged; the rest is decided by drawsEmpty.
    Grid->onDrawCell = [this](const vak::GridCellPaint& cell) {
        return cell.field && drawsEmpty(*cell.field, cell.row);
    };
    // Double clicks are delivered to the viewport, so the filter is installed there rather than on
    // the grid.
    Grid->viewport()->installEventFilter(this);
    Grid->setColumnWidth(QStringLiteral("artnavn"), 160);
    Grid->setColumnWidth(QStringLiteral("loknavn"), 160);

    auto button = [this](QAction* action) {
        auto* b = new vak::GradientButton(action->text(), this);
        b->setToolTip(action->toolTip());
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        // The button follows later text changes of its action, for instance a caption changed by
        // the filter panel's Toggle.
        connect(action, &QAction::changed, b, [b, action] { b->setText(action->text()); });
        return b;
    };
    btnOpen = button(ActOpen);
    btnNew = button(ActNew);
    btnDelete = button(ActDelete);
    btnFilter = button(Action5);
    btnClose = button(ActClose);
    auto* buttons = new QHBoxLayout;
    for (QWidget* b : {btnOpen, btnNew, btnDelete, btnFilter})
        buttons->addWidget(b);
    // The stretch pushes Close to the right edge, apart from the other buttons.
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlFilter);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(900, 520);
}

// Labels, and the names beside the year.
void TfrmYnglepar::arrangeFields() {
    // Labels go only to fields the table has.
    for (const auto& [name, label] : Labels)
        if (vak::Field* field = m_table->findField(QString::fromUtf8(name)))
            field->setDisplayLabel(QString::fromUtf8(label));
    vak::Field* year = m_table->findField(QStringLiteral("ypyear"));
    if (!year)
        return;
    int position = year->index();
    // Moves artnavn and loknavn just after the year. With the year at 0, artnavn at 5 and loknavn
    // at 6, position becomes 1 and then 2, giving year, artnavn, loknavn. When artnavn sits before
    // the year, say at 1 with the year at 3, position stays 3: the year shifts to 2 and artnavn
    // lands right after it.
    for (const char* name : {"artnavn", "loknavn"}) {
        vak::Field* field = m_table->findField(QString::fromLatin1(name));
        if (field->index() > position)
            ++position;
        m_table->moveField(field, position);
    }
}

bool TfrmYnglepar::drawsEmpty(const vak::Field& field, int row) const {
    const QString name = field.fieldName().toLower();
    if (name == QStringLiteral("visits")) {
        const QVariant value = m_table->valueAt(row, field);
        // A null visits value is drawn as is; only a negative one is flagged.
        return !value.isNull() && value.toInt() < 0;
    }
    if (name == QStringLiteral("datofra") || name == QStringLiteral("datotil"))
        return m_table->valueAt(row, field).toDate() == AssessmentZeroDate();
    return false;
}

int TfrmYnglepar::CurrentId() const {
    if (!m_table->isActive() || m_table->isEmpty())
        return 0;
    return m_table->fieldByName(QStringLiteral("id"))->asInteger();
}

void TfrmYnglepar::FillFilters() {
    // Positions, the current id and the filter state are read before ClearValues and the reopen,
    // which lose them.
    const int yearPosition = cbYear->currentIndex();
    const int speciesPosition = cbArt->currentIndex();
    const int localityPosition = cbLok->currentIndex();
    const int id = CurrentId();
    const bool filtered = m_table->filtered();
    // The blockers live until the function returns, so neither the refill nor the restored
    // positions emit the boxes' change signals. The filter text set earlier stays in force.
    const QSignalBlocker blockYear(cbYear), blockSpecies(cbArt), blockLocality(cbLok);
    pnlFilter->ClearValues();
    // Unfiltered so that every row contributes its year, species and locality, not only the rows
    // the filter shows.
    m_table->setFiltered(false);
    m_table->close();
    m_table->open();
    m_table->refresh();
    arrangeFields();

    m_table->disableControls();
    const vak::Field* year = m_table->fieldByName(QStringLiteral("ypyear"));
    const vak::Field* species = m_table->fieldByName(QStringLiteral("artnr"));
    const vak::Field* speciesName = m_table->fieldByName(QStringLiteral("artnavn"));
    const vak::Field* locality = m_table->fieldByName(QStringLiteral("loknr"));
    const vak::Field* localityName = m_table->fieldByName(QStringLiteral("loknavn"));
    for (m_table->first(); !m_table->eof(); m_table->next())
        pnlFilter->AddValues(year->asInteger(), speciesName->asString(), species->asString(), localityName->asString(),
                             locality->asInteger());
    m_table->first();
    m_table->enableControls();
    m_table->setFiltered(filtered);
    // With no current row, id is 0 and the table stays on its first row.
    if (id > 0)
        m_table->locate(QStringLiteral("id"), id);
    const QList<QPair<QComboBox*, int>> positions = {
        {cbYear, yearPosition}, {cbArt, speciesPosition}, {cbLok, localityPosition}};
    for (const auto& [box, position] : positions)
        if (position > 0)
            box->setCurrentIndex(position);
}

void TfrmYnglepar::cbChange() {
    // The panel builds the filter text, with loknr named as the locality field.
    m_table->setFilterText(pnlFilter->FilterText(QStringLiteral("loknr")));
    m_table->setFiltered(true);
}

void TfrmYnglepar::Action5Execute() {
    // When Toggle returns true, the filter is dropped and all rows show again.
    if (pnlFilter->Toggle(Action5))
        m_table->setFiltered(false);
}

void TfrmYnglepar::ActDeleteExecute() {
    if (!m_table->isActive() || m_table->isEmpty())
        return;
    if (ConfirmYesNo(QStringLiteral("Skal bearbejdningen slettes?")) != vak::mrYes)
        return;
    try {
        vak::Field* webId = m_table->fieldByName(QStringLiteral("ypweb_id"));
        const int uploaded = webId->asInteger();
        // A zero ypweb_id is read as a row that was never uploaded, which is deleted locally at
        // once.
        if (uploaded == 0) {
            m_table->deleteRecord();
        } else if (ConfirmYesNo(QStringLiteral("Bearbejdningen er allerede uploadet, og kan ikke slettes definitivt "
                                               "før sletningen efterfølgende er blevet uploadet til ") +
                                m_dm.ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString()) +
                                QStringLiteral(". Vil du fortsætte?")) == vak::mrYes) {
            m_table->edit();
            // Storing the negated web id keeps the number while marking the row: 1234 becomes
            // -1234.
            webId->setAsInteger(-uploaded);
            m_table->post();
        }
    } catch (...) {
        // Cancels an edit left open by a failed post, so the row does not stay in edit state.
        if (m_table->isEditing())
            m_table->cancel();
        ShowDefaultErrorDialog();
    }
    // Runs on every path, including a refused or failed delete.
    FillFilters();
}

void TfrmYnglepar::OpenEditor(int id) {
    QPointer<TfrmYngleparEdit> editor = new TfrmYngleparEdit(m_dm, this);
    editor->LoadAssessment(id);
    // ShowModal returns once the editor is closed. FillFilters then rereads the table, so new or
    // changed rows and their filter values show.
    editor->ShowModal();
    FillFilters();
}

void TfrmYnglepar::WMRefreshGrid(int id) {
    // Only rereads and relocates; the filter boxes are left unchanged until the next FillFilters.
    m_table->refresh();
    m_table->locate(QStringLiteral("id"), id);
}

qintptr TfrmYnglepar::windowMessage(int message, qintptr wParam, qintptr lParam) {
    if (message == WM_VAK_REFRESH_GRID) {
        // The message's wParam carries the saved row's id.
        WMRefreshGrid(int(wParam));
        return 0;
    }
    return vak::TfrmVAK::windowMessage(message, wParam, lParam);
}

bool TfrmYnglepar::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere in the grid, also in an empty one, opens the editor.
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ActOpen->trigger();
        // Returning true keeps the grid from handling the double click itself.
        return true;
    }
    return vak::TfrmVAK::eventFilter(watched, event);
}

void TfrmYnglepar::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    vak::IniFile ini = m_dm.GetIniFile();
    // The field set-up is stored under YNGLEPAR while the table is still open, and only then is
    // the table closed.
    m_dm.SaveFieldSetup(*m_table, ini, QStringLiteral("YNGLEPAR"));
    m_table->close();
}
