// The report-style list: rows, the image marker, colours and activation.
#include "platform/ui/ListGrid.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vak::ListGrid;

namespace {

// Makes count solid 16x16 icons whose hue steps by 10 degrees per index, modulo 360. Index 25 gets
// hue 250, so every icon is non-null and looks different from its neighbours.
QList<QIcon> imageList(int count) {
    QList<QIcon> out;
    for (int i = 0; i < count; ++i) {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv(i * 10 % 360, 200, 200));
        out << QIcon(p);
    }
    return out;
}

TEST(ListGrid, MarksOneRowWithAnImageAndActivatesRows) {
    ListGrid list;
    list.setColumns(
        {QString(), QStringLiteral("Database"), QStringLiteral("Beskrivelse"), QStringLiteral("Antal obs.")});
    list.setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // Twenty-six images, so 25 is the last valid image index used below.
    list.setImages(imageList(26));
    for (const char* name : {"DEFAULT_DB", "Skagen", "Tipperne"})
        list.addRow({QString(), QString::fromLatin1(name), QStringLiteral("Test"), QStringLiteral("12")});
    EXPECT_EQ(list.rowCount(), 3);
    // No row carries an image yet, so the search finds nothing and returns -1.
    EXPECT_EQ(list.findImageRow(0), -1);
    // Row 1 gets image 25 in column 0. findImageRow(0) then returns 1, so its argument is not the
    // image number.
    list.setImageIndex(1, 0, 25);
    EXPECT_EQ(list.imageIndex(1, 0), 25);
    EXPECT_EQ(list.imageIndex(0, 0), -1);
    EXPECT_EQ(list.findImageRow(0), 1);
    EXPECT_FALSE(list.topLevelItem(1)->icon(0).isNull());
    EXPECT_TRUE(list.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list.topLevelItem(2)->textAlignment(3), int(Qt::AlignRight | Qt::AlignVCenter));
    // An index of -1 takes the icon off the cell again.
    list.setImageIndex(1, 0, -1);
    EXPECT_TRUE(list.topLevelItem(1)->icon(0).isNull());

    // A row colour shows as the background of the row's cells, checked here in column 1.
    list.setRowColors(0, QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(list.topLevelItem(0)->background(1).color(), QColor(0xA6, 0xCA, 0xF0));

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy activated(&list, &ListGrid::rowActivated);
    list.setFocus();
    list.setCurrentRow(0);
    // Down from row 0 moves both the current row and the selection to row 1.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    // Return activates row 1 and the double-click activates row 2, so the spy must hold exactly
    // these two signals, in this order.
    QTest::keyClick(&list, Qt::Key_Return);
    const QRect third = list.visualItemRect(list.topLevelItem(2));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated[0][0].toInt(), 1);
    EXPECT_EQ(activated[1][0].toInt(), 2);
    // cell(row, column) reads the text back: row 2, column 1 is the third name added.
    EXPECT_EQ(list.cell(2, 1), QStringLiteral("Tipperne"));
}

} // namespace
