#pragma once
// Puts a downloaded program file in place of the installed one and starts it.
#include <QString>

namespace vak {

class ProgramSwapper {
public:
    ProgramSwapper(const QString& sourceFile, const QString& destFile);

    // Moves the source file over the destination in one step, so that the destination is at
    // every moment either the old or the new program; the moved file is made executable.
    // Across file systems the source is first copied to a temporary file beside the
    // destination. False when the file could not be moved; the destination is unchanged then.
    bool replace();

    // The error text of a failed replace: "Unable to move <source> to <destination>".
    QString errorText() const;

    // Starts the destination as a program of its own, without arguments and without a shell, marked in
    // its environment as started by the swap helper (StartedBySwapVariable).
    bool start() const;

private:
    bool makeExecutable() const;
    bool copyAcross() const;

    QString m_source;
    QString m_dest;
};

} // namespace vak
