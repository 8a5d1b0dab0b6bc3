// vak-make-installation <program folder>: makes what is missing of a complete, empty installation
// database in the program folder and lists the tables it made; then delivers the municipalities.
#include "core/installation/InstallationDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: vak-make-installation <program folder>\n";
        return 2;
    }
    try {
        vak::InstallationDatabase installation(args[1], QStringLiteral(VAK_PROGRAM_VERSION));
        const QStringList made = installation.create();
        for (const QString& table : made)
            out << "created " << table << '\n';
        out << made.size() << " tables created in " << args[1] << '\n';
        if (const int municipalities = installation.deliverMunicipalities())
            out << municipalities << " municipalities written\n";
    } catch (const std::exception& e) {
        err << "vak-make-installation: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
