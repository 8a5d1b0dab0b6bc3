#pragma once
// A report-style list: rows of texts under column titles, whole rows selected, pictures from an
// image list by number in any cell, per-row colours and hidden columns. Double-click and Enter
// activate a row.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QTreeWidget>

namespace vak {

class ListGrid : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);

    void setColumns(const QStringList& titles);
    void setColumnAlignment(int column, Qt::Alignment alignment);

    // The pictures that cells refer to by number.
    void setImages(const QList<QIcon>& images);
    QList<QIcon> images() const { return m_images; }

    int rowCount() const { return topLevelItemCount(); }
    int addRow(const QStringList& texts); // the new row's number
    void clearRows();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    // The image number shown in a cell; -1 for none.
    void setImageIndex(int row, int column, int image);
    int imageIndex(int row, int column) const;
    // The first row showing an image in the column; -1 when none does.
    int findImageRow(int column) const;

    // Colours of a whole row; invalid colours give the list's own.
    void setRowColors(int row, const QColor& background, const QColor& text = {});

    int currentRow() const;
    void setCurrentRow(int row);

signals:
    void rowActivated(int row);
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QList<QIcon> m_images;
    QList<Qt::Alignment> m_alignments;
};

} // namespace vak
