#pragma once
// A text file shown read-only in a window of its own (fixed-width font, Esc closes).
#include <QDialog>

class QPlainTextEdit;

namespace vak {

class TextFileViewer : public QDialog {
    Q_OBJECT
public:
    explicit TextFileViewer(const QString& fileName, QWidget* parent = nullptr);

    // Whether the file could be read; the window then shows it.
    bool isLoaded() const { return m_loaded; }

    QPlainTextEdit* Text;

    // Shows the file modally and returns when the window is closed; false (and no window) when the
    // file cannot be read.
    static bool showFile(const QString& fileName, QWidget* parent = nullptr);

private:
    bool m_loaded = false;
};

} // namespace vak
