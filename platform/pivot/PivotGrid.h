#pragma once
// Shows a map as a sheet: column headers on top, the column totals fixed at the bottom while the
// rows scroll between them, the row totals at the end of each row.
#include "platform/pivot/PivotSheet.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <memory>

namespace vak {

class PivotMap;
class PivotSheetPainter;

class PivotGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PivotGrid(QWidget* parent = nullptr);
    ~PivotGrid() override;

    void setMap(PivotMap* map);
    PivotMap* map() const { return m_map; }

    bool showZeroCells() const { return m_options.showZeroCells; }
    void setShowZeroCells(bool show);
    bool showDimensionNames() const { return m_options.showDimensionNames; }
    void setShowDimensionNames(bool show);
    // The column totals stay at the bottom of the view instead of scrolling with the rows.
    bool fixedColumnTotals() const { return m_fixedTotals; }
    void setFixedColumnTotals(bool fixed);

    const PivotSheet& sheet() const { return m_sheet; }
    // The sheet's measures for this grid's font.
    const PivotSheetPainter& sheetPainter() const { return *m_painter; }
    // Where a sheet cell is in the viewport now (empty when it is scrolled out of sight).
    QRect visualCellRect(int row, int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updateScrollBars();
    int bodyTop() const;
    int footerTop() const;

    QPointer<PivotMap> m_map;
    PivotSheet::Options m_options;
    bool m_fixedTotals = true;
    PivotSheet m_sheet;
    std::unique_ptr<PivotSheetPainter> m_painter;
};

} // namespace vak
