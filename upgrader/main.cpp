// OpdatVak: upgrades the local tables of an installation.
#include "upgrader/MainForm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OpdatVak"));
    TForm1 form(QApplication::arguments().mid(1));
    form.show();
    return app.exec();
}
