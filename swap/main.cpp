// VaktavleExec: replaces the main program's file with a downloaded one and starts it.
#include "swap/MainForm.h"

#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vak::InstallDanishQtTranslations(QCoreApplication::applicationDirPath());
    vak::ScreenFit::install();
    TForm1 form(QApplication::arguments().mid(1));
    form.show();
    return app.exec();
}
