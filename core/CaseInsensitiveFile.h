#pragma once
// File names the program shares with its server compare without regard to case; on a file system
// that tells case apart, a name is matched against the folder's files.
#include <QString>

namespace vak {

// The path of the existing file in path's folder whose name equals path's name without regard to
// case (an exact match first); path itself when there is none.
QString ExistingFileIgnoringCase(const QString& path);

// base joined with the relative path ("IBA/Taellinger"), each part of the relative path taken from
// an existing file or folder whose name equals it without regard to case (an exact match first);
// parts from the first one that does not exist on are joined as spelled.
QString ExistingPathIgnoringCase(const QString& base, const QString& relative);

} // namespace vak
