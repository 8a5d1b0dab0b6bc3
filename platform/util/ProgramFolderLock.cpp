/*
 * Names the program folder's lock file, and reads the swap helper's environment mark, taking it
 * out so it counts only once.
 */
#include "platform/util/ProgramFolderLock.h"

#include <QDir>

namespace vak {

QString ProgramFolderLockFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Vaktavle3.lock"));
}

bool TakeStartedBySwapMark() {
    if (!qEnvironmentVariableIsSet(StartedBySwapVariable))
        return false;
    qunsetenv(StartedBySwapVariable);
    return true;
}

} // namespace vak
