#pragma once
// Lists of "Name=Value" lines.
#include <QStringList>

namespace vak {

// The value of the first line whose name (the text before the first "=") equals name
// without regard to case; empty when no line has that name.
QString valueOfName(const QStringList& lines, const QString& name);

} // namespace vak
