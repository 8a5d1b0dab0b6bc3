/*
 * Tests the prepared report document, its file format and the preview window built on it.
 * groupedReport prepares observations grouped by locality, which gives a multi-page document with
 * an outline of one section caption and three groups. Find and marking are tested on a hand-built
 * document. Save and load are checked to read back every item property, to refuse foreign files,
 * and to bring out-of-range sizes within bounds. The window test drives save, find, outline and
 * load through toolbar actions, with ScriptedPrompts supplying the answers to file choosers and
 * input prompts in queue order and recording the last message shown.
 */
#include "platform/report/ReportPreviewWindow.h"
#include "ReportTestData.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocumentFile.h"
#include "platform/report/ReportError.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Observations grouped by locality under a caption, enough rows for several pages.
ReportDocument groupedReport(int rows) {
    // 240 rows fill more than two pages, and the data has three localities, which become the three
    // group entries in the outline.
    auto data = reporttest::observations(rows);
    ReportLayout layout;
    layout.title.append(
        ReportText{QStringLiteral("Title"), QStringLiteral("Fugle pr. lokalitet"), 0, 0, 180, 8, 14, true});
    ReportSection section;
    section.caption = QStringLiteral("Observationer");
    section.groupField = QStringLiteral("LOKALITET");
    section.groupText = QStringLiteral("Lokalitet: [LOKALITET]");
    section.columns = {ReportColumn{QStringLiteral("ARTNAVN"), QStringLiteral("Art"), 80},
                       ReportColumn{QStringLiteral("ANTAL"), QStringLiteral("Antal"), 25, ReportAlign::Auto, true}};
    layout.sections.append(section);
    Report report;
    report.setLayout(layout);
    report.setDataSet(1, data.get());
    // The Date variable is set so the prepared pages show a fixed value.
    report.setVariable(QStringLiteral("Date"), QStringLiteral("24-12-2023"));
    return report.prepare();
}

QStringList outlineTexts(const ReportDocument& doc) {
    QStringList result;
    for (const ReportOutlineEntry& e : doc.outline)
        result << QStringLiteral("%1:%2:p%3").arg(e.level).arg(e.text).arg(e.page + 1);
    return result;
}

} // namespace

TEST(ReportOutline, TheSectionCaptionAndEachGroupAreListedWithTheirPage) {
    const ReportDocument doc = groupedReport(240);
    ASSERT_GT(doc.pageCount(), 2);
    // Four entries: the section caption at level 0, then one level-1 entry for each of the three
    // groups.
    ASSERT_EQ(doc.outline.size(), 4);
    EXPECT_EQ(outlineTexts(doc).first(), QStringLiteral("0:Observationer:p1"));
    EXPECT_EQ(doc.outline[1].text, QStringLiteral("Lokalitet: Amager Fælled"));
    EXPECT_EQ(doc.outline[3].text, QStringLiteral("Lokalitet: Utterslev Mose"));
    for (int i = 1; i < 4; ++i) {
        const ReportOutlineEntry& e = doc.outline[i];
        EXPECT_EQ(e.level, 1);
        // Each group heading must be printed on the page its entry names, so jumping to that page
        // shows it.
        EXPECT_TRUE(doc.pages[e.page].texts().contains(e.text)) << "the heading is on the page the entry names";
    }
    EXPECT_GT(doc.outline[3].page, doc.outline[1].page);
}

