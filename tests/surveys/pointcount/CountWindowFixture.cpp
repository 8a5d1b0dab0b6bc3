/*
 * Drives the count window from tests and reads back what it saved. The constructor sets the PKT
 * flag on three ARTDATA rows and refreshes tblArtData. open builds a window on the fixture's data
 * module, loads the count and makes the window active, so the static helpers can send real key
 * clicks to its boxes, habitat list and species grid. The const queries turn the PKTHABITAT,
 * PKTOBS and PKTTAELLING rows of a count into short strings or a number for tests to compare. A
 * helper that cannot find its row or species records a non-fatal gtest failure and returns, so the
 * test carries on.
 */
#include "tests/surveys/pointcount/CountWindowFixture.h"

#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ListGrid.h"
#include "tests/entry/WindowDriver.h"

#include <QApplication>
#include <QLineEdit>

namespace surveytest {

// QTest key clicks go to the focused widget of the active window, so the window is shown, made
// active and then awaited. The wait's result is dropped, so a window that never becomes active
// does not fail the test here.
void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
}

// Each pair is an ARTNR and the PKT flag it gets, bound as named parameters. The refresh
// afterwards makes tblArtData hold the updated rows rather than the ones it read earlier.
CountWindowFixture::CountWindowFixture() {
    vak::Database& db = dm->LocalDatabase;
    for (const auto& [species, flag] :
         QList<QPair<const char*, const char*>>{{"01860", "YV"}, {"04930", "Y"}, {"00720", "V"}})
        db.exec(
            QStringLiteral("UPDATE ARTDATA SET PKT = :P WHERE ARTNR = :A"),
            {{QStringLiteral("P"), QString::fromLatin1(flag)}, {QStringLiteral("A"), QString::fromLatin1(species)}});
    dm->tblArtData->refresh();
}

QPointer<TfrmTaelling> CountWindowFixture::open(int countId, int routeId) {
    // The QPointer becomes null once the window is deleted, which is how callers and TearDown tell
    // a destroyed window from a live one.
    QPointer<TfrmTaelling> window = new TfrmTaelling(*dm);
    window->OpenCount(countId, routeId);
    activate(window);
    return window;
}

// For a QLineEdit, the old text is selected and deleted and the cursor is sent home before typing,
// so the keys replace the text rather than add to it. Any other widget gets the keys without being
// cleared.
void CountWindowFixture::retype(QWidget* box, const QString& text) {
    box->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->home(false);
    }
    QTest::keyClicks(box, text);
}

