/*
 * Builds in-memory MemTable fixtures for the report tests: an observation list whose size each
 * test chooses, and a one-row header. Each function defines the fields, creates and opens the
 * table, then appends and posts its rows. The caller owns the result through a unique_ptr and
 * passes the raw pointer to Report::setDataSet, so the table must stay alive while the report is
 * prepared.
 */
#pragma once
// Small datasets for the report tests.
#include "platform/db/MemTable.h"

#include <memory>

namespace reporttest {

// Observations: ARTNAVN, LOKALITET, ANTAL; `rows` rows spread over three localities (in order).
inline std::unique_ptr<vak::MemTable> observations(int rows) {
    auto t = std::make_unique<vak::MemTable>();
    t->addFieldDef(QStringLiteral("LOKALITET"), vak::FieldType::String, 30);
    t->addFieldDef(QStringLiteral("ARTNAVN"), vak::FieldType::String, 30);
    t->addFieldDef(QStringLiteral("ANTAL"), vak::FieldType::Integer);
    t->createTable();
    t->open();
    const QStringList places = {QStringLiteral("Amager Fælled"), QStringLiteral("Søndersø"),
                                QStringLiteral("Utterslev Mose")};
    const QStringList species = {QStringLiteral("Gravand"), QStringLiteral("Grå Hejre"), QStringLiteral("Skarv")};
    for (int i = 0; i < rows; ++i) {
        t->append();
        // Spreads the rows over the three places in order: with 6 rows, i * 3 / 6 gives
        // 0,0,1,1,2,2, and with 200 rows the split is 67, 67 and 66.
        t->fieldByName(QStringLiteral("LOKALITET"))->setValue(places.at(i * 3 / qMax(rows, 1)));
        t->fieldByName(QStringLiteral("ARTNAVN"))->setValue(species.at(i % 3));
        t->fieldByName(QStringLiteral("ANTAL"))->setValue(qint64(i + 1));
        t->post();
    }
    // Leaves the cursor on record 1, which the first render test checks is unchanged after
    // prepare().
    t->first();
    return t;
}

// One row: RUTENAVN, OBSERVATOR.
inline std::unique_ptr<vak::MemTable> header() {
    auto t = std::make_unique<vak::MemTable>();
    t->addFieldDef(QStringLiteral("RUTENAVN"), vak::FieldType::String, 30);
    t->addFieldDef(QStringLiteral("OBSERVATOR"), vak::FieldType::String, 30);
    t->createTable();
    t->open();
    t->append();
    t->fieldByName(QStringLiteral("RUTENAVN"))->setValue(QStringLiteral("Rute Vestamager"));
    t->fieldByName(QStringLiteral("OBSERVATOR"))->setValue(QStringLiteral("Anne Bech"));
    t->post();
    return t;
}

} // namespace reporttest
