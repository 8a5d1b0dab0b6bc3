#pragma once
// The filter panel of the two breeding-pair assessment lists: year, species and place boxes, each
// starting with "[Alle]", whose items carry the year, the species number and the place's number.
// The lists filter their table by the boxes' choices.
#include <QWidget>

class QAction;
class QComboBox;

class TAssessmentFilterPanel : public QWidget {
    Q_OBJECT
public:
    static QString AllText() { return QStringLiteral("[Alle]"); }

    TAssessmentFilterPanel(const QString& placeCaption, QWidget* parent);

    // "[Alle]" as the only item of every box, chosen (no filter change is signalled).
    void ClearValues();
    // Adds each value to its box unless an item carries it already.
    void AddValues(int year, const QString& speciesName, const QString& speciesNumber, const QString& placeName,
                   int place);
    // "[Alle]" chosen in every box (no filter change is signalled).
    void ShowAll();
    // The filter for the chosen items, joined by " and ": "(ypyear = y)", "(artnr = "n")" and
    // "(<placeField> = p)"; empty when every box shows "[Alle]".
    QString FilterText(const QString& placeField) const;

    // The filter action's caption switches between "Filtrér" and "Vis Alle"; showing the panel chooses
    // "[Alle]" everywhere. True when the panel was hidden (the list then shows every row again).
    bool Toggle(QAction* action);

    QComboBox *cbYear, *cbArt, *cbLok;

signals:
    // A box's choice changed.
    void changed();
};
