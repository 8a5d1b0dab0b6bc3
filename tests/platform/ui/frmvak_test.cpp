// The base window of the program's own family: kept positions, free on close, prompts, typed settings.
#include "platform/settings/IniFile.h"
#include "platform/ui/ShadowHint.h"
#include "platform/ui/frmVAK.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QSettings>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// The object name is the key under Forms/ in the position store, and 320 by 240 is the design size
// a window gets when nothing is restored.
class Probe : public vak::TfrmVAK {
public:
    explicit Probe(const QString& name = QStringLiteral("frmProbe")) {
        setObjectName(name);
        resize(320, 240);
    }
};

class FrmVak : public ::testing::Test {
protected:
    // Both the settings file and the position store are static, so they point into the scratch
    // directory here and are cleared in TearDown before the directory goes away.
    void SetUp() override {
        vak::TfrmVAK::setSettingsFileName(dir.file(QStringLiteral("Vaktavle3.ini")));
        vak::TfrmVAK::setPositionStoreFile(dir.file(QStringLiteral("forms.ini")));
    }
    void TearDown() override {
        vak::TfrmVAK::setSettingsFileName({});
        vak::TfrmVAK::setPositionStoreFile({});
    }

    // Shows a window, lets the caller place it, and closes it the way a user does.
    template <class F> void showAndClose(const QString& name, F place) {
        // Created with new because the default close action frees the form. The QPointer becomes
        // null once the posted DeferredDelete events are processed, and the assertion fails if the
        // form survived.
        auto* form = new Probe(name);
        QPointer<Probe> alive(form);
        form->Show();
        // The caller's placement runs between Show and Close, so the geometry set there is what
        // Close stores.
        place(*form);
        form->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(alive.isNull());
    }

    // Reads Forms/<name>/<key> back from the INI store. The QVariant is invalid when the key was
    // never written or has been deleted.
    QVariant stored(const QString& name, const QString& key) {
        QSettings store(dir.file(QStringLiteral("forms.ini")), QSettings::IniFormat);
        return store.value(QStringLiteral("Forms/") + name + QLatin1Char('/') + key);
    }

    vaktest::ScratchDir dir;
};