TEST(ReportFind, TheNextPlaceOfATextInAnyCaseGoingRoundOnce) {
    ReportDocument doc;
    doc.pages.resize(2);
    auto text = [](const char* t) {
        ReportItem item;
        item.text = QString::fromUtf8(t);
        return item;
    };
    ReportItem line;
    line.kind = ReportItem::Line;
    // The Line item carries matching text on purpose; find must skip it and land on item 2.
    line.text = QStringLiteral("Skarv"); // only texts are searched
    doc.pages[0].items = {text("Gravand"), line, text("Skarv"), text("Grå Hejre")};
    doc.pages[1].items = {text("skarv i alt"), text("Vibe")};

    struct Case {
        const char* text;
        ReportTextHit from;
        int page;
        int item;
    };
    const Case cases[] = {
        {"skarv", {}, 0, 2},     // from the start
        {"SKARV", {0, 2}, 1, 0}, // after the last place, on the next page
        {"skarv", {1, 0}, 0, 2}, // after the last one: round to the first
        {"vibe", {1, 1}, 1, 1},  // the only place is found again
        {"grå", {}, 0, 3},       {"Stær", {}, -1, -1}, {"", {}, -1, -1},
    };
    // Search is without case and starts after the from hit. From {0,2} "SKARV" matches "skarv i
    // alt" at {1,0}; from {1,0} the search wraps round to {0,2}; the only match is found again
    // from itself; an empty or absent text gives {-1,-1}.
    for (const Case& c : cases) {
        const ReportTextHit hit = doc.find(QString::fromUtf8(c.text), c.from);
        EXPECT_EQ(hit.page, c.page) << c.text;
        EXPECT_EQ(hit.item, c.item) << c.text;
    }

    // marked returns a copy with a Fill item of the same rect placed just before the hit item, so
    // page 1 grows from 2 to 3 items and "Vibe" moves to index 2.
    const ReportDocument marked = doc.marked({1, 1});
    ASSERT_EQ(marked.pages[1].items.size(), 3);
    EXPECT_EQ(marked.pages[1].items[1].kind, ReportItem::Fill) << "the mark lies behind the text";
    EXPECT_EQ(marked.pages[1].items[1].rect, doc.pages[1].items[1].rect);
    EXPECT_EQ(marked.pages[1].items[2].text, QStringLiteral("Vibe"));
    // doc still has 2 items on page 1, so marked left the original unchanged, and an empty hit
    // adds nothing.
    EXPECT_EQ(doc.marked({}).pages[1].items.size(), 2);
}

TEST(ReportDocumentFile, ASavedReportReadsBackWithItsPagesItemsAndOutline) {
    vaktest::ScratchDir dir;
    ReportDocument doc = groupedReport(120);
    doc.paperWidth = 297;
    doc.paperHeight = 210;
    ReportItem odd;
    // The item uses edge values that a file format can easily lose: leading and trailing spaces, a
    // newline, markup characters, fractional coordinates, a colour with alpha and combined
    // alignment flags.
    odd.text = QStringLiteral("  Linje 1\nLinje 2 <&> \"æøå\"  ");
    odd.bold = true;
    odd.italic = true;
    odd.wrap = true;
    odd.align = Qt::AlignRight | Qt::AlignBottom;
    odd.color = QColor(10, 20, 30, 40);
    odd.rect = QRectF(1.25, 2.5, 30.75, 4.125);
    odd.fontSize = 11;
    doc.pages[0].items.append(odd);
    const QString path = dir.file(QStringLiteral("rapport.vrp"));
    ReportDocumentFile::save(doc, path);

    const ReportDocument back = ReportDocumentFile::load(path);
    EXPECT_DOUBLE_EQ(back.paperWidth, 297);
    EXPECT_DOUBLE_EQ(back.paperHeight, 210);
    ASSERT_EQ(back.pageCount(), doc.pageCount());
    EXPECT_EQ(back.allText(), doc.allText());
    EXPECT_EQ(outlineTexts(back), outlineTexts(doc));
    const ReportItem& b = back.pages[0].items.last();
    EXPECT_EQ(b.text, odd.text);
    EXPECT_EQ(b.rect, odd.rect);
    EXPECT_EQ(b.fontSize, 11);
    EXPECT_TRUE(b.bold && b.italic && b.wrap);
    EXPECT_EQ(b.align, odd.align);
    EXPECT_EQ(b.color, odd.color);
    // Item kinds must match on every page, not only the text, so lines and fills are saved too.
    for (int p = 0; p < doc.pageCount(); ++p) {
        ASSERT_EQ(back.pages[p].items.size(), doc.pages[p].items.size());
        for (int i = 0; i < doc.pages[p].items.size(); ++i)
            EXPECT_EQ(back.pages[p].items[i].kind, doc.pages[p].items[i].kind);
    }
}

