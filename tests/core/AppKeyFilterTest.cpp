// The application-wide key filter: Enter as Tab in entry windows, F1 for context help.
#include "core/AppKeyFilter.h"
#include "core/ContextHelp.h"
#include "platform/ui/DataAware.h"
#include "tests/core/StandInForms.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window that is not an entry window.
class TPlainForm : public vak::Form {
    Q_OBJECT
public:
    using vak::Form::Form;
};

// The controls of an entry window: data-aware edit, plain edit, data-aware edit, grid.
struct Controls {
    QLineEdit* dataEdit;
    QLineEdit* plainEdit;
    QLineEdit* lastEdit;
    QTableWidget* grid;
};

Controls fill(vak::Form& form) {
    auto* layout = new QVBoxLayout(&form);
    Controls c{new QLineEdit(&form), new QLineEdit(&form), new QLineEdit(&form), new QTableWidget(2, 3, &form)};
    for (QWidget* w : {static_cast<QWidget*>(c.dataEdit), static_cast<QWidget*>(c.plainEdit),
                       static_cast<QWidget*>(c.lastEdit), static_cast<QWidget*>(c.grid)})
        layout->addWidget(w);
    vak::markDataAware(c.dataEdit, vak::DataAwareKind::Edit);
    vak::markDataAware(c.lastEdit, vak::DataAwareKind::Edit);
    return c;
}

void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class AppKeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override { vak::AppKeyFilter::install(); }
    vaktest::ScriptedPrompts prompts;
};

TEST_F(AppKeyFilterTest, EnterMovesOnFromDataAwareEditsInEntryWindows) {
    TIndtastFormMD entry;
    Controls c = fill(entry);
    activate(entry);

    c.dataEdit->setFocus();
    QTest::keyClick(c.dataEdit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), c.plainEdit);

    // A plain edit of the same window keeps Enter.
    QTest::keyClick(c.plainEdit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), c.plainEdit);

    // Shift+Enter goes back, as Shift+Tab.
    c.lastEdit->setFocus();
    QTest::keyClick(c.lastEdit, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), c.plainEdit);
}

TEST_F(AppKeyFilterTest, EnterMovesToTheNextCellInAGrid) {
    TIndtastFormMD entry;
    Controls c = fill(entry);
    activate(entry);
    c.grid->setFocus();
    c.grid->setCurrentCell(0, 0);
    QTest::keyClick(c.grid, Qt::Key_Return);
    EXPECT_EQ(c.grid->currentColumn(), 1);
    EXPECT_EQ(QApplication::focusWidget(), c.grid);
}

TEST_F(AppKeyFilterTest, OtherWindowsKeepEnter) {
    TPlainForm plain;
    Controls c = fill(plain);
    activate(plain);
    c.dataEdit->setFocus();
    QTest::keyClick(c.dataEdit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), c.dataEdit);
}

TEST_F(AppKeyFilterTest, EntryWindowsAreKnownByClassName) {
    TIndtastFormMD entry;
    TPlainForm plain;
    EXPECT_TRUE(vak::AppKeyFilter::isEntryWindow(&entry));
    EXPECT_FALSE(vak::AppKeyFilter::isEntryWindow(&plain));
    EXPECT_FALSE(vak::AppKeyFilter::isEntryWindow(nullptr));
    QLineEdit edit;
    EXPECT_FALSE(vak::AppKeyFilter::isDataEditOrGrid(&edit));
    vak::markDataAware(&edit, vak::DataAwareKind::Memo);
    EXPECT_FALSE(vak::AppKeyFilter::isDataEditOrGrid(&edit));
    vak::markDataAware(&edit, vak::DataAwareKind::ComboBox);
    EXPECT_TRUE(vak::AppKeyFilter::isDataEditOrGrid(&edit));
}

TEST_F(AppKeyFilterTest, F1OpensTheTopicOfTheFocusedControlOrItsWindow) {
    vaktest::ScratchDir help;
    for (const char* name : {"77.htm", "index.htm"}) {
        QFile file(help.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SetApplicationHelpFile(help.path());

    TPlainForm form;
    Controls c = fill(form);
    SetHelpContext(c.dataEdit, 77);
    activate(form);

    c.dataEdit->setFocus();
    QTest::keyClick(c.dataEdit, Qt::Key_F1);
    // No topic of its own and none for the window: the start page.
    c.plainEdit->setFocus();
    QTest::keyClick(c.plainEdit, Qt::Key_F1);
    // The window's topic has no page: the start page.
    SetHelpContext(&form, 5);
    QTest::keyClick(c.plainEdit, Qt::Key_F1);

    const QUrl index = QUrl::fromLocalFile(help.file(QStringLiteral("index.htm")));
    EXPECT_EQ(prompts.openedUrls,
              (QList<QUrl>{QUrl::fromLocalFile(help.file(QStringLiteral("77.htm"))), index, index}));
    EXPECT_TRUE(prompts.texts().filter(QStringLiteral("Hjælp")).isEmpty());
    SetApplicationHelpFile(QString());
}

// When nothing can be shown F1 says why, with the help menu's words: the help is not installed, or
// the desktop has no program for the page.
TEST_F(AppKeyFilterTest, F1SaysWhyNoPageCanBeShown) {
    vaktest::ScratchDir folder;
    const QString program = folder.path() + QLatin1Char('/');
    TPlainForm form;
    Controls c = fill(form);
    activate(form);

    // No help folder: the program's help document stands in for it, and it is missing too.
    SetApplicationHelpFile(program + QStringLiteral("Vaktavle3.chm"));
    c.plainEdit->setFocus();
    QTest::keyClick(c.plainEdit, Qt::Key_F1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Hjælpen er ikke installeret: mappen ") + program + QStringLiteral("Help findes ikke."));

    // The pages are there, but nothing shows them.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Help")));
    QFile page(program + QStringLiteral("Help/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    SetApplicationHelpFile(program + QStringLiteral("Help"));
    prompts.urlResult = false;
    SetHelpContext(c.dataEdit, 77);
    c.dataEdit->setFocus();
    QTest::keyClick(c.dataEdit, Qt::Key_F1);
    EXPECT_EQ(prompts.lastText(), program + QStringLiteral("Help/index.htm kan ikke åbnes, da der ikke er noget "
                                                           "program til at vise den."));
    SetApplicationHelpFile(QString());
}

TEST(ContextHelp, TopicFileOfAHelpDocumentIsTheDocument) {
    vaktest::ScratchDir dir;
    const QString chm = dir.file(QStringLiteral("Vaktavle3.chm"));
    QFile file(chm);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(HelpTopicFile(chm, 10001), chm);
    EXPECT_EQ(HelpTopicFile(chm, 0), QString());
    EXPECT_EQ(HelpTopicFile(dir.file(QStringLiteral("missing.chm")), 3), QString());
    EXPECT_EQ(HelpTopicFile(dir.path(), 3), QString());
}

} // namespace

#include "AppKeyFilterTest.moc"
