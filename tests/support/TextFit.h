#pragma once
// Texts a window shows only in part: captions and texts of the visible controls under a window that
// need more room than their control has. Each finding names the control, its text, the room it needs
// and the room it has.
#include <QStringList>

class QWidget;

namespace vaktest {

QStringList cutTexts(const QWidget* window);

} // namespace vaktest
