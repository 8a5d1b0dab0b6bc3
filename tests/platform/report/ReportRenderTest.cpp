/*
 * Checks that a Report, given a layout and bound MemTable datasets, prepares a ReportDocument
 * whose pages hold the expected texts, styles and positions, and that the document exports to PDF
 * and renders to page images. Each test builds a layout, binds datasets by number or by name,
 * optionally sets variables, and then calls prepare(). Page contents are checked through
 * ReportPage::texts() in the order the page holds them, and through the item list for rectangles,
 * fonts and colours. PDF text is read back with the external pdftotext tool when it can be found,
 * and an ink count on a rendered page is checked instead when it cannot.
 */
#include "ReportTestData.h"
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Builds a two-line title fed from dataset 2, one section grouped on LOKALITET with a plain
// ARTNAVN column and a summed ANTAL column, and a summary line using the Date and Pages variables.
// The title quotes its field name after the dataset name, while the observer line leaves it bare,
// and the first test expects both forms to resolve.
ReportLayout groupedLayout() {
    ReportLayout layout;
    layout.title.append(ReportText{QStringLiteral("Title"), QStringLiteral("Optælling på [VakResultSet2.\"RUTENAVN\"]"),
                                   0, 0, 180, 8, 14, true});
    layout.title.append(
        ReportText{QStringLiteral("Observer"), QStringLiteral("Observatør: [VakResultSet2.OBSERVATOR]"), 0, 9, 180, 6});
    ReportSection section;
    section.groupField = QStringLiteral("LOKALITET");
    section.groupText = QStringLiteral("Lokalitet: [LOKALITET]");
    section.columns = {ReportColumn{QStringLiteral("ARTNAVN"), QStringLiteral("Art"), 80},
                       ReportColumn{QStringLiteral("ANTAL"), QStringLiteral("Antal"), 25, ReportAlign::Auto, true}};
    layout.sections.append(section);
    layout.summary.append(
        ReportText{QStringLiteral("End"), QStringLiteral("Udskrevet [Date] - [Pages] sider"), 0, 0, 150, 6});
    return layout;
}

// The texts of a PDF file as pdftotext reads them; empty when the tool is not installed.
QString pdfText(const QString& path) {
    // An empty path means the tool is not on the search path, and the caller falls back to
    // checking a rendered image.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    // -layout keeps text that sits side by side on one line, and '-' sends the text to standard
    // output instead of to a file.
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to 30 seconds, and whatever output is there by then is returned.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportRender, BandsAreFilledFromTheNamedDatasets) {
    auto rows = reporttest::observations(6);
    auto head = reporttest::header();
    Report report;
    report.setLayout(groupedLayout());
    // Number 1 feeds the section, which names no dataset, and number 2 feeds the title fields
    // written as VakResultSet2.
    report.setDataSet(1, rows.get());
    report.setDataSet(2, head.get());
    // Date fills both the summary line and the footer date, as the last three texts show.
    report.setVariable(QStringLiteral("Date"), QStringLiteral("24-12-2023"));
    const ReportDocument doc = report.prepare();

    // Six rows with their headings and totals fit on one page, so the summary's [Pages] resolves
    // to 1.
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pages[0].texts();
    EXPECT_EQ(texts.mid(0, 2),
              (QStringList{QStringLiteral("Optælling på Rute Vestamager"), QStringLiteral("Observatør: Anne Bech")}));
    // Titles, then per locality a heading, its rows and its total, then the grand total.
    const QStringList body = texts.mid(2, texts.size() - 2 - 3);
    // Worked from observations(6): Amager Fælled gets rows 1 and 2 (total 3), Søndersø rows 3 and
    // 4 (total 7), and Utterslev Mose rows 5 and 6 (total 11). The grand total is 3 + 7 + 11 = 21,
    // and the column titles come before the first group heading.
    EXPECT_EQ(body, (QStringList{"Art",
                                 "Antal",
                                 "Lokalitet: Amager Fælled",
                                 "Gravand",
                                 "1",
                                 "Grå Hejre",
                                 "2",
                                 "I alt",
                                 "3",
                                 "Lokalitet: Søndersø",
                                 "Skarv",
                                 "3",
                                 "Gravand",
                                 "4",
                                 "I alt",
                                 "7",
                                 "Lokalitet: Utterslev Mose",
                                 "Grå Hejre",
                                 "5",
                                 "Skarv",
                                 "6",
                                 "I alt",
                                 "11",
                                 "Total",
                                 "21"}));
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{"Udskrevet 24-12-2023 - 1 sider", "24-12-2023", "Side 1 af 1"}));
    EXPECT_EQ(rows->recNo(), 1) << "filling the report leaves the cursor where it was";
}

