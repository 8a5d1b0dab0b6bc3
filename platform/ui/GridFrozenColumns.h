#pragma once
// The frozen leading columns of a grid: a second view over the grid's model, laid over the
// grid's leftmost columns and scrolled with it up and down only, so those columns stay in place
// when the grid scrolls sideways. It takes no focus; a click in it moves the grid to that row.
#include <QTableView>

namespace vak {

class DBGrid;

class GridFrozenColumns : public QTableView {
    Q_OBJECT
public:
    explicit GridFrozenColumns(DBGrid* grid);

    // Shows the first `count` columns at the grid's widths and places itself over them.
    void updateLayout(int count);
    int frozenWidth() const;

private:
    DBGrid* m_grid;
    int m_count = 0;
};

} // namespace vak
