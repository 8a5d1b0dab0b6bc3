#pragma once
// Small memory tables the dataset tests start from.
#include "platform/db/MemTable.h"

#include <QStringList>

#include <memory>

namespace datasettest {

// Localities: LOKNR (integer), LOKNAVN (string 40), AMT (integer).
inline std::unique_ptr<vak::MemTable> localities(const QList<std::tuple<int, QString, int>>& rows) {
    auto t = std::make_unique<vak::MemTable>();
    t->setObjectName(QStringLiteral("tblLok"));
    t->addFieldDef(QStringLiteral("LOKNR"), vak::FieldType::Integer);
    t->addFieldDef(QStringLiteral("LOKNAVN"), vak::FieldType::String, 40);
    t->addFieldDef(QStringLiteral("AMT"), vak::FieldType::Integer);
    t->createTable();
    t->open();
    for (const auto& [nr, name, amt] : rows) {
        t->append();
        t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(nr);
        t->fieldByName(QStringLiteral("LOKNAVN"))->setAsString(name);
        t->fieldByName(QStringLiteral("AMT"))->setAsInteger(amt);
        t->post();
    }
    t->first();
    return t;
}

// The values of one field over all rows in view order, joined by ",".
inline QString column(vak::DataSet& ds, const QString& field) {
    QStringList out;
    for (int row = 0; row < ds.viewCount(); ++row)
        out << ds.displayTextAt(row, *ds.fieldByName(field));
    return out.join(QLatin1Char(','));
}

} // namespace datasettest
