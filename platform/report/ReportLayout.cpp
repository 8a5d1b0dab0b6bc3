/*
 * Answers ReportLayout's page-size and text-name questions: paper names map to portrait sizes in
 * millimetres that the orientation then swaps, and name lookups search the title texts before the
 * summary texts.
 */
#include "platform/report/ReportLayout.h"

#include <QStringList>

namespace vak {

namespace {

struct PaperSize {
    double width;
    double height;
};

// Any name other than A5 or A3, in any letter case and including an empty one, falls back to A4.
PaperSize paperSize(const QString& paper) {
    if (paper.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        return {148, 210};
    if (paper.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
        return {297, 420};
    return {210, 297};
}

} // namespace

ReportText* ReportLayout::findText(const QString& name) {
    return const_cast<ReportText*>(static_cast<const ReportLayout*>(this)->findText(name));
}

const ReportText* ReportLayout::findText(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    // When one name is used in both lists, the title's text is the one returned.
    for (const QList<ReportText>* list : {&title, &summary})
        for (const ReportText& text : *list)
            if (text.name.compare(name, Qt::CaseInsensitive) == 0)
                return &text;
    return nullptr;
}

QStringList ReportLayout::textNames() const {
    QStringList names;
    for (const QList<ReportText>* list : {&title, &summary})
        for (const ReportText& text : *list)
            if (!text.name.isEmpty())
                names << text.name;
    return names;
}

double ReportLayout::pageWidth() const {
    const PaperSize size = paperSize(paper);
    // Landscape swaps the sides, so A4 landscape is 297 wide.
    return landscape ? size.height : size.width;
}

double ReportLayout::pageHeight() const {
    const PaperSize size = paperSize(paper);
    return landscape ? size.width : size.height;
}

} // namespace vak
