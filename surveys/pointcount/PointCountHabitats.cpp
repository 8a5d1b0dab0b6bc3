/*
 * Supplies the nine habitat names and the list's column titles, and converts a habitat row between
 * its per-habitat cross strings and the flat list of habitat codes.
 */
#include "surveys/pointcount/PointCountHabitats.h"

namespace PktHabitats {

const QStringList& Names() {
    static const QStringList names = {QStringLiteral("Nåleskov"),
                                      QStringLiteral("Løvskov"),
                                      QStringLiteral("Agerland"),
                                      QStringLiteral("Mose/Kær"),
                                      QStringLiteral("Hede"),
                                      QStringLiteral("Klit/Strand"),
                                      QStringLiteral("Bymæssig bebyggelse"),
                                      QStringLiteral("Sø"),
                                      QStringLiteral("Eng")};
    return names;
}

QStringList ColumnTitles() {
    QStringList titles;
    // Code n takes the name at position n - 1, so code 3 gives "3:Agerland".
    for (int code = 1; code <= Kinds; ++code)
        titles << QString::number(code) + QLatin1Char(':') + Names().at(code - 1);
    return titles;
}

} // namespace PktHabitats

int TPktHabitatRow::crosses() const {
    int n = 0;
    for (const QString& cell : cells)
        n += int(cell.size());
    return n;
}

QList<int> TPktHabitatRow::codes() const {
    QList<int> result;
    // Codes come out in habitat order, not entry order: "XX" at code 2 and "X" at code 5 give 2,
    // 2, 5.
    for (int code = 1; code <= cells.size(); ++code)
        for (qsizetype i = 0; i < cells.at(code - 1).size(); ++i)
            result << code;
    return result;
}

void TPktHabitatRow::addCodes(const QList<int>& codes) {
    // Codes outside 1 to Kinds are skipped, so no cell outside the row is touched. The number of
    // crosses a row may hold is not checked here.
    for (int code : codes)
        if (code >= 1 && code <= PktHabitats::Kinds)
            cells[code - 1] += PktHabitats::Cross;
}
