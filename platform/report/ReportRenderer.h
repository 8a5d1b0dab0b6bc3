#pragma once
// Fills a layout from datasets into pages: the title on the first page, each section as a list with
// its column titles repeated after every page break, group headings and totals, the summary, and
// a footer with the date and the page number on every page.
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QHash>

namespace vak {

class DataSet;
class Field;

class ReportRenderer {
public:
    // dataSets and variables by upper-cased name.
    ReportRenderer(const ReportLayout& layout, const QHash<QString, DataSet*>& dataSets,
                   const QHash<QString, QString>& variables);

    ReportDocument render();

    // The text with every [name] replaced: variables, Page, Date, and fields of a dataset row
    // ([FIELD] in `context`, [DataSetName."FIELD"] or [DataSetName.FIELD] in another dataset's
    // first row). Unknown names give an empty text; "[[" stands for "[".
    QString expand(const QString& text, DataSet* context, int row) const;

    // The columns a section shows: its own, or every visible field of the dataset fitted to width.
    static QList<ReportColumn> effectiveColumns(const ReportSection& section, DataSet& dataSet, double width,
                                                int fontSize);

private:
    struct PlacedColumn {
        ReportColumn column;
        Field* field = nullptr;
        double x = 0;
        Qt::Alignment align;
    };

    double lineHeight(int fontSize) const;
    void newPage();
    // Starts a new page when a band of that height does not fit; true when it did.
    bool ensureRoom(double height);
    void addText(const QRectF& rect, const QString& text, int fontSize, bool bold, Qt::Alignment align,
                 bool wrap = false, bool italic = false, const QColor& color = Qt::black);
    void addLine(double x1, double y1, double x2, double y2);
    void addFill(const QRectF& rect, const QColor& color);
    void placeTexts(const QList<ReportText>& texts, DataSet* context);
    void placeSection(const ReportSection& section);
    void placeColumnTitles(const QList<PlacedColumn>& columns);
    // rowClass: 1 bold, 2 grey (see ReportSection::classField).
    void placeRow(const QList<PlacedColumn>& columns, DataSet& dataSet, int row, int rowClass);
    void placeTotals(const QList<PlacedColumn>& columns, const QList<double>& sums, const QString& label);
    void placeFooters();
    DataSet* findDataSet(const QString& name) const;

    const ReportLayout& m_layout;
    QHash<QString, DataSet*> m_dataSets;
    QHash<QString, QString> m_variables;
    ReportDocument m_doc;
    double m_y = 0;      // where the next band goes, mm from the paper's top
    double m_bottom = 0; // the lowest a band may reach
    // The column titles of the section being placed, repeated after a page break.
    const QList<PlacedColumn>* m_repeatTitles = nullptr;
};

} // namespace vak
