/*
 * Builds, lays out and reads the widgets of the assessment editors. Number boxes limit typing with
 * a regular expression, and date boxes use an input mask and start out showing the empty-date
 * text. The Read functions turn a box's text into a value, give a default for an empty box, and
 * throw EVakError for text that is present but malformed. The supporting grid lists the
 * observations behind an assessment, and ShowSupportingObservations suggests the largest minimum
 * and maximum for boxes still empty. NewAssessmentBoxes, LayOutAssessmentBoxes and
 * NewAssessmentFoot assemble the boxes, their grid layout and the bottom row.
 */
#include "surveys/assessments/AssessmentEditorParts.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/assessments/EmptyDateU.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// Grid columns of the supporting breeding records.
enum SupportColumn { colDato, colLoknr, colLoknavn, colObser, colMin, colMax, colAdf, colNoter };

// The counting method of trips whose breeding records stand out in the grid.
constexpr int MarkedMethod = 9;

} // namespace

QLineEdit* NewAssessmentNumberBox(QWidget* parent, const QString& pattern, int width) {
    auto* box = new QLineEdit(parent);
    // The validator is parented to the box. The pattern only limits typing, so partial text such
    // as "-" can still reach ReadAssessmentInteger.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    box->setMaximumWidth(width);
    return box;
}

// An empty or blank box gives emptyValue, so the caller decides what "not filled in" means.
int ReadAssessmentInteger(const QLineEdit* box, int emptyValue) {
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return emptyValue;
    bool ok = false;
    const int value = text.toInt(&ok);
    // A lone "-", which the "-?\d{0,6}" pattern lets through, fails toInt and throws here.
    if (!ok)
        throw EVakError(QStringLiteral("'%1' er ikke en gyldig heltalsværdi").arg(box->text()));
    return value;
}

QLineEdit* NewAssessmentDateBox(QWidget* parent, const QString& mask) {
    auto* box = new QLineEdit(parent);
    box->setInputMask(vak::EditMask::toInputMask(mask));
    // The box starts out showing the empty-date text, which the readers below treat as no date.
    box->setText(EmptyDateText());
    // Room for a whole date in the box's font.
    box->setMaximumWidth(std::max(100, box->fontMetrics().horizontalAdvance(QStringLiteral("00-00-00000")) + 12));
    return box;
}

QString AssessmentDateText(const QDate& date) {
    return date.isValid() ? date.toString(ShortDateFormat()) : EmptyDateText();
}

QDate AssessmentBoxDate(const QLineEdit* box) {
    // Never throws: malformed text gives an invalid QDate, the same as the empty text does.
    if (IsEmptyDateText(box->text()))
        return {};
    return QDate::fromString(box->text().trimmed(), ShortDateFormat());
}

QDate ReadAssessmentDate(const QLineEdit* box) {
    // The empty text gives no date; only text that is neither empty nor a date in ShortDateFormat
    // throws.
    if (IsEmptyDateText(box->text()))
        return {};
    const QDate date = AssessmentBoxDate(box);
    if (!date.isValid())
        throw EVakError(QStringLiteral("'%1' er ikke en gyldig dato").arg(box->text()));
    return date;
}

void ShowAssessmentDateState(QLineEdit* box) {
    QPalette colours = box->palette();
    // Greys the text while the box shows the empty date and otherwise uses the application's
    // normal text colour.
    colours.setColor(QPalette::Text,
                     IsEmptyDateText(box->text()) ? QColor(Qt::gray) : QApplication::palette().color(QPalette::Text));
    box->setPalette(colours);
}

vak::ListGrid* NewSupportingGrid(QWidget* parent) {
    auto* grid = new vak::ListGrid(parent);
    grid->setColumns({QStringLiteral("Dato"), QStringLiteral("Loknr"), QStringLiteral("Lokalitet"),
                      QStringLiteral("Obser"), QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Adf"),
                      QStringLiteral("Noter")});
    // Min and Max are right-aligned so their digits line up.
    for (int column : {colMin, colMax})
        grid->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // The column indices come from SupportColumn, whose order must match the titles above.
    SetListColumnWidths(grid, {{colDato, 85, QStringLiteral("00-00-0000")},
                               {colLoknr, 65, QStringLiteral("0000000")},
                               {colLoknavn, 170, QString()},
                               {colObser, 60, QStringLiteral("MMMM")},
                               {colMin, 45, QStringLiteral("0000")},
                               {colMax, 45, QStringLiteral("0000")},
                               {colAdf, 50, QStringLiteral("MM")}});
    return grid;
}

