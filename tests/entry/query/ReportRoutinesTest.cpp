// The data module's report routines on the layouts an installation delivers.
#include "core/MemQuery.h"
#include "core/ReportPreviewFormU.h"
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/report/ReportPreviewWindow.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

template <class W> QList<W*> topLevel() {
    QList<W*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible())
            found << typed;
    return found;
}

void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<vak::ReportPreviewWindow*>(w))
            w->close();
    entrytest::freeClosedWindows();
}

class ReportRoutines : public ::testing::Test {
protected:
    entrytest::LookupFixture f;
    ~ReportRoutines() override { closeAll(); }

    QString system(const QString& file) const { return f.folder.file(QStringLiteral("System/") + file); }

    vak::MemTable* species() {
        TMemQuery* q = f.dm->GetMemResult1();
        q->SQL() = QStringList{QStringLiteral("SELECT ARTNR, ARTNAVN FROM ARTDATA ORDER BY ARTNR")};
        q->Open();
        return q->ResultTable();
    }
};

TEST_F(ReportRoutines, TheInstallationDeliversTheLayoutsInOurFormat) {
    for (const char* file : {"Default.fr3", "Default.frf", "PktTemp.fr3", "IBARAST.fr3"}) {
        vak::Report report;
        EXPECT_NO_THROW(report.loadFromFile(system(QString::fromLatin1(file)))) << file;
        EXPECT_FALSE(report.layout().sections.isEmpty()) << file;
    }
    vak::Report iba;
    iba.loadFromFile(system(QStringLiteral("IBARAST.fr3")));
    for (int trip = 1; trip <= 4; ++trip)
        EXPECT_NE(iba.findObject(QStringLiteral("Title%1").arg(trip)), nullptr);
}

TEST_F(ReportRoutines, ANewerLayoutOfTheNameSelectsTheNewerEngine) {
    bool newer = false;
    f.dm->LoadReportFile(QStringLiteral("Default"), newer);
    EXPECT_TRUE(newer);
    EXPECT_EQ(f.dm->frxReport1->fileName(), system(QStringLiteral("Default.fr3")));

    QFile::remove(system(QStringLiteral("Default.fr3")));
    newer = false;
    f.dm->LoadReportFile(QStringLiteral("Default"), newer);
    EXPECT_FALSE(newer);
    EXPECT_EQ(f.dm->frReport1->fileName(), system(QStringLiteral("Default.frf")));

    newer = true; // a set flag is never cleared and asks for the newer layout
    EXPECT_THROW(f.dm->LoadReportFile(QStringLiteral("Default"), newer), vak::ReportError);
    EXPECT_TRUE(newer);
}

TEST_F(ReportRoutines, ALayoutInAnotherFormatGivesAClearMessage) {
    QFile file(system(QStringLiteral("Fremmed.fr3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><TfrxReport Version=\"3.20\"/>");
    file.close();
    bool newer = false;
    try {
        f.dm->LoadReportFile(QStringLiteral("Fremmed"), newer);
        FAIL() << "no error";
    } catch (const vak::ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("er gemt i et format, som Vaktavlen ikke kan læse")));
    }
}

TEST_F(ReportRoutines, TheNewerEngineShowsItsOwnPreviewWindowWithoutWaiting) {
    vak::MemTable* rows = species();
    bool newer = false;
    f.dm->LoadReport(rows, nullptr, nullptr, QStringLiteral("Default"), nullptr, true, newer);
    const QList<vak::ReportPreviewWindow*> windows = topLevel<vak::ReportPreviewWindow>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->document().allText().contains(QStringLiteral("Gravand")));
    EXPECT_FALSE(windows[0]->isModal());
    EXPECT_TRUE(topLevel<TfrmReportPreview>().isEmpty());
    EXPECT_EQ(rows->objectName(), QStringLiteral("MemResult1")) << "the result table has its own name back";
}

TEST_F(ReportRoutines, TheOlderEngineShowsInTheCallersPreviewOrInItsModalWindow) {
    QFile::remove(system(QStringLiteral("Default.fr3")));
    vak::MemTable* rows = species();
    vak::ReportPreviewControl preview;
    f.dm->LoadReport(rows, nullptr, nullptr, QStringLiteral("Default"), &preview, true, false);
    EXPECT_TRUE(preview.document().allText().contains(QStringLiteral("Skarv")));
    EXPECT_TRUE(topLevel<vak::ReportPreviewWindow>().isEmpty());

    bool sawWindow = false;
    entrytest::whileModal([&] {
        auto* form = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        sawWindow = true;
        EXPECT_EQ(form->Caption(), QStringLiteral("Vaktavle3"));
        EXPECT_TRUE(form->frPreview1->document().allText().contains(QStringLiteral("Skarv")));
        EXPECT_EQ(rows->objectName(), QStringLiteral("VakResultSet"));
        entrytest::key(form, Qt::Key_Escape);
    });
    f.dm->LoadReport(rows, nullptr, nullptr, QStringLiteral("Default"), nullptr, true, false);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(rows->objectName(), QStringLiteral("MemResult1"));
}

TEST_F(ReportRoutines, CtrlOpensTheDesignerOnANewLayoutMadeFromDefault) {
    vak::MemTable* rows = species();
    f.prompts.ctrl = true;
    bool designed = false;
    entrytest::whileModal([&] {
        auto* designer = qobject_cast<vak::ReportDesigner*>(QApplication::activeModalWidget());
        ASSERT_NE(designer, nullptr);
        designed = true;
        EXPECT_EQ(rows->objectName(), QStringLiteral("VakResultSet"));
        designer->Columns->setRowCount(0);
        designer->addColumn(QStringLiteral("ARTNAVN"));
        designer->BtnSave->click();
    });
    f.dm->LoadReport(rows, nullptr, nullptr, QStringLiteral("Arter"), nullptr, false, true);
    ASSERT_TRUE(designed);
    EXPECT_TRUE(QFile::exists(system(QStringLiteral("Arter.fr3"))));
    EXPECT_FALSE(QFile::exists(system(QStringLiteral("Arter.frf"))));
    EXPECT_TRUE(topLevel<vak::ReportPreviewWindow>().isEmpty());
    EXPECT_EQ(rows->objectName(), QStringLiteral("MemResult1"));

    f.prompts.ctrl = false;
    f.dm->LoadReport(rows, nullptr, nullptr, QStringLiteral("Arter"), nullptr, true, false);
    const QList<vak::ReportPreviewWindow*> windows = topLevel<vak::ReportPreviewWindow>();
    ASSERT_EQ(windows.size(), 1);
    const QStringList texts = windows[0]->document().pages[0].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Gravand")));
    EXPECT_FALSE(texts.contains(QStringLiteral("01730"))) << "only the designed column is shown";
}

} // namespace
