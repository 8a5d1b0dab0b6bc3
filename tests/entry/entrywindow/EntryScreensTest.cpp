// Pictures of the entry window with data, written when VAK_SCREENSHOT_DIR names a folder.
#include "entry/entrywindow/IndtastSetupFormU.h"
#include "platform/db/Database.h"
#include "tests/entry/entrywindow/EntryWindowDriver.h"

#include <QDir>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using namespace entrytest;

// The folder is read from the environment on every call. When the variable is unset or empty, the
// result is an empty string, which is what makes the test skip.
QString screensFolder() {
    return qEnvironmentVariable("VAK_SCREENSHOT_DIR");
}

// settle() runs before grab() so that pending layout and paint events reach the widget. The EXPECT
// fails if the image cannot be written, for example into a folder that does not exist.
void save(QWidget* window, const QString& name) {
    EntryWindowFixture::settle();
    EXPECT_TRUE(window->grab().save(QDir(screensFolder()).filePath(name)));
}

// A season's worth of trips as a user would have them, and the widths a user would have set.
void addSeason(EntryWindowFixture& fx) {
    // Each entry becomes one trip with TURID 11 to 16 in order. A webId of -1 means none: the
    // observation loop builds web ids and the UPL mark only when webId is positive.
    const struct {
        const char* date;
        const char* from;
        const char* to;
        int locality;
        int iface;
        int webId;
    } trips[] = {{"2024-03-16", "07:15", "10:40", 103, 2, 811},  {"2024-04-02", "06:30", "09:00", 102, 3, 812},
                 {"2024-04-21", "05:45", "11:20", 101, 1, 813},  {"2024-05-09", "04:50", "08:30", 103, 1, -1},
                 {"2024-05-26", "06:00", "07:45", 102, 999, -1}, {"2024-06-08", "05:10", "09:35", 101, 1, -1}};
    // This template is copied into every trip, minus one or two rows per trip chosen by the skip
    // rule below.
    const struct {
        const char* species;
        const char* code;
        int count;
        const char* age;
        const char* behaviour;
        const char* time;
        const char* notes;
    } observations[] = {{"00720", "SKARV", 46, "-", "R", "07:20", ""},
                        {"01860", "GRAAN", 18, "AD", "-", "", ""},
                        {"01840", "KRAND", 7, "-", "T", "08:05", "Trækkende mod N"},
                        {"04930", "VIBE", 3, "AD", "YF", "", ""},
                        {"09760", "SALAE", 5, "-", "-", "", "Syngende"},
                        {"16360", "BOFIN", 11, "-", "T", "09:10", ""},
                        {"00012", "RSLOM", 1, "1K", "R", "", "Ved høfde 4"}};
    // Rows go into the module's local database inside one transaction, committed once every trip,
    // observation and breeding row is in.
    vak::Database& db = fx.dm->LocalDatabase;
    db.startTransaction();
    // Starting at 10 and incrementing before use gives ids 11 to 16, clear of the seeded trips 1
    // and 2. Odd ids get a co-observer, and ids 12 and 15 (divisible by 3) get fulllist 1.
    int trip = 10;
    for (const auto& t : trips) {
        ++trip;
        db.insertRow(QStringLiteral("turdata_Data"),
                     {{QStringLiteral("TURID"), trip},
                      {QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                      {QStringLiteral("DATO"), QDate::fromString(QString::fromLatin1(t.date), Qt::ISODate)},
                      {QStringLiteral("TIDFRA"), QString::fromLatin1(t.from)},
                      {QStringLiteral("TIDTIL"), QString::fromLatin1(t.to)},
                      {QStringLiteral("LOKNR"), t.locality},
                      {QStringLiteral("OBSERID"), 7},
                      {QStringLiteral("MEDOBSER"), trip % 2 ? QStringLiteral("Jens Kristensen") : QString()},
                      {QStringLiteral("METODE"), 1},
                      {QStringLiteral("IFACE"), t.iface},
                      {QStringLiteral("TURWEB_ID"), t.webId},
                      {QStringLiteral("VINDRETNING"), QStringLiteral("SV")},
                      {QStringLiteral("VINDSTYRKE"), 6},
                      {QStringLiteral("SKYDAEKKE"), 5},
                      {QStringLiteral("TEMPERATUR"), 12},
                      {QStringLiteral("NEDBOERTYPE"), QStringLiteral("Regn")},
                      {QStringLiteral("NEDBOER"), 2},
                      {QStringLiteral("SIGTBARHED"), 8000},
                      {QStringLiteral("NOTER"), QStringLiteral("Let regn først på morgenen, siden opklaring.")},
                      {QStringLiteral("fulllist"), trip % 3 == 0 ? 1 : 0}});
        // n is tested before it is incremented. A row is skipped when its 0-based index plus the
        // trip id is a multiple of 5, e.g. index 4 (SALAE) for trip 11 and index 2 (KRAND) for
        // trip 13. After the increment, n is the row's 1-based position.
        int n = 0;
        for (const auto& o : observations) {
            // For trip 11 (webId 811), SKARV gets FUGLWEB_ID 8111, and GRAAN gets 8112 and the UPL
            // mark as position 2. ANTAL adds trip % 4, so trip 13 counts 47 SKARV.
            if ((n++ + trip) % 5 == 0)
                continue;
            db.insertRow(QStringLiteral("fugledata_Data"),
                         {{QStringLiteral("TURID"), trip},
                          {QStringLiteral("ARTNR"), QString::fromLatin1(o.species)},
                          {QStringLiteral("SHORTCUT"), QString::fromLatin1(o.code)},
                          {QStringLiteral("ANTAL"), o.count + trip % 4},
                          {QStringLiteral("ALDER"), QString::fromLatin1(o.age)},
                          {QStringLiteral("ADF"), QString::fromLatin1(o.behaviour)},
                          {QStringLiteral("TID"), QString::fromLatin1(o.time)},
                          {QStringLiteral("NOTER"), QString::fromUtf8(o.notes)},
                          {QStringLiteral("USERID"), EntryWindowFixture::OwnerId},
                          {QStringLiteral("FUGLWEB_ID"), t.webId > 0 ? t.webId * 10 + n : -1},
                          {QStringLiteral("MARKERING"), t.webId > 0 && n == 2 ? QStringLiteral("UPL") : QString()}});
        }
    }
    // Trip 16 keeps VIBE, whose index 3 plus 16 is not a multiple of 5, so this breeding record
    // for 04930 sits beside an observation of the same species.
    db.insertRow(QStringLiteral("yngledata_Data"), {{QStringLiteral("turid"), 16},
                                                    {QStringLiteral("artnr"), QStringLiteral("04930")},
                                                    {QStringLiteral("ypmin"), 2},
                                                    {QStringLiteral("ypmax"), 3},
                                                    {QStringLiteral("adf"), QStringLiteral("YF")},
                                                    {QStringLiteral("metode"), 1}});
    db.commit();
    // Widths are saved under "Bredde" by field name for the trip and observation grids. The
    // lowercase breeding fields go under YNGLEDATA_WIDTH. All of them are written before the
    // window opens, so it reads them when it sets up.
    const QList<QPair<const char*, int>> widths = {
        {"OBSER_KODE", 78}, {"DATO", 86},       {"TIDFRA", 56},  {"TIDTIL", 56},   {"LOKNR", 56}, {"Loknavn", 170},
        {"MEDOBSER", 150},  {"METODENAVN", 96}, {"NOTER", 200},  {"fulllist", 70}, {"ARTNR", 58}, {"ARTNAVN", 150},
        {"SHORTCUT", 72},   {"ANTAL", 56},      {"SEX", 40},     {"ALDER", 50},    {"DRAGT", 50}, {"ADF", 48},
        {"TID", 52},        {"TID2", 56},       {"HEMMELIG", 70}};
    for (const auto& [field, width] : widths)
        fx.folder.writeSetting(QStringLiteral("Bredde"), QString::fromLatin1(field), QString::number(width));
    for (const auto& [field, width] : QList<QPair<const char*, int>>{{"artnr", 58},
                                                                     {"ARTNAVN", 150},
                                                                     {"shortcut", 72},
                                                                     {"ypmin", 56},
                                                                     {"ypmax", 56},
                                                                     {"adf", 48},
                                                                     {"noter", 200},
                                                                     {"yhemmelig", 80}})
        fx.folder.writeSetting(QStringLiteral("YNGLEDATA_WIDTH"), QString::fromLatin1(field), QString::number(width));
    // Without this setting the fulllist column would not be among the shown columns.
    fx.folder.writeSetting(QStringLiteral("Visible"), QStringLiteral("fulllist"), QStringLiteral("1"));
}

TEST_F(EntryWindowTest, Screens) {
    if (screensFolder().isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    // addSeason runs before open() so that the data and width settings are already present when
    // the window sets up.
    addSeason(fx);
    open();
    w->resize(1180, 720);
    w->Splitter->setSizes({300, 380});
    // Asserted, because the picture of trip 13's observations is meaningless if the trip cannot be
    // found. The later LocateTrip(16) is not checked.
    ASSERT_TRUE(w->LocateTrip(13));
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    observations()->setCurrentRow(2);
    save(w, QStringLiteral("entry-window.png"));

    w->PageControlTop->setCurrentWidget(w->TabVejrNoter);
    w->LocateTrip(16);
    w->PageControlBottom->setCurrentWidget(w->TabYnglepar);
    save(w, QStringLiteral("entry-weather-breeding.png"));

    w->PageControlTop->setCurrentWidget(w->TabTidSted);
    w->PageControlBottom->setCurrentWidget(w->TabObservationer);
    go(w->GridFugleData, QStringLiteral("ANTAL"));
    // The answer is registered before F9 is pressed at the end. It saves the set-up form's picture
    // while the form is modal, then sends Escape to its field list.
    whileModal([] {
        auto* setup = qobject_cast<TIndtastSetupForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(setup);
        save(setup, QStringLiteral("entry-setup.png"));
        key(setup->ListFields, Qt::Key_Escape);
    });
    press(Qt::Key_F9);
}

} // namespace
