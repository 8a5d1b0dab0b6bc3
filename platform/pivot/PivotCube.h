#pragma once
// A cube over the rows of a fact table: dimensions (the distinct values of a field, in value order)
// and measures (a field summed). Activating reads the fact table once; maps work on what it read.
#include "platform/db/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace vak {

enum class PivotCalculation { Sum };

struct PivotDimension {
    QString name;
    QString keyField; // the fact table's field holding the dimension's values
};

struct PivotMeasure {
    QString fieldName;
    QString format; // number format such as "#0", "#,##0.00"
    PivotCalculation calculation = PivotCalculation::Sum;
};

class PivotCube : public QObject {
    Q_OBJECT
public:
    explicit PivotCube(QObject* parent = nullptr);

    QString cubeName() const { return m_name; }
    void setCubeName(const QString& name) { m_name = name; }

    // Changing the structure deactivates the cube.
    void setFactTable(DataSet* table);
    DataSet* factTable() const { return m_factTable; }
    void addDimension(const QString& name, const QString& keyField);
    void addMeasure(const QString& fieldName, const QString& format,
                    PivotCalculation calculation = PivotCalculation::Sum);
    void clearStructure();
    const QList<PivotDimension>& dimensions() const { return m_dimensions; }
    const QList<PivotMeasure>& measures() const { return m_measures; }
    int dimensionIndex(const QString& name) const; // case-insensitive; -1 when there is none
    QStringList dimensionNames() const;

    // Reads the fact table (the rows it shows; its cursor does not move). Throws PivotError when
    // there is no measure, no fact table or a field is missing; the cube stays inactive then.
    void activate();
    void deactivate();
    bool isActive() const { return m_active; }

    // --- what activation read
    const QStringList& members(int dimension) const { return m_members.at(dimension); }
    int factCount() const { return int(m_facts.size()); }
    // Member index of a fact in a dimension.
    int member(int fact, int dimension) const { return m_facts[fact].members[dimension]; }
    double value(int fact, int measure) const { return m_facts[fact].values[measure]; }

signals:
    void activeChanged(bool active);

private:
    struct Fact {
        std::vector<int> members;
        std::vector<double> values;
    };

    QString m_name;
    QPointer<DataSet> m_factTable;
    QList<PivotDimension> m_dimensions;
    QList<PivotMeasure> m_measures;
    bool m_active = false;
    QList<QStringList> m_members;
    std::vector<Fact> m_facts;
};

} // namespace vak
