#pragma once
// Parts the two breeding-pair assessment editors share: number and date boxes read the same way, the
// grid of supporting breeding records and how it is filled, and the species and date lookups.
#include "surveys/assessments/AssessmentStore.h"

#include <QDate>
#include <QList>
#include <QString>

class QAction;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
namespace vak {
class GradientButton;
class ListGrid;
} // namespace vak

// A line edit taking what the pattern allows, at most `width` pixels wide.
QLineEdit* NewAssessmentNumberBox(QWidget* parent, const QString& pattern, int width);
// The box's integer; emptyValue for an empty box; EVakError for a text that is no number.
int ReadAssessmentInteger(const QLineEdit* box, int emptyValue);

// A date box with the edit mask (in the program's mask syntax), showing the empty-date text.
QLineEdit* NewAssessmentDateBox(QWidget* parent, const QString& mask);
// The text a date box shows for a date; the empty-date text for none.
QString AssessmentDateText(const QDate& date);
// The box's date; invalid for the empty-date text and for a text that is no date.
QDate AssessmentBoxDate(const QLineEdit* box);
// As AssessmentBoxDate, but a text that is neither a date nor the empty-date text is an EVakError.
QDate ReadAssessmentDate(const QLineEdit* box);
// Grey text while the box shows the empty-date text, the window text colour otherwise.
void ShowAssessmentDateState(QLineEdit* box);

// A list column's width: at least `width` pixels, and room for its title and for the sample text in
// the grid's font.
struct TListColumnWidth {
    int column;
    int width;
    QString sample;
};
void SetListColumnWidths(vak::ListGrid* grid, const QList<TListColumnWidth>& widths);

// The grid of breeding records: "Dato", "Loknr", "Lokalitet", "Obser", "Min", "Max", "Adf", "Noter".
vak::ListGrid* NewSupportingGrid(QWidget* parent);
// Fills the grid with the records, the rows of method-9 trips in the info colour; an empty minimum or
// maximum box gets the largest value seen; the last row is selected and shown.
void ShowSupportingObservations(vak::ListGrid* grid, const QList<TSupportingObservation>& observations,
                                QLineEdit* minimum, QLineEdit* maximum);

// The boxes below the site row, which both editors place alike on rows 1-6 of their grid: the
// editor's own members, by reference.
struct TAssessmentBoxes {
    QLineEdit*& species;
    vak::GradientButton*& speciesButton;
    QLineEdit*& speciesName;
    QLineEdit*& dateFrom;
    vak::GradientButton*& dateFromButton;
    QLineEdit*& dateTo;
    vak::GradientButton*& dateToButton;
    QLineEdit*& year;
    QLineEdit*& visits;
    QLineEdit*& minimum;
    QLineEdit*& maximum;
    QDateEdit*& workDate;
    QLineEdit*& observer;
    QCheckBox*& secret;
    QPlainTextEdit*& notes;
};
// Makes the species, period, year, pair and visit boxes on the panel, in the order the Tab key visits
// them; the dates take the edit mask (in the program's mask syntax). The editor makes the rest.
void NewAssessmentBoxes(QWidget* panel, const QString& dateMask, const TAssessmentBoxes& boxes);
// The "..." button beside a box; the box keeps the focus.
vak::GradientButton* NewAssessmentLookupButton(QWidget* parent);
// The processing date: a short date with a calendar.
QDateEdit* NewAssessmentWorkDateBox(QWidget* parent);
// The notes: a few lines; Tab leaves the box.
QPlainTextEdit* NewAssessmentNotesBox(QWidget* parent);
// A caption with its buddy at a cell of the grid.
void AddAssessmentLabel(QGridLayout* grid, const QString& text, QWidget* buddy, int row, int column);
void LayOutAssessmentBoxes(QGridLayout* grid, const TAssessmentBoxes& boxes);

// The editor's foot: the check box that keeps it open for the next species on the same locality, and
// the buttons of its save and close actions.
struct TAssessmentFoot {
    QCheckBox* continueBox;
    vak::GradientButton* saveButton;
    vak::GradientButton* closeButton;
    QHBoxLayout* layout;
};
TAssessmentFoot NewAssessmentFoot(QWidget* editor, QAction* save, QAction* close);

// The question before a save when another assessment has the species, locality and year.
QString DuplicateAssessmentQuestion(const TAssessmentEntry& entry);

// The species lookup (ARTDATA by ARTNR, searched by name) into the box.
void LookupAssessmentSpecies(QWidget* owner, QLineEdit* target);
// The date dialog; the chosen date into the box.
void LookupAssessmentDate(QWidget* owner, QLineEdit* box);