void SetListColumnWidths(vak::ListGrid* grid, const QList<TListColumnWidth>& widths) {
    const QFontMetrics metrics(grid->font());
    for (const TListColumnWidth& w : widths) {
        const int title = metrics.horizontalAdvance(grid->headerItem()->text(w.column));
        const int sample = metrics.horizontalAdvance(w.sample);
        // Each column gets the widest of its minimum, its title plus 14 and its sample plus 14. An
        // empty sample, as for Lokalitet, counts only as the margin, so its 170 wins unless the
        // title is wider.
        grid->setColumnWidth(w.column, std::max({w.width, title + 14, sample + 14}));
    }
}

void ShowSupportingObservations(vak::ListGrid* grid, const QList<TSupportingObservation>& observations,
                                QLineEdit* minimum, QLineEdit* maximum) {
    int largestMinimum = 0;
    int largestMaximum = 0;
    const QColor marked = QApplication::palette().color(QPalette::ToolTipBase);
    for (const TSupportingObservation& o : observations) {
        const int row =
            grid->addRow({o.date.toString(ShortDateFormat()), QString::number(o.localityNumber), o.localityName,
                          o.observerCode, VariantToText(o.minimum), VariantToText(o.maximum), o.behaviour, o.notes});
        if (o.method == MarkedMethod)
            grid->setRowColors(row, marked);
        // toInt gives 0 for an empty value and the maxima start at 0, so with no observations, or
        // none above 0, the suggestion is 0; e.g. minima 2 and 5 suggest 5.
        largestMinimum = std::max(largestMinimum, o.minimum.toInt());
        largestMaximum = std::max(largestMaximum, o.maximum.toInt());
    }
    // Values already in the boxes are kept; only empty boxes take the suggestion.
    if (minimum->text().isEmpty())
        minimum->setText(QString::number(largestMinimum));
    if (maximum->text().isEmpty())
        maximum->setText(QString::number(largestMaximum));
    // The last row added is selected and scrolled into view.
    if (grid->rowCount() > 0) {
        grid->setCurrentRow(grid->rowCount() - 1);
        grid->scrollToItem(grid->topLevelItem(grid->rowCount() - 1));
    }
}

void LookupAssessmentSpecies(QWidget* owner, QLineEdit* target) {
    auto* form = new TLookupForm(owner);
    // Set up to look up ARTNR in ARTDATA for target, with ARTNAVN as the focus field; the form is
    // parented to owner.
    form->Target = vak::LookupTarget(target);
    form->KeyFieldName = QStringLiteral("ARTNR");
    form->LookupTableName = QStringLiteral("ARTDATA");
    form->FocusFieldName = QStringLiteral("ARTNAVN");
    form->ShowLookup(true);
}

void LookupAssessmentDate(QWidget* owner, QLineEdit* box) {
    TVakDateDialog dialog(owner);
    // Only a confirmed choice overwrites the box.
    if (dialog.ShowModal() == vak::mrOk)
        box->setText(dialog.SelectedDate().toString(ShortDateFormat()));
}

// Creates the species, date, year, minimum, maximum and visit boxes and their lookup buttons, and
// assigns them through b's members. workDate, observer, secret and notes are not created here but
// are placed by LayOutAssessmentBoxes, so the caller must supply them.
void NewAssessmentBoxes(QWidget* panel, const QString& dateMask, const TAssessmentBoxes& b) {
    b.species = NewAssessmentNumberBox(panel, QStringLiteral("\\d{0,5}"), 90);
    b.speciesButton = NewAssessmentLookupButton(panel);
    b.speciesName = new QLineEdit(panel);
    b.speciesName->setReadOnly(true);
    b.dateFrom = NewAssessmentDateBox(panel, dateMask);
    b.dateTo = NewAssessmentDateBox(panel, dateMask);
    b.dateFromButton = NewAssessmentLookupButton(panel);
    b.dateToButton = NewAssessmentLookupButton(panel);
    b.year = NewAssessmentNumberBox(panel, QStringLiteral("\\d{0,4}"), 60);
    b.minimum = NewAssessmentNumberBox(panel, QStringLiteral("-?\\d{0,6}"), 70);
    b.maximum = NewAssessmentNumberBox(panel, QStringLiteral("-?\\d{0,6}"), 70);
    b.visits = NewAssessmentNumberBox(panel, QStringLiteral("\\d{0,4}"), 60);
}

