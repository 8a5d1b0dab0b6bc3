// A conversion left pending taken up at later starts of the conversion wizard, driven offscreen by
// mouse and keys on a real installation; on a 1366x768 laptop screen.
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/import/Import22FormFixture.h"
#include "tests/support/KilledChild.h"

#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace exchangetest;
using namespace entrytest;

namespace {

// A conversion left pending (a row whose locality is unknown, or a run killed after its first batch)
// is offered at a later start with the file box showing the file read last and the rows whose locality
// is unknown in the error list. There the user approves, goes back and converts the rest (correcting
// the locality first) before approving, discards, or closes the window. The start after that finds the
// rows still staged, only those converted marked so, and counts the rest.
enum class Pending { UnknownLocality, CutRun };
enum class Action { Approve, BackConvertApprove, BackConvertDiscard, Discard, Close };

class Import22ResumeTest : public Import22FormTest, public ::testing::WithParamInterface<std::tuple<Pending, Action>> {
protected:
    // Chooses on page D from the keyboard: Space on the radio button, then Alt+U for "&Udfør", whose
    // click comes on a timer.
    void finish(QRadioButton* choice) {
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
        choice->setFocus();
        key(choice, Qt::Key_Space);
        ASSERT_TRUE(choice->isChecked());
        const qsizetype asked = m_prompts.asked.size();
        key(m_form, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompts.asked.size() > asked; }, ClickWait))
            << "the button is clicked";
    }
    // Approves; the focus stays on the radio button, so it moves into the file box when page A shows
    // before the window closes.
    void approve() {
        finish(m_form->rbApprove);
        EXPECT_FALSE(m_form->isVisible());
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
    }
    // The program ends and starts again: a new wizard on the installation, shown and active.
    void start() {
        delete m_form.data();
        m_prompts.asked.clear();
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    }
    // From page D back to page C, and "&Næste" converts what is left: the counter and the message.
    QStringList convertAgain() {
        click(m_form->btnBack);
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
        m_prompts.asked.clear();
        click(m_form->btnNext);
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        return {m_form->lblConvertCount->text(), m_prompts.texts().join(QLatin1Char('|'))};
    }
    static QString notConverted(int rows) {
        return QStringLiteral("Den seneste konvertering er ikke afsluttet helt. Der findes %1 observationer, ikke er "
                              "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!")
            .arg(rows);
    }
    // Each staged line and whether it is marked converted.
    QStringList stagedLines() {
        return m_local.rows(QStringLiteral("SELECT SOURCELINE, TRANS FROM Import22 ORDER BY SOURCELINE"));
    }
    // A keyboard click's timer fires within 100 ms; this margin is for a machine under any load.
    static constexpr int ClickWait = 120000;
};

