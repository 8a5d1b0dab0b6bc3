/*
 * Sets up the one-line entry window on a core installation, creating its pieces lazily. dm() opens
 * the data module on first use and publishes it as VakDataModule. main() calls dm(), registers the
 * entry forms and creates the main form as MainForm. openWindow() calls main() before it builds
 * the window. The constructor only writes settings, so these are in place before anything opens.
 * The destructor deletes window, main form and module in reverse order.
 */
#include "tests/entry/entrywindow/OneLineEntryFixture.h"

#include "core/MainFormU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastOldStyleFormU.h"
#include "platform/db/Database.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QTest>

namespace entrytest {

OneLineEntryFixture::OneLineEntryFixture() {
    // Written in the constructor, before dm() can open the module, so the defaults and tab stops
    // are read when the window sets up.
    core.folder.writeSetting(QStringLiteral("DATAENTRY_DEFAULT"), QStringLiteral("OBSER_KODE"), QStringLiteral("ABC"));
    for (const char* field : {"LOKSHORTCOT", "MEDOBSER", "NOTER", "SHORTCUT", "SEX", "ALDER", "DRAGT", "ADF", "TID",
                              "TID2", "YNGLEMIN", "YNGLEMAX", "HEMMELIG"})
        core.folder.writeSetting(QStringLiteral("DATAENTRY_TabStop"), QString::fromLatin1(field), QStringLiteral("0"));
}

OneLineEntryFixture::~OneLineEntryFixture() {
    // The window goes before the main form, and settle() lets pending deletions run before the
    // module is torn down.
    delete window;
    delete m_main;
    settle();
    if (m_dm) {
        // A row a test left half typed is dropped: the module's shutdown would try to save it.
        for (vak::DataSet* table : m_dm->SharedTables())
            if (table->isActive() && table->isEditing())
                table->cancel();
        m_dm.reset();
    }
    // Nulled even when dm() was never called, because this costs nothing then.
    VakDataModule = nullptr;
}

TVakDataModule& OneLineEntryFixture::dm() {
    if (!m_dm) {
        m_dm = core.open();
        VakDataModule = m_dm.get();
    }
    return *m_dm;
}

TMainForm& OneLineEntryFixture::main() {
    if (!m_main) {
        dm();
        // The entry forms are registered before TMainForm is constructed.
        RegisterEntryForms();
        m_main = new TMainForm(core.folder.programFile());
        MainForm = m_main;
    }
    return *m_main;
}

TIndtastOldStyleForm* OneLineEntryFixture::openWindow() {
    main();
    window = new TIndtastOldStyleForm;
    window->Show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
    // The grid takes the focus so that the keys a test sends land in the entry grid.
    window->GridDataEntry->setFocus();
    settle();
    return window;
}

bool OneLineEntryFixture::closeWindow() {
    QPointer<TIndtastOldStyleForm> form(window);
    form->Close();
    settle();
    if (form && form->isVisible())
        return false;
    window = nullptr;
    return true;
}

// Each entry is stored with TIDTIL 10:00 and observer 7 "ABC"; only date, start time, locality,
// species and count vary.
void OneLineEntryFixture::addEntry(const QDate& date, const char* from, int locality, const char* species,
                                   int count) const {
    core.insert(QStringLiteral("dataentry_Data"), {{{QStringLiteral("DATO"), date},
                                                    {QStringLiteral("TIDFRA"), QString::fromLatin1(from)},
                                                    {QStringLiteral("TIDTIL"), QStringLiteral("10:00")},
                                                    {QStringLiteral("LOKNR"), locality},
                                                    {QStringLiteral("OBSERID"), 7},
                                                    {QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                                                    {QStringLiteral("ARTNR"), QString::fromLatin1(species)},
                                                    {QStringLiteral("ANTAL"), count}}});
}

QStringList OneLineEntryFixture::rows(const QString& sql) const {
    return core.folder.rows(sql);
}

} // namespace entrytest