vak::GradientButton* NewAssessmentLookupButton(QWidget* parent) {
    auto* button = new vak::GradientButton(QStringLiteral("..."), parent);
    // NoFocus keeps the lookup buttons out of the tab order between the boxes.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(28);
    return button;
}

QDateEdit* NewAssessmentWorkDateBox(QWidget* parent) {
    auto* box = new vak::DateEdit(parent);
    box->setCalendarPopup(true);
    return box;
}

QPlainTextEdit* NewAssessmentNotesBox(QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    // Tab moves focus to the next widget instead of typing a tab into the notes.
    box->setTabChangesFocus(true);
    box->setFixedHeight(60);
    return box;
}

void AddAssessmentLabel(QGridLayout* grid, const QString& text, QWidget* buddy, int row, int column) {
    auto* label = new QLabel(text, grid->parentWidget());
    // The buddy lets the label's & mnemonic move focus to the box.
    label->setBuddy(buddy);
    grid->addWidget(label, row, column);
}

void LayOutAssessmentBoxes(QGridLayout* grid, const TAssessmentBoxes& b) {
    // Fills rows 1 to 6 over columns 0 to 6 and leaves row 0 to the caller; column 6 takes the
    // spare width.
    AddAssessmentLabel(grid, QStringLiteral("A&rt:"), b.species, 1, 0);
    grid->addWidget(b.species, 1, 1);
    grid->addWidget(b.speciesButton, 1, 2);
    grid->addWidget(b.speciesName, 1, 3, 1, 4);
    AddAssessmentLabel(grid, QStringLiteral("Dato &fra:"), b.dateFrom, 2, 0);
    grid->addWidget(b.dateFrom, 2, 1);
    grid->addWidget(b.dateFromButton, 2, 2);
    AddAssessmentLabel(grid, QStringLiteral("Dato &til:"), b.dateTo, 2, 3);
    grid->addWidget(b.dateTo, 2, 4);
    grid->addWidget(b.dateToButton, 2, 5);
    AddAssessmentLabel(grid, QStringLiteral("Års&tal:"), b.year, 3, 0);
    grid->addWidget(b.year, 3, 1);
    AddAssessmentLabel(grid, QStringLiteral("Antal &besøg:"), b.visits, 3, 3);
    grid->addWidget(b.visits, 3, 4);
    AddAssessmentLabel(grid, QStringLiteral("Ynglepar &min:"), b.minimum, 4, 0);
    grid->addWidget(b.minimum, 4, 1);
    AddAssessmentLabel(grid, QStringLiteral("Ynglepar ma&x:"), b.maximum, 4, 3);
    grid->addWidget(b.maximum, 4, 4);
    AddAssessmentLabel(grid, QStringLiteral("Bearbejdnings&dato:"), b.workDate, 5, 0);
    grid->addWidget(b.workDate, 5, 1, 1, 2);
    AddAssessmentLabel(grid, QStringLiteral("&Observatør:"), b.observer, 5, 3);
    grid->addWidget(b.observer, 5, 4);
    grid->addWidget(b.secret, 5, 6);
    AddAssessmentLabel(grid, QStringLiteral("&Noter:"), b.notes, 6, 0);
    grid->addWidget(b.notes, 6, 1, 1, 6);
    grid->setColumnStretch(6, 1);
}

TAssessmentFoot NewAssessmentFoot(QWidget* editor, QAction* save, QAction* close) {
    TAssessmentFoot foot;
    foot.continueBox = new QCheckBox(QStringLiteral("Fortsæt registrering af ynglepar på samme lokalitet"), editor);
    foot.saveButton = NewActionButton(editor, save);
    foot.closeButton = NewActionButton(editor, close);
    // The layout is returned without a parent, so the caller must add it to the editor's layout.
    foot.layout = new QHBoxLayout;
    foot.layout->addWidget(foot.continueBox);
    foot.layout->addStretch();
    foot.layout->addWidget(foot.saveButton);
    foot.layout->addWidget(foot.closeButton);
    return foot;
}

QString DuplicateAssessmentQuestion(const TAssessmentEntry& entry) {
    // The placeholders are filled in turn with the species name, the year and the locality name.
    return QStringLiteral("Der er allerede registreret en bestandsvurdering for %1 i %2 på lokaliteten %3. "
                          "Skal den nye bestandsvurdering tilføjes alligevel?")
        .arg(entry.speciesName)
        .arg(entry.year)
        .arg(entry.localityName);
}
