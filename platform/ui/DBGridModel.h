#pragma once
// The grid's table model: the dataset model with the grid's title looks and the row indicator.
#include "platform/db/DataSetModel.h"

#include <functional>

namespace vak {

class DBGrid;

class DBGridModel : public DataSetModel {
    Q_OBJECT
public:
    explicit DBGridModel(DBGrid* grid);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Repaints the indicator of the old and the new current row.
    void updateIndicator();
    void updateTitles();

private:
    DBGrid* m_grid;
    int m_indicatedRow = -1;
};

} // namespace vak
