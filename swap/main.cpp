// VaktavleExec: replaces the main program's file with a downloaded one and starts it.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