TEST_P(Import22ResumeTest, TheStartAfterTheActionFindsTheRowsLeftStagedAndCountsThem) {
    const auto [pending, action] = GetParam();
    // The number of birds, the last field, tells the lines and their observations apart.
    QStringList lines{"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;EJER;05110;2",
                      "13-05-2024;101002;EJER;01020;3", "13-05-2024;101002;EJER;05110;4",
                      "14-05-2024;101001;EJER;01020;5"};
    if (pending == Pending::UnknownLocality)
        lines.last() = QStringLiteral("14-05-2024;999999;EJER;01020;5");
    const QString path = vk3File(QStringLiteral("fem linier.txt"), lines);
    enterFile(path);
    ASSERT_EQ(staged(), 5);
    const QString converted = QStringLiteral("SELECT ANTAL FROM fugledata_Data ORDER BY ANTAL");
    const QString unknownLeft = QStringLiteral("1 observation med ukendt lokalitetsnummer er ikke konverteret. Ret "
                                               "lokalitetsnumrene i fejl-listen og start konverteringen igen.");

    if (pending == Pending::UnknownLocality) {
        click(m_form->btnNext);
        click(m_form->btnNext);
        m_prompts.asked.clear();
        click(m_form->btnNext);
        ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("4/5"));
        EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Filen \"") + path +
                                                 QStringLiteral("\" er konverteret!\r") + unknownLeft});
        approve();
    } else {
        // The program is killed during the conversion at its first file operation after it committed
        // the first trip, while it writes the second.
        delete m_form.data();
        const auto convert = [&] {
            TImport22Staging staging(m_local.dm());
            TObservationConversion conversion(m_local.dm(), staging);
            conversion.FileKind = TImportFileKind::Vk3;
            conversion.FileName = path;
            conversion.Mapping = {{QStringLiteral("EJER"), QStringLiteral("EJER")}};
            conversion.RowsPerCommit = 1;
            TConversionEvents events;
            events.Progress = [](int position, int, int) {
                if (position == 3)
                    vaktest::fileops::arm(1, vaktest::fileops::Action::Kill);
            };
            conversion.ConvertObservations(events);
        };
        ASSERT_EQ(vaktest::fileops::runKilledAt(0, "", convert), vaktest::fileops::KilledExitCode);
        ASSERT_EQ(m_local.rows(converted), (QStringList{"1", "2"}));
        start();
        ASSERT_EQ(m_prompts.texts(),
                  QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 2 observationer, ikke er "
                              "blevet endeligt gemt. Dette skal gøres før andre data kan konverteres!"});
        approve();
    }
    int left = pending == Pending::UnknownLocality ? 1 : 3;
    ASSERT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM Import22 WHERE TRANS = FALSE")).toInt(), left);

    // The start that offers the rest, with the file box showing the file as read and the line of the
    // unknown locality in the error list.
    start();
    ASSERT_EQ(m_prompts.texts(), QStringList{notConverted(left)});
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_EQ(m_form->edtFileName->text(), path);
    EXPECT_TRUE(m_form->edtFileName->isReadOnly());
    EXPECT_FALSE(m_form->btnBrowse->isEnabled());
    EXPECT_EQ(m_form->ErrorList->PlainText(),
              pending == Pending::UnknownLocality ? QStringLiteral("14-05-2024;999999;EJER;01020;5") : QString());
    EXPECT_EQ(m_form->ErrorList->OpenLinks().size(), pending == Pending::UnknownLocality ? 1 : 0);
    QStringList convertedNow = m_local.rows(converted);
    const QStringList tripsBefore = m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID"));
    bool discarded = false;
    switch (action) {
    case Action::Approve:
        // Nothing waits for approval: the window says what is left and stays.
        finish(m_form->rbApprove);
        EXPECT_EQ(m_prompts.lastText(),
                  QStringLiteral("Der er ingen konverterede observationer at godkende. ") +
                      (left == 1 ? QStringLiteral("1 observation") : QStringLiteral("%1 observationer").arg(left)) +
                      QStringLiteral(" er endnu ikke konverteret. Gå [Tilbage] og konverter dem, eller fortryd "
                                     "konverteringen."));
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        break;
    case Action::BackConvertDiscard:
        if (pending == Pending::UnknownLocality) {
            correctLocality(QStringLiteral("999999"));
        }
        EXPECT_EQ(convertAgain().value(0), QStringLiteral("%1/%1").arg(left));
        finish(m_form->rbDiscard);
        // What this run converted goes; what was approved before stays.
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er slettet!\rDe observationer fra filen, der "
                                                       "allerede er godkendt, er bevaret."));
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID")), tripsBefore);
        discarded = true;
        left = 0;
        break;
    case Action::BackConvertApprove:
        if (pending == Pending::UnknownLocality) {
            // Converted before the locality is corrected, nothing is.
            EXPECT_EQ(convertAgain(),
                      (QStringList{QStringLiteral("0/1"), QStringLiteral("Ingen observationer i filen \"") + path +
                                                              QStringLiteral("\" er konverteret!\r") + unknownLeft}));
            EXPECT_EQ(m_local.rows(converted), convertedNow);
            correctLocality(QStringLiteral("999999"));
            EXPECT_TRUE(m_form->ErrorList->OpenLinks().isEmpty());
        }
        EXPECT_EQ(convertAgain(),
                  (QStringList{QStringLiteral("%1/%1").arg(left),
                               QStringLiteral("Filen \"") + path + QStringLiteral("\" er konverteret!")}));
        approve();
        if (pending == Pending::CutRun)
            convertedNow << "3"
                         << "4";
        convertedNow << "5";
        convertedNow.sort();
        left = 0;
        break;
    case Action::Discard:
        finish(m_form->rbDiscard);
        EXPECT_EQ(m_prompts.lastText(),
                  QStringLiteral("Konverteringen er fortrudt: ") +
                      (left == 1 ? QStringLiteral("1 observation") : QStringLiteral("%1 observationer").arg(left)) +
                      QStringLiteral(", der ikke var konverteret, er fjernet. Der er ikke slettet observationer i "
                                     "databasen."));
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_TRUE(m_form->ErrorList->PlainText().isEmpty());
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID")), tripsBefore)
            << "the approved trips stay";
        discarded = true;
        left = 0;
        break;
    case Action::Close:
        click(m_form->btnClose);
        EXPECT_FALSE(m_form->isVisible());
        break;
    }
    EXPECT_EQ(m_local.rows(converted), convertedNow) << "every row converted once";

    start();
    EXPECT_EQ(m_prompts.texts(), left > 0 ? QStringList{notConverted(left)} : QStringList{});
    QStringList expected;
    for (const QString& line : std::as_const(lines))
        if (!discarded)
            expected << line + (convertedNow.contains(line.section(QLatin1Char(';'), -1)) ? QStringLiteral("|true")
                                                                                          : QStringLiteral("|false"));
    expected.sort();
    EXPECT_EQ(stagedLines(), expected);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"3"});
    if (left == 0) {
        // Nothing left: the conversion is over, and the next file is read.
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_FALSE(m_form->edtFileName->isReadOnly());
        enterFile(vk3File(QStringLiteral("næste.txt"), {"15-05-2024;101001;EJER;01020;6"}));
        EXPECT_EQ(stagedLines(), QStringList{"15-05-2024;101001;EJER;01020;6|false"});
    }
}