TEST(ReportDocumentFile, FilesThatAreNoSavedReportAreRefusedWithAMessage) {
    vaktest::ScratchDir dir;
    // The lambda ignores a failed open, because the case table only needs the path; it returns the
    // path so it can go into the table.
    auto write = [&](const char* name, const QByteArray& data) {
        QFile f(dir.file(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    };
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {dir.file(QStringLiteral("mangler.vrp")), "findes ikke"},
        {write("pdf.vrp", "%PDF-1.4 binary"), "ikke en gemt rapport"},
        {write("layout.vrp", "<VaktavleReport version=\"1\"/>"), "ikke en gemt rapport"},
        {write("nyere.vrp", "<VaktavleSavedReport version=\"9\"/>"), "nyere version"},
        {write("skadet.vrp", "<VaktavleSavedReport version=\"1\"><Page><Item kind=\"text\">x</Page>"), "beskadiget"},
    };
    for (const auto& c : cases) {
        try {
            ReportDocumentFile::load(c.path);
            // ADD_FAILURE records the miss and lets the loop go on to the other cases.
            ADD_FAILURE() << c.says;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says))) << e.message().toStdString();
        }
    }
}

// Sizes no report has (from a damaged or foreign file) are brought within bounds, so the report shows.
TEST(ReportDocumentFile, SizesOutOfRangeAreBroughtWithinBounds) {
    const struct {
        const char* paperWidth;
        const char* width;
        const char* fontSize;
        double paper;
        double shownWidth;
        int shownFontSize;
    } cases[] = {
        {"1e300", "1e308", "2147483647", 2000, 10000, 1000},
        {"-5", "-1e308", "-2147483648", 10, -10000, 1},
        {"nan", "inf", "0", 210, 0, 1},
        {"297", "80.5", "12", 297, 80.5, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontSize);
        const QByteArray xml =
            QStringLiteral("<VaktavleSavedReport version=\"1\" paperWidth=\"%1\"><Page>"
                           "<Item kind=\"text\" x=\"1\" y=\"2\" width=\"%2\" height=\"5\" "
                           "fontSize=\"%3\">Grågås</Item></Page></VaktavleSavedReport>")
                .arg(QString::fromLatin1(c.paperWidth), QString::fromLatin1(c.width), QString::fromLatin1(c.fontSize))
                .toUtf8();
        // fromXml parses the bytes directly, so no file has to be written for each case.
        const ReportDocument doc = ReportDocumentFile::fromXml(xml, QStringLiteral("rapport.vrp"));
        EXPECT_DOUBLE_EQ(doc.paperWidth, c.paper);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_DOUBLE_EQ(doc.pages[0].items[0].rect.width(), c.shownWidth);
        EXPECT_EQ(doc.pages[0].items[0].fontSize, c.shownFontSize);
        // Rendering must still give an image after the clamping, which shows the damaged sizes no
        // longer stop the page from being drawn.
        EXPECT_FALSE(doc.renderPage(0, 20).isNull());
    }
}

