// The sheet written as HTML, .xlsx and PNG, and printed to a PDF file.
#include "platform/pivot/PivotExport.h"
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotSheetPainter.h"
#include "tests/platform/pivot/PivotFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <zip.h>

using namespace vak;

namespace {

// Reads one named entry of a zip archive, here an .xlsx file, with libzip. It returns empty bytes
// when the archive cannot be opened or holds no such entry.
QByteArray zipEntry(const QString& path, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(archive, name, 0);
        // zip_stat gives the uncompressed size, so the buffer holds the whole entry.
        data.resize(qsizetype(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_close(archive);
    return data;
}

class Export : public ::testing::Test {
protected:
    // The species and locality form the rows and the years form the columns. Hiding empty rows
    // leaves four species-locality rows. The grid builds from the map the sheet that every export
    // reads.
    void SetUp() override {
        table = pivottest::resultTable(pivottest::birds());
        cube.setFactTable(table.get());
        for (const QString& f : table->fieldNames())
            cube.addDimension(f, f);
        cube.addMeasure(QStringLiteral("ANTAL"), QStringLiteral("#0"));
        cube.activate();
        map.setRows({"ARTNAVN", "LOKNAVN"});
        map.setColumns({"AAR"});
        map.setHideEmptyRows(true);
        grid.setMap(&map);
    }
    std::unique_ptr<MemTable> table;
    PivotCube cube;
    PivotMap map{&cube};
    PivotGrid grid;
    vaktest::ScratchDir dir;
};

} // namespace

TEST_F(Export, HtmlTableKeepsSpansAndTexts) {
    const QString path = dir.file("pivot.html");
    ExportPivotHtml(grid.sheet(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    // Each sheet row gives one <tr>, header and totals rows included.
    EXPECT_EQ(html.count("<tr>"), grid.sheet().rowCount());
    // Stær appears at two localities, so its cell spans two rows.
    EXPECT_TRUE(html.contains("<th rowspan=\"2\" align=\"left\" valign=\"top\">Stær</th>"));
    // The totals label spans both row-header columns. It is followed by the two year totals and
    // the grand total: 340 + 78 = 418.
    EXPECT_TRUE(html.contains("<th colspan=\"2\" align=\"left\" valign=\"top\">Kolonnetotaler</th>"
                              "<td align=\"right\">340</td><td align=\"right\">78</td><td align=\"right\">418</td>"));
    EXPECT_TRUE(html.contains("Rækketotaler"));

    // A folder that does not exist makes the export throw PivotError.
    EXPECT_THROW(ExportPivotHtml(grid.sheet(), dir.file("no/such/folder/x.html")), PivotError);
}

TEST_F(Export, WorkbookHoldsTextsAndNumbers) {
    const QString path = dir.file("pivot.xlsx");
    ExportPivotXlsx(grid.sheet(), path);
    const QString strings = QString::fromUtf8(zipEntry(path, "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    // Texts are stored in the workbook's shared strings part, not in the sheet.
    for (const char* text : {"AAR", "Rækketotaler", "Kolonnetotaler", "Ederfugl", "Stær", "Ørn", "ANTAL"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    // Numbers as numbers: Stær at Amager in 2023, and the grand total in the last row's last column.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C4\"><v>300</v></c>")));
    // The grand total cell may carry attributes, such as a style, before its value.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E7\"[^>]*><v>418</v></c>")));
}

TEST_F(Export, PictureShowsTheWholeSheet) {
    const QString path = dir.file("pivot.png");
    ExportPivotPng(grid.sheetPainter(), path);
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The picture is exactly the size of the painter.
    EXPECT_EQ(image.size(), QSize(grid.sheetPainter().width(), grid.sheetPainter().height()));
    // A header cell carries its colour, a value cell is white.
    const QRect header = grid.sheetPainter().cellRect(0, 2);
    const QRect value = grid.sheetPainter().cellRect(3, 2);
    // Each pixel lies one step inside its cell, away from the cell's border line.
    EXPECT_NE(image.pixelColor(header.left() + 1, header.top() + 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(value.left() + 1, value.top() + 1), QColor(Qt::white));
}

TEST_F(Export, PrintsOverPagesToAPdf) {
    // This adds 150 species at one locality and year, named Art 000 to Art 149 with zero padding;
    // i = 7 gives Art 007.
    auto many = pivottest::birds();
    for (int i = 0; i < 150; ++i)
        many.append({QStringLiteral("Art %1").arg(i, 3, 10, QLatin1Char('0')), "Skagen", 2024, 1});
    table = pivottest::resultTable(many);
    // The cube gets the new table and is activated again, so the map and grid follow it.
    cube.setFactTable(table.get());
    cube.activate();
    const QString path = dir.file("pivot.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PrintPivot(grid.sheetPainter(), printer, 30);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Counting "/Type /Page" followed by a delimiter counts page objects without counting "/Type
    // /Pages".
    const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
                            pdf.count("/Type /Page/") + pdf.count("/Type /Page>");
    EXPECT_GE(pages, 3); // 150 rows of some 20 pixels do not fit one page

    // The printed text as a reader sees it: words of a normal size, inside the page, all rows there.
    QProcess bbox;
    // pdftotext -bbox writes each word with its bounding box, as XHTML, to standard output.
    bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    ASSERT_TRUE(bbox.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(bbox.readAllStandardOutput());
    const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    const QRegularExpressionMatch firstPage = pageTag.match(xhtml);
    ASSERT_TRUE(firstPage.hasMatch()) << xhtml.left(400).toStdString();
    // Only the first page's width is read, and words on every page are compared against it.
    const double pageWidth = firstPage.captured(1).toDouble();
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int words = 0;
    QSet<QString> rowLabels;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++words;
        const double height = m.captured(4).toDouble() - m.captured(2).toDouble();
        // A word height between 4 and 20 points catches text drawn far too small or too large.
        EXPECT_GT(height, 4.0) << m.captured(5).toStdString();
        EXPECT_LT(height, 20.0) << m.captured(5).toStdString();
        EXPECT_LE(m.captured(3).toDouble(), pageWidth) << m.captured(5).toStdString();
        // Three-character words that start with a digit collect the numbers of the Art rows, 000
        // to 149.
        if (m.captured(5).size() == 3 && m.captured(5).at(0).isDigit())
            rowLabels.insert(m.captured(5));
    }
    EXPECT_GT(words, 300);
    EXPECT_GE(rowLabels.size(), 150); // "Art 000" to "Art 149", none cropped away
}