std::string caseName(const ::testing::TestParamInfo<Import22ResumeTest::ParamType>& info) {
    const char* pending[] = {"UnknownLocality", "CutRun"};
    const char* action[] = {"Approve", "BackConvertApprove", "BackConvertDiscard", "Discard", "Close"};
    return std::string(pending[int(std::get<0>(info.param))]) + "_" + action[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(PendingTimesAction, Import22ResumeTest,
                         ::testing::Combine(::testing::Values(Pending::UnknownLocality, Pending::CutRun),
                                            ::testing::Values(Action::Approve, Action::BackConvertApprove,
                                                              Action::BackConvertDiscard, Action::Discard,
                                                              Action::Close)),
                         caseName);

// Pictures of a conversion taken up at a later start, written when VAK_SCREENSHOT_DIR names a folder:
// the last page as the start shows it, the locality corrected from the error list, the last page after
// the rest is converted, and the counter of that conversion.
TEST_F(Import22FormTest, ResumedPictures) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    auto save = [&](const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(
            m_form->grab().save(QDir(folder).filePath(QStringLiteral("import22-%1.png").arg(QLatin1String(name)))));
    };
    const QString path = vk3File(QStringLiteral("fra andet system.txt"), {"12-05-2024;101001;EJER;01020;3;0630;0915",
                                                                          "12-05-2024;101001;EJER;05110;1;0630;0915",
                                                                          "13-05-2024;999999;EJER;05110;12;0700;1100"});
    enterFile(path);
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    ASSERT_FALSE(m_form->isVisible());

    delete m_form.data();
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    save("resumed-1-start");
    correctLocality(QStringLiteral("999999"));
    save("resumed-2-corrected");
    click(m_form->btnBack);
    click(m_form->btnNext);
    save("resumed-3-converted");
    click(m_form->btnBack);
    save("resumed-4-counter");
}

} // namespace