void CountWindowFixture::typeWeather(TfrmTaelling& w, const QString& date, const QString& start, const QString& end,
                                     const QString& clouds, const QString& rain, const QString& snow,
                                     const QString& wind, const QString& sight) {
    // Each box is retyped and then left with Tab, so any check tied to leaving a box runs on every
    // value in the order listed.
    const QList<QPair<QWidget*, QString>> boxes = {{w.eDato, date},        {w.eStartTid, start}, {w.eSlutTid, end},
                                                   {w.eSkydaekke, clouds}, {w.eNedboer, rain},   {w.eSneforhold, snow},
                                                   {w.eVindstyrke, wind},  {w.eSigt, sight}};
    for (const auto& [box, text] : boxes) {
        retype(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
}

void CountWindowFixture::mnemonic(QWidget* widget, Qt::Key key) {
    QTest::keyClick(widget, key, Qt::AltModifier);
    // The 250 ms wait gives a button's delayed mnemonic click time to run before the caller checks
    // its effects.
    QTest::qWait(250);
}

// Rows are matched on column 0's text against the point written in decimal; for example, point 3
// matches a cell reading "3". The first match becomes current and the list takes focus, so later
// key clicks reach it.
void CountWindowFixture::selectPoint(TfrmTaelling& w, int point) {
    for (int row = 0; row < w.lvHabitat->rowCount(); ++row)
        if (w.lvHabitat->cell(row, 0) == QString::number(point)) {
            w.lvHabitat->setCurrentRow(row);
            w.lvHabitat->setFocus();
            return;
        }
    ADD_FAILURE() << "no row of point " << point;
}

void CountWindowFixture::cross(TfrmTaelling& w, int code, bool add) {
    // The digit key is found by adding the code to Key_0, so code 3 sends Key_3. This holds for
    // codes 0 to 9, whose keys are consecutive in Qt::Key.
    QTest::keyClick(w.lvHabitat, Qt::Key(Qt::Key_0 + code), add ? Qt::ControlModifier : Qt::AltModifier);
}

void CountWindowFixture::typeNumber(TfrmTaelling& w, const QString& species, int point, const QString& text) {
    // Locating the species in the window's own species table moves the grid's current row to it.
    // The point then picks the column, so point 3 gives Antal3.
    vak::LocalTable& table = w.Entry().Species();
    if (!table.locate(QStringLiteral("ArtNavn"), species)) {
        ADD_FAILURE() << "no species " << species.toStdString();
        return;
    }
    w.dbgArter->setFocus();
    w.dbgArter->setSelectedField(QStringLiteral("Antal%1").arg(point));
    // The first key opens the cell editor, which takes the rest.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QString CountWindowFixture::listRow(TfrmTaelling& w, int point) {
    for (int row = 0; row < w.lvHabitat->rowCount(); ++row)
        if (w.lvHabitat->cell(row, 0) == QString::number(point)) {
            QStringList cells;
            for (int column = 1; column <= 9; ++column)
                cells << w.lvHabitat->cell(row, column);
            return cells.join(QLatin1Char('|'));
        }
    return QStringLiteral("<none>");
}

// PKTHABITAT rows are joined to their point through PunktID and sorted by point number. rows() is
// read with lower-case keys. A NULL slot prints as "-", and codes 2,3,3,8 at point 1 give
// "1:2,3,3,8".
QStringList CountWindowFixture::storedHabitats(int countId) const {
    QStringList list;
    for (const QVariantMap& r :
         rows(QStringLiteral("SELECT P.Nummer, H.* FROM PKTHABITAT H, PKTPUNKT P WHERE (H.PunktID = P.PunktID) AND "
                             "(H.TaellingID = %1) ORDER BY P.Nummer")
                  .arg(countId))) {
        QStringList codes;
        for (int slot = 1; slot <= 4; ++slot) {
            const QVariant code = r.value(QStringLiteral("habitatkode%1").arg(slot));
            codes << (code.isNull() ? QStringLiteral("-") : code.toString());
        }
        list
            << QStringLiteral("%1:%2").arg(r.value(QStringLiteral("nummer")).toInt()).arg(codes.join(QLatin1Char(',')));
    }
    return list;
}

QStringList CountWindowFixture::storedObservations(int countId) const {
    QStringList list;
    // ArtNr is read as a string, so its leading zeros stay; Gråand with 5 at point 1 gives
    // "1:01860=5".
    for (const QVariantMap& r : rows(
             QStringLiteral("SELECT P.Nummer, O.ArtNr, O.Antal FROM PKTOBS O, PKTPUNKT P WHERE (O.PunktID = P.PunktID) "
                            "AND (O.TaellingID = %1) ORDER BY P.Nummer, O.ArtNr")
                 .arg(countId)))
        list << QStringLiteral("%1:%2=%3")
                    .arg(r.value(QStringLiteral("nummer")).toInt())
                    .arg(r.value(QStringLiteral("artnr")).toString())
                    .arg(r.value(QStringLiteral("antal")).toInt());
    return list;
}

int CountWindowFixture::latestCount(int routeId) const {
    // MAX over no rows yields a single row with a NULL id, and toInt turns that into 0. An empty
    // result would also give 0, through value(0)'s default map.
    return rows(QStringLiteral("SELECT MAX(TaellingID) AS ID FROM PKTTAELLING WHERE RuteID = %1").arg(routeId))
        .value(0)
        .value(QStringLiteral("id"))
        .toInt();
}

} // namespace surveytest
