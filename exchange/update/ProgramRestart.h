#pragma once
// The last steps of a self-update: starting the swap helper as a program of its own and asking the
// application to end. Tests replace both.
#include <QString>
#include <QStringList>

#include <functional>

struct TProgramRestart {
    // Starts program with the arguments, each its own item, without a shell; false when it did not start.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    using Terminator = std::function<void()>;

    static Starter& ProcessStarter();
    static Terminator& ApplicationTerminator();
};
