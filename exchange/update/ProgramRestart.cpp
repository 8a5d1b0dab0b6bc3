/*
 * Keeps the starter and the terminator as function-local statics that tests overwrite through the
 * returned references; without an application object the default terminator exits with status 0.
 */
#include "exchange/update/ProgramRestart.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>

TProgramRestart::Starter& TProgramRestart::ProcessStarter() {
    static Starter starter = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return starter;
}

TProgramRestart::Terminator& TProgramRestart::ApplicationTerminator() {
    static Terminator terminator = [] {
        if (QCoreApplication::instance())
            QCoreApplication::quit();
        else
            std::exit(0);
    };
    return terminator;
}
