#pragma once
// The habitat crosses of a count's points. Each point's vicinity is described by four quarters, each
// quarter by one of nine habitats: a point's row holds, per habitat, one "X" per quarter it
// describes. Stored, a point's crosses are four habitat codes, filled in habitat order.
#include <QList>
#include <QString>
#include <QStringList>

namespace PktHabitats {

inline constexpr int Kinds = 9;    // habitat codes 1 to 9
inline constexpr int Quarters = 4; // crosses a point needs, and the most it can take
inline const QString Cross = QStringLiteral("X");

// "Nåleskov", "Løvskov", ... "Eng": the name of code n at position n - 1.
const QStringList& Names();
// The list's column titles "1:Nåleskov" ... "9:Eng".
QStringList ColumnTitles();

} // namespace PktHabitats

// One row of the habitat list: a point number and its crosses per habitat (cells[code - 1]).
struct TPktHabitatRow {
    int point = 0;
    QStringList cells = QStringList(PktHabitats::Kinds);

    int crosses() const;
    // The codes of the crosses in slot order: each cross of habitat h gives h, habitats in order.
    QList<int> codes() const;
    // Adds one cross per code of 1 or more.
    void addCodes(const QList<int>& codes);
};
