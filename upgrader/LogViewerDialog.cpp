#include "upgrader/LogViewerDialog.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vak {

LogViewerDialog::LogViewerDialog(const QString& logFileName, QWidget* parent) : QDialog(parent) {
    setWindowTitle(logFileName);
    resize(720, 420);
    Text = new QPlainTextEdit(this);
    Text->setReadOnly(true);
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(logFileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        Text->setPlainText(QString::fromUtf8(file.readAll()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text);
}

} // namespace vak

void ShowLogFile(const QString& logFileName) {
    vak::LogViewerDialog viewer(logFileName);
    viewer.exec();
}
