#pragma once
// A grid of rows to choose from: a tick box in the first column, text columns after it and hidden
// columns that carry each row's values. A click on the tick cell or Space on the current row
// toggles the tick.
#include <QTableWidget>

class TickGrid : public QTableWidget {
    Q_OBJECT
public:
    // Titles of the visible columns after the tick column, then the number of hidden columns.
    TickGrid(const QStringList& titles, int hiddenColumns, QWidget* parent = nullptr);

    // Appends a row; `texts` fill the visible columns, `values` the hidden ones.
    int addRow(bool ticked, const QStringList& texts, const QVariantList& values = {});
    void clearRows() { setRowCount(0); }

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    void toggle(int row);
    // The row's value in hidden column `index` (0 = the first hidden one).
    QVariant value(int row, int index) const;
    void setRowColor(int row, const QColor& background);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_visibleColumns;
};
