#include "core/DatabaseGrid.h"

#include "core/HouseImages.h"

#include <QHeaderView>
#include <QKeyEvent>

TDatabaseGrid::TDatabaseGrid(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(4);
    setHeaderLabels({QString(), QStringLiteral("Database"), QStringLiteral("Beskrivelse"),
                     QStringLiteral("Observationer")});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setIconSize(QSize(16, 16));
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(0x76, 0x9b, 0xa3));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xee, 0xf3, 0xf4));
    setPalette(pal);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(ImageColumn, QHeaderView::Fixed);
    header()->resizeSection(ImageColumn, 26);
    header()->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
    header()->resizeSection(NameColumn, 150);
    header()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(CountColumn, QHeaderView::Fixed);
    header()->resizeSection(CountColumn, 110);
    headerItem()->setTextAlignment(CountColumn, Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit rowChosen(indexOfTopLevelItem(item)); });
}

void TDatabaseGrid::Clear() { clear(); }

void TDatabaseGrid::AddRow(const QString& name, const QString& description, int count, bool marked) {
    auto* item = new QTreeWidgetItem(this);
    item->setText(NameColumn, name);
    item->setText(DescriptionColumn, description);
    item->setData(CountColumn, Qt::DisplayRole, count);
    item->setTextAlignment(CountColumn, Qt::AlignRight | Qt::AlignVCenter);
    SetMarker(RowCount() - 1, marked);
}

int TDatabaseGrid::RowCount() const { return topLevelItemCount(); }

QString TDatabaseGrid::Name(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(NameColumn) : QString();
}

QString TDatabaseGrid::Description(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(DescriptionColumn) : QString();
}

int TDatabaseGrid::Count(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(CountColumn, Qt::DisplayRole).toInt() : 0;
}

bool TDatabaseGrid::HasMarker(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->data(ImageColumn, Qt::UserRole).toBool();
}

void TDatabaseGrid::SetMarker(int row, bool marked) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    item->setData(ImageColumn, Qt::UserRole, marked);
    item->setIcon(ImageColumn, marked ? ActiveDatabaseImage() : QIcon());
}

int TDatabaseGrid::MarkedRow() const {
    for (int row = 0; row < RowCount(); ++row) {
        if (HasMarker(row))
            return row;
    }
    return -1;
}

int TDatabaseGrid::CurrentRow() const { return currentItem() ? indexOfTopLevelItem(currentItem()) : -1; }

void TDatabaseGrid::SetCurrentRow(int row) { setCurrentItem(topLevelItem(row)); }

void TDatabaseGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && CurrentRow() >= 0) {
        emit rowChosen(CurrentRow());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
