#pragma once
// The report layouts the installation delivers in the System folder: "Default" (the starting layout,
// for both engines' names), "PktTemp" (a point count) and "IBARAST" (an IBA count).
#include <QStringList>

namespace vak {

// Writes the layouts that are missing; returns the files made ("System/<file>").
QStringList WriteInstalledReportLayouts(const QString& systemFolder);

} // namespace vak
