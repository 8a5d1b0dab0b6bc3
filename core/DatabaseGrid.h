#pragma once
// The main window's list of named databases: columns marker image, name, description and number of
// observations; the active database's row shows the marker. Double click or Enter on a row chooses it.
#include "platform/ui/ListGrid.h"

class TDatabaseGrid : public vak::ListGrid {
    Q_OBJECT
public:
    enum Column { ImageColumn = 0, NameColumn = 1, DescriptionColumn = 2, CountColumn = 3 };

    explicit TDatabaseGrid(QWidget* parent = nullptr);

    void Clear();
    void AddRow(const QString& name, const QString& description, int count, bool marked);
    int RowCount() const { return rowCount(); }
    QString Name(int row) const { return cell(row, NameColumn); }
    QString Description(int row) const { return cell(row, DescriptionColumn); }
    int Count(int row) const { return cell(row, CountColumn).toInt(); }
    bool HasMarker(int row) const { return imageIndex(row, ImageColumn) >= 0; }
    void SetMarker(int row, bool marked);
    // The first row showing the marker, -1 for none.
    int MarkedRow() const { return findImageRow(ImageColumn); }
    int CurrentRow() const { return currentRow(); }
    void SetCurrentRow(int row) { setCurrentRow(row); }

signals:
    void rowChosen(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The design widths, or what the titles and the marker need at a larger font.
    void FitColumns();
};
