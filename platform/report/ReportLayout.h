#pragma once
// A report layout: page set-up, title texts, list sections over named datasets and summary texts.
// Lengths are millimetres. Texts may hold fields and variables in square brackets:
// [FIELD] (the section's dataset, or the first dataset outside a section), [VakResultSet2."FIELD"],
// [Page], [Pages], [Date] and any variable the caller sets.
#include <QList>
#include <QString>

namespace vak {

enum class ReportAlign { Left, Center, Right, Auto };

// A text object; its name lets callers find it and change its text.
struct ReportText {
    QString name;
    QString text;
    double x = 0;
    double y = 0;
    double width = 50;
    double height = 6;
    int fontSize = 0; // 0: the layout's font size
    bool bold = false;
    bool italic = false;
    ReportAlign align = ReportAlign::Left;
};

// One column of a list section.
struct ReportColumn {
    QString field;
    QString caption; // empty: the field's display label
    double width = 25;
    ReportAlign align = ReportAlign::Auto; // Auto: numbers right, the rest left
    bool sum = false;                      // totals in group and section footers
};

// Rows of one dataset as a list: column titles (repeated on every page the section spans),
// optional grouping by one field, and totals.
struct ReportSection {
    QString dataSet = QStringLiteral("VakResultSet");
    QString caption;             // a heading above the list; may hold fields
    QList<ReportColumn> columns; // empty: every visible field, fitted to the page
    QString groupField;          // empty: no grouping
    QString groupText;           // heading of each group; empty: the group field's value
    bool columnTitles = true;
    // Empty, or an integer field giving each row a class: 1 prints the row bold, 2 prints it grey
    // and leaves it out of the totals (an adjusted and an excluded row).
    QString classField;
};

struct ReportLayout {
    static constexpr int FormatVersion = 1;

    QString paper = QStringLiteral("A4"); // "A5", "A4", "A3"
    bool landscape = false;
    double margin = 12;
    int fontSize = 9;
    QList<ReportText> title; // on the first page, above the sections
    QList<ReportSection> sections;
    QList<ReportText> summary; // after the last section
    bool pageFooter = true;    // date and "Side n af m" at the foot of every page

    // The text object of that name (any letter case) in the title or summary; null when there is none.
    ReportText* findText(const QString& name);
    const ReportText* findText(const QString& name) const;
    QStringList textNames() const;

    // The paper's size in millimetres after its orientation.
    double pageWidth() const;
    double pageHeight() const;
    double contentWidth() const { return pageWidth() - 2 * margin; }
};

} // namespace vak
