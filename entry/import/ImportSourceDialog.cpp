/*
 * Offers the import sources: the ".dat" tables of the database's Data folder and then its System
 * folder, listed as "<folder>/<table>.dat", and a file dialog for ".kbm" files in fileFolder.
 * Either choice sets m_chosen and accepts the dialog. Cancel rejects it and leaves the choice
 * empty.
 */
#include "entry/import/ImportSourceDialog.h"

#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TImportSourceDialog::TImportSourceDialog(vak::Database& database, const QString& fileFolder, QWidget* parent)
    : QDialog(parent), m_fileFolder(fileFolder) {
    setObjectName(QStringLiteral("ImportSourceDialog"));
    setWindowTitle(QStringLiteral("Vælg import-tabel eller -fil"));
    auto* label = new QLabel(QStringLiteral("Tabeller i mapperne Data og System:"), this);
    lstTables = new QListWidget(this);
    label->setBuddy(lstTables);
    for (const QString& folder : {database.dataFolder(), database.systemFolder()}) {
        const QString folderName = QDir(folder).dirName();
        // The catalogue's matches get ".dat" appended here, so they are table names without the
        // suffix. They are sorted without regard to case within each folder.
        QStringList tables = database.catalogue().match(folder + QStringLiteral("/*.dat"));
        tables.sort(Qt::CaseInsensitive);
        for (const QString& table : tables) {
            // The text shows only the folder's last name, while UserRole holds the full path that
            // ImportTableFile resolves back to this folder's connection.
            auto* item = new QListWidgetItem(folderName + QLatin1Char('/') + table + QStringLiteral(".dat"), lstTables);
            item->setData(Qt::UserRole, QDir(folder).filePath(table + QStringLiteral(".dat")));
        }
    }
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnFile = new QPushButton(QStringLiteral("Fil (*.kbm)..."), this);
    btnFile->setToolTip(QStringLiteral("Vælg en fil, der er eksporteret til disk (EXPORT tabel, *.kbm)"));
    btnCancel = new QPushButton(QStringLiteral("Annuller"), this);
    connect(btnOk, &QPushButton::clicked, this, [this] { chooseTable(); });
    // Activating an item (double-click or Enter) chooses it just as OK does.
    connect(lstTables, &QListWidget::itemActivated, this, [this] { chooseTable(); });
    connect(btnFile, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFile);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstTables, 1);
    layout->addLayout(buttons);
    resize(420, 380);
}

void TImportSourceDialog::chooseTable() {
    const QListWidgetItem* item = lstTables->currentItem();
    // With no current item, OK does nothing and the dialog stays open.
    if (!item)
        return;
    m_chosen = item->data(Qt::UserRole).toString();
    accept();
}

void TImportSourceDialog::chooseFile() {
    const QString chosen =
        vak::Prompts::instance().openFileName(QString(), m_fileFolder, QStringLiteral("EXPORT tabeller (*.kbm)"));
    // An empty name means the file dialog was cancelled; this dialog stays open for another
    // choice.
    if (chosen.isEmpty())
        return;
    m_chosen = chosen;
    accept();
}
