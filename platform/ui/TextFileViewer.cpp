/*
 * Builds a modal, read-only viewer whose editor fills the whole window; the constructor reads the
 * file once, and showFile opens the window only when that read succeeded.
 */
#include "platform/ui/TextFileViewer.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vak {

TextFileViewer::TextFileViewer(const QString& fileName, QWidget* parent) : QDialog(parent) {
    setWindowTitle(fileName);
    resize(720, 420);
    Text = new QPlainTextEdit(this);
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(fileName);
    // When opening fails, the editor stays empty and m_loaded stays false; a file that opens is
    // decoded as UTF-8.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Text->setPlainText(QString::fromUtf8(file.readAll()));
        m_loaded = true;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text);
}

bool TextFileViewer::showFile(const QString& fileName, QWidget* parent) {
    // The viewer lives on the stack, so it is gone as soon as exec returns.
    TextFileViewer viewer(fileName, parent);
    if (!viewer.isLoaded())
        return false;
    viewer.exec();
    return true;
}

} // namespace vak
