/*
 * Checks ReportLayoutFile and Report loading. A layout with every field changed from its default
 * must survive save and load. Files that are foreign, empty, newer or damaged must be refused with
 * a ReportError whose message names the file. A failed load must not disturb the layout a Report
 * already holds. Two helpers write raw bytes and turn a load into either its error message or an
 * empty string.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportLayoutFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vak;

namespace {

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    // ASSERT_TRUE here returns only from this helper, so the test records the failure and goes on
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns an empty string when the load succeeds; any exception other than ReportError is passed
// on to the test.
QString loadError(const QString& path) {
    try {
        ReportLayoutFile::load(path);
    } catch (const ReportError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ReportLayoutFile, SavedLayoutLoadsBackTheSame) {
    vaktest::ScratchDir dir;
    ReportLayout layout;
    layout.paper = QStringLiteral("A3");
    layout.landscape = true;
    layout.fontSize = 11;
    layout.pageFooter = false;
    // The text holds markup characters and quotes to check that they survive the file. The values
    // checked below are width 150, font size 14, bold and centred.
    layout.title.append(ReportText{QStringLiteral("Title"), QStringLiteral("Fugle på <lokalitet> & \"sø\""), 1, 2, 150,
                                   9, 14, true, false, ReportAlign::Center});
    ReportSection section;
    section.dataSet = QStringLiteral("VakResultSet2");
    section.caption = QStringLiteral("Liste [RUTENAVN]");
    section.groupField = QStringLiteral("LOKALITET");
    section.groupText = QStringLiteral("Lokalitet: [LOKALITET]");
    section.columnTitles = false;
    section.classField = QStringLiteral("cl");
    section.columns.append(
        ReportColumn{QStringLiteral("ARTNAVN"), QStringLiteral("Art"), 60, ReportAlign::Left, false});
    // An empty caption and Auto alignment check that default values are also written and read
    // back.
    section.columns.append(ReportColumn{QStringLiteral("ANTAL"), QString(), 20, ReportAlign::Auto, true});
    layout.sections.append(section);
    layout.summary.append(ReportText{QStringLiteral("Slut"), QStringLiteral("Ialt"), 0, 0, 40, 6});

    const QString path = dir.file(QStringLiteral("Liste.fr3"));
    ReportLayoutFile::save(layout, path);
    const ReportLayout back = ReportLayoutFile::load(path);

    EXPECT_EQ(back.paper, QStringLiteral("A3"));
    EXPECT_TRUE(back.landscape);
    EXPECT_EQ(back.fontSize, 11);
    EXPECT_FALSE(back.pageFooter);
    ASSERT_EQ(back.title.size(), 1);
    EXPECT_EQ(back.title[0].text, layout.title[0].text);
    EXPECT_EQ(back.title[0].fontSize, 14);
    EXPECT_TRUE(back.title[0].bold);
    EXPECT_EQ(back.title[0].align, ReportAlign::Center);
    EXPECT_DOUBLE_EQ(back.title[0].width, 150);
    ASSERT_EQ(back.sections.size(), 1);
    const ReportSection& s = back.sections[0];
    EXPECT_EQ(s.dataSet, QStringLiteral("VakResultSet2"));
    EXPECT_EQ(s.caption, section.caption);
    EXPECT_EQ(s.groupField, QStringLiteral("LOKALITET"));
    EXPECT_EQ(s.groupText, section.groupText);
    EXPECT_FALSE(s.columnTitles);
    EXPECT_EQ(s.classField, QStringLiteral("cl"));
    ASSERT_EQ(s.columns.size(), 2);
    EXPECT_EQ(s.columns[0].caption, QStringLiteral("Art"));
    EXPECT_EQ(s.columns[0].align, ReportAlign::Left);
    EXPECT_TRUE(s.columns[1].sum);
    EXPECT_EQ(s.columns[1].align, ReportAlign::Auto);
    ASSERT_EQ(back.summary.size(), 1);
    // findText matches the text's name without regard to case ("slut" finds "Slut").
    EXPECT_EQ(back.findText(QStringLiteral("slut"))->text, QStringLiteral("Ialt"));
}

TEST(ReportLayoutFile, FilesThatAreNotOursGiveAClearMessage) {
    vaktest::ScratchDir dir;
    struct Case {
        const char* file;
        QByteArray data;
        const char* expected;
    };
    // The binary bytes, the foreign root element, an empty file and plain text all get the
    // unreadable-format message. Version 99 gets the newer-version message, and the unclosed Text
    // element gets the damaged message.
    const QList<Case> cases = {
        {"Binary.frf", QByteArray("\x15\x00\x00\x00\xff\x01TfrPage\x00\x02", 15),
         "er gemt i et format, som Vaktavlen ikke kan læse"},
        {"Other.fr3",
         QByteArray(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"3.20\"><TfrxReportPage/></TfrxReport>"),
         "er gemt i et format, som Vaktavlen ikke kan læse"},
        {"Empty.fr3", QByteArray(), "er gemt i et format, som Vaktavlen ikke kan læse"},
        {"Text.fr3", QByteArray("just some words"), "er gemt i et format, som Vaktavlen ikke kan læse"},
        {"Newer.fr3", QByteArray("<VaktavleReport version=\"99\"/>"), "er lavet af en nyere version af Vaktavlen"},
        {"Broken.fr3", QByteArray("<VaktavleReport version=\"1\"><Title><Text name=\"a\">x</Title>"),
         "er beskadiget og kan ikke læses"},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.file));
        write(path, c.data);
        const QString message = loadError(path);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << c.file << ": " << message.toStdString();
        // Every message must also name the file, so the user can tell which layout failed.
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.file))) << c.file;
    }
    // A missing file gives exactly this message with the full path, not the unreadable-format one.
    EXPECT_EQ(loadError(dir.file(QStringLiteral("Missing.fr3"))),
              QStringLiteral("Rapportlayoutet %1 findes ikke.").arg(dir.file(QStringLiteral("Missing.fr3"))));
}

TEST(Report, AFailedLoadKeepsTheLayoutItHeld) {
    vaktest::ScratchDir dir;
    Report report;
    report.layout().title.append(ReportText{QStringLiteral("Title"), QStringLiteral("Før")});
    const QString path = dir.file(QStringLiteral("Other.frf"));
    write(path, QByteArray("\x00\x01\x02", 3));
    // The load fails before the held layout is replaced, so the title added above stays in place.
    EXPECT_THROW(report.loadFromFile(path), ReportError);
    // findObject ignores case and returns nullptr for an unknown name.
    ASSERT_NE(report.findObject(QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(report.findObject(QStringLiteral("Title"))->text, QStringLiteral("Før"));
    EXPECT_EQ(report.findObject(QStringLiteral("Nothing")), nullptr);
}