TEST(ReportPreviewWindow, SaveLoadFindAndOutlineFromTheToolBar) {
    vaktest::ScratchDir dir;
    vaktest::ScriptedPrompts prompts;
    const ReportDocument doc = groupedReport(240);
    auto* window = new ReportPreviewWindow(doc, QStringLiteral("Vaktavle3"));
    window->showModeless();
    for (QAction* action : {window->loadAction(), window->saveAction(), window->findAction(), window->outlineAction()})
        ASSERT_NE(action, nullptr);

    // Save: the extension is added; a cancelled chooser saves nothing.
    prompts.fileAnswers.enqueue(dir.file(QStringLiteral("uge52")));
    // The chooser answer "uge52" has no extension, and the saved file gets .vrp added.
    window->saveAction()->trigger();
    ASSERT_TRUE(QFile::exists(dir.file(QStringLiteral("uge52.vrp"))));
    // No answer is queued for this trigger, and the folder still holds only the one file.
    window->saveAction()->trigger();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // Find: the first place, then the next on Find next, shown on its page; a new text starts over.
    prompts.inputAnswers.enqueue(QStringLiteral("skarv"));
    window->findAction()->trigger();
    const ReportTextHit first = window->lastHit();
    ASSERT_TRUE(first.found());
    EXPECT_EQ(first.page, 0);
    // Find next goes on from lastHit, so it reaches a different item from the first hit.
    window->findNextAction()->trigger();
    EXPECT_TRUE(window->lastHit().found());
    EXPECT_NE(window->lastHit().item, first.item);
    prompts.inputAnswers.enqueue(QStringLiteral("utterslev"));
    // A new search text starts from the beginning again. Utterslev first appears on the page of
    // the last group heading, outline[3].
    window->findAction()->trigger();
    const ReportTextHit hit = window->lastHit();
    ASSERT_TRUE(hit.found());
    EXPECT_EQ(hit.page, doc.outline[3].page);
    // currentPage is one-based, while hit.page is an index.
    EXPECT_EQ(window->currentPage(), hit.page + 1);
    prompts.inputAnswers.enqueue(QStringLiteral("Stær"));
    window->findAction()->trigger();
    // The not-found message is checked through the prompts' last text.
    EXPECT_TRUE(prompts.lastText().contains(QStringLiteral("findes ikke i rapporten")));

    // Outline: shown on demand; choosing a group goes to its page.
    EXPECT_FALSE(window->outlineTree()->isVisible());
    window->outlineAction()->trigger();
    EXPECT_TRUE(window->outlineTree()->isVisible());
    // The tree has one top-level entry, the section caption, with one child per group; child 2 is
    // the third group, outline[3].
    ASSERT_EQ(window->outlineTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* section = window->outlineTree()->topLevelItem(0);
    ASSERT_EQ(section->childCount(), 3);
    window->outlineTree()->setCurrentItem(section->child(2));
    EXPECT_EQ(window->currentPage(), doc.outline[3].page + 1);
    window->outlineTree()->setCurrentItem(section->child(0));
    EXPECT_EQ(window->currentPage(), doc.outline[1].page + 1);

    // Load: another report replaces the one shown; a foreign file gives a message and keeps it.
    ReportDocument small = groupedReport(3);
    ReportDocumentFile::save(small, dir.file(QStringLiteral("lille.vrp")));
    prompts.fileAnswers.enqueue(dir.file(QStringLiteral("lille.vrp")));
    window->loadAction()->trigger();
    EXPECT_EQ(window->document().pageCount(), 1);
    EXPECT_EQ(window->document().allText(), small.allText());
    // Loading clears the previous find hit and rebuilds the outline from the new document.
    EXPECT_FALSE(window->lastHit().found());
    EXPECT_EQ(window->outlineTree()->topLevelItem(0)->childCount(), 3);
    QFile foreign(dir.file(QStringLiteral("fremmed.vrp")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a report");
    foreign.close();
    prompts.fileAnswers.enqueue(foreign.fileName());
    window->loadAction()->trigger();
    // The foreign file is refused with a message, and the document shown stays the small report.
    EXPECT_TRUE(prompts.lastText().contains(QStringLiteral("ikke en gemt rapport")));
    EXPECT_EQ(window->document().allText(), small.allText());

    prompts.fileAnswers.enqueue(dir.file(QStringLiteral("uge52.vrp")));
    window->loadAction()->trigger();
    // Loading the file saved at the start gives back the original text, which checks save and load
    // from the window as a pair.
    EXPECT_EQ(window->document().allText(), doc.allText());
    window->close();
}

// Pictures of the preview with its outline and a found text, at 9 and 12 pt, written when
// VAK_SCREENSHOT_DIR names a folder.
class ReportPreviewScreens : public ::testing::TestWithParam<int> {};

TEST_P(ReportPreviewScreens, PreviewWithOutlineAndFoundText) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    // The test is skipped unless the variable names a folder, so normal runs write no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    const int points = GetParam();
    const QFont oldFont = QApplication::font();
    QFont font = oldFont;
    font.setPointSize(points);
    // The application font is changed for the whole app, and the inner scope below closes the
    // window and drops the prompts before the old font is restored.
    QApplication::setFont(font);
    {
        vaktest::ScriptedPrompts prompts;
        auto* window = new ReportPreviewWindow(groupedReport(240), QStringLiteral("Vaktavle3"));
        window->resize(1000, 760);
        window->showModeless();
        window->outlineAction()->trigger();
        prompts.inputAnswers.enqueue(QStringLiteral("Utterslev"));
        window->findAction()->trigger();
        // Pending layout and paint events run before grab, so the picture shows the outline and
        // the found text.
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("report-preview-%1pt.png").arg(points))));
        window->close();
    }
    QApplication::setFont(oldFont);
}

// Runs once at 9 and once at 12 points, writing report-preview-9pt.png and
// report-preview-12pt.png.
INSTANTIATE_TEST_SUITE_P(Sizes, ReportPreviewScreens, ::testing::Values(9, 12));
