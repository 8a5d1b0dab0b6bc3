/*
 * Builds the database list on top of vak::ListGrid. The constructor sets the four column titles,
 * the marker images, colours and header resize modes, and passes the base's rowActivated on as
 * rowChosen. Each row holds text cells, and its marker is an image index in the image column.
 * FitColumns sets the column widths at construction and again after every font change.
 */
#include "core/DatabaseGrid.h"

#include "core/HouseImages.h"

#include <QEvent>
#include <QHeaderView>

TDatabaseGrid::TDatabaseGrid(QWidget* parent) : vak::ListGrid(parent) {
    // The first title is empty because the image column only carries the marker.
    setColumns({QString(), QStringLiteral("Database"), QStringLiteral("Beskrivelse"), QStringLiteral("Observationer")});
    setColumnAlignment(CountColumn, Qt::AlignRight | Qt::AlignVCenter);
    setImages(MainFormImages());
    setAlternatingRowColors(true);
    setIconSize(QSize(16, 16));
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(0x76, 0x9b, 0xa3));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xee, 0xf3, 0xf4));
    setPalette(pal);
    // With the last section not stretching, only the description column takes up spare width, and
    // the count column keeps its fixed size.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(ImageColumn, QHeaderView::Fixed);
    header()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(CountColumn, QHeaderView::Fixed);
    FitColumns();
    connect(this, &vak::ListGrid::rowActivated, this, &TDatabaseGrid::rowChosen);
}

void TDatabaseGrid::Clear() {
    clearRows();
}

void TDatabaseGrid::AddRow(const QString& name, const QString& description, int count, bool marked) {
    // The count is stored as text, and Count() parses it back.
    const int row = addRow({QString(), name, description, QString::number(count)});
    SetMarker(row, marked);
    // A marked row can only widen the image column, never narrow it.
    if (marked)
        header()->resizeSection(ImageColumn, qMax(header()->sectionSize(ImageColumn), sizeHintForColumn(ImageColumn)));
}

void TDatabaseGrid::SetMarker(int row, bool marked) {
    // Index -1 means no image, which HasMarker and MarkedRow read as unmarked.
    setImageIndex(row, ImageColumn, marked ? ImageActiveDatabase : -1);
}

void TDatabaseGrid::FitColumns() {
    // The widths 26, 150 and 110 are minimums; a larger font's size hint raises them.
    header()->resizeSection(ImageColumn, qMax(26, sizeHintForColumn(ImageColumn)));
    header()->resizeSection(NameColumn, qMax(150, header()->sectionSizeHint(NameColumn)));
    header()->resizeSection(CountColumn, qMax(110, header()->sectionSizeHint(CountColumn)));
}

void TDatabaseGrid::changeEvent(QEvent* event) {
    // The base handles the event first, so the new font is in effect before the columns are
    // measured.
    vak::ListGrid::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitColumns();
}