TEST(ReportRender, LongListsBreakIntoPagesWithTheirColumnTitlesRepeated) {
    auto rows = reporttest::observations(200);
    Report report;
    ReportLayout layout;
    ReportSection section; // no columns: every field
    layout.sections.append(section);
    report.setLayout(layout);
    // Bound by name rather than by number; the section names no dataset yet still lists these
    // rows, since all 200 are counted below.
    report.setDataSet(QStringLiteral("vakresultset"), rows.get());
    const ReportDocument doc = report.prepare();

    // With 200 rows the list needs at least four pages, so page breaks and repeated column titles
    // are exercised several times.
    ASSERT_GE(doc.pageCount(), 4);
    int shownRows = 0;
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QStringList texts = doc.pages[page].texts();
        EXPECT_EQ(texts.mid(0, 3), (QStringList{"LOKALITET", "ARTNAVN", "ANTAL"})) << "page " << page + 1;
        EXPECT_EQ(texts.last(), QStringLiteral("Side %1 af %2").arg(page + 1).arg(doc.pageCount()));
        // A page holds three column titles, three cells per row and two trailing texts; for
        // example, 62 texts give (62 - 5) / 3 = 19 rows.
        shownRows += int(texts.size() - 3 - 2) / 3;
        // Every item must end at least 10 units above the paper's bottom edge, in the same units
        // as the rectangles.
        for (const ReportItem& item : doc.pages[page].items)
            EXPECT_LE(item.rect.bottom(), doc.paperHeight - 10) << "page " << page + 1;
    }
    EXPECT_EQ(shownRows, 200);
}

TEST(ReportRender, ASectionWhoseDatasetIsNotBoundIsLeftOut) {
    auto rows = reporttest::observations(2);
    ReportLayout layout = groupedLayout();
    ReportSection second;
    second.dataSet = QStringLiteral("VakResultSet3");
    layout.sections.append(second);
    Report report;
    report.setLayout(layout);
    report.setDataSet(1, rows.get());
    // Only dataset 1 is bound; dataset 2 for the title and VakResultSet3 for the second section
    // are not, and prepare() still succeeds.
    const ReportDocument doc = report.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    // The title's field resolves to nothing, leaving the literal text with its trailing space.
    EXPECT_EQ(doc.pages[0].texts().first(), QStringLiteral("Optælling på "))
        << "fields of an unbound dataset are empty";
}

TEST(ReportRender, ColumnsMadeFromTheFieldsHoldTheirWholeTexts) {
    auto rows = reporttest::observations(6);
    ReportLayout layout;
    // A default section with no columns makes one column per field, and each width must fit the
    // measured text.
    layout.sections.append(ReportSection());
    Report report;
    report.setLayout(layout);
    report.setDataSet(1, rows.get());
    const ReportDocument doc = report.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    int checked = 0;
    for (const ReportItem& item : doc.pages[0].items) {
        // Wrapped items may span several lines and empty ones have no width to check, so only
        // single-line texts from the top edge down are measured.
        if (item.kind != ReportItem::Text || item.wrap || item.text.isEmpty() || item.rect.y() < 1)
            continue;
        // Painting measures in tenths of a millimetre.
        const QFontMetricsF metrics(reportFont(item.fontSize, item.bold, item.italic));
        // Dividing by 10 converts the measured advance into the rectangle's units.
        EXPECT_LE(metrics.horizontalAdvance(item.text) / 10.0, item.rect.width()) << item.text.toStdString();
        ++checked;
    }
    // Three column titles plus 6 rows of 3 fields make at least 21 measured items.
    EXPECT_GE(checked, 3 + 6 * 3) << "the titles and every cell";
}

TEST(ReportRender, PdfHoldsTheReportsText) {
    vaktest::ScratchDir dir;
    auto rows = reporttest::observations(6);
    auto head = reporttest::header();
    Report report;
    report.setLayout(groupedLayout());
    report.setDataSet(1, rows.get());
    report.setDataSet(2, head.get());
    const ReportDocument doc = report.prepare();
    const QString path = dir.file(QStringLiteral("rapport.pdf"));
    doc.exportPdf(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file begins with the %PDF- signature, so the format is checked even without a
    // reader.
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    const QString text = pdfText(path);
    if (text.isEmpty()) {
        // Without the PDF reader, the page painted as an image must show the title band inked.
        const QImage page = doc.renderPage(0, 100);
        int dark = 0;
        // At 100 dots per inch, rows 12/25.4*100 = 47 up to 20/25.4*100 = 78 cover the band 12 to
        // 20 mm down the page, where the title's text lies.
        for (int y = int(12 / 25.4 * 100); y < int(20 / 25.4 * 100); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        // More than 100 dark pixels across the full page width show that the title was inked.
        EXPECT_GT(dark, 100);
        // GTEST_SKIP ends the test here, so the text checks below run only when pdftotext exists.
        GTEST_SKIP() << "pdftotext is not installed";
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Optælling på Rute Vestamager"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lokalitet: Søndersø")));
    EXPECT_TRUE(text.contains(QStringLiteral("Grå Hejre")));
    EXPECT_TRUE(text.contains(QStringLiteral("Side 1 af 1")));
}

