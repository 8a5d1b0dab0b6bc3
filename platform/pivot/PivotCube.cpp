/*
 * Builds an in-memory pivot cube from the rows a DataSet shows. Dimensions name key fields and
 * measures name value fields. Any change to them or to the fact table deactivates the cube and
 * drops the computed data. activate() numbers each dimension's distinct values in value order and
 * stores, for each row, one member number per dimension and one double per measure. activeChanged
 * is emitted on every switch between active and inactive.
 */
#include "platform/pivot/PivotCube.h"

#include "platform/db/DanishCollation.h"
#include "platform/db/DataSet.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotTexts.h"

#include <QHash>

#include <algorithm>

namespace vak {

namespace {

// These integer and floating types are compared by size; any other type, such as a number held as
// text, is not.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Value order: empty first, numbers by size, dates and times by time, text in Danish order.
bool valueLess(const QVariant& a, const QVariant& b, const QString& aText, const QString& bText) {
    // A null sorts before any non-null value, and two nulls count as equal.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == b.typeId() &&
        (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QTime))
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    // Mixed types, such as a number against a date, and text values fall back to comparing the
    // display texts.
    return DanishCollation::compare(aText, bText) < 0;
}

} // namespace

PivotCube::PivotCube(QObject* parent) : QObject(parent) {}

void PivotCube::setFactTable(DataSet* table) {
    deactivate();
    m_factTable = table;
}

void PivotCube::addDimension(const QString& name, const QString& keyField) {
    deactivate();
    m_dimensions.append({name, keyField});
}

void PivotCube::addMeasure(const QString& fieldName, const QString& format, PivotCalculation calculation) {
    deactivate();
    m_measures.append({fieldName, format, calculation});
}

void PivotCube::clearStructure() {
    deactivate();
    m_dimensions.clear();
    m_measures.clear();
}

int PivotCube::dimensionIndex(const QString& name) const {
    // The match ignores case; -1 when no dimension has the name.
    for (int i = 0; i < m_dimensions.size(); ++i)
        if (m_dimensions.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList PivotCube::dimensionNames() const {
    QStringList names;
    for (const PivotDimension& d : m_dimensions)
        names << d.name;
    return names;
}

void PivotCube::activate() {
    // Does nothing while active. A throw leaves the cube inactive with nothing stored.
    if (m_active)
        return;
    if (m_measures.isEmpty())
        throw PivotError(PivotTexts::NoMeasure());
    if (!m_factTable)
        throw PivotError(PivotTexts::NoFactTable());
    DataSet& table = *m_factTable;
    const QString tableName = table.objectName();
    auto fieldOf = [&](const QString& name) {
        // A table that is not active counts as having no fields, so its first field is reported as
        // unknown.
        Field* field = table.isActive() ? table.findField(name) : nullptr;
        if (!field)
            throw PivotError(PivotTexts::UnknownField().arg(name, tableName));
        return field;
    };
    QList<Field*> keyFields;
    for (const PivotDimension& d : m_dimensions)
        keyFields << fieldOf(d.keyField);
    QList<Field*> valueFields;
    for (const PivotMeasure& m : m_measures)
        valueFields << fieldOf(m.fieldName);

    // Only the rows the dataset's view shows become facts.
    const int rows = table.viewCount();
    std::vector<Fact> facts(static_cast<size_t>(rows));
    QList<QStringList> members;
    for (int d = 0; d < keyFields.size(); ++d) {
        // Distinct values by their text, then numbered in value order.
        QHash<QString, QVariant> distinct;
        QStringList texts(rows);
        for (int r = 0; r < rows; ++r) {
            const QVariant value = table.valueAt(r, *keyFields.at(d));
            // Rows are grouped by display text, so two values that display alike become one
            // member; a null gets the empty text.
            texts[r] = value.isNull() ? QString() : table.displayTextAt(r, *keyFields.at(d));
            if (!distinct.contains(texts[r]))
                distinct.insert(texts[r], value);
        }
        QStringList sorted = distinct.keys();
        // Example: values 10, 9 and null give the texts "10", "9" and "", which sort as "", "9",
        // "10" and are numbered 0, 1 and 2.
        std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            return valueLess(distinct.value(a), distinct.value(b), a, b);
        });
        QHash<QString, int> number;
        for (int i = 0; i < sorted.size(); ++i)
            number.insert(sorted.at(i), i);
        for (int r = 0; r < rows; ++r)
            facts[size_t(r)].members.push_back(number.value(texts.at(r)));
        members << sorted;
    }
    for (int r = 0; r < rows; ++r)
        for (Field* field : valueFields)
            facts[size_t(r)].values.push_back(table.valueAt(r, *field).toDouble());

    // Stored only after every row has been read.
    m_members = members;
    m_facts = std::move(facts);
    m_active = true;
    emit activeChanged(true);
}

void PivotCube::deactivate() {
    if (!m_active)
        return;
    m_active = false;
    m_members.clear();
    m_facts.clear();
    emit activeChanged(false);
}

} // namespace vak
