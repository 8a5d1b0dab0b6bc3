#pragma once
// A step log shown in a read-only text window until the user closes it.
#include <QDialog>

class QPlainTextEdit;

namespace vak {

class LogViewerDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogViewerDialog(const QString& logFileName, QWidget* parent = nullptr);

    QPlainTextEdit* Text;
};

} // namespace vak

// Shows the log file in a LogViewerDialog and returns when it is closed.
void ShowLogFile(const QString& logFileName);
