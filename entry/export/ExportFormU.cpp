/*
 * Lets the user pick a data table from the database's data or system folder and export it to a
 * spreadsheet workbook with a progress bar. Choosing a folder refills the file list from the
 * database catalogue. BitBtn1 opens the chosen table and runs the Excel exporter over it, stepping
 * the bar on each progress call, then saves to the path in Edit1. BitBtn2 picks that path, and
 * errors end in an error dialog.
 */
#include "entry/export/ExportFormU.h"

#include "core/VakError.h"
#include "entry/export/ExcelExporterU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TExportForm::TExportForm(vak::Database& database, QWidget* owner) : vak::Form(owner), m_database(database) {
    setObjectName(QStringLiteral("ExportForm"));
    setCaption(QStringLiteral("ExportForm"));
    buildControls();
}

TExportForm::~TExportForm() = default;

void TExportForm::buildControls() {
    DirectoryListBox1 = new QListWidget(this);
    for (const QString& folder : {m_database.dataFolder(), m_database.systemFolder()})
        DirectoryListBox1->addItem(QDir::cleanPath(folder));
    FileListBox1 = new QListWidget(this);
    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->addItem(QStringLiteral("Data filer (*.dat)"), QStringLiteral("*.dat"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("Excel"), QStringLiteral("Word"), QStringLiteral("Html"),
                         QStringLiteral("Csv (komma separeret)")});
    // No format is selected at first; until one is, exportTable opens the table but exports
    // nothing.
    ComboBox1->setCurrentIndex(-1);
    Edit1 = new QLineEdit(QDir::home().filePath(QStringLiteral("test.xlsx")), this);
    BitBtn1 = new vak::GradientButton(QStringLiteral("BitBtn1"), this);
    BitBtn2 = new vak::GradientButton(QStringLiteral("BitBtn2"), this);
    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setStep(1);

    connect(DirectoryListBox1, &QListWidget::currentRowChanged, this, [this] { fillFiles(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Set after the connection, so the first folder's file list fills at once.
    DirectoryListBox1->setCurrentRow(0);

    auto* lists = new QGridLayout;
    lists->addWidget(DirectoryListBox1, 0, 0);
    lists->addWidget(FileListBox1, 0, 1);
    lists->addWidget(FilterComboBox1, 1, 1);
    auto* target = new QHBoxLayout;
    target->addWidget(ComboBox1);
    target->addWidget(Edit1, 1);
    target->addWidget(BitBtn2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(target);
    layout->addLayout(buttons);
    resize(560, 420);
}

void TExportForm::fillFiles() {
    FileListBox1->clear();
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    QStringList tables =
        m_database.catalogue().match(folder + QLatin1Char('/') + FilterComboBox1->currentData().toString());
    tables.sort(Qt::CaseInsensitive);
    for (const QString& table : tables)
        FileListBox1->addItem(table + QStringLiteral(".dat"));
}

QString TExportForm::SelectedFolder() const {
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    return item ? item->text() : QString();
}

QString TExportForm::SelectedFile() const {
    const QListWidgetItem* item = FileListBox1->currentItem();
    return item ? item->text() : QString();
}

void TExportForm::BitBtn1Click() {
    try {
        exportTable();
    } catch (const std::exception& e) {
        vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
    }
}

void TExportForm::exportTable() {
    if (SelectedFile().isEmpty())
        throw EVakError(QStringLiteral("Der er ikke valgt nogen tabel"));
    vak::LocalTable table(&m_database);
    table.setTableName(SelectedFolder() + QLatin1Char('/') + SelectedFile());
    table.open();
    // Every format choice gets a workbook.
    if (ComboBox1->currentIndex() < 0)
        return;
    TExcelExporter exporter;
    exporter.SetDataSet(&table);
    // The maximum is at least 1, so an empty table still gets a usable range; each progress call
    // advances the bar one step.
    ProgressBar1->setRange(0, qMax(1, table.recordCount()));
    ProgressBar1->setValue(0);
    exporter.SetOnProgress([this](int) { ProgressBar1->stepIt(); });
    exporter.Execute();
    const QString target = Edit1->text();
    // Any existing target is removed first; SaveToFile then copies the workbook to that path.
    if (QFile::exists(target))
        QFile::remove(target);
    exporter.SaveToFile(target);
}

void TExportForm::BitBtn2Click() {
    const QString chosen = vak::Prompts::instance().saveFileName({}, QFileInfo(Edit1->text()).absolutePath(), {});
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
}

void TExportForm::FormClose(vak::CloseAction& action) {
    // Hide keeps the form alive for reuse instead of freeing it.
    action = vak::CloseAction::Hide;
}
