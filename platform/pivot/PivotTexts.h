/*
 * Fixed Danish texts for the pivot parts: the two total labels PivotSheet puts on the row-total
 * header and the column-total row, captions for the panel of rows, columns, dimensions, available
 * fields and measures, and error messages. UnknownField and UnknownDimension carry %1 and %2
 * placeholders for QString::arg.
 */
#pragma once
// The pivot components' own texts, in Danish.
#include <QString>

namespace vak::PivotTexts {

inline QString RowTotalName() {
    return QStringLiteral("Rækketotaler");
}
inline QString ColumnTotalName() {
    return QStringLiteral("Kolonnetotaler");
}
inline QString PanelRowsCaption() {
    return QStringLiteral("Rækker");
}
inline QString PanelColumnsCaption() {
    return QStringLiteral("Kolonner");
}
inline QString PanelDimsCaption() {
    return QStringLiteral("Dimensioner");
}
inline QString PanelAvailableCaption() {
    return QStringLiteral("Tilgængelige felter");
}
inline QString PanelMeasuresCaption() {
    return QStringLiteral("Measures");
}
inline QString NoMeasure() {
    return QStringLiteral("Der skal angives mindst en measure");
}
inline QString NoFactTable() {
    return QStringLiteral("Der er ikke angivet en faktatabel");
}
inline QString UnknownField() {
    return QStringLiteral("Feltet %1 findes ikke i %2");
}
inline QString UnknownDimension() {
    return QStringLiteral("Dimensionen %1 findes ikke");
}
inline QString NotActive() {
    return QStringLiteral("Kuben er ikke aktiv");
}

} // namespace vak::PivotTexts