TEST_F(FrmVak, DefaultsCloseFreesAndHintWindowIsInstalled) {
    // A TfrmVAK built with no name has the caption frmVAK and restores positions. Constructing one
    // has already installed the shadow hint instance.
    auto* form = new vak::TfrmVAK;
    EXPECT_EQ(form->Caption(), QStringLiteral("frmVAK"));
    EXPECT_TRUE(form->restoresPosition());
    ASSERT_NE(vak::TShadowHint::instance(), nullptr);

    QPointer<vak::TfrmVAK> alive(form);
    form->Show();
    form->Close();
    EXPECT_TRUE(form->isBeingDestroyed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // Hints of the whole application now show in the shadow hint.
    QWidget widget;
    widget.setToolTip(QStringLiteral("Hjælp"));
    widget.show();
    // The tooltip event is sent straight to the widget. It must show the application-wide shadow
    // hint and not a QToolTip.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), widget.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&widget, &help);
    EXPECT_TRUE(vak::TShadowHint::instance()->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
    vak::TShadowHint::instance()->ReleaseHint();
}

TEST_F(FrmVak, PositionSizeAndStateComeBackPerFormName) {
    showAndClose(QStringLiteral("frmNews"), [](Probe& f) { f.setGeometry(120, 80, 300, 200); });
    showAndClose(QStringLiteral("frmOptions"), [](Probe& f) { f.setGeometry(40, 50, 420, 310); });
    EXPECT_EQ(stored(QStringLiteral("frmNews"), QStringLiteral("Left")).toInt(), 120);
    EXPECT_EQ(stored(QStringLiteral("frmNews"), QStringLiteral("State")).toInt(), 0);

    // A new window with a stored name gets that name's rectangle back on Show, so each name keeps
    // its own geometry.
    Probe news(QStringLiteral("frmNews"));
    news.Show();
    EXPECT_EQ(news.geometry(), QRect(120, 80, 300, 200));
    Probe options(QStringLiteral("frmOptions"));
    options.Show();
    EXPECT_EQ(options.geometry(), QRect(40, 50, 420, 310));

    // Maximised: the normal rectangle is kept and the window opens maximised again.
    showAndClose(QStringLiteral("frmBig"), [](Probe& f) {
        // The rectangle set before maximising is the normal one. It is stored as Width 330 with
        // State 2, and the window reopens maximised.
        f.setGeometry(60, 70, 330, 220);
        f.showMaximized();
    });
    EXPECT_EQ(stored(QStringLiteral("frmBig"), QStringLiteral("State")).toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("frmBig"), QStringLiteral("Width")).toInt(), 330);
    Probe big(QStringLiteral("frmBig"));
    big.Show();
    EXPECT_TRUE(big.isMaximized());
}

TEST_F(FrmVak, PositionOffEveryScreenKeepsOwnPlacement) {
    {
        // The scope ends QSettings before the form is shown, and its destructor writes the values
        // to the file.
        QSettings store(dir.file(QStringLiteral("forms.ini")), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Forms/frmProbe"));
        store.setValue(QStringLiteral("Left"), 9000);
        store.setValue(QStringLiteral("Top"), 9000);
        store.setValue(QStringLiteral("Width"), 333);
        store.setValue(QStringLiteral("Height"), 222);
    }
    Probe form;
    form.Show();
    // The stored size is used, but a position at 9000,9000 is off every screen, so the window
    // keeps a placement of its own.
    EXPECT_EQ(form.size(), QSize(333, 222));
    EXPECT_LT(form.x(), 9000);
}

TEST_F(FrmVak, FormRestoreOffNeitherRestoresNorSaves) {
    showAndClose(QStringLiteral("frmProbe"), [](Probe& f) { f.setGeometry(120, 80, 300, 200); });
    // FORMRESTORE 0 in SETUP of the settings file turns off restoring, and the stored width shows
    // that saving on close is off too.
    vak::IniFile(dir.file(QStringLiteral("Vaktavle3.ini")))
        .WriteString(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), QStringLiteral("0"));

    showAndClose(QStringLiteral("frmProbe"), [](Probe& f) {
        EXPECT_FALSE(f.restoresPosition());
        EXPECT_NE(f.geometry(), QRect(120, 80, 300, 200));
        EXPECT_EQ(f.size(), QSize(320, 240)); // its design size
        f.setGeometry(10, 10, 500, 400);
    });
    // Width is still the 300 from the first run, so the 500 set with restoring off was never
    // written.
    EXPECT_EQ(stored(QStringLiteral("frmProbe"), QStringLiteral("Width")).toInt(), 300);
}

TEST_F(FrmVak, DeleteSavedPositionsForgetsEveryWindow) {
    showAndClose(QStringLiteral("frmA"), [](Probe& f) { f.setGeometry(120, 80, 300, 200); });
    showAndClose(QStringLiteral("frmB"), [](Probe& f) { f.setGeometry(130, 90, 300, 200); });
    // Every form's entries are removed, so the next window with a formerly stored name opens at
    // its design size.
    vak::TfrmVAK::DeleteSavedPositions();
    EXPECT_FALSE(stored(QStringLiteral("frmA"), QStringLiteral("Left")).isValid());
    EXPECT_FALSE(stored(QStringLiteral("frmB"), QStringLiteral("Left")).isValid());
    Probe a(QStringLiteral("frmA"));
    a.Show();
    EXPECT_EQ(a.size(), QSize(320, 240));
}

TEST_F(FrmVak, ReadSettingByTypeCode) {
    vak::IniFile ini(dir.file(QStringLiteral("Vaktavle3.ini")));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Num"), QStringLiteral("42"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Flag"), QStringLiteral("0"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Text"), QStringLiteral("Ørnereden"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Empty"), QString());

    struct Case {
        const char* key;
        QVariant def;
        int type;
        QVariant expected;
    };
    // A varInteger read gives the default when the text is no number, as "Ørnereden" gives 7. For
    // varBoolean, "0" is false and "42" true. varString turns a missing key into the default as
    // text, 5 giving "5", and unknown codes such as 7 or 5 read a string.
    const Case cases[] = {
        {"Num", 7, vak::varInteger, 42},
        {"Missing", 7, vak::varInteger, 7},
        {"Text", 7, vak::varInteger, 7}, // not a number: the default
        {"Flag", true, vak::varBoolean, false},
        {"Missing", true, vak::varBoolean, true},
        {"Num", false, vak::varBoolean, true},
        {"Text", QStringLiteral("x"), vak::varString, QStringLiteral("Ørnereden")},
        {"Empty", QStringLiteral("x"), vak::varString, QString()},
        {"Missing", 5, vak::varString, QStringLiteral("5")},
        {"Num", 1, 7, QStringLiteral("42")}, // other codes read a string
        {"Missing", 12, 5, QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " type " + std::to_string(c.type));
        QVariant value;
        // The section is read as "s" though written as "S", and the expected values are still
        // found, so the lookup ignores case.
        vak::TfrmVAK::ReadSetting(QStringLiteral("s"), QString::fromLatin1(c.key), value, c.def, c.type);
        // The type is compared as well as the value, so an int 42 and the string "42" count as
        // different.
        EXPECT_EQ(value.metaType(), c.expected.metaType());
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(FrmVak, WriteSettingByTypeCode) {
    struct Case {
        const char* key;
        QVariant value;
        int type;
        const char* written; // nullptr: nothing written
    };
    // varInteger writes the string "17" as given and varBoolean writes 1 or 0. An unknown code
    // such as 7 writes nothing, which ValueExists confirms.
    const Case cases[] = {
        {"Int", QStringLiteral("17"), vak::varInteger, "17"},
        {"On", true, vak::varBoolean, "1"},
        {"Off", false, vak::varBoolean, "0"},
        {"Text", QStringLiteral("Vejlerne"), vak::varString, "Vejlerne"},
        {"Other", QStringLiteral("x"), 7, nullptr},
    };
    const vak::IniFile ini(dir.file(QStringLiteral("Vaktavle3.ini")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        vak::TfrmVAK::WriteSetting(QStringLiteral("SETUP"), key, c.value, c.type);
        if (c.written)
            EXPECT_EQ(ini.ReadString(QStringLiteral("SETUP"), key, QStringLiteral("?")), QString::fromUtf8(c.written));
        else
            EXPECT_FALSE(ini.ValueExists(QStringLiteral("SETUP"), key));
    }
}

TEST_F(FrmVak, ConfirmationsAndMessageBoxGoThroughPrompts) {
    vaktest::ScriptedPrompts prompts;
    // Only the two confirmations take scripted answers. ShowMessageBox gets none, yet it is still
    // recorded as the third question.
    prompts.messageAnswers << vak::mrNo << vak::mrCancel;
    Probe form;
    EXPECT_EQ(form.ConfirmYesNo(QStringLiteral("Slet?"), 120), vak::mrNo);
    EXPECT_EQ(form.ConfirmYesNoCancel(QStringLiteral("Gem?"), 121), vak::mrCancel);
    form.ShowMessageBox(vak::DialogType::Warning, QStringLiteral("Pas på"), 122);

    ASSERT_EQ(prompts.asked.size(), 3);
    const struct {
        vak::DialogType type;
        int buttons;
        int help;
    } expected[] = {
        {vak::DialogType::Confirmation, vak::mbYesNo, 120},
        {vak::DialogType::Confirmation, vak::mbYesNoCancel, 121},
        {vak::DialogType::Warning, vak::mbOK, 122},
    };
    // Each helper maps to its own dialog type and button set and passes its help context through
    // unchanged: 120 and 121 as confirmations, 122 as a warning with only OK.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts.asked[i].type, expected[i].type);
        EXPECT_EQ(prompts.asked[i].buttons, expected[i].buttons);
        EXPECT_EQ(prompts.asked[i].helpContext, expected[i].help);
    }
    EXPECT_EQ(prompts.texts(), (QStringList{"Slet?", "Gem?", "Pas på"}));
}

} // namespace
