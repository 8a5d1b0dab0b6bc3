#pragma once
// The pictures of the main and splash windows, drawn in the house colours.
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <QList>

// Numbers of the main window's images.
inline constexpr int ImageStatus = 23;
inline constexpr int ImageActiveDatabase = 25;
// The main window's image list: the status image and the active database's marker at their numbers.
QList<QIcon> MainFormImages();

// The active database's marker in the database list.
QIcon ActiveDatabaseImage();
// The image of the menu bar's status item while it shows a text.
QIcon StatusImage();
// A bird in flight, the program's emblem.
QPixmap BirdPicture(int size, const QColor& color);
