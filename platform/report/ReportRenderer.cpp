/*
 * Turns a ReportLayout and named datasets into a ReportDocument of pages that hold positioned
 * text, line and fill items, measured in millimetres from the paper's top left. render resets the
 * document, then places the title, each section, the summary and the footers in that order. m_y is
 * a running cursor, and ensureRoom moves it to a fresh page when a band would pass m_bottom. While
 * a section is placed, m_repeatTitles points at its columns so that newPage can repeat their
 * titles. The total page count is written into texts only after every page exists.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>

namespace vak {

namespace {

// expand writes this placeholder for [PAGES], and render swaps it for the final page count once
// every page is placed, since the count is unknown while texts are being laid out.
const QString kPagesMark = QStringLiteral("\x01PAGES\x01");
// Height reserved at the bottom of each page when the layout has a page footer; render subtracts
// it from m_bottom and placeFooters draws inside it.
constexpr double kFooterHeight = 8;
constexpr double kBandGap = 2;
const QColor kTitleFill(0xD9, 0xD9, 0xD9);
// Row classes of a section's class field.
constexpr int kEmphasisedClass = 1;
// Rows of this class are drawn grey and left out of group sums and totals, while class 1 rows are
// drawn bold and still summed.
constexpr int kExcludedClass = 2;
const QColor kExcludedText(0x80, 0x80, 0x80);

bool isNumeric(const Field* field) {
    return field && (isIntegerType(field->dataType()) || isFloatType(field->dataType()));
}

// Explicit alignments are used as given; Auto right-aligns integer and float fields and
// left-aligns anything else, including the null field that placeTexts passes.
Qt::Alignment horizontal(ReportAlign align, const Field* field) {
    switch (align) {
    case ReportAlign::Left:
        return Qt::AlignLeft;
    case ReportAlign::Center:
        return Qt::AlignHCenter;
    case ReportAlign::Right:
        return Qt::AlignRight;
    case ReportAlign::Auto:
        break;
    }
    return isNumeric(field) ? Qt::AlignRight : Qt::AlignLeft;
}

QString sumText(double sum) {
    if (sum == double(qint64(sum)))
        return QString::number(qint64(sum));
    return QLocale(QLocale::Danish).toString(sum, 'f', 2);
}

// Trims, then strips one pair of surrounding double quotes, so  "FIELD"  becomes FIELD; a lone
// quote character is kept as it is.
QString unquoted(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

ReportRenderer::ReportRenderer(const ReportLayout& layout, const QHash<QString, DataSet*>& dataSets,
                               const QHash<QString, QString>& variables)
    : m_layout(layout), m_dataSets(dataSets), m_variables(variables) {}

// Keys in m_dataSets are upper-cased, so the caller's name matches regardless of case. An inactive
// dataset counts as missing, so its section is skipped and its fields expand to nothing.
DataSet* ReportRenderer::findDataSet(const QString& name) const {
    DataSet* ds = m_dataSets.value(name.toUpper());
    return ds && ds->isActive() ? ds : nullptr;
}

// Converts points to millimetres (0.3528 mm per point), adds a quarter for leading and 1.2 mm of
// padding: size 10 gives 10 × 0.3528 × 1.25 + 1.2 ≈ 5.61 mm.
double ReportRenderer::lineHeight(int fontSize) const {
    return fontSize * 0.3528 * 1.25 + 1.2;
}

ReportDocument ReportRenderer::render() {
    m_doc = ReportDocument();
    m_doc.paperWidth = m_layout.pageWidth();
    m_doc.paperHeight = m_layout.pageHeight();
    // The lowest y a band may reach, leaving the bottom margin and, with a page footer, its
    // reserved height free.
    m_bottom = m_layout.pageHeight() - m_layout.margin - (m_layout.pageFooter ? kFooterHeight : 0);
    // Cleared before the first newPage so the first page starts without repeated column titles.
    m_repeatTitles = nullptr;
    newPage();
    placeTexts(m_layout.title, findDataSet(QStringLiteral("VakResultSet")));
    for (const ReportSection& section : m_layout.sections)
        placeSection(section);
    placeTexts(m_layout.summary, findDataSet(QStringLiteral("VakResultSet")));
    placeFooters();
    // Substitution runs after placeFooters so every page, including ones added late, receives the
    // same final count.
    const QString pages = QString::number(m_doc.pageCount());
    for (ReportPage& page : m_doc.pages)
        for (ReportItem& item : page.items)
            item.text.replace(kPagesMark, pages);
    return m_doc;
}

void ReportRenderer::newPage() {
    m_doc.pages.append(ReportPage());
    m_y = m_layout.margin;
    if (m_repeatTitles)
        placeColumnTitles(*m_repeatTitles);
}

// A band that does not fit moves to a new page unless m_y is still at the top margin. A band
// taller than the usable page is then placed anyway instead of starting page after page.
bool ReportRenderer::ensureRoom(double height) {
    if (m_y + height <= m_bottom || m_y <= m_layout.margin + 0.01)
        return false;
    newPage();
    return true;
}

void ReportRenderer::addText(const QRectF& rect, const QString& text, int fontSize, bool bold, Qt::Alignment align,
                             bool wrap, bool italic, const QColor& color) {
    ReportItem item;
    item.color = color;
    item.kind = ReportItem::Text;
    item.rect = rect;
    item.text = text;
    item.fontSize = fontSize;
    item.bold = bold;
    item.italic = italic;
    item.align = align;
    item.wrap = wrap;
    m_doc.pages.last().items.append(item);
}

void ReportRenderer::addLine(double x1, double y1, double x2, double y2) {
    ReportItem item;
    item.kind = ReportItem::Line;
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    m_doc.pages.last().items.append(item);
}

void ReportRenderer::addFill(const QRectF& rect, const QColor& color) {
    ReportItem item;
    item.kind = ReportItem::Fill;
    item.rect = rect;
    item.color = color;
    m_doc.pages.last().items.append(item);
}

// Scans character by character: ordinary text is copied, "[[" yields one "[", and a "[" without a
// closing "]" copies the rest unchanged. Names resolve in order: variables first (so a variable
// can override PAGE, PAGES or DATE), then the built-ins, then a dataset field.
QString ReportRenderer::expand(const QString& text, DataSet* context, int row) const {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            result += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            result += c;
            ++i;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
        if (end < 0) {
            result += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, end - i - 1).trimmed();
        i = end;
        const QString upper = name.toUpper();
        if (m_variables.contains(upper)) {
            result += m_variables.value(upper);
        } else if (upper == QLatin1String("PAGE")) {
            // The count of pages so far, which is the number of the page being filled because
            // pages are appended as placement proceeds.
            result += QString::number(m_doc.pageCount());
        } else if (upper == QLatin1String("PAGES")) {
            result += kPagesMark;
        } else if (upper == QLatin1String("DATE")) {
            result += QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
        } else {
            DataSet* ds = context;
            int dsRow = row;
            QString fieldName = unquoted(name);
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            // A dot after the first character selects another dataset by name. Its first row is
            // used unless it is the context dataset itself, e.g. [Other.FIELD] reads row 0 of
            // Other.
            if (dot > 0) {
                ds = findDataSet(unquoted(name.left(dot)));
                dsRow = ds == context ? row : 0;
                fieldName = unquoted(name.mid(dot + 1));
            }
            const Field* field = ds ? ds->findField(fieldName) : nullptr;
            // A missing field or a row outside the view adds nothing, so unknown names expand to
            // empty text.
            if (field && dsRow >= 0 && dsRow < ds->viewCount())
                result += ds->displayTextAt(dsRow, *field);
        }
    }
    return result;
}

// Texts are positioned relative to the current band top. The band is as tall as the lowest text
// bottom, and that height is kept even when some texts expand to empty and are skipped.
void ReportRenderer::placeTexts(const QList<ReportText>& texts, DataSet* context) {
    if (texts.isEmpty())
        return;
    double height = 0;
    for (const ReportText& t : texts)
        height = qMax(height, t.y + t.height);
    // The whole band moves to a new page together, so its texts stay side by side.
    ensureRoom(height);
    for (const ReportText& t : texts) {
        const QString shown = expand(t.text, context, 0);
        if (shown.isEmpty())
            continue;
        addText(QRectF(m_layout.margin + t.x, m_y + t.y, t.width, t.height), shown,
                t.fontSize > 0 ? t.fontSize : m_layout.fontSize, t.bold, horizontal(t.align, nullptr) | Qt::AlignTop,
                true, t.italic);
    }
    m_y += height + kBandGap;
}

// Without configured columns every visible field becomes a column sized to its content. Either
// way, widths are scaled down proportionally when their sum exceeds width and are never widened,
// e.g. 250 mm of columns in 180 mm are each multiplied by 0.72.
QList<ReportColumn> ReportRenderer::effectiveColumns(const ReportSection& section, DataSet& dataSet, double width,
                                                     int fontSize) {
    QList<ReportColumn> columns = section.columns;
    if (columns.isEmpty()) {
        for (Field* field : dataSet.fields()) {
            if (!field->visible())
                continue;
            ReportColumn column;
            column.field = field->fieldName();
            // As wide as the bold title and the longest of the first rows' texts (in mm, 0.1 mm units
            // measured), within 8 and 80 mm.
            const QFontMetricsF titleFont(reportFont(fontSize, true, false));
            const QFontMetricsF rowFont(reportFont(fontSize, false, false));
            double widest = titleFont.horizontalAdvance(field->displayLabel());
            // Only the first 500 rows are measured, so sizing stays bounded on large datasets.
            for (int row = 0; row < dataSet.viewCount() && row < 500; ++row)
                widest = qMax(widest, rowFont.horizontalAdvance(dataSet.displayTextAt(row, *field)));
            // A widest advance of 300 gives 300 / 10 + 2.4 = 32.4 mm, which leaves room for the
            // 1.6 mm of cell insets used when drawing.
            column.width = qBound(8.0, widest / 10.0 + 2.4, 80.0);
            columns.append(column);
        }
    }
    double total = 0;
    for (const ReportColumn& c : columns)
        total += c.width;
    if (total > width && total > 0)
        for (ReportColumn& c : columns)
            c.width = c.width * width / total;
    return columns;
}

// Draws the grey band, bold captions and an underline at m_y without checking room; callers call
// ensureRoom first, and newPage calls this at the top of a fresh page. A caption falls back from
// the column caption to the field label to the configured field name.
void ReportRenderer::placeColumnTitles(const QList<PlacedColumn>& columns) {
    const double h = lineHeight(m_layout.fontSize);
    const double left = m_layout.margin;
    const double right = columns.isEmpty() ? left : columns.last().x + columns.last().column.width;
    addFill(QRectF(left, m_y, right - left, h), kTitleFill);
    for (const PlacedColumn& c : columns) {
        const QString caption = !c.column.caption.isEmpty() ? c.column.caption
                                : c.field                   ? c.field->displayLabel()
                                                            : c.column.field;
        addText(QRectF(c.x + 0.8, m_y, c.column.width - 1.6, h), caption, m_layout.fontSize, true,
                c.align | Qt::AlignVCenter);
    }
    addLine(left, m_y + h, right, m_y + h);
    m_y += h + 0.6;
}

// Cells whose field the dataset lacks stay blank but keep their width; the row advances by one
// line height whatever its class.
void ReportRenderer::placeRow(const QList<PlacedColumn>& columns, DataSet& dataSet, int row, int rowClass) {
    const double h = lineHeight(m_layout.fontSize);
    const QColor color = rowClass == kExcludedClass ? kExcludedText : QColor(Qt::black);
    for (const PlacedColumn& c : columns) {
        if (!c.field)
            continue;
        addText(QRectF(c.x + 0.8, m_y, c.column.width - 1.6, h), dataSet.displayTextAt(row, *c.field),
                m_layout.fontSize, rowClass == kEmphasisedClass, c.align | Qt::AlignVCenter, false, false, color);
    }
    m_y += h;
}

// Needs a non-empty columns list, which placeSection guarantees, and sums indexed like columns.
// The label goes into the first column that is not summed, and when every column is summed no
// label is drawn.
void ReportRenderer::placeTotals(const QList<PlacedColumn>& columns, const QList<double>& sums, const QString& label) {
    const double h = lineHeight(m_layout.fontSize);
    // Room for the separator rule and the totals line together, so they are not split across
    // pages.
    ensureRoom(h + 1);
    const double left = m_layout.margin;
    const double right = columns.last().x + columns.last().column.width;
    addLine(left, m_y + 0.3, right, m_y + 0.3);
    m_y += 0.6;
    int labelColumn = -1;
    for (int i = 0; i < columns.size() && labelColumn < 0; ++i)
        if (!columns.at(i).column.sum)
            labelColumn = i;
    for (int i = 0; i < columns.size(); ++i) {
        const PlacedColumn& c = columns.at(i);
        if (c.column.sum && c.field)
            addText(QRectF(c.x + 0.8, m_y, c.column.width - 1.6, h), sumText(sums.at(i)), m_layout.fontSize, true,
                    c.align | Qt::AlignVCenter);
        else if (i == labelColumn)
            addText(QRectF(c.x + 0.8, m_y, c.column.width - 1.6, h), label, m_layout.fontSize, true,
                    Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_y += h + 1;
}

// Skips sections whose dataset is missing or inactive, and sections with no columns. Rows are
// grouped by consecutive equal display texts of the group field, so an unsorted dataset shows the
// same heading again for each run.
void ReportRenderer::placeSection(const ReportSection& section) {
    DataSet* ds = findDataSet(section.dataSet);
    if (!ds)
        return;
    QList<PlacedColumn> columns;
    double x = m_layout.margin;
    for (const ReportColumn& column : effectiveColumns(section, *ds, m_layout.contentWidth(), m_layout.fontSize)) {
        PlacedColumn placed;
        placed.column = column;
        placed.field = ds->findField(column.field);
        placed.x = x;
        // A summed column whose field the dataset lacks still lines up as a number column.
        placed.align = !placed.field && column.sum && column.align == ReportAlign::Auto
                           ? Qt::AlignRight
                           : horizontal(column.align, placed.field);
        x += column.width;
        columns.append(placed);
    }
    if (columns.isEmpty())
        return;
    bool anySum = false;
    for (const PlacedColumn& c : columns)
        anySum = anySum || c.column.sum;
    const double rowHeight = lineHeight(m_layout.fontSize);

    if (!section.caption.isEmpty()) {
        const int size = m_layout.fontSize + 2;
        // Keeps the caption on a page with room for about three rows after it, so it is not left
        // alone at a page bottom.
        ensureRoom(lineHeight(size) + 3 * rowHeight);
        const QString caption = expand(section.caption, ds, 0);
        addText(QRectF(m_layout.margin, m_y, m_layout.contentWidth(), lineHeight(size)), caption, size, true,
                Qt::AlignLeft | Qt::AlignVCenter);
        // Outline entry at level 0 for the current page (zero-based) at the caption's y.
        m_doc.outline.append({caption, 0, m_doc.pageCount() - 1, m_y});
        m_y += lineHeight(size) + 1;
    }
    if (section.columnTitles) {
        ensureRoom(2 * rowHeight + 1);
        placeColumnTitles(columns);
        // Points at the local columns list; the pointer is cleared at the end of this function,
        // before the list goes out of scope, so newPage only reads it while the section is placed.
        m_repeatTitles = &columns;
    }

    const Field* groupField = section.groupField.isEmpty() ? nullptr : ds->findField(section.groupField);
    const Field* classField = section.classField.isEmpty() ? nullptr : ds->findField(section.classField);
    // Without a configured heading text, the heading is the group field's own value through
    // [field] expansion.
    const QString groupText =
        section.groupText.isEmpty() ? QStringLiteral("[%1]").arg(section.groupField) : section.groupText;
    QList<double> groupSums(columns.size(), 0.0);
    QList<double> totals(columns.size(), 0.0);
    QString currentGroup;
    bool inGroup = false;
    const int rows = ds->viewCount();
    for (int row = 0; row < rows; ++row) {
        if (groupField) {
            const QString value = ds->displayTextAt(row, *groupField);
            // A group starts on the first row and whenever the display text changes. The previous
            // group's totals close it first, and the sums are reset for the new group.
            if (!inGroup || value != currentGroup) {
                if (inGroup && anySum)
                    placeTotals(columns, groupSums, QStringLiteral("I alt"));
                groupSums.fill(0.0);
                ensureRoom(2 * rowHeight + 1);
                m_y += 1;
                const QString heading = expand(groupText, ds, row);
                addText(QRectF(m_layout.margin, m_y, m_layout.contentWidth(), rowHeight), heading, m_layout.fontSize,
                        true, Qt::AlignLeft | Qt::AlignVCenter);
                // When the section has a caption, group headings nest under it at level 1.
                m_doc.outline.append({heading, section.caption.isEmpty() ? 0 : 1, m_doc.pageCount() - 1, m_y});
                m_y += rowHeight;
                currentGroup = value;
                inGroup = true;
            }
        }
        ensureRoom(rowHeight);
        // The class is the class field's value as an integer; it is 0 without a class field or for
        // a non-numeric value.
        const int rowClass = classField ? ds->valueAt(row, *classField).toInt() : 0;
        placeRow(columns, *ds, row, rowClass);
        for (int i = 0; i < columns.size(); ++i) {
            // Excluded rows are shown but not added to any sum; columns that are not summed or
            // have no dataset field are skipped.
            if (!columns.at(i).column.sum || !columns.at(i).field || rowClass == kExcludedClass)
                continue;
            const double value = ds->valueAt(row, *columns.at(i).field).toDouble();
            groupSums[i] += value;
            totals[i] += value;
        }
    }
    if (inGroup && anySum)
        placeTotals(columns, groupSums, QStringLiteral("I alt"));
    // The grand total is drawn only when rows exist. With groups it follows the last group's
    // subtotal and is labelled Total; without groups it is the only totals line.
    if (anySum && rows > 0)
        placeTotals(columns, totals, groupField ? QStringLiteral("Total") : QStringLiteral("I alt"));
    m_repeatTitles = nullptr;
    m_y += 3;
}

// Runs after all bands, so each page gets its number and the final count directly. The date is the
// DATE variable when one is given, otherwise today's date.
void ReportRenderer::placeFooters() {
    if (!m_layout.pageFooter)
        return;
    const QString date = m_variables.contains(QStringLiteral("DATE"))
                             ? m_variables.value(QStringLiteral("DATE"))
                             : QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    // The footer rule lies 3 mm below where the reserved footer band begins.
    const double top = m_layout.pageHeight() - m_layout.margin - kFooterHeight + 3;
    const double left = m_layout.margin;
    const double width = m_layout.contentWidth();
    // One point smaller than the body font, but never below 6.
    const int size = qMax(6, m_layout.fontSize - 1);
    for (int page = 0; page < m_doc.pageCount(); ++page) {
        ReportPage& target = m_doc.pages[page];
        ReportItem line;
        line.kind = ReportItem::Line;
        line.rect = QRectF(QPointF(left, top), QPointF(left + width, top));
        target.items.append(line);
        ReportItem dateItem;
        dateItem.rect = QRectF(left, top + 0.8, width / 2, lineHeight(size));
        dateItem.text = date;
        dateItem.fontSize = size;
        target.items.append(dateItem);
        ReportItem pageItem = dateItem;
        pageItem.rect = QRectF(left + width / 2, top + 0.8, width / 2, lineHeight(size));
        pageItem.text = QStringLiteral("Side %1 af %2").arg(page + 1).arg(m_doc.pageCount());
        pageItem.align = Qt::AlignRight | Qt::AlignVCenter;
        target.items.append(pageItem);
    }
}

} // namespace vak
