// Vaktavle3: the main program.
#include "core/StartUp.h"

int main(int argc, char** argv) {
    TVakApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vaktavlen"));
    if (!StartProgram(QCoreApplication::applicationFilePath())) {
        ShutDown();
        return 1;
    }
    const int result = app.exec();
    ShutDown();
    return result;
}
