/*
 * Builds the three filter combo boxes and turns their choices into a filter expression. Index 0 of
 * each box is "[Alle]". The other items carry the year, the species number or the place number as
 * item data, and FilterText reads that data, not the shown text. ClearValues, AddValues and
 * ShowAll block the boxes' signals, so refilling or resetting the boxes emits no changed.
 */
#include "surveys/assessments/AssessmentFilterPanel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

const QString FilterCaption = QStringLiteral("Filtrér");
const QString ShowAllCaption = QStringLiteral("Vis Alle");

QString quotedText(const QString& text) {
    QString quoted = text;
    // Doubles each quote inside the text, so ab"c becomes "ab""c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void addOnce(QComboBox* box, const QString& text, const QVariant& value) {
    // Matches on item data, not text, so two species with the same name but different numbers each
    // get an item.
    if (box->findData(value) < 0)
        box->addItem(text, value);
}

} // namespace

TAssessmentFilterPanel::TAssessmentFilterPanel(const QString& placeCaption, QWidget* parent) : QWidget(parent) {
    auto* filters = new QHBoxLayout(this);
    auto addBox = [&](const QString& caption, QComboBox*& box) {
        box = new QComboBox(this);
        box->setMinimumContentsLength(16);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->addItem(AllText());
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        filters->addWidget(label);
        filters->addWidget(box);
        // Any index change in any box, including a choice of "[Alle]", is passed on as changed.
        connect(box, &QComboBox::currentIndexChanged, this, &TAssessmentFilterPanel::changed);
    };
    addBox(QStringLiteral("Å&r:"), cbYear);
    addBox(QStringLiteral("Ar&t:"), cbArt);
    addBox(placeCaption, cbLok);
    filters->addStretch();
    hide();
}

void TAssessmentFilterPanel::ClearValues() {
    for (QComboBox* box : {cbYear, cbArt, cbLok}) {
        // The blocker lasts for one pass of the loop, covering the clear and the refill of one
        // box.
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(AllText());
        box->setCurrentIndex(0);
    }
}

void TAssessmentFilterPanel::AddValues(int year, const QString& speciesName, const QString& speciesNumber,
                                       const QString& placeName, int place) {
    const QSignalBlocker blockYear(cbYear), blockSpecies(cbArt), blockPlace(cbLok);
    addOnce(cbYear, QString::number(year), year);
    addOnce(cbArt, speciesName, speciesNumber);
    addOnce(cbLok, placeName, place);
}

void TAssessmentFilterPanel::ShowAll() {
    for (QComboBox* box : {cbYear, cbArt, cbLok}) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(0);
    }
}

QString TAssessmentFilterPanel::FilterText(const QString& placeField) const {
    QStringList conditions;
    // Index 0 is "[Alle]", so only a later item adds a condition. Year 2020 and place 12 with
    // placeField "loknr" give "(ypyear = 2020) and (loknr = 12)".
    if (cbYear->currentIndex() > 0)
        conditions << QStringLiteral("(ypyear = %1)").arg(cbYear->currentData().toInt());
    if (cbArt->currentIndex() > 0)
        conditions << QStringLiteral("(artnr = %1)").arg(quotedText(cbArt->currentData().toString()));
    if (cbLok->currentIndex() > 0)
        conditions << QStringLiteral("(%1 = %2)").arg(placeField).arg(cbLok->currentData().toInt());
    return conditions.join(QStringLiteral(" and "));
}

bool TAssessmentFilterPanel::Toggle(QAction* action) {
    // Any caption other than "Filtrér" takes the hiding branch.
    if (action->text() == FilterCaption) {
        action->setText(ShowAllCaption);
        show();
        // The panel opens with no filter chosen, and changed is not emitted.
        ShowAll();
        return false;
    }
    action->setText(FilterCaption);
    hide();
    return true;
}
