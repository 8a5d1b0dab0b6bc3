#pragma once
// File names the program shares with its server compare without regard to case; on a file system
// that tells case apart, a name is matched against the folder's files.
#include <QString>

namespace vak {

// The path of the existing file in path's folder whose name equals path's name without regard to
// case (an exact match first); path itself when there is none.
QString ExistingFileIgnoringCase(const QString& path);

} // namespace vak
