// Times a 10 000-row report: the observations of 1 000 trips with their dates, localities and species,
// grouped by locality with totals, filled by the report engine and written as a PDF file. Beside it,
// Qt's PDF writer painting the same rows as lines of text with the same font and page breaks (the plain
// engine doing the writing). Target: the report below 3 s.
#include "bench/common/BenchInstallation.h"
#include "bench/common/BenchResults.h"
#include "platform/db/LocalQuery.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

// 1 000 trips of 10 observations give the 10 000 rows that the check at the end expects.
constexpr int Trips = 1000;
constexpr int ObservationsPerTrip = 10;
constexpr int Rows = Trips * ObservationsPerTrip;
constexpr int Species = 1200;
constexpr int Localities = 200;
constexpr double TargetMs = 3000;

// Joins observations, trips, localities and species. Ordering by locality name first keeps all
// rows of a locality together for the LOKALITET group.
const QString RowsSql = QStringLiteral(
    "SELECT L.LOKNAVN AS LOKALITET, T.DATO, A.ARTNAVN, F.ANTAL, F.TID, F.NOTER FROM fugledata_Data F, turdata_Data T, "
    "LOKALITETDATA L, ARTDATA A WHERE (F.TURID = T.TURID) AND (T.LOKNR = L.LOKNR) AND (F.ARTNR = A.ARTNR) "
    "ORDER BY L.LOKNAVN, T.DATO, A.ARTNAVN");

// One bold title text, one section grouped on LOKALITET with five columns, and a summary line with
// [Date] and [Pages] placeholders.
vak::ReportLayout layout() {
    vak::ReportLayout layout;
    layout.title.append(vak::ReportText{QStringLiteral("Title"), QStringLiteral("Observationer pr. lokalitet"), 0, 0,
                                        180, 8, 14, true});
    vak::ReportSection section;
    section.groupField = QStringLiteral("LOKALITET");
    section.groupText = QStringLiteral("Lokalitet: [LOKALITET]");
    section.columns = {
        vak::ReportColumn{QStringLiteral("DATO"), QStringLiteral("Dato"), 25},
        vak::ReportColumn{QStringLiteral("ARTNAVN"), QStringLiteral("Art"), 60},
        vak::ReportColumn{QStringLiteral("ANTAL"), QStringLiteral("Antal"), 20, vak::ReportAlign::Auto, true},
        vak::ReportColumn{QStringLiteral("TID"), QStringLiteral("Tid"), 15},
        vak::ReportColumn{QStringLiteral("NOTER"), QStringLiteral("Noter"), 60}};
    layout.sections.append(section);
    layout.summary.append(
        vak::ReportText{QStringLiteral("End"), QStringLiteral("Udskrevet [Date] - [Pages] sider"), 0, 0, 150, 6});
    return layout;
}

// Qt's PDF writer painting every row as one line of its five texts, with a page break where the report's
// list would break (the same page size, margins, font and resolution).
double plainPdfMs(vak::DataSet& rows, const vak::ReportDocument& like, const QString& path) {
    return bench::milliseconds([&] {
        QPdfWriter writer(path);
        // At 600 dots per inch, dotsPerMm (600 / 25.4, about 23.6) turns the millimetre positions
        // below into device dots.
        writer.setResolution(600);
        writer.setPageLayout(like.pageLayout());
        QPainter painter(&writer);
        const double dotsPerMm = 600 / 25.4;
        painter.setFont(vak::reportFont(9, false, false));
        // Lines are 4.5 mm apart from 12 mm down. A new page starts once y passes 20 mm above the
        // paper's bottom; on a 297 mm page that is after 59 lines (12 + 58 * 4.5 = 273).
        const double lineMm = 4.5, topMm = 12, bottomMm = like.paperHeight - 20;
        double y = topMm;
        const int columns = rows.fieldCount();
        for (rows.first(); !rows.eof(); rows.next()) {
            if (y > bottomMm) {
                writer.newPage();
                y = topMm;
            }
            double x = 12;
            // Starting at column 1 skips LOKALITET and draws the other five texts in 40 mm boxes
            // placed 38 mm apart.
            for (int c = 1; c < columns; ++c) {
                painter.drawText(QRectF(x * dotsPerMm, y * dotsPerMm, 40 * dotsPerMm, lineMm * dotsPerMm),
                                 Qt::AlignLeft | Qt::AlignVCenter, rows.fields().at(c)->asString());
                x += 38;
            }
            y += lineMm;
        }
        painter.end();
    });
}

int run() {
    std::printf("bench_report: a %d-row report to PDF\n", Rows);
    bench::BenchInstallation installation;
    installation.addMasterData(Species, Localities);
    installation.addTrips(Trips, ObservationsPerTrip, Species, Localities);
    TVakDataModule& dm = installation.dm();
    const QString pdf = installation.folder() + QStringLiteral("/Temp/rapport.pdf");
    const QString plain = installation.folder() + QStringLiteral("/Temp/plain.pdf");

    // The query is opened once and shared by the report and by plainPdfMs, which walks it again
    // from the first row.
    vak::LocalQuery rows(&dm.LocalDatabase);
    rows.setSql(RowsSql);
    // The query is timed on its own and is not part of the report total.
    const double queryMs = bench::milliseconds([&] { rows.open(); });

    vak::Report report;
    report.setLayout(layout());
    report.setDataSet(1, &rows);
    // A fixed value for the summary's [Date] placeholder.
    report.setVariable(QStringLiteral("Date"), QStringLiteral("15-12-2026"));
    vak::ReportDocument document;
    double prepareMs = 0, pdfMs = 0;
    // The total covers both filling the layout and writing the PDF; each part is also timed on its
    // own.
    const double totalMs = bench::milliseconds([&] {
        prepareMs = bench::milliseconds([&] { document = report.prepare(); });
        pdfMs = bench::milliseconds([&] { document.exportPdf(pdf); });
    });
    // Takes its page layout and paper height from the prepared document, so it must run after
    // report.prepare.
    const double plainMs = plainPdfMs(rows, document, plain);

    bench::Results results("bench_report");
    results.note(QStringLiteral("query of the %1 rows").arg(rows.recordCount()), queryMs, "ms");
    // Only this total has a target; the parts and the plain writer are notes.
    results.below(QStringLiteral("report to PDF (%1 pages)").arg(document.pageCount()), totalMs, TargetMs, "ms");
    results.note(QStringLiteral("  of which filling the layout"), prepareMs, "ms");
    results.note(QStringLiteral("  of which writing the PDF file"), pdfMs, "ms");
    results.note(QStringLiteral("  Qt's PDF writer painting the same rows as lines"), plainMs, "ms");
    results.note(QStringLiteral("  ratio report / plain PDF writer"), plainMs > 0 ? totalMs / plainMs : 0, "x", 2);
    results.check(QStringLiteral("rows of the query"), rows.recordCount() == Rows);
    // The file must be larger than 10 000 bytes to pass.
    results.check(QStringLiteral("the PDF file"), QFile(pdf).size() > 10000);
    return results.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmark(argc, argv, "bench_report", run);
}
