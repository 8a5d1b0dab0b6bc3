/*
 * Builds the window in which a stored point count is adjusted before it is turned into trips and
 * observations: a panel of weather boxes above an editable grid of the conversion's table.
 * PrepareTransfer has the held TPktConversion prepare the count, copies its Weather into the boxes
 * and binds the grid to its table. ActTransferExecute checks the two time boxes, copies the boxes
 * back into Weather and lets the conversion run the transfer. The conversion is the shared state:
 * the grid edits its table directly, and the weather passes through Weather in both directions, so
 * PrepareTransfer must run before the window is shown.
 */
#include "surveys/pointcount/frmPkt2VaktavleU.h"

#include "platform/ui/EditMask.h"

#include "core/ContextHelp.h"
#include "core/GridUtilsU.h"
#include "core/VakError.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One mask feeds the boxes' Qt input mask, the completeness check in ActTransferExecute and the
// value text in readWeather, so all three stay in step when it changes.
const QString TimeMask = QStringLiteral("!90:00;1;_");

// Puts a box and its unit label in one row without margins; the trailing stretch keeps the box at
// its own width instead of filling the form column.
QWidget* withUnit(QWidget* box, const QString& unit, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(new QLabel(unit, row));
    layout->addStretch();
    return row;
}

} // namespace

