// Vaktavle3: the main program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaktavlen 3"));
    QApplication::setOrganizationName(QStringLiteral("Vaktavlen"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vaktavlen 3"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
