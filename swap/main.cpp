// VaktavleExec: replaces the main program's file with a downloaded one and starts it.
#include "swap/MainForm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TForm1 form(QApplication::arguments().mid(1));
    form.show();
    return app.exec();
}
