#pragma once
// The import window's choice of source: a table of the Data or System folder (the tables live inside
// the folders' database files, so no file dialog can show them) or a memory-table file (.kbm).
#include <QDialog>

class QListWidget;
class QPushButton;

namespace vak {
class Database;
}

class TImportSourceDialog : public QDialog {
    Q_OBJECT
public:
    TImportSourceDialog(vak::Database& database, const QString& fileFolder, QWidget* parent = nullptr);

    QListWidget* lstTables;
    QPushButton *btnOk, *btnFile, *btnCancel;

    // The chosen source: "<folder>/<table>.dat" for a table, the file's path for a memory-table file;
    // empty when nothing was chosen.
    QString Chosen() const { return m_chosen; }

private:
    void chooseTable();
    void chooseFile();

    QString m_fileFolder;
    QString m_chosen;
};
