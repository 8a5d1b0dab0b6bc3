#pragma once
// A small query result to pivot: species, locality, year and count.
#include "platform/db/MemTable.h"

#include <QVariantList>

#include <memory>

namespace pivottest {

// Fields ARTNAVN, LOKNAVN (text), AAR, ANTAL (integer); one row per list of four values.
inline std::unique_ptr<vak::MemTable> resultTable(const QList<QVariantList>& rows) {
    auto table = std::make_unique<vak::MemTable>();
    table->setObjectName(QStringLiteral("MemResult1"));
    table->addFieldDef(QStringLiteral("ARTNAVN"), vak::FieldType::String, 30);
    table->addFieldDef(QStringLiteral("LOKNAVN"), vak::FieldType::String, 30);
    table->addFieldDef(QStringLiteral("AAR"), vak::FieldType::Integer);
    table->addFieldDef(QStringLiteral("ANTAL"), vak::FieldType::Integer);
    table->createTable();
    table->open();
    for (const QVariantList& row : rows) {
        table->append();
        for (int i = 0; i < row.size(); ++i)
            table->field(i)->setValue(row.at(i));
        table->post();
    }
    return table;
}

inline QList<QVariantList> birds() {
    return {{"Ederfugl", "Skagen", 2023, 40}, {"Ederfugl", "Skagen", 2024, 25}, {"Stær", "Amager", 2023, 300},
            {"Stær", "Skagen", 2024, 50},     {"Ørn", "Amager", 2024, 1},       {"Ørn", "Amager", 2024, 2}};
}

} // namespace pivottest
