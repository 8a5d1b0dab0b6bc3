/*
 * Turns a QTreeWidget into a flat, single-selection row list in which rows are top-level items
 * addressed by their index. Column alignments and each cell's image number are kept beside the
 * items, so setColumnAlignment and setImages can reapply them to rows already added. setColumns
 * must come before addRow, because addRow fills only as many cells as there are columns. Both
 * Enter and a left double-click end in rowActivated, and currentRowChanged reports row numbers in
 * place of items.
 */
#include "platform/ui/ListGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vak {

namespace {
// This item data role holds a cell's image number. The icon shown is derived from that number and
// m_images.
constexpr int ImageRole = Qt::UserRole + 1;
}

ListGrid::ListGrid(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    // Reports -1 when the current item goes away, for example after clearRows.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { emit currentRowChanged(item ? indexOfTopLevelItem(item) : -1); });
}

void ListGrid::setColumns(const QStringList& titles) {
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    // Every alignment is reset to left and vertically centred, so earlier setColumnAlignment calls
    // are lost. Rows already added keep the alignments they were given.
    m_alignments = QList<Qt::Alignment>(titles.size(), Qt::AlignLeft | Qt::AlignVCenter);
}

void ListGrid::setColumnAlignment(int column, Qt::Alignment alignment) {
    // Columns out of range are ignored, and so is every column before setColumns has been called.
    if (column < 0 || column >= m_alignments.size())
        return;
    m_alignments[column] = alignment;
    headerItem()->setTextAlignment(column, alignment);
    for (int r = 0; r < rowCount(); ++r)
        topLevelItem(r)->setTextAlignment(column, alignment);
}

void ListGrid::setImages(const QList<QIcon>& images) {
    m_images = images;
    // Each cell's stored number is applied again against the new list. A number past the new
    // list's end shows no icon but is kept, and it shows again once a longer list is set.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setImageIndex(r, c, imageIndex(r, c));
}

int ListGrid::addRow(const QStringList& texts) {
    auto* item = new QTreeWidgetItem(this);
    for (int c = 0; c < columnCount(); ++c) {
        item->setText(c, texts.value(c));
        item->setTextAlignment(c, m_alignments.value(c, Qt::AlignLeft | Qt::AlignVCenter));
        // Storing -1 marks "no image", so imageIndex answers -1 for a new cell through the stored
        // value.
        item->setData(c, ImageRole, -1);
    }
    return indexOfTopLevelItem(item);
}

void ListGrid::clearRows() {
    clear();
}

QString ListGrid::cell(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void ListGrid::setCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

void ListGrid::setImageIndex(int row, int column, int image) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    item->setData(column, ImageRole, image);
    // A number outside the list, such as -1, or 3 with three images, clears the icon while the
    // number itself is still stored.
    item->setIcon(column, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
}

int ListGrid::imageIndex(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    const QVariant image = item ? item->data(column, ImageRole) : QVariant();
    // A missing row, or a cell with nothing in the role, gives -1.
    return image.isValid() ? image.toInt() : -1;
}

int ListGrid::findImageRow(int column) const {
    for (int r = 0; r < rowCount(); ++r)
        if (imageIndex(r, column) >= 0)
            return r;
    return -1;
}

void ListGrid::setRowColors(int row, const QColor& background, const QColor& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    for (int c = 0; c < columnCount(); ++c) {
        // An invalid colour sets a default QBrush, which gives the cell back the view's own
        // colours.
        item->setBackground(c, background.isValid() ? QBrush(background) : QBrush());
        item->setForeground(c, text.isValid() ? QBrush(text) : QBrush());
    }
}

int ListGrid::currentRow() const {
    const QTreeWidgetItem* item = currentItem();
    // indexOfTopLevelItem takes a non-const pointer; the item is only looked up here, not changed.
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void ListGrid::setCurrentRow(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        setCurrentItem(item);
}

void ListGrid::keyPressEvent(QKeyEvent* event) {
    // Enter with no current row falls through to QTreeWidget's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        emit rowActivated(currentRow());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ListGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The signal is sent only for a left-button double-click on a row; a double-click on empty
    // space below the rows activates nothing.
    QTreeWidget::mouseDoubleClickEvent(event);
    const QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && event->button() == Qt::LeftButton)
        emit rowActivated(indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
}

} // namespace vak
