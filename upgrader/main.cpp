// OpdatVak: upgrades the local tables of an installation.
#include "upgrader/MainForm.h"

#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OpdatVak"));
    // Translations come from the program's own folder and are installed before any window is
    // built.
    vak::InstallDanishQtTranslations(QCoreApplication::applicationDirPath());
    vak::ScreenFit::install();
    // The command-line arguments, without the program path, are handed to the main form.
    TForm1 form(QApplication::arguments().mid(1));
    form.show();
    return app.exec();
}