TEST(ReportRender, PdfToAFolderThatDoesNotExistFails) {
    // A Report with no layout and no data still prepares a document, so any failure comes only
    // from the missing folders.
    ReportDocument doc = Report().prepare();
    EXPECT_THROW(doc.exportPdf(QStringLiteral("/nonexistent-folder/x/rapport.pdf")), ReportError);
}

TEST(ReportRender, PageImageShowsTheTitleWhereTheLayoutPutsIt) {
    Report report;
    ReportLayout layout;
    // Solid block glyphs make the title's area densely dark, which the ink counts below rely on.
    layout.title.append(ReportText{QStringLiteral("Title"), QStringLiteral("██████"), 0, 0, 60, 10, 20, true});
    report.setLayout(layout);
    const QImage page = report.prepare().renderPage(0, 96);
    // Pixels per millimetre at 96 dpi, about 3.78, so inkIn takes its box in millimetres.
    const double dots = 96 / 25.4;
    auto inkIn = [&](double x1, double y1, double x2, double y2) {
        int dark = 0;
        for (int y = int(y1 * dots); y < int(y2 * dots); ++y)
            for (int x = int(x1 * dots); x < int(x2 * dots); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    // The box 12 to 40 by 12 to 20 mm is roughly 106 by 30 pixels, and more than 200 of them must
    // be dark.
    EXPECT_GT(inkIn(12, 12, 40, 20), 200) << "the title sits inside the 12 mm margins";
    // The top-left corner, inside the margin, must stay blank.
    EXPECT_EQ(inkIn(0, 0, 11, 11), 0);
    EXPECT_EQ(inkIn(100, 100, 200, 200), 0);
}

TEST(ReportRender, RowClassesPrintAdjustedRowsBoldAndExcludedRowsGreyOutsideTheTotals) {
    // A hand-built table adds the class field cl next to the name and the count.
    MemTable rows;
    rows.addFieldDef(QStringLiteral("ARTNAVN"), FieldType::String, 30);
    rows.addFieldDef(QStringLiteral("ANTAL"), FieldType::Integer);
    rows.addFieldDef(QStringLiteral("cl"), FieldType::Integer);
    rows.createTable();
    rows.open();
    // Class 0 is a plain row, class 1 should print bold, and class 2 should print grey and stay
    // out of the totals, as the checks below expect.
    for (const auto& [name, count, rowClass] :
         {std::tuple<const char*, int, int>{"Gravand", 4, 0}, {"Skarv", 7, 1}, {"Skarv i alt", 7, 2}}) {
        rows.append();
        rows.fieldByName(QStringLiteral("ARTNAVN"))->setValue(QString::fromUtf8(name));
        rows.fieldByName(QStringLiteral("ANTAL"))->setValue(count);
        rows.fieldByName(QStringLiteral("cl"))->setValue(rowClass);
        rows.post();
    }
    ReportLayout layout;
    ReportSection section;
    // classField names the field whose value picks each row's style.
    section.classField = QStringLiteral("cl");
    section.columns = {ReportColumn{QStringLiteral("ARTNAVN"), QStringLiteral("Art"), 80},
                       ReportColumn{QStringLiteral("ANTAL"), QStringLiteral("Antal"), 25, ReportAlign::Auto, true},
                       ReportColumn{QStringLiteral("TUR9"), QStringLiteral("Tur 9"), 25, ReportAlign::Auto, true}};
    layout.sections.append(section);
    Report report;
    report.setLayout(layout);
    report.setDataSet(1, &rows);
    const ReportDocument doc = report.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    // Returns the first text item with exactly that text, or a default item when none matches.
    auto item = [&doc](const QString& text) {
        for (const ReportItem& i : doc.pages[0].items)
            if (i.kind == ReportItem::Text && i.text == text)
                return i;
        return ReportItem{};
    };
    EXPECT_FALSE(item(QStringLiteral("Gravand")).bold);
    EXPECT_TRUE(item(QStringLiteral("Skarv")).bold);
    EXPECT_EQ(item(QStringLiteral("Skarv i alt")).color, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(item(QStringLiteral("Gravand")).color, QColor(Qt::black));
    // The excluded row counts in no total; a summed column the data lacks shows none.
    const QStringList texts = doc.pages[0].texts();
    // Worked totals: 4 + 7 = 11 without the class-2 row, whereas counting it would give 4 + 7 + 7
    // = 18.
    EXPECT_TRUE(texts.contains(QStringLiteral("11")));
    EXPECT_FALSE(texts.contains(QStringLiteral("18")));
    EXPECT_FALSE(texts.contains(QStringLiteral("0")));
}
