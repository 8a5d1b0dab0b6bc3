#pragma once
// The main window's list of named databases: a report-style grid with whole-row selection and the
// columns marker image, name, description and number of observations. Double click or Enter on a row
// chooses it.
#include <QTreeWidget>

class TDatabaseGrid : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { ImageColumn = 0, NameColumn = 1, DescriptionColumn = 2, CountColumn = 3 };

    explicit TDatabaseGrid(QWidget* parent = nullptr);

    void Clear();
    void AddRow(const QString& name, const QString& description, int count, bool marked);
    int RowCount() const;
    QString Name(int row) const;
    QString Description(int row) const;
    int Count(int row) const;
    bool HasMarker(int row) const;
    void SetMarker(int row, bool marked);
    // The first row showing the marker, -1 for none.
    int MarkedRow() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);

signals:
    void rowChosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
