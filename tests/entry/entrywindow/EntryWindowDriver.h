#pragma once
// Driving the entry window in tests: where the cursor is, cells by field name, and answers to the
// next modal window.
#include "entry/entrywindow/IndtastFormMDU.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/entrywindow/EntryWindowFixture.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace entrytest {

class EntryWindowTest : public ::testing::Test, public vaktest::KeyStrokes {
protected:
    explicit EntryWindowTest(bool seedTrips = true) : fx(seedTrips) {}

    // Tab stops only where the Tab key is meant to stop in these tests.
    void useTabStops() {
        for (const char* field : {"OBSER_KODE", "MEDOBSER", "METODENAVN", "NOTER", "fulllist", "SHORTCUT", "SEX",
                                  "DRAGT", "TID2", "HEMMELIG", "shortcut", "noter", "yhemmelig", "ARTNAVN", "Loknavn"})
            fx.folder.writeSetting(QStringLiteral("TabStop"), QString::fromLatin1(field), QStringLiteral("0"));
        for (const char* field : {"shortcut", "noter", "yhemmelig", "ARTNAVN", "METODENAVN"})
            fx.folder.writeSetting(QStringLiteral("YNGLEDATA_TabStop"), QString::fromLatin1(field),
                                   QStringLiteral("0"));
    }

    TIndtastFormMD* open() {
        w = fx.openWindow();
        return w;
    }

    vak::DBGrid* focusedGrid() const { return w->FocusedGrid(); }
    // "<grid>:<field>" of the focused grid's cell.
    QString cursor() const {
        vak::DBGrid* grid = focusedGrid();
        const vak::Field* field = grid ? grid->selectedField() : nullptr;
        return grid ? grid->objectName() + QLatin1Char(':') + (field ? field->fieldName() : QString()) : QString();
    }
    // Puts the cursor in a cell of the grid's current row (the grid takes the focus).
    void go(vak::DBGrid* grid, const QString& field) {
        grid->setFocus();
        EntryWindowFixture::settle();
        grid->setSelectedField(field);
        EntryWindowFixture::settle();
    }
    static QString text(vak::DataSet* table, const char* field) {
        return table->fieldByName(QLatin1String(field))->asString();
    }
    vak::DataSet* trips() const { return fx.dm->tblTurData; }
    vak::DataSet* observations() const { return fx.dm->tblFugleData; }
    vak::DataSet* breeding() const { return fx.dm->tblYngleData; }

    EntryWindowFixture fx;
    TIndtastFormMD* w = nullptr;
};

} // namespace entrytest