// The conversion is built from the data module before the controls; the grid stays without data
// until PrepareTransfer binds it.
TfrmPkt2Vaktavle::TfrmPkt2Vaktavle(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_conversion(dataModule) {
    setObjectName(QStringLiteral("frmPkt2Vaktavle"));
    setCaption(QStringLiteral("Overførsel til Vaktavle-obs"));
    SetHelpContext(this, 25002);
    buildControls();
}

void TfrmPkt2Vaktavle::buildControls() {
    auto* title = new QLabel(QStringLiteral("Tilretning af data inden overførsel til Vaktavle-obs"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    auto* comment = new QLabel(
        QStringLiteral("Tilret antallet for hver art og lokalitet inden overførslen: fugle set mellem punkterne gør "
                       "den foreslåede sum for lille, de samme fugle set fra flere punkter gør den for stor. Tallene "
                       "med fed skrift er dem, der skal rettes. Adfærd, køn, noter og flere arter kan tilføjes "
                       "observationerne efter overførslen."),
        this);
    comment->setWordWrap(true);

    auto* panel = new QGroupBox(QStringLiteral("Oplysninger der bruges ved overførsel til Vaktavle-obs"), this);
    auto* form = new QFormLayout(panel);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto line = [panel] { return new QLineEdit(panel); };
    // Lists start with no choice (index -1), so a weather value that is never set shows as blank.
    auto list = [panel](const QStringList& entries) {
        auto* box = new QComboBox(panel);
        box->addItems(entries);
        box->setCurrentIndex(-1);
        box->setMinimumWidth(90);
        box->setMaximumWidth(120);
        return box;
    };
    // The date is only shown: readWeather never reads it back, so the transferred date is the one
    // already in Weather.
    dtDato = new vak::DateEdit(panel);
    dtDato->setEnabled(false);
    eMedobser = line();
    eMedobser->setMinimumWidth(240);
    eTidFra = line();
    eTidTil = line();
    // Both times start as "00:00", which already passes the completeness check in
    // ActTransferExecute.
    for (QLineEdit* time : {eTidFra, eTidTil}) {
        time->setInputMask(vak::EditMask::toInputMask(TimeMask));
        time->setText(QStringLiteral("00:00"));
        time->setMaximumWidth(60);
    }
    cbVindretning = list(TPktTransferWeather::WindDirections());
    eVindstyrke = line();
    cbSkydaekke = list(TPktTransferWeather::CloudCovers());
    eTemperatur = line();
    cbNedboer = list(TPktTransferWeather::PrecipitationKinds());
    eMaengde = line();
    eSigt = line();
    for (QLineEdit* number : {eVindstyrke, eTemperatur, eMaengde, eSigt})
        number->setMaximumWidth(80);

    auto* times = new QWidget(panel);
    auto* timesLayout = new QHBoxLayout(times);
    timesLayout->setContentsMargins(0, 0, 0, 0);
    // This inner label's mnemonic reaches the to box; the row label that the form makes for the
    // same row is turned to the from box further down.
    auto* to = new QLabel(QStringLiteral("&Kl:"), times);
    to->setBuddy(eTidTil);
    timesLayout->addWidget(eTidFra);
    timesLayout->addWidget(to);
    timesLayout->addWidget(eTidTil);
    timesLayout->addStretch();
    form->addRow(QStringLiteral("&Dato"), dtDato);
    form->addRow(QStringLiteral("&Medobser"), eMedobser);
    form->addRow(QStringLiteral("&Kl:"), times);
    form->addRow(QStringLiteral("&Vindretning"), cbVindretning);
    form->addRow(QStringLiteral("V&indstyrke"), withUnit(eVindstyrke, QStringLiteral("m/s"), panel));
    form->addRow(QStringLiteral("&Skydække"), withUnit(cbSkydaekke, QStringLiteral("/8"), panel));
    form->addRow(QStringLiteral("&Temperatur"), withUnit(eTemperatur, QStringLiteral("*C"), panel));
    form->addRow(QStringLiteral("&Nedbør"), cbNedboer);
    form->addRow(QStringLiteral("M&ængde"), withUnit(eMaengde, QStringLiteral("mm."), panel));
    form->addRow(QStringLiteral("Sig&t"), withUnit(eSigt, QStringLiteral("m."), panel));
    // The "Kl:" labels point at the from box.
    if (auto* from = qobject_cast<QLabel*>(form->labelForField(times)))
        from->setBuddy(eTidFra);

    // Appending is off because the rows come from the conversion's table and the user only edits
    // their numbers.
    Grid = new vak::DBGrid(this);
    Grid->setTabMovesColumns(true);
    Grid->setAppendAllowed(false);
    // Locality totals in bold; the points' detail and the row total on the fixed colour, the total in
    // navy. The first ten localities' pairs get raised outer edges, so that each pair reads as one block.
    Grid->onDrawCell = [this](const vak::GridCellPaint& cell) {
        // Returning false leaves the cell to the grid's own drawing, so selected cells keep the
        // normal highlight.
        if (!cell.field || cell.selected)
            return false;
        const QString name = cell.field->fieldName();
        const bool total = TPktConversion::IsLocalityTotal(*cell.field);
        // A field counts as a point detail when its name holds an underscore; fields that are
        // neither detail, locality total nor "Total" are drawn by the grid.
        const bool detail = name.contains(QLatin1Char('_'));
        if (!total && !detail && name != QStringLiteral("Total"))
            return false;
        TCellStyle style;
        InitCellStyle(style);
        style.Alignment = detail ? caLeft : caRight;
        style.FillColour = total ? Grid->palette().base().color() : Grid->palette().button().color();
        style.FontColour = name == QStringLiteral("Total") ? QColor(Qt::darkBlue) : Grid->palette().text().color();
        style.FontStyle = total ? cfBold : 0;
        // A total is looked up in LocalityTotals directly, and a detail through the field just
        // left of it, so each detail column belongs to the total before it. Example: locality 3's
        // total in column 5 and its detail in column 6 both give index 3, and the total gets the
        // left edge and the detail the right edge. Only indexes 0 to 9 get edges.
        const int locality = int(m_conversion.LocalityTotals().indexOf(
            total ? cell.field : m_conversion.Table()->field(m_conversion.Table()->fieldIndex(cell.field) - 1)));
        if (locality >= 0 && locality < 10 && (total || detail)) {
            style.EdgeKind = 1;
            style.Edges = total ? ceLeft : ceRight;
        }
        DrawCellText(*cell.painter, cell.rect, cell.text, style);
        return true;
    };

    // Tab and Enter go through the locality totals, row by row, without new rows.
    Grid->onKeyDown = [this](QKeyEvent& event) {
        // Keys other than Tab, Return and Enter return false and get the grid's normal handling.
        if (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
            return false;
        // Return and Enter are sent on as Tab, so all three keys move the same way.
        int key = Qt::Key_Tab;
        return HandleGridKey(Grid, key, event.modifiers(), false, {});
    };

    auto* transfer = new QAction(QStringLiteral("&Overfør"), this);
    connect(transfer, &QAction::triggered, this, [this] { ActTransferExecute(); });
    auto* cancel = new QAction(QStringLiteral("&Fortryd"), this);
    // Esc closes without setting a modal result, so the caller does not get OK and nothing is
    // transferred.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, this, [this] { Close(); });
    addAction(cancel);
    btnTransfer = new vak::GradientButton(transfer->text(), this);
    btnCancel = new vak::GradientButton(cancel->text(), this);
    connect(btnTransfer, &QPushButton::clicked, transfer, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, cancel, &QAction::trigger);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnTransfer);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(comment);
    layout->addWidget(panel);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(860, 640);
}

// The boxes and grid are filled whatever the conversion answers; only the return value tells the
// caller to go on. A column is its display width in average characters plus 8 pixels, e.g. width 5
// at 7 pixels per character gives 43; fields of width 0 keep the grid's width.
bool TfrmPkt2Vaktavle::PrepareTransfer(int countId) {
    const bool result = m_conversion.PrepareTransfer(countId);
    showWeather();
    Grid->setDataSet(m_conversion.Table());
    for (vak::Field* field : m_conversion.Table()->fields())
        if (field->displayWidth() > 0)
            Grid->setColumnWidth(field->fieldName(), field->displayWidth() * fontMetrics().averageCharWidth() + 8);
    return result;
}

void TfrmPkt2Vaktavle::showWeather() {
    const TPktTransferWeather& w = m_conversion.Weather;
    // An invalid date leaves the disabled date box as it was.
    if (w.Dato.isValid())
        dtDato->setDate(w.Dato);
    eMedobser->setText(w.Medobser);
    eTidFra->setText(w.TidFra);
    eTidTil->setText(w.TidTil);
    // Weather's list values are list indexes; -1 clears the choice.
    cbVindretning->setCurrentIndex(w.Vindretning);
    eVindstyrke->setText(w.Vindstyrke);
    cbSkydaekke->setCurrentIndex(w.Skydaekke);
    eTemperatur->setText(w.Temperatur);
    cbNedboer->setCurrentIndex(w.Nedboer);
    eMaengde->setText(w.Maengde);
    eSigt->setText(w.Sigt);
}

void TfrmPkt2Vaktavle::readWeather() {
    TPktTransferWeather& w = m_conversion.Weather;
    w.Medobser = eMedobser->text();
    // Times are read from the shown text through the mask, not from text().
    w.TidFra = vak::EditMask(TimeMask).valueText(eTidFra->displayText());
    w.TidTil = vak::EditMask(TimeMask).valueText(eTidTil->displayText());
    // An empty list is passed on as index -1.
    w.Vindretning = cbVindretning->currentIndex();
    w.Vindstyrke = eVindstyrke->text();
    w.Skydaekke = cbSkydaekke->currentIndex();
    w.Temperatur = eTemperatur->text();
    w.Nedboer = cbNedboer->currentIndex();
    w.Maengde = eMaengde->text();
    w.Sigt = eSigt->text();
}

// Both time boxes are checked before anything is written to Weather; the first incomplete one gets
// the focus and the transfer does not start.
void TfrmPkt2Vaktavle::ActTransferExecute() {
    // The mask asks for every digit of the minutes; a time left half typed is not transferred.
    for (QLineEdit* time : {eTidFra, eTidTil}) {
        if (!vak::EditMask(TimeMask).isComplete(time->displayText())) {
            vak::MessageDlg(QStringLiteral("Klokkeslættet \"%1\" er ikke udfyldt helt. Angiv tiden som tt:mm, "
                                           "f.eks. 08:30.")
                                .arg(time->displayText()),
                            vak::DialogType::Warning, vak::mbOK);
            time->setFocus();
            return;
        }
    }
    // Weather has to hold the boxes' values before the conversion transfers, as the conversion
    // reads them from there.
    readWeather();
    try {
        // A false result leaves the window open with no message from this code.
        if (m_conversion.ActTransferExecute())
            setModalResult(vak::mrOk);
    } catch (const vak::SilentAbort&) {
        // The rule that refused has shown its message.
    } catch (const std::exception& e) {
        // Any other error is shown and the window stays open, so the user can correct and try
        // again.
        vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
    }
}
