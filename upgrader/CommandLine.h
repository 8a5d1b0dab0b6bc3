#pragma once
// OpdatVak's command line: "MANUEL", or a mode word, the installation folder and the version.
#include <QString>
#include <QStringList>

namespace vak {

enum class UpgraderMode {
    NoArguments, // only a message box
    Manual,      // "MANUEL": the user starts the run
    Automatic,   // three or more arguments: the run starts by itself
    Waiting,     // one or two other arguments: the window opens and waits
};

struct UpgraderCommandLine {
    UpgraderMode mode = UpgraderMode::NoArguments;
    QString folder{}; // automatic mode: the installation folder
    int version = 0;  // automatic mode: the version given, without its dots
    bool versionGiven = false;
};

// arguments: the command line without the program's own path.
UpgraderCommandLine ParseUpgraderCommandLine(const QStringList& arguments);

} // namespace vak
