/*
 * Sorts the upgrader's arguments into a mode, filling folder and version only in automatic mode.
 */
#include "upgrader/CommandLine.h"

namespace vak {

UpgraderCommandLine ParseUpgraderCommandLine(const QStringList& arguments) {
    UpgraderCommandLine line;
    if (arguments.isEmpty())
        return line;
    // Matches MANUEL in any case.
    if (arguments.first().toUpper() == QLatin1String("MANUEL")) {
        line.mode = UpgraderMode::Manual;
        return line;
    }
    if (arguments.size() < 3) {
        line.mode = UpgraderMode::Waiting;
        return line;
    }
    // The mode word itself selects nothing further.
    line.mode = UpgraderMode::Automatic;
    line.folder = arguments.at(1);
    line.version = QString(arguments.at(2)).remove(QLatin1Char('.')).toInt(&line.versionGiven);
    return line;
}

} // namespace vak
